'use strict';

// The choice of the build: which package each platform and architecture
// takes, the WebAssembly build where no binary fits, the errors when its
// package is missing or incomplete, and the packages in npm/ agreeing with
// that choice.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  PACKAGES, WEBASSEMBLY_PACKAGE, LaunchError, packageFor, locateTool, checkNodeForWebAssembly, startCommand,
} = require('../lib/platform.js');

// The files of a complete WebAssembly package, as a resolver finds them.
const WASM = ['@imgb64/wasm32/bin/imgb64.js', '@imgb64/wasm32/bin/imgb64.wasm',
  '@imgb64/wasm32/bin/imgb64.worker.js', '@imgb64/wasm32/package.json'];
const WASM_ENTRY = { path: '/nm/@imgb64/wasm32/bin/imgb64.js', webAssembly: true };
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
      present: ['@imgb64/linux-x64/bin/imgb64', ...WASM],
      tool: { path: '/nm/@imgb64/linux-x64/bin/imgb64', webAssembly: false },
    },
    {
      on: ['linux', 'arm64'],
      present: ['@imgb64/linux-arm64/bin/imgb64', '@imgb64/linux-x64/bin/imgb64'],
      tool: { path: '/nm/@imgb64/linux-arm64/bin/imgb64', webAssembly: false },
    },
    {
      on: ['win32', 'x64'],
      present: ['@imgb64/win32-x64/bin/imgb64.exe', '@imgb64/win32-x64/bin/imgb64'],
      tool: { path: '/nm/@imgb64/win32-x64/bin/imgb64.exe', webAssembly: false },
    },
    // Everywhere else the WebAssembly build, also beside another platform's binary.
    { on: ['darwin', 'arm64'], present: WASM, tool: WASM_ENTRY },
    { on: ['darwin', 'x64'], present: WASM, tool: WASM_ENTRY },
    { on: ['freebsd', 'x64'], present: ['@imgb64/linux-x64/bin/imgb64', ...WASM], tool: WASM_ENTRY },
    { on: ['win32', 'arm64'], present: ['@imgb64/win32-x64/bin/imgb64.exe', ...WASM], tool: WASM_ENTRY },
    { on: ['linux', 'riscv64'], present: WASM, tool: WASM_ENTRY },
    {
      on: ['darwin', 'arm64'],
      present: ['@imgb64/linux-x64/bin/imgb64', '@imgb64/linux-x64/package.json'],
      error:
        'imgb64: the binary for darwin-arm64 comes in the package @imgb64/wasm32, which is not ' +
        'installed. It is an optional dependency of imgb64, which a package manager leaves out ' +
        'when told to omit optional dependencies (--omit=optional, --no-optional, omit=optional ' +
        'in .npmrc) and skips when it cannot fetch it.\nInstall imgb64 again with its optional ' +
        'dependencies, where its registry can be reached',
    },
    {
      on: ['freebsd', 'x64'],
      present: WASM.filter((file) => !file.endsWith('.wasm')),
      error: 'imgb64: the package @imgb64/wasm32 is installed but holds no bin/imgb64.wasm; ' +
        'reinstall imgb64 to repair it',
    },
    {
      on: ['freebsd', 'x64'],
      present: WASM.filter((file) => !file.endsWith('.worker.js')),
      error: 'imgb64: the package @imgb64/wasm32 is installed but holds no bin/imgb64.worker.js; ' +
        'reinstall imgb64 to repair it',
    },
    {
      on: ['darwin', 'x64'],
      present: ['@imgb64/wasm32/package.json', '@imgb64/wasm32/bin/imgb64.wasm'],
      error: 'imgb64: the package @imgb64/wasm32 is installed but holds no bin/imgb64.js; ' +
        'reinstall imgb64 to repair it',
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
  for (const { on, present, tool, error } of cases) {
    const locate = () => locateTool(...on, { resolve: resolverOf(...present), env: {}, launcher });
    if (error === undefined) {
      assert.deepEqual(locate(), tool, on.join('-'));
    } else {
      assert.throws(locate, (thrown) => thrown instanceof LaunchError && thrown.message === error,
        on.join('-'));
    }
  }
});

test('a failure to resolve other than a missing module is not taken for one', () => {
  const broken = new SyntaxError('Unexpected token in JSON');
  assert.throws(() => locateTool('linux', 'x64', { resolve: () => { throw broken; } }),
    (thrown) => thrown === broken);
});

test('the packages in npm/ are the ones the launcher chooses from', () => {
  const root = path.join(__dirname, '..', '..');
  const launcher = JSON.parse(fs.readFileSync(path.join(root, 'imgb64', 'package.json'), 'utf8'));
  const names = [...Object.values(PACKAGES), WEBASSEMBLY_PACKAGE];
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
    assert.equal(locateTool(platform, arch, { resolve: resolverOf(`${name}/${binary}`) }).path,
      `/nm/${name}/${binary}`);
  }

  // The WebAssembly build installs on every platform, and holds its three files.
  const wasm = JSON.parse(fs.readFileSync(path.join(root, WEBASSEMBLY_PACKAGE, 'package.json'), 'utf8'));
  assert.equal(wasm.name, WEBASSEMBLY_PACKAGE);
  assert.deepEqual([wasm.os, wasm.cpu, wasm.bin, wasm.scripts], [undefined, undefined, undefined, undefined]);
  assert.equal(wasm.license, 'MIT');
  assert.deepEqual(wasm.files, WASM.slice(0, 3).map((file) => file.slice(`${WEBASSEMBLY_PACKAGE}/`.length))
    .concat('THIRD-PARTY-NOTICES'));
});

test('the WebAssembly build needs Node.js 18 or later', () => {
  for (const version of ['18.0.0', '18.19.1', '20.20.2', '22.1.0', '100.0.0']) {
    assert.doesNotThrow(() => checkNodeForWebAssembly(version), version);
  }
  for (const version of ['17.9.1', '16.20.2', '8.0.0', '', 'v20.0.0']) {
    assert.throws(() => checkNodeForWebAssembly(version), (thrown) => thrown instanceof LaunchError &&
      thrown.message === 'imgb64: the WebAssembly build, which this machine runs, needs Node.js 18 ' +
      `or later; this is Node.js ${version}`, version);
  }
});

test('a binary starts itself, the WebAssembly build on this Node.js without its warnings', () => {
  const args = ['-dir', 'mis fotos', '--no-warnings', '-h'];
  assert.deepEqual(startCommand({ path: '/nm/bin/imgb64', webAssembly: false }, args),
    { file: '/nm/bin/imgb64', args });
  assert.deepEqual(startCommand({ path: '/nm/bin/imgb64.js', webAssembly: true }, args),
    { file: process.execPath, args: ['--no-warnings', '/nm/bin/imgb64.js', ...args] });
});
