'use strict';

// imgb64 for build scripts and plugins: run(args, { cwd }) runs the tool that
// the command imgb64 runs, chosen and checked the same way, and resolves with
// its exit status and what it printed. Types: index.d.ts.

const { spawn } = require('node:child_process');
const { LaunchError, toolForThisMachine, startCommand } = require('./lib/platform.js');
const { startFailure } = require('./lib/executable.js');

// Runs imgb64 with ARGS in the folder CWD (this process's by default), its
// standard input empty. Resolves with { status, signal, stdout, stderr }, the
// output decoded as UTF-8 once the binary has ended; rejects with a LaunchError
// when the binary cannot be found or started.
function run(args, { cwd } = {}) {
  return new Promise((resolve, reject) => {
    const tool = toolForThisMachine();
    const { file, args: startArgs } = startCommand(tool, args);
    const stdout = [];
    const stderr = [];
    // The help screen shows the name the tool was started with: the command's.
    const child = spawn(file, startArgs, { cwd, argv0: 'imgb64', stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.on('data', (chunk) => stdout.push(chunk));
    child.stderr.on('data', (chunk) => stderr.push(chunk));
    child.on('error', (error) => reject(startFailure(tool.path, error, cwd)));
    child.on('close', (status, signal) => resolve({
      status,
      signal,
      stdout: Buffer.concat(stdout).toString('utf8'),
      stderr: Buffer.concat(stderr).toString('utf8'),
    }));
  });
}

module.exports = { run, LaunchError };
