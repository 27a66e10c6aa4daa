// Replacing a file as a whole on Windows: the content goes to a temporary file
// in the target's folder and is flushed to the disk, and the commit then puts
// it in the target's place with write-through (see files/put_in_place.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/system.h"
#include "platform/win32/files/file_calls.h"

namespace imgb64::platform {

// On any failure the temporary file is removed, and the target keeps its
// previous content but where a failure to write it in place reads "write". A
// failure reads "OP PATH: description". A read-only file, or one that cannot
// be opened for writing (held open by a program that lets no one else write
// it), is refused at "open" and left as it was, and so is a name longer than
// the file system takes; a folder at the path is refused with
// "open PATH: is a directory". A file that a program holds open but lets
// others write is replaced, by a rename where the program lets others delete
// it and Windows can, else written in place. A new file is an ordinary
// writable file; a replaced file passes its hidden and system attributes on
// (one written in place keeps all of its own); a symbolic link at the path is
// replaced by the new file, never written through. The file system sees the
// path in its extended-length form (see extendedPath), messages the path as
// given, and the commit's calls go through `calls`.
std::unique_ptr<StagedFile> stageReplacement(const std::string& path, std::string_view content,
                                             Win32FileCalls& calls = systemFileCalls());

// Stages and commits at once.
Status replaceFile(const std::string& path, std::string_view content);

}  // namespace imgb64::platform
