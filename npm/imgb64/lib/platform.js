'use strict';

// Which build of the tool runs on this machine. Each native binary comes in a
// package of its own, an optional dependency of imgb64 that declares its os
// and cpu, so that npm installs only the one that fits. Every other platform
// runs the WebAssembly build on the Node.js that runs this launcher; its
// package declares no os or cpu, since npm cannot install a package only where
// no other fits, and so it is installed everywhere.

const path = require('node:path');
const { LaunchError } = require('./launch-error.js');
const { checkExecutable } = require('./executable.js');
const { missingPackageFacts, missingPackageMessage } = require('./missing.js');

// Node's process.platform and process.arch, joined by "-", to the package that
// holds the binary for them.
const PACKAGES = Object.freeze({
  'linux-x64': '@imgb64/linux-x64',
  'linux-arm64': '@imgb64/linux-arm64',
  'win32-x64': '@imgb64/win32-x64',
});

// The package of the WebAssembly build, and its entry point and the files
// that the entry point loads beside it.
const WEBASSEMBLY_PACKAGE = '@imgb64/wasm32';
const WEBASSEMBLY_ENTRY = 'bin/imgb64.js';
const WEBASSEMBLY_FILES = Object.freeze(['bin/imgb64.wasm', 'bin/imgb64.worker.js']);
// The oldest Node.js that runs it: the one that the launcher's engines name.
const WEBASSEMBLY_NODE_MAJOR = 18;

// The folder of the imgb64 package, whose package.json lists the packages.
const LAUNCHER_FOLDER = path.join(__dirname, '..');

// The package for PLATFORM and ARCH, or null when there is none.
function packageFor(platform, arch) {
  const key = `${platform}-${arch}`;
  return Object.hasOwn(PACKAGES, key) ? PACKAGES[key] : null;
}

// The binary's path inside its package.
function binaryPath(platform) {
  return platform === 'win32' ? 'bin/imgb64.exe' : 'bin/imgb64';
}

function isNotFound(error) {
  return error !== null && typeof error === 'object' && error.code === 'MODULE_NOT_FOUND';
}

// Whether RESOLVE finds REQUEST; other failures than a missing module are thrown.
function resolves(resolve, request) {
  try {
    resolve(request);
    return true;
  } catch (error) {
    if (!isNotFound(error)) throw error;
    return false;
  }
}

// What runs the tool for PLATFORM and ARCH, found with RESOLVE (by default
// this module's require.resolve, which looks where npm, pnpm and yarn put the
// dependencies of imgb64): { path, webAssembly }, the full path of the native
// binary, or of the WebAssembly build's entry point where no binary fits.
// Throws a LaunchError, whose message is meant for the user, when its package
// is not installed or lacks a file; the message then tells why, from imgb64's
// package.json in LAUNCHER, the npm settings in ENV and the lockfile that
// installed imgb64 (lib/missing.js).
function locateTool(platform, arch,
  { resolve = require.resolve, env = process.env, launcher = LAUNCHER_FOLDER } = {}) {
  const key = `${platform}-${arch}`;
  const native = packageFor(platform, arch);
  const name = native ?? WEBASSEMBLY_PACKAGE;
  const entry = native === null ? WEBASSEMBLY_ENTRY : binaryPath(platform);
  const lacking = (file) => new LaunchError(
    `imgb64: the package ${name} is installed but holds no ${file}; reinstall imgb64 to repair it`);
  let found = null;
  try {
    found = resolve(`${name}/${entry}`);
  } catch (error) {
    if (!isNotFound(error)) throw error;
  }
  if (found !== null && native !== null) return { path: found, webAssembly: false };
  if (found !== null) {
    const missing = WEBASSEMBLY_FILES.find((file) => !resolves(resolve, `${name}/${file}`));
    if (missing !== undefined) throw lacking(missing);
    return { path: found, webAssembly: true };
  }
  if (resolves(resolve, `${name}/package.json`)) throw lacking(entry);
  const instead = native === null ? undefined : Object.entries(PACKAGES)
    .find(([, other]) => other !== name && resolves(resolve, `${other}/package.json`));
  const installedInstead = instead === undefined ? null : { key: instead[0], name: instead[1] };
  const facts = missingPackageFacts(name, { launcher, env, installedInstead });
  throw new LaunchError(missingPackageMessage(key, name, facts));
}

// Throws a LaunchError unless the Node.js of VERSION ('20.11.1') runs the
// WebAssembly build.
function checkNodeForWebAssembly(version) {
  const major = Number.parseInt(version, 10);
  if (!(major >= WEBASSEMBLY_NODE_MAJOR)) {
    throw new LaunchError(`imgb64: the WebAssembly build, which this machine runs, needs ` +
      `Node.js ${WEBASSEMBLY_NODE_MAJOR} or later; this is Node.js ${version}`);
  }
}

// What runs on this machine, found as locateTool finds it and checked to be
// an executable for it (lib/executable.js), or a WebAssembly build that this
// Node.js runs; throws a LaunchError if not.
function toolForThisMachine() {
  const tool = locateTool(process.platform, process.arch);
  if (tool.webAssembly) checkNodeForWebAssembly(process.versions.node);
  else checkExecutable(tool.path, process.platform, process.arch);
  return tool;
}

// The file to start and its arguments, for TOOL run with ARGS: the binary
// itself, or this Node.js with the WebAssembly build's entry point. Node's own
// warnings stay out of the tool's standard error.
function startCommand(tool, args) {
  if (!tool.webAssembly) return { file: tool.path, args };
  return { file: process.execPath, args: ['--no-warnings', tool.path, ...args] };
}

module.exports = {
  PACKAGES, WEBASSEMBLY_PACKAGE, LaunchError, packageFor, binaryPath, locateTool,
  checkNodeForWebAssembly, toolForThisMachine, startCommand,
};
