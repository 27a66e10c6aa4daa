'use strict';

// Which prebuilt binary runs on this machine. Each binary comes in a package of
// its own, an optional dependency of imgb64 that declares its os and cpu, so
// npm installs only the one that fits.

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

// The full path of the binary for PLATFORM and ARCH, found with RESOLVE (by
// default this module's require.resolve, which looks where npm, pnpm and yarn
// put the dependencies of imgb64). Throws a LaunchError, whose message is meant
// for the user, when no binary fits or its package is not installed; the
// message then tells why, from imgb64's package.json in LAUNCHER, the npm
// settings in ENV and the lockfile that installed imgb64 (lib/missing.js).
function locateBinary(platform, arch,
  { resolve = require.resolve, env = process.env, launcher = LAUNCHER_FOLDER } = {}) {
  const key = `${platform}-${arch}`;
  const name = packageFor(platform, arch);
  if (name === null) {
    throw new LaunchError(
      `imgb64: no prebuilt binary for ${key}; supported: ${Object.keys(PACKAGES).join(', ')}`);
  }
  const binary = `${name}/${binaryPath(platform)}`;
  try {
    return resolve(binary);
  } catch (error) {
    if (!isNotFound(error)) throw error;
  }
  if (resolves(resolve, `${name}/package.json`)) {
    throw new LaunchError(
      `imgb64: the package ${name} is installed but holds no ${binaryPath(platform)}; ` +
      'reinstall imgb64 to repair it');
  }
  const instead = Object.entries(PACKAGES)
    .find(([, other]) => other !== name && resolves(resolve, `${other}/package.json`));
  const installedInstead = instead === undefined ? null : { key: instead[0], name: instead[1] };
  const facts = missingPackageFacts(name, { launcher, env, installedInstead });
  throw new LaunchError(missingPackageMessage(key, name, facts));
}

// The binary that this machine runs, found as locateBinary finds it and checked
// to be an executable for it (lib/executable.js); throws a LaunchError if not.
function binaryForThisMachine() {
  const binary = locateBinary(process.platform, process.arch);
  checkExecutable(binary, process.platform, process.arch);
  return binary;
}

module.exports = { PACKAGES, LaunchError, packageFor, binaryPath, locateBinary, binaryForThisMachine };
