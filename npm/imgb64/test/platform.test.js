'use strict';

// The choice of the binary: which package each platform and architecture
// takes, the errors when none fits or it is missing, and the packages in npm/
// agreeing with that choice.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { PACKAGES, LaunchError, packageFor, locateBinary } = require('../lib/platform.js');

const UNSUPPORTED = 'supported: linux-x64, linux-arm64, win32-x64';
// imgb64's own folder, whose package.json lists the packages and which no
// lockfile records.
const launcher = path.join(__dirname, '..');

// A resolver that finds exactly the given requests, as a node_modules would.
function resolverOf(...present) {
  return (request) => {
    if (present.includes(request)) return `/nm/${request}`;
    const error = new Error(`Cannot find module '${request}'`);
    error.code = 'MODULE_NOT_FOUND';
    throw error;
  };
}

test('each platform and architecture takes its package, or none', () => {
  const cases = [
    ['linux', 'x64', '@imgb64/linux-x64'],
    ['linux', 'arm64', '@imgb64/linux-arm64'],
    ['win32', 'x64', '@imgb64/win32-x64'],
    ['win32', 'arm64', null],
    ['win32', 'ia32', null],
    ['linux', 'ia32', null],
    ['linux', 'arm', null],
    ['linux', 'riscv64', null],
    ['darwin', 'x64', null],
    ['darwin', 'arm64', null],
    ['freebsd', 'x64', null],
    ['android', 'arm64', null],
    // Keys of the table, split differently, or inherited from Object.
    ['linux-x64', '', null],
    ['', 'linux-x64', null],
    ['constructor', '', null],
    ['__proto__', '', null],
  ];
  for (const [platform, arch, expected] of cases) {
    assert.equal(packageFor(platform, arch), expected, `${platform} ${arch}`);
  }
});

test('the binary is found in its package, or the user is told why not', () => {
  const cases = [
    {
      on: ['linux', 'x64'],
      present: ['@imgb64/linux-x64/bin/imgb64'],
      path: '/nm/@imgb64/linux-x64/bin/imgb64',
    },
    {
      on: ['linux', 'arm64'],
      present: ['@imgb64/linux-arm64/bin/imgb64', '@imgb64/linux-x64/bin/imgb64'],
      path: '/nm/@imgb64/linux-arm64/bin/imgb64',
    },
    {
      on: ['win32', 'x64'],
      present: ['@imgb64/win32-x64/bin/imgb64.exe', '@imgb64/win32-x64/bin/imgb64'],
      path: '/nm/@imgb64/win32-x64/bin/imgb64.exe',
    },
    {
      on: ['freebsd', 'x64'],
      present: ['@imgb64/linux-x64/bin/imgb64'],
      error: `imgb64: no prebuilt binary for freebsd-x64; ${UNSUPPORTED}`,
    },
    {
      on: ['darwin', 'arm64'],
      present: [],
      error: `imgb64: no prebuilt binary for darwin-arm64; ${UNSUPPORTED}`,
    },
    {
      on: ['win32', 'arm64'],
      present: ['@imgb64/win32-x64/bin/imgb64.exe'],
      error: `imgb64: no prebuilt binary for win32-arm64; ${UNSUPPORTED}`,
    },
    {
      on: ['linux', 'x64'],
      present: ['@imgb64/linux-arm64/bin/imgb64', '@imgb64/win32-x64/bin/imgb64.exe'],
      error:
        'imgb64: the binary for linux-x64 comes in the package @imgb64/linux-x64, which is not ' +
        'installed. It is an optional dependency of imgb64, which a package manager leaves out ' +
        'when told to omit optional dependencies (--omit=optional, --no-optional, omit=optional ' +
        'in .npmrc) and skips when it cannot fetch it.\nInstall imgb64 again with its optional ' +
        'dependencies, where its registry can be reached',
    },
    {
      on: ['linux', 'arm64'],
      present: ['@imgb64/linux-x64/package.json', '@imgb64/win32-x64/package.json'],
      error:
        'imgb64: the binary for linux-arm64 comes in the package @imgb64/linux-arm64, but ' +
        '@imgb64/linux-x64, the one for linux-x64, is installed instead: these node_modules were ' +
        'installed on another machine or for another platform (npm --os, --cpu).\nInstall them ' +
        'again on this machine: delete node_modules and run npm install',
    },
    {
      on: ['win32', 'x64'],
      present: ['@imgb64/win32-x64/package.json', '@imgb64/win32-x64/bin/imgb64'],
      error:
        'imgb64: the package @imgb64/win32-x64 is installed but holds no bin/imgb64.exe; ' +
        'reinstall imgb64 to repair it',
    },
  ];
  for (const { on, present, path: expected, error } of cases) {
    const locate = () => locateBinary(...on, { resolve: resolverOf(...present), env: {}, launcher });
    if (error === undefined) {
      assert.equal(locate(), expected, on.join('-'));
    } else {
      assert.throws(locate, (thrown) => thrown instanceof LaunchError && thrown.message === error,
        on.join('-'));
    }
  }
});

test('a failure to resolve other than a missing module is not taken for one', () => {
  const broken = new SyntaxError('Unexpected token in JSON');
  assert.throws(() => locateBinary('linux', 'x64', { resolve: () => { throw broken; } }),
    (thrown) => thrown === broken);
});

test('the packages in npm/ are the ones the launcher chooses from', () => {
  const root = path.join(__dirname, '..', '..');
  const launcher = JSON.parse(fs.readFileSync(path.join(root, 'imgb64', 'package.json'), 'utf8'));
  const names = Object.values(PACKAGES);
  assert.deepEqual(Object.keys(launcher.optionalDependencies).sort(), [...names].sort());
  assert.deepEqual(fs.readdirSync(path.join(root, '@imgb64')).sort(),
    names.map((name) => name.slice('@imgb64/'.length)).sort());
  assert.equal(launcher.dependencies, undefined);
  assert.equal(launcher.scripts, undefined);

  for (const [key, name] of Object.entries(PACKAGES)) {
    const [platform, arch] = key.split('-');
    const manifest = JSON.parse(fs.readFileSync(path.join(root, name, 'package.json'), 'utf8'));
    const binary = platform === 'win32' ? 'bin/imgb64.exe' : 'bin/imgb64';
    assert.equal(manifest.name, name);
    assert.deepEqual(manifest.os, [platform], name);
    assert.deepEqual(manifest.cpu, [arch], name);
    // The binary and the licences of what it links.
    assert.deepEqual(manifest.files, [binary, 'THIRD-PARTY-NOTICES'], name);
    assert.equal(manifest.license, 'MIT', name);
    // The binary is the launcher's to run: no command of its own, nothing run
    // at install time.
    assert.equal(manifest.bin, undefined, name);
    assert.equal(manifest.scripts, undefined, name);
    assert.equal(locateBinary(platform, arch, { resolve: resolverOf(`${name}/${binary}`) }),
      `/nm/${name}/${binary}`);
  }
});
