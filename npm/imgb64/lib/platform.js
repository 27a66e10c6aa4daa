'use strict';

// Which prebuilt binary runs on this machine. Each binary comes in a package of
// its own, an optional dependency of imgb64 that declares its os and cpu, so
// npm installs only the one that fits.

// Node's process.platform and process.arch, joined by "-", to the package that
// holds the binary for them.
const PACKAGES = Object.freeze({
  'linux-x64': '@imgb64/linux-x64',
  'linux-arm64': '@imgb64/linux-arm64',
  'win32-x64': '@imgb64/win32-x64',
});

class LaunchError extends Error {}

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

// The full path of the binary for PLATFORM and ARCH, found with RESOLVE (by
// default this module's require.resolve, which looks where npm, pnpm and yarn
// put the dependencies of imgb64). Throws a LaunchError, whose message is meant
// for the user, when no binary fits or its package is not installed.
function locateBinary(platform, arch, resolve = require.resolve) {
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
  let installed = true;
  try {
    resolve(`${name}/package.json`);
  } catch (error) {
    if (!isNotFound(error)) throw error;
    installed = false;
  }
  if (installed) {
    throw new LaunchError(
      `imgb64: the package ${name} is installed but holds no ${binaryPath(platform)}; ` +
      'reinstall imgb64 to repair it');
  }
  throw new LaunchError(
    `imgb64: the binary for ${key} comes in the package ${name}, which is not installed.\n` +
    'It is an optional dependency of imgb64: reinstall imgb64 without --no-optional or ' +
    '--omit=optional (and without omit=optional or optional=false in .npmrc).');
}

module.exports = { PACKAGES, LaunchError, packageFor, binaryPath, locateBinary };
