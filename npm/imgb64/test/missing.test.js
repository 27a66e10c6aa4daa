'use strict';

// Why the platform package is missing: what is read from imgb64's package.json,
// npm's settings and the lockfile that installed imgb64, and which cause the
// message then names when several hold.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { missingPackageFacts, missingPackageMessage } = require('../lib/missing.js');

const NAME = '@imgb64/linux-x64';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'imgb64-missing-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

let folders = 0;
// A folder holding FILES ({ relative path: JSON value, or a string as it is }).
function folderWith(files) {
  const root = path.join(scratch, `case-${++folders}`);
  for (const [file, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    fs.writeFileSync(path.join(root, file), typeof content === 'string' ? content : JSON.stringify(content));
  }
  return root;
}

const LISTING = { name: 'imgb64', version: '1.2.3', optionalDependencies: { [NAME]: '1.2.3' } };
// A lockfile of the format npm 7 and later write, with these packages besides the root.
const lockOf = (...keys) => ({
  lockfileVersion: 3,
  packages: Object.fromEntries([['', {}], ...keys.map((key) => [key, { version: '1.2.3' }])]),
});

test('the lockfile that installed imgb64 tells whether npm resolved the package', () => {
  const hoisted = 'node_modules/imgb64';
  const cases = [
    {
      name: 'hoisted, recorded beside imgb64',
      files: { 'package-lock.json': lockOf(hoisted, `node_modules/${NAME}`) },
      lockfile: { file: 'package-lock.json', records: true },
    },
    {
      name: 'recorded under imgb64, where npm nests what it cannot hoist',
      files: { 'package-lock.json': lockOf(hoisted, `node_modules/imgb64/node_modules/${NAME}`) },
      lockfile: { file: 'package-lock.json', records: true },
    },
    {
      name: 'other platforms recorded, not this one',
      files: { 'package-lock.json': lockOf(hoisted, 'node_modules/@imgb64/linux-arm64') },
      lockfile: { file: 'package-lock.json', records: false },
    },
    {
      name: 'recorded under another package, where Node does not look from imgb64',
      files: { 'package-lock.json': lockOf(hoisted, `node_modules/other/node_modules/${NAME}`) },
      lockfile: { file: 'package-lock.json', records: false },
    },
    {
      name: 'npm-shrinkwrap.json, which npm reads before package-lock.json',
      files: {
        'npm-shrinkwrap.json': lockOf(hoisted, `node_modules/${NAME}`),
        'package-lock.json': lockOf(hoisted),
      },
      lockfile: { file: 'npm-shrinkwrap.json', records: true },
    },
    {
      name: 'a workspace: the lockfile at its root, not the stray one of the member',
      launcher: 'packages/app/node_modules/imgb64',
      files: {
        'packages/app/package-lock.json': lockOf(`node_modules/${NAME}`),
        'package-lock.json': lockOf('packages/app/node_modules/imgb64', `node_modules/${NAME}`),
      },
      lockfile: { file: 'package-lock.json', records: true },
    },
    {
      name: 'a lockfile that does not record imgb64',
      files: { 'package-lock.json': lockOf(`node_modules/${NAME}`) },
      lockfile: null,
    },
    {
      name: 'npm 6, whose lockfile has no packages',
      files: { 'package-lock.json': { lockfileVersion: 1, dependencies: { imgb64: {}, [NAME]: {} } } },
      lockfile: null,
    },
    { name: 'no JSON', files: { 'package-lock.json': '{"packages": {' }, lockfile: null },
    { name: 'none (pnpm, yarn, a global install)', files: {}, lockfile: null },
  ];
  for (const { name, launcher = hoisted, files, lockfile } of cases) {
    const root = folderWith({ ...files, [`${launcher}/package.json`]: LISTING });
    const facts = missingPackageFacts(NAME, { launcher: path.join(root, launcher), env: {}, installedInstead: null });
    const expected = lockfile === null ? null : { ...lockfile, file: path.join(root, lockfile.file) };
    assert.deepEqual(facts.lockfile, expected, name);
  }
});

test("imgb64's package.json tells the version it asks for, or that it lists no such package", () => {
  const cases = [
    [LISTING, '1.2.3'],
    [{ name: 'imgb64', optionalDependencies: { '@imgb64/linux-arm64': '1.2.3' } }, null],
    [{ name: 'imgb64' }, null],
    [{ name: 'imgb64', optionalDependencies: [NAME] }, null],
  ];
  for (const [manifest, wanted] of cases) {
    const launcher = path.join(folderWith({ 'node_modules/imgb64/package.json': manifest }), 'node_modules/imgb64');
    const facts = missingPackageFacts(NAME, { launcher, env: {}, installedInstead: null });
    assert.equal(facts.wanted, wanted, JSON.stringify(manifest));
    assert.equal(facts.manifest, path.join(launcher, 'package.json'));
  }
});

test("npm's settings, as npm passes them on, tell whether it leaves optional dependencies out", () => {
  const launcher = path.join(folderWith({ 'node_modules/imgb64/package.json': LISTING }), 'node_modules/imgb64');
  const cases = [
    [{}, false],
    [{ npm_config_omit: 'optional' }, true],
    // Several values, as npm exec passes --omit=dev --omit=optional.
    [{ npm_config_omit: 'dev\n\noptional' }, true],
    [{ npm_config_omit: 'dev,optional' }, true],
    [{ NPM_CONFIG_OMIT: 'optional' }, true],
    [{ npm_config_omit: 'dev' }, false],
    [{ npm_config_omit: 'optionals' }, false],
    [{ npm_config_omit: 'optional', npm_config_include: 'optional' }, false],
    [{ npm_config_omit: 'optional', npm_config_include: 'dev' }, true],
    [{ npm_config_optional: 'false' }, false],
  ];
  for (const [env, omitted] of cases) {
    assert.equal(missingPackageFacts(NAME, { launcher, env, installedInstead: null }).omitted, omitted,
      JSON.stringify(env));
  }
});

test('the message names the first cause that holds', () => {
  const facts = {
    manifest: '/p/node_modules/imgb64/package.json',
    wanted: '1.2.3',
    installedInstead: null,
    omitted: false,
    lockfile: null,
  };
  const instead = { key: 'win32-x64', name: '@imgb64/win32-x64' };
  const lists = { file: '/p/package-lock.json', records: true };
  const lacks = { file: '/p/package-lock.json', records: false };
  // Each cause by the words that only its message has.
  const causes = {
    unlisted: 'does not list among its optionalDependencies',
    otherPlatform: 'is installed instead',
    omitSetting: 'which npm is set to leave out (omit=optional)',
    leftOut: 'package-lock.json lists but npm did not install',
    unresolved: 'which npm could not get when it installed imgb64',
    unknown: 'which is not installed. It is an optional dependency',
  };
  const cases = [
    [{ wanted: null, installedInstead: instead, omitted: true, lockfile: lists }, 'unlisted'],
    [{ installedInstead: instead, omitted: true, lockfile: lists }, 'otherPlatform'],
    [{ omitted: true, lockfile: lacks }, 'omitSetting'],
    [{ omitted: true }, 'omitSetting'],
    [{ lockfile: lists }, 'leftOut'],
    [{ lockfile: lacks }, 'unresolved'],
    [{}, 'unknown'],
  ];
  for (const [differences, cause] of cases) {
    const message = missingPackageMessage('linux-x64', NAME, { ...facts, ...differences });
    const named = Object.keys(causes).filter((name) => message.includes(causes[name]));
    assert.deepEqual(named, [cause], JSON.stringify(differences));
    assert.ok(message.startsWith(`imgb64: the binary for linux-x64 comes in the package ${NAME}`), message);
  }
});
