// Replacing a file as a whole on Windows: the content goes to a temporary file
// in the target's folder and is flushed to the disk, and MoveFileExW then puts
// it in the target's place with write-through.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/system.h"

namespace imgb64::platform {

// On any failure the target keeps its previous content and the temporary file
// is removed. A failure reads "OP PATH: description". A read-only file, or one
// that cannot be opened for writing, is refused at "open" and left as it was; a
// folder at the path is refused with "open PATH: is a directory". A new file is
// an ordinary writable file; a replaced file passes its hidden and system
// attributes on; a symbolic link at the path is replaced by the new file,
// never written through. The file system sees the path in its extended-length
// form (see extendedPath), messages the path as given.
std::unique_ptr<StagedFile> stageReplacement(const std::string& path, std::string_view content);

// Stages and commits at once.
Status replaceFile(const std::string& path, std::string_view content);

}  // namespace imgb64::platform
