'use strict';

// run(), the Node API of index.js, as a build script calls it on an installed
// imgb64, with a shell script standing in for the binary: arguments, folder,
// status and output; the same refusals as the launcher's, as rejections.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { createRequire } = require('node:module');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { skip, projects, withoutNpmSettings } = require('./support/project.js');

const install = projects();
// A run that hangs is failed after a while.
const LIMITED = { skip, timeout: 20000 };
// run() reads npm's settings from this process, as the launcher does from its own.
for (const key of Object.keys(process.env)) {
  if (/^npm_config_/i.test(key)) delete process.env[key];
}

// The API of the imgb64 installed in INSTALLED, required by its name from the project.
function apiOf(installed) {
  return createRequire(path.join(installed.project, 'build.js'))('imgb64');
}

test('arguments reach the binary, and its status and output come back as text', LIMITED, async () => {
  const { run } = apiOf(install());
  const cases = [
    [[], 0, '', ''],
    [['-dir', 'mis fotos', '-width=1_240', '-tsgroup'], 0,
      '<-dir>\n<mis fotos>\n<-width=1_240>\n<-tsgroup>\n', ''],
    [['', '--', '$HOME', 'a\'b"c\\d', 'two\nlines', 'ñandú ✓'], 0,
      '<>\n<-->\n<$HOME>\n<a\'b"c\\d>\n<two\nlines>\n<ñandú ✓>\n', ''],
    [['status', '0'], 0, 'to stdout\n', 'to stderr\n'],
    [['status', '1'], 1, 'to stdout\n', 'to stderr\n'],
    [['status', '2'], 2, 'to stdout\n', 'to stderr\n'],
    [['status', '255'], 255, 'to stdout\n', 'to stderr\n'],
    // Standard input is empty: a binary that reads it meets its end at once
    // (else timeout(1) ends it with 124).
    [['drain'], 0, '', ''],
  ];
  for (const [args, status, stdout, stderr] of cases) {
    assert.deepEqual(await run(args), { status, signal: null, stdout, stderr }, JSON.stringify(args));
  }
});

test('output is decoded whole, with no character split where the pipe split it', LIMITED, async () => {
  const { run } = apiOf(install());
  const line = 'ñandú ✓ ';
  const result = await run(['lines', line, '40000']);
  assert.equal(result.stdout, `${line}\n`.repeat(40000));
  assert.equal(result.stderr, `${line}\n`.repeat(40000));
});

test('the binary runs in the folder given, else in this process\'s', LIMITED, async () => {
  const installed = install();
  const { run } = apiOf(installed);
  for (const [options, folder] of [[{ cwd: installed.launcher }, installed.launcher],
    [{}, process.cwd()], [undefined, process.cwd()]]) {
    assert.deepEqual(await run(['pwd'], options), { status: 0, signal: null, stdout: `${folder}\n`, stderr: '' });
  }
});

test('a binary ended by a signal resolves with the signal and no status', LIMITED, async () => {
  const { run } = apiOf(install());
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    assert.deepEqual(await run(['die', signal.slice(3)]), { status: null, signal, stdout: '', stderr: '' });
  }
});

test('a binary that cannot be found or started rejects with the launcher\'s message', LIMITED, async () => {
  const elfForArm = Buffer.alloc(64);
  Buffer.from([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1]).copy(elfForArm);
  elfForArm.writeUInt16LE(process.arch === 'arm64' ? 0x3e : 0xb7, 18);
  const layouts = [
    { binary: null },
    { binary: null, lockfile: 'lists' },
    { binary: null, optional: {} },
    { mode: 0o644 },
    { binary: elfForArm },
    { binary: '' },
  ];
  for (const layout of layouts) {
    const installed = install(layout);
    const api = apiOf(installed);
    const launcher = spawnSync(process.execPath, [installed.command, '-h'],
      { encoding: 'utf8', env: withoutNpmSettings(process.env), timeout: 20000 });
    assert.equal(launcher.status, 1);
    await assert.rejects(api.run(['-h']), (error) => error instanceof api.LaunchError &&
      `${error.message}\n` === launcher.stderr, JSON.stringify(layout));
  }
  const installed = install();
  const missing = path.join(installed.project, 'missing');
  await assert.rejects(apiOf(installed).run(['-h'], { cwd: missing }), (error) =>
    error.message === `imgb64: cannot run ${installed.binary} in ${missing}: there is no such folder (ENOENT)`);
});

test('the package exports run and LaunchError to require and to import', LIMITED, async () => {
  const installed = install();
  const required = apiOf(installed);
  const entry = createRequire(path.join(installed.project, 'build.js')).resolve('imgb64');
  assert.equal(entry, path.join(installed.launcher, 'index.js'));
  // A build script that is an ES module, such as vite.config.mjs.
  const script = path.join(installed.project, 'build.mjs');
  fs.writeFileSync(script, "export { run, LaunchError } from 'imgb64';\n");
  const imported = await import(pathToFileURL(script).href);
  assert.deepEqual(Object.keys(required).sort(), ['LaunchError', 'run']);
  assert.equal(imported.run, required.run);
  assert.equal(imported.LaunchError, required.LaunchError);
  assert.deepEqual((await imported.run(['x'])).stdout, '<x>\n');
});
