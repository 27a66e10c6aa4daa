'use strict';

// Projects with imgb64 installed in them as npm lays them out, in a temporary
// folder: the launcher package's files as its package.json lists them, and a
// shell script standing in for the binary of this machine.

const test = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { packageFor } = require('../../lib/platform.js');

const source = path.join(__dirname, '..', '..');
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
  drain) timeout 5 cat ;;
  pwd) pwd ;;
  lines) yes "$2" | head -n "$3"; yes "$2" | head -n "$3" >&2 ;;
  *) for a in "$@"; do printf '<%s>\\n' "$a"; done ;;
esac
`;

// npm's settings as variables, which the explanation of a missing package reads.
function withoutNpmSettings(env) {
  return Object.fromEntries(Object.entries(env).filter(([key]) => !/^npm_config_/i.test(key)));
}

// Returns install(LAYOUT) for the calling test file, which makes a project
// folder with imgb64 installed in it; the folders go when the file's tests end.
// LAYOUT: BINARY is the content of the platform package's binary (null: the
// package is not installed) and MODE its mode; NESTED puts that package under
// imgb64's own node_modules, as npm does when it cannot be hoisted; OPTIONAL
// replaces the optionalDependencies of imgb64's package.json; INSTEAD installs
// that other platform's package; LOCKFILE writes a package-lock.json that
// 'lists' the platform package or 'lacks' it.
// Returns the paths of the project, the launcher's folder, its command and the binary.
function projects() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'imgb64-launcher-'));
  test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  let count = 0;
  return function install({ binary = FAKE_BINARY, mode = 0o755, nested = false, optional,
    instead = null, lockfile = null } = {}) {
    const project = path.join(scratch, `project-${++count}`);
    const launcher = path.join(project, 'node_modules', 'imgb64');
    const manifest = JSON.parse(fs.readFileSync(path.join(source, 'package.json'), 'utf8'));
    for (const file of manifest.files) {
      fs.mkdirSync(path.dirname(path.join(launcher, file)), { recursive: true });
      fs.copyFileSync(path.join(source, file), path.join(launcher, file));
      fs.chmodSync(path.join(launcher, file), fs.statSync(path.join(source, file)).mode);
    }
    if (optional !== undefined) manifest.optionalDependencies = optional;
    fs.writeFileSync(path.join(launcher, 'package.json'), JSON.stringify(manifest));
    let binaryFile = null;
    if (binary !== null) {
      const home = path.join(nested ? launcher : project, 'node_modules', platformPackage);
      binaryFile = path.join(home, 'bin', 'imgb64');
      fs.mkdirSync(path.join(home, 'bin'), { recursive: true });
      fs.writeFileSync(path.join(home, 'package.json'), JSON.stringify({ name: platformPackage }));
      fs.writeFileSync(binaryFile, binary, { mode });
    }
    if (instead !== null) {
      const home = path.join(project, 'node_modules', instead);
      fs.mkdirSync(home, { recursive: true });
      fs.writeFileSync(path.join(home, 'package.json'), JSON.stringify({ name: instead }));
    }
    if (lockfile !== null) {
      const packages = { '': { name: 'project' }, 'node_modules/imgb64': { version: manifest.version } };
      if (lockfile === 'lists') packages[`node_modules/${platformPackage}`] = { optional: true };
      fs.writeFileSync(path.join(project, 'package-lock.json'),
        JSON.stringify({ name: 'project', lockfileVersion: 3, packages }));
    }
    return { project, launcher, command: path.join(launcher, 'bin', 'imgb64.js'), binary: binaryFile };
  };
}

module.exports = { FAKE_BINARY, platformPackage, skip, projects, withoutNpmSettings };
