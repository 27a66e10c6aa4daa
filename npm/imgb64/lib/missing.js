'use strict';

// Why the package with this machine's binary is not installed, told from what
// an install leaves behind. npm records in package-lock.json every optional
// dependency that it resolved, also one that it then left out (--omit=optional,
// another os or cpu, a download that failed), and none that it could not
// resolve (a registry that does not serve it or cannot be reached); its
// settings reach the launcher as npm_config_* variables when npm starts it
// (npx, npm exec, npm run).

const fs = require('node:fs');
const path = require('node:path');

// The lockfiles that npm writes at the root of a project, in the order it reads them.
const LOCKFILES = ['npm-shrinkwrap.json', 'package-lock.json'];

// FILE read as JSON, or null when it cannot be read or is no JSON.
function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

// The words of the npm setting NAME in ENV, where npm takes npm_config_NAME in
// any case, a list's entries apart.
function npmSetting(env, name) {
  const variable = `npm_config_${name}`;
  return Object.entries(env)
    .filter(([key, value]) => key.toLowerCase() === variable && typeof value === 'string')
    .flatMap(([, value]) => value.split(/[\s,]+/))
    .filter((word) => word !== '');
}

// Whether npm, set as ENV says, leaves optional dependencies out: omit=optional,
// unless include=optional overrides it.
function omitsOptional(env) {
  return npmSetting(env, 'omit').includes('optional') && !npmSetting(env, 'include').includes('optional');
}

// The key of FOLDER among the "packages" of a lockfile in ROOT.
function lockKey(root, folder) {
  return path.relative(root, folder).split(path.sep).join('/');
}

// The lockfile that installed the package in LAUNCHER: the first one, from the
// folder above LAUNCHER up, whose packages include LAUNCHER. { file, root,
// packages }, or null when there is none (pnpm, yarn, a global install).
function lockfileOf(launcher) {
  for (let root = path.dirname(launcher); ; root = path.dirname(root)) {
    for (const name of LOCKFILES) {
      const file = path.join(root, name);
      const packages = readJson(file)?.packages;
      if (packages !== null && typeof packages === 'object' &&
          Object.hasOwn(packages, lockKey(root, launcher))) {
        return { file, root, packages };
      }
    }
    if (path.dirname(root) === root) return null;
  }
}

// Whether LOCK records NAME where Node looks for it from LAUNCHER: in the
// node_modules of LAUNCHER or of a folder above it, up to the lockfile's root.
function lockRecords(lock, launcher, name) {
  for (let folder = launcher; ; folder = path.dirname(folder)) {
    if (Object.hasOwn(lock.packages, lockKey(lock.root, path.join(folder, 'node_modules', name)))) {
      return true;
    }
    if (folder === lock.root || path.dirname(folder) === folder) return false;
  }
}

// What there is to see about the missing package NAME of the imgb64 in the
// folder LAUNCHER, with npm's settings in ENV and INSTALLED_INSTEAD, the
// { key, name } of another platform's package that is installed, or null.
function missingPackageFacts(name, { launcher, env, installedInstead }) {
  const manifest = path.join(launcher, 'package.json');
  const optional = readJson(manifest)?.optionalDependencies;
  const lock = lockfileOf(launcher);
  return {
    manifest,
    // The version that imgb64 asks for, or null when it does not list NAME.
    wanted: optional instanceof Object && Object.hasOwn(optional, name) ? String(optional[name]) : null,
    installedInstead,
    omitted: omitsOptional(env),
    lockfile: lock === null ? null : { file: lock.file, records: lockRecords(lock, launcher, name) },
  };
}

// The message for the user on the package NAME, with the binary for KEY,
// missing as FACTS tell: its cause, the first of these that holds, and what
// to run.
function missingPackageMessage(key, name, facts) {
  const start = `imgb64: the binary for ${key} comes in the package ${name}`;
  const other = facts.installedInstead;
  const lockfile = facts.lockfile;
  if (facts.wanted === null) {
    return `${start}, which ${facts.manifest} does not list among its optionalDependencies, ` +
      'so nothing installs it.\nInstall imgb64 again from its registry: npm install imgb64';
  }
  if (other !== null) {
    return `${start}, but ${other.name}, the one for ${other.key}, is installed instead: ` +
      'these node_modules were installed on another machine or for another platform (npm --os, --cpu).\n' +
      'Install them again on this machine: delete node_modules and run npm install';
  }
  if (facts.omitted) {
    return `${start}, an optional dependency of imgb64, which npm is set to leave out (omit=optional).\n` +
      'Install it with npm install --include=optional, or take omit=optional out of .npmrc or NPM_CONFIG_OMIT';
  }
  if (lockfile !== null && lockfile.records) {
    return `${start}, which ${lockfile.file} lists but npm did not install: npm leaves optional ` +
      'dependencies out under --omit=optional or --no-optional (or omit=optional in .npmrc), ' +
      'and skips one whose download fails.\nInstall it with npm install --include=optional';
  }
  if (lockfile !== null) {
    return `${start}, which npm could not get when it installed imgb64: ${lockfile.file} does not ` +
      'list it. npm skips an optional dependency that the registry does not serve or that cannot ' +
      `be fetched, with only a warning.\nLet npm reach ${name}@${facts.wanted} (the network, a proxy, ` +
      'a registry mirror that serves it) and run npm install again';
  }
  return `${start}, which is not installed. It is an optional dependency of imgb64, which a ` +
    'package manager leaves out when told to omit optional dependencies (--omit=optional, ' +
    '--no-optional, omit=optional in .npmrc) and skips when it cannot fetch it.\n' +
    'Install imgb64 again with its optional dependencies, where its registry can be reached';
}

module.exports = { missingPackageFacts, missingPackageMessage };
