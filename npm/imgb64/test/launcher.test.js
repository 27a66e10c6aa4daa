'use strict';

// The launcher run as npm installs it, in a node_modules of a temporary folder,
// with a shell script standing in for the binary of this machine: arguments,
// standard streams and exit status pass through, signals reach the binary, and
// the launcher ends the way the binary ended.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const { platformPackage, skip, projects, withoutNpmSettings } = require('./support/project.js');

const install = projects();

// A launcher that hangs is ended after a while, so that the test fails.
const LIMIT = { timeout: 20000, killSignal: 'SIGKILL' };

function run(launcher, args, options = {}) {
  return spawnSync(process.execPath, [launcher, ...args],
    { encoding: 'latin1', env: withoutNpmSettings(process.env), ...LIMIT, ...options });
}

test('arguments reach the binary as they are', { skip }, () => {
  const launcher = install().command;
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
    const result = run(install({ nested }).command, ['x']);
    assert.equal(result.stdout, '<x>\n', `nested: ${nested}`);
    assert.equal(result.status, 0);
  }
});

test('the exit status and both output streams pass through', { skip }, () => {
  const launcher = install().command;
  for (const status of [0, 1, 2, 3, 125, 255]) {
    const result = run(launcher, ['status', String(status)]);
    assert.deepEqual([result.status, result.signal, result.stdout, result.stderr],
      [status, null, 'to stdout\n', 'to stderr\n']);
  }
});

test('standard input reaches the binary byte for byte', { skip }, () => {
  const input = Buffer.from([0, 1, 0x0a, 0x0d, 0x80, 0xff, ...Buffer.from('fin ✓\n')]);
  const result = spawnSync(process.execPath, [install().command, 'copy'], { input, ...LIMIT });
  assert.equal(result.status, 0);
  assert.deepEqual(result.stdout, input);
});

test('a binary ended by a signal ends the launcher by the same signal', { skip }, () => {
  const launcher = install().command;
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
  const launcher = install().command;
  const forwarded = ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGALRM'];
  for (const signal of forwarded) {
    const ended = await interrupt(launcher, signal);
    assert.deepEqual(ended, { status: null, signal, stdout: `ready\ncaught ${signal.slice(3)}\n` },
      signal);
  }
});

// An ELF header for the other 64-bit processor that has a package: what the
// kernel refuses and Node's child process would then hand to /bin/sh.
function foreignElf() {
  const head = Buffer.alloc(64);
  Buffer.from([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1]).copy(head);
  head.writeUInt16LE(2, 16);
  head.writeUInt16LE(process.arch === 'arm64' ? 0x3e : 0xb7, 18);
  return { bytes: head, processor: process.arch === 'arm64' ? 'x86-64' : 'arm64' };
}

test('without a runnable binary the launcher says why in its own words and exits with 1', { skip }, () => {
  const key = `${process.platform}-${process.arch}`;
  const other = key === 'linux-x64' ? '@imgb64/linux-arm64' : '@imgb64/linux-x64';
  const start = `imgb64: the binary for ${key} comes in the package ${platformPackage}`;
  const reinstall = 'reinstall imgb64 on this machine\n';
  const cases = [
    {
      name: 'not installed, no lockfile',
      layout: { binary: null },
      stderr: () => `${start}, which is not installed. It is an optional dependency of imgb64, ` +
        'which a package manager leaves out when told to omit optional dependencies ' +
        '(--omit=optional, --no-optional, omit=optional in .npmrc) and skips when it cannot ' +
        'fetch it.\nInstall imgb64 again with its optional dependencies, where its registry ' +
        'can be reached\n',
    },
    {
      name: 'resolved but left out',
      layout: { binary: null, lockfile: 'lists' },
      stderr: ({ project }) => `${start}, which ${project}/package-lock.json lists but npm did ` +
        'not install: npm leaves optional dependencies out under --omit=optional or ' +
        '--no-optional (or omit=optional in .npmrc), and skips one whose download fails.\n' +
        'Install it with npm install --include=optional\n',
    },
    {
      name: 'never resolved',
      layout: { binary: null, lockfile: 'lacks' },
      stderr: ({ project }) => `${start}, which npm could not get when it installed imgb64: ` +
        `${project}/package-lock.json does not list it. npm skips an optional dependency that ` +
        'the registry does not serve or that cannot be fetched, with only a warning.\n' +
        `Let npm reach ${platformPackage}@0.0.0 (the network, a proxy, a registry mirror that ` +
        'serves it) and run npm install again\n',
    },
    {
      name: 'npm set to omit optional dependencies',
      layout: { binary: null, lockfile: 'lacks' },
      env: { npm_config_omit: 'dev\n\noptional' },
      stderr: () => `${start}, an optional dependency of imgb64, which npm is set to leave out ` +
        '(omit=optional).\nInstall it with npm install --include=optional, or take ' +
        'omit=optional out of .npmrc or NPM_CONFIG_OMIT\n',
    },
    {
      name: 'installed for another platform',
      layout: { binary: null, lockfile: 'lists', instead: other },
      stderr: () => `${start}, but ${other}, the one for ${other.slice('@imgb64/'.length)}, is ` +
        'installed instead: these node_modules were installed on another machine or for ' +
        'another platform (npm --os, --cpu).\nInstall them again on this machine: delete ' +
        'node_modules and run npm install\n',
    },
    {
      name: 'not listed by imgb64',
      layout: { binary: null, optional: {} },
      stderr: ({ launcher }) => `${start}, which ${launcher}/package.json does not list among ` +
        'its optionalDependencies, so nothing installs it.\nInstall imgb64 again from its ' +
        'registry: npm install imgb64\n',
    },
    {
      name: 'no execute permission',
      layout: { mode: 0o644 },
      stderr: ({ binary }) => `imgb64: cannot run ${binary}: permission denied (EACCES); it ` +
        'needs the execute permission (chmod +x) on a file system not mounted noexec\n',
    },
    {
      name: 'built for another processor',
      layout: { binary: foreignElf().bytes },
      stderr: ({ binary }) => `imgb64: cannot run ${binary}: it is an ELF file for ` +
        `${foreignElf().processor}, not an executable for ${key}; ${reinstall}`,
    },
    {
      name: 'a shell script without #!',
      layout: { binary: 'echo run by the shell\n' },
      stderr: ({ binary }) => `imgb64: cannot run ${binary}: it is neither an ELF file nor a ` +
        `script, not an executable for ${key}; ${reinstall}`,
    },
    {
      name: 'empty',
      layout: { binary: '' },
      stderr: ({ binary }) => `imgb64: cannot run ${binary}: it is an empty file, not an ` +
        `executable for ${key}; ${reinstall}`,
    },
  ];
  for (const { name, layout, env = {}, stderr } of cases) {
    const installed = install(layout);
    const result = run(installed.command, ['-h'], { env: { ...withoutNpmSettings(process.env), ...env } });
    assert.deepEqual([result.status, result.stdout, result.stderr], [1, '', stderr(installed)], name);
  }
});
