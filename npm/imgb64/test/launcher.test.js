'use strict';

// The launcher run as npm installs it, in a node_modules of a temporary folder,
// with a shell script standing in for the binary of this machine: arguments,
// standard streams and exit status pass through, signals reach the binary, and
// the launcher ends the way the binary ended.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { packageFor } = require('../lib/platform.js');

const source = path.join(__dirname, '..');
const platformPackage = packageFor(process.platform, process.arch);
const skip = process.platform === 'win32' ? 'the stand-in binary is a shell script'
  : platformPackage === null ? `no package for ${process.platform}-${process.arch}` : false;

// Prints its arguments one a line, or does what the first one says.
const FAKE_BINARY = `#!/bin/sh
case $1 in
  status) echo "to stdout"; echo "to stderr" >&2; exit "$2" ;;
  die) kill -s "$2" $$; sleep 5; exit 99 ;;
  catch)
    trap 'kill $!; echo "caught $2"; trap - "$2"; kill -s "$2" $$; sleep 5; exit 99' "$2"
    sleep 10 > /dev/null 2>&1 &
    echo ready
    wait $!; exit 98 ;;
  copy) cat ;;
  *) for a in "$@"; do printf '<%s>\\n' "$a"; done ;;
esac
`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'imgb64-launcher-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

let layouts = 0;
// A project folder with imgb64 installed in it; BINARY is the content of the
// platform package's binary (none: the package is not installed), NESTED puts
// that package under imgb64's own node_modules, as npm does when it cannot be
// hoisted. Returns the launcher's path.
function install({ binary = FAKE_BINARY, mode = 0o755, nested = false } = {}) {
  const project = path.join(scratch, `project-${++layouts}`);
  const launcher = path.join(project, 'node_modules', 'imgb64');
  for (const part of ['bin', 'lib']) {
    fs.cpSync(path.join(source, part), path.join(launcher, part), { recursive: true });
  }
  fs.copyFileSync(path.join(source, 'package.json'), path.join(launcher, 'package.json'));
  if (binary !== null) {
    const home = path.join(nested ? launcher : project, 'node_modules', platformPackage);
    fs.mkdirSync(path.join(home, 'bin'), { recursive: true });
    fs.writeFileSync(path.join(home, 'package.json'), JSON.stringify({ name: platformPackage }));
    fs.writeFileSync(path.join(home, 'bin', 'imgb64'), binary, { mode });
  }
  return path.join(launcher, 'bin', 'imgb64.js');
}

// A launcher that hangs is ended after a while, so that the test fails.
const LIMIT = { timeout: 20000, killSignal: 'SIGKILL' };

function run(launcher, args, options = {}) {
  return spawnSync(process.execPath, [launcher, ...args], { encoding: 'latin1', ...LIMIT, ...options });
}

test('arguments reach the binary as they are', { skip }, () => {
  const launcher = install();
  const cases = [
    [],
    ['-dir', 'mis fotos', '-width=1_240', '-tsgroup'],
    ['', ' ', '--', '-h', '*', '$HOME', 'a\'b"c\\d', 'two\nlines', 'ñandú ✓'],
  ];
  for (const args of cases) {
    const result = run(launcher, args, { encoding: 'utf8' });
    assert.equal(result.stdout, args.map((a) => `<${a}>\n`).join(''), JSON.stringify(args));
    assert.equal(result.stderr, '');
    assert.equal(result.status, 0);
  }
});

test('the binary is found where npm puts it, hoisted or nested', { skip }, () => {
  for (const nested of [false, true]) {
    const result = run(install({ nested }), ['x']);
    assert.equal(result.stdout, '<x>\n', `nested: ${nested}`);
    assert.equal(result.status, 0);
  }
});

test('the exit status and both output streams pass through', { skip }, () => {
  const launcher = install();
  for (const status of [0, 1, 2, 3, 125, 255]) {
    const result = run(launcher, ['status', String(status)]);
    assert.deepEqual([result.status, result.signal, result.stdout, result.stderr],
      [status, null, 'to stdout\n', 'to stderr\n']);
  }
});

test('standard input reaches the binary byte for byte', { skip }, () => {
  const input = Buffer.from([0, 1, 0x0a, 0x0d, 0x80, 0xff, ...Buffer.from('fin ✓\n')]);
  const result = spawnSync(process.execPath, [install(), 'copy'], { input, ...LIMIT });
  assert.equal(result.status, 0);
  assert.deepEqual(result.stdout, input);
});

test('a binary ended by a signal ends the launcher by the same signal', { skip }, () => {
  const launcher = install();
  // SIGPIPE, which Node ignores, and SIGUSR1, which its inspector takes, as well.
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGPIPE', 'SIGUSR1', 'SIGKILL']) {
    const result = run(launcher, ['die', signal.slice(3)]);
    assert.deepEqual([result.status, result.signal], [null, signal]);
    assert.equal(result.stdout, '');
  }
});

// Starts the launcher with a binary that waits for SIGNAL, sends SIGNAL to the
// launcher alone once the binary is waiting, and resolves with how the launcher
// ended and what the binary printed.
function interrupt(launcher, signal) {
  return new Promise((resolve, reject) => {
    // Without core files, which SIGQUIT would leave.
    const child = spawn('/bin/sh', ['-c', 'ulimit -c 0 && exec "$0" "$@"', process.execPath,
      launcher, 'catch', signal.slice(3)], { stdio: ['ignore', 'pipe', 'inherit'] });
    let stdout = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text) => {
      const waiting = stdout.includes('ready\n');
      stdout += text;
      if (!waiting && stdout.includes('ready\n')) child.kill(signal);
    });
    child.on('error', reject);
    child.on('close', (status, ended) => resolve({ status, signal: ended, stdout }));
  });
}

test('signals sent to the launcher are passed on to the binary', { skip, timeout: 60000 }, async () => {
  const launcher = install();
  const forwarded = ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGALRM'];
  for (const signal of forwarded) {
    const ended = await interrupt(launcher, signal);
    assert.deepEqual(ended, { status: null, signal, stdout: `ready\ncaught ${signal.slice(3)}\n` },
      signal);
  }
});

test('without a runnable binary the launcher says why and exits with 1', { skip }, () => {
  const binaryPath = (launcher) =>
    path.join(launcher, '..', '..', '..', platformPackage, 'bin', 'imgb64');
  const key = `${process.platform}-${process.arch}`;
  const cases = [
    {
      layout: { binary: null },
      stderr: `imgb64: the binary for ${key} comes in the package ${platformPackage}, which is not ` +
        'installed.\nIt is an optional dependency of imgb64: reinstall imgb64 without ' +
        '--no-optional or --omit=optional (and without omit=optional or optional=false in .npmrc).\n',
    },
    {
      layout: { mode: 0o644 },
      stderr: (launcher) => `imgb64: cannot run ${binaryPath(launcher)}: EACCES\n`,
    },
  ];
  for (const { layout, stderr } of cases) {
    const launcher = install(layout);
    const result = run(launcher, ['-h']);
    const expected = typeof stderr === 'function' ? stderr(path.resolve(launcher)) : stderr;
    assert.deepEqual([result.status, result.stdout, result.stderr], [1, '', expected]);
  }
});
