'use strict';

// The binary's header checked before it is started, and the messages for a
// start that failed.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { LaunchError } = require('../lib/platform.js');
const { headerMismatch, checkExecutable, startFailure } = require('../lib/executable.js');

// The first 64 bytes of a 64-bit little-endian ELF file for MACHINE, with CLASS and DATA.
function elf(machine, { elfClass = 2, data = 1 } = {}) {
  const head = Buffer.alloc(64);
  Buffer.from([0x7f, 0x45, 0x4c, 0x46, elfClass, data, 1]).copy(head);
  head.writeUInt16LE(2, 16);
  head.writeUInt16LE(machine, 18);
  return head;
}

// An MS-DOS header that names its PE header at OFFSET, and that PE header for MACHINE.
function dos(offset = 0x80) {
  const head = Buffer.alloc(64);
  head.write('MZ', 0, 'latin1');
  head.writeUInt32LE(offset, 0x3c);
  return head;
}
function pe(machine) {
  const header = Buffer.from('PE\0\0\0\0', 'latin1');
  header.writeUInt16LE(machine, 4);
  return header;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'imgb64-executable-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

test('a header is an executable for the platform, or said to be what it is', () => {
  const script = Buffer.from('#!/bin/sh\necho hi\n');
  const cases = [
    ['linux', 'x64', elf(0x3e), null, null],
    ['linux', 'arm64', elf(0xb7), null, null],
    ['linux', 'x64', elf(0xb7), null, 'an ELF file for arm64'],
    ['linux', 'arm64', elf(0x3e), null, 'an ELF file for x86-64'],
    ['linux', 'x64', elf(0xf3), null, 'an ELF file for riscv'],
    ['linux', 'x64', elf(0x1234), null, 'an ELF file for machine 0x1234'],
    ['linux', 'x64', elf(0x3e, { elfClass: 1 }), null, 'a 32-bit ELF file'],
    ['linux', 'x64', elf(0x3e, { data: 2 }), null, 'a big-endian ELF file'],
    ['linux', 'x64', elf(0x3e).subarray(0, 19), null, 'neither an ELF file nor a script'],
    // A script that names its interpreter is run by the kernel itself.
    ['linux', 'x64', script, null, null],
    ['linux', 'x64', Buffer.from('echo hi\n'), null, 'neither an ELF file nor a script'],
    ['linux', 'x64', Buffer.alloc(0), null, 'an empty file'],
    ['linux', 'x64', dos(), pe(0x8664), 'neither an ELF file nor a script'],
    ['win32', 'x64', dos(), pe(0x8664), null],
    ['win32', 'x64', dos(), pe(0xaa64), 'a Windows executable for arm64'],
    ['win32', 'x64', dos(), pe(0x014c), 'a Windows executable for x86'],
    ['win32', 'x64', dos(), Buffer.from('NE\0\0\0\0', 'latin1'), 'an MS-DOS file without a PE header'],
    ['win32', 'x64', dos(), pe(0x8664).subarray(0, 5), 'an MS-DOS file without a PE header'],
    ['win32', 'x64', dos(), null, 'an MS-DOS file without a PE header'],
    ['win32', 'x64', dos().subarray(0, 40), null, 'not a Windows executable'],
    ['win32', 'x64', elf(0x3e), null, 'not a Windows executable'],
    ['win32', 'x64', script, null, 'not a Windows executable'],
    ['win32', 'x64', Buffer.alloc(0), null, 'an empty file'],
  ];
  for (const [platform, arch, head, peHeader, expected] of cases) {
    assert.equal(headerMismatch(head, peHeader, platform, arch), expected,
      `${platform}-${arch} ${head.subarray(0, 8).toString('hex')} ${expected}`);
  }
});

test('the header is read from the file, the PE header where the MS-DOS header puts it', () => {
  const file = (name, bytes) => {
    fs.writeFileSync(path.join(scratch, name), bytes);
    return path.join(scratch, name);
  };
  const refusal = (binary, what, platform) =>
    `imgb64: cannot run ${binary}: it is ${what}, not an executable for ${platform}; reinstall imgb64 on this machine`;
  const cases = [
    ['win32', 'x64', file('far.exe', Buffer.concat([dos(0x1000), Buffer.alloc(0x1000 - 64), pe(0x8664)])), null],
    ['win32', 'x64', file('arm.exe', Buffer.concat([dos(0x80), Buffer.alloc(0x40), pe(0xaa64)])), 'a Windows executable for arm64'],
    ['win32', 'x64', file('short.exe', dos(0x1000)), 'an MS-DOS file without a PE header'],
    ['linux', 'x64', file('elf', Buffer.concat([elf(0x3e), Buffer.alloc(1000)])), null],
    ['linux', 'arm64', file('elf-x64', elf(0x3e)), 'an ELF file for x86-64'],
    // A file that cannot be read is left for its start to judge.
    ['linux', 'x64', path.join(scratch, 'missing'), null],
    ['linux', 'x64', scratch, null],
  ];
  for (const [platform, arch, binary, what] of cases) {
    const check = () => checkExecutable(binary, platform, arch);
    if (what === null) {
      assert.doesNotThrow(check, binary);
    } else {
      assert.throws(check, (thrown) => thrown instanceof LaunchError &&
        thrown.message === refusal(binary, what, `${platform}-${arch}`), binary);
    }
  }
});

test('a start that failed is told in one line, by its cause', () => {
  const failure = (code) => Object.assign(new Error(`spawn /b/imgb64 ${code}`), { code });
  const here = __dirname;
  const cases = [
    [failure('EACCES'), undefined, 'imgb64: cannot run /b/imgb64: permission denied (EACCES); it ' +
      'needs the execute permission (chmod +x) on a file system not mounted noexec'],
    [failure('ENOEXEC'), undefined, 'imgb64: cannot run /b/imgb64: this system cannot execute its ' +
      'format (ENOEXEC); reinstall imgb64 on this machine'],
    [failure('EFTYPE'), undefined, 'imgb64: cannot run /b/imgb64: this system cannot execute its ' +
      'format (EFTYPE); reinstall imgb64 on this machine'],
    [failure('ENOENT'), undefined, 'imgb64: cannot run /b/imgb64: ENOENT'],
    [failure('ENOENT'), here, 'imgb64: cannot run /b/imgb64: ENOENT'],
    [failure('ENOENT'), path.join(here, 'missing'),
      `imgb64: cannot run /b/imgb64 in ${path.join(here, 'missing')}: there is no such folder (ENOENT)`],
    [failure('ENOTDIR'), __filename,
      `imgb64: cannot run /b/imgb64 in ${__filename}: there is no such folder (ENOTDIR)`],
    [failure('EAGAIN'), undefined, 'imgb64: cannot run /b/imgb64: EAGAIN'],
    [new Error('spawn failed'), undefined, 'imgb64: cannot run /b/imgb64: spawn failed'],
  ];
  for (const [error, cwd, message] of cases) {
    const made = startFailure('/b/imgb64', error, cwd);
    assert.ok(made instanceof LaunchError);
    assert.equal(made.message, message, `${error.code} ${cwd}`);
  }
});
