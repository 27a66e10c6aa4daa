// Putting a staged file, written whole and flushed, in its target's place on
// Windows, in the first of these ways that the system and the target allow:
//  1. The temporary file is renamed over the target through a handle opened
//     with write-through, which is what MoveFileExW does for
//     MOVEFILE_WRITE_THROUGH: the file system has the rename on the disk when
//     the call returns. The rename has POSIX semantics where Windows has them
//     (Windows 10 1607 on, on NTFS): it replaces a target that other programs
//     hold open, when they let others delete it; they go on reading the old
//     content, which the file system frees once they close it.
//  2. Where there are no such renames (an older Windows, FAT, exFAT, some
//     network file systems), the classic rename, which MoveFileExW makes and
//     which fails on a target that is open at all.
//  3. When a program holding the target open is what refuses the rename
//     (access denied, sharing violation), the new content is written over the
//     target's in place, if that program lets others write: the target is
//     truncated, the temporary file copied into it and the target flushed.
//     Neither a link nor a file with other names is written so: they keep the
//     rename's failure.
// If the machine stops:
//  - before a rename, the target holds its old content and the temporary file
//    the whole new one;
//  - during a rename, which the file system makes as one journaled change, the
//    target holds its old content or the new one, whole, and once the call
//    has returned the new one;
//  - while the target is written in place, the target may hold its old
//    content, none, or only part of the new one; the temporary file, on the
//    disk before the target is touched and removed only once the target is
//    flushed, holds the whole new content all that time.
// ReplaceFileW is not used: it cannot write through (REPLACEFILE_WRITE_THROUGH
// is not supported), it works only where the holder lets others delete, which
// the POSIX rename covers where Windows has it and writing in place elsewhere,
// and without a backup name one of its failures
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT) leaves no file under the target's name.
#pragma once

#include <string>

#include "base/result.h"
#include "platform/win32/files/file_calls.h"

namespace imgb64::platform {

// Where the content went.
enum class Placement {
  kRenamed,         // the temporary file is the target now
  kWrittenInPlace,  // the target holds a copy; the temporary file is still there
};

// Puts the content of the closed file `temporary` in the place of `target`,
// both in extended-length form, through `calls`. A failure reads
// "OP PATH: description": "rename" or "open" (the target could not be opened
// to be written in place) with the target left as it was, "write" when
// writing it in place failed midway.
Result<Placement> putInPlace(const std::wstring& temporary, const std::wstring& target,
                             const std::string& path, Win32FileCalls& calls);

}  // namespace imgb64::platform
