'use strict';

// Whether the binary can run on this machine, told before it is started and
// when starting it failed. The header is checked first because a file that the
// kernel refuses (an ELF file for another processor, say) is not refused to
// Node: its child process runs it as a shell script instead, which prints a
// page of syntax errors.

const fs = require('node:fs');
const { LaunchError } = require('./launch-error.js');

// The ELF e_machine or PE Machine of each platform's binary, and the names of
// the processors that a wrong one may be built for.
const EXPECTED = Object.freeze({
  'linux-x64': { elf: 0x3e },
  'linux-arm64': { elf: 0xb7 },
  'win32-x64': { pe: 0x8664 },
});
const ELF_MACHINES = new Map([[0x03, 'x86'], [0x28, 'arm'], [0x3e, 'x86-64'], [0xb7, 'arm64'], [0xf3, 'riscv']]);
const PE_MACHINES = new Map([[0x014c, 'x86'], [0x01c4, 'arm'], [0x8664, 'x86-64'], [0xaa64, 'arm64']]);

// The bytes read of a file's header: its first 64, and the 6 at the offset
// that an MS-DOS header names, where a PE header starts.
const HEAD_BYTES = 64;
const PE_OFFSET_AT = 0x3c;
const PE_BYTES = 6;

function machineName(names, machine) {
  return names.get(machine) ?? `machine 0x${machine.toString(16).padStart(4, '0')}`;
}

// What HEAD, the first bytes of a file, and PE, the bytes at the offset that
// its MS-DOS header names (or null), are, unless they are an executable for
// PLATFORM-ARCH: a phrase for the user, or null when they are. On Linux a
// script that names its interpreter (#!) runs as well.
function headerMismatch(head, pe, platform, arch) {
  const expected = EXPECTED[`${platform}-${arch}`];
  if (head.length === 0) return 'an empty file';
  if (expected.elf !== undefined) {
    if (head.toString('latin1', 0, 2) === '#!') return null;
    if (head.length < 20 || head.readUInt32BE(0) !== 0x7f454c46) return 'neither an ELF file nor a script';
    if (head[4] !== 2) return 'a 32-bit ELF file';
    if (head[5] !== 1) return 'a big-endian ELF file';
    const machine = head.readUInt16LE(18);
    return machine === expected.elf ? null : `an ELF file for ${machineName(ELF_MACHINES, machine)}`;
  }
  if (head.length < HEAD_BYTES || head.toString('latin1', 0, 2) !== 'MZ') return 'not a Windows executable';
  if (pe === null || pe.length < PE_BYTES || pe.readUInt32BE(0) !== 0x50450000) {
    return 'an MS-DOS file without a PE header';
  }
  const machine = pe.readUInt16LE(4);
  return machine === expected.pe ? null : `a Windows executable for ${machineName(PE_MACHINES, machine)}`;
}

// Up to COUNT bytes of the open file FD from POSITION.
function readAt(fd, position, count) {
  const bytes = Buffer.alloc(count);
  return bytes.subarray(0, fs.readSync(fd, bytes, 0, count, position));
}

// The header of the file BINARY, as headerMismatch takes it: { head, pe }, or
// null when the file cannot be read.
function readHeader(binary) {
  let fd;
  try {
    fd = fs.openSync(binary, 'r');
    const head = readAt(fd, 0, HEAD_BYTES);
    const dos = head.length === HEAD_BYTES && head.toString('latin1', 0, 2) === 'MZ';
    return { head, pe: dos ? readAt(fd, head.readUInt32LE(PE_OFFSET_AT), PE_BYTES) : null };
  } catch {
    return null;
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

// Throws a LaunchError unless the file BINARY starts as an executable for
// PLATFORM-ARCH. A file that cannot be read is left for its start to judge: it
// may be executable all the same.
function checkExecutable(binary, platform, arch) {
  const header = readHeader(binary);
  const mismatch = header === null ? null : headerMismatch(header.head, header.pe, platform, arch);
  if (mismatch !== null) {
    throw new LaunchError(`imgb64: cannot run ${binary}: it is ${mismatch}, not an executable ` +
      `for ${platform}-${arch}; reinstall imgb64 on this machine`);
  }
}

function isFolder(file) {
  try {
    return fs.statSync(file).isDirectory();
  } catch {
    return false;
  }
}

// The LaunchError for ERROR, the failure to start BINARY in the folder CWD
// (undefined: this process's).
function startFailure(binary, error, cwd) {
  const code = error.code ?? error.message;
  if ((code === 'ENOENT' || code === 'ENOTDIR') && cwd !== undefined && !isFolder(cwd)) {
    return new LaunchError(`imgb64: cannot run ${binary} in ${cwd}: there is no such folder (${code})`);
  }
  switch (code) {
    case 'EACCES':
      return new LaunchError(`imgb64: cannot run ${binary}: permission denied (EACCES); it needs ` +
        'the execute permission (chmod +x) on a file system not mounted noexec');
    case 'ENOEXEC':
    case 'EFTYPE':
      return new LaunchError(`imgb64: cannot run ${binary}: this system cannot execute its format ` +
        `(${code}); reinstall imgb64 on this machine`);
    default:
      return new LaunchError(`imgb64: cannot run ${binary}: ${code}`);
  }
}

module.exports = { headerMismatch, checkExecutable, startFailure };
