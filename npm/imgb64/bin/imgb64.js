#!/usr/bin/env node
'use strict';

// Runs the prebuilt imgb64 of this platform, or its WebAssembly build where no
// binary fits, with this process's arguments and standard streams, and ends as
// it ends: with its exit status, or by the signal that ended it.

const { spawn } = require('node:child_process');
const { constants } = require('node:os');
const { LaunchError, toolForThisMachine, startCommand } = require('../lib/platform.js');
const { startFailure } = require('../lib/executable.js');

// The signals sent from outside (kill, a closed terminal, a timer) that end a
// process; each is passed on to the binary (or to the Node.js that runs the
// WebAssembly build), which then removes its temporary files and ends by it. On Windows a console's Ctrl+C, Ctrl+Break and close
// reach the binary by themselves: the launcher only waits for it to end.
const FORWARDED = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTERM', 'SIGUSR1', 'SIGUSR2', 'SIGALRM'];
const WAITED_ON_WINDOWS = ['SIGINT', 'SIGBREAK', 'SIGHUP'];

function report(message) {
  process.stderr.write(`${message}\n`);
  process.exitCode = 1;
}

// Ends this process by SIGNAL. Node ignores SIGPIPE and takes SIGUSR1 for its
// inspector; a listener, once removed, leaves the signal's default action in
// place, which for these signals ends the process.
function endBySignal(signal) {
  const nothing = () => {};
  try {
    process.on(signal, nothing);
    process.removeListener(signal, nothing);
  } catch {
    // SIGKILL and SIGSTOP take no listener, and need none.
  }
  process.kill(process.pid, signal);
  // Reached only if the signal did not end the process: the status that a
  // shell reports for a process ended by it.
  setTimeout(() => process.exit(128 + (constants.signals[signal] ?? 0)), 1000);
}

function main() {
  let tool;
  try {
    tool = toolForThisMachine();
  } catch (error) {
    if (error instanceof LaunchError) return report(error.message);
    throw error;
  }

  const windows = process.platform === 'win32';
  let child = null;
  const forward = (signal) => {
    if (child !== null) child.kill(signal);
  };
  const wait = () => {};
  const listened = windows ? WAITED_ON_WINDOWS : FORWARDED;
  const listener = windows ? wait : forward;
  // Listening before the binary starts: a signal that came in between would
  // end this process and leave the binary running alone.
  for (const signal of listened) process.on(signal, listener);
  const stopListening = () => {
    for (const signal of listened) process.removeListener(signal, listener);
  };

  let ended = false;
  const fail = (error) => {
    if (ended) return;
    ended = true;
    stopListening();
    report(startFailure(tool.path, error).message);
  };
  try {
    // The help screen shows the name the tool was started with: the command's.
    const { file, args } = startCommand(tool, process.argv.slice(2));
    child = spawn(file, args, { stdio: 'inherit', argv0: 'imgb64' });
  } catch (error) {
    return fail(error);
  }
  child.on('error', fail);
  child.on('exit', (code, signal) => {
    if (ended) return;
    ended = true;
    stopListening();
    if (signal !== null && !windows) endBySignal(signal);
    else process.exitCode = code ?? 1;
  });
}

main();
