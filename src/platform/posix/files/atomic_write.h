// Replacing a file as a whole on POSIX: the content goes to a temporary file in
// the target's folder and is flushed to the disk, and the temporary file is
// then renamed over the target.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/system.h"

namespace imgb64::platform {

class FlushQueue;

// Writes and flushes the temporary file; the commit waits for the flush, checks
// the target and renames. On any failure the target keeps its previous content and the
// temporary file is removed. The rules users rely on hold: an existing file
// that its owner may not write, or that the user running the tool may not
// write, is refused ("open", permission denied; the first rule also binds
// root); a folder at the path is refused ("open", is a directory); an existing
// file keeps its mode, its access control list or its lack of one, and its
// owner and group where the system lets this process give them (root can;
// another user keeps at least the group when a member of it); one whose list
// cannot be read or given to the new file is refused ("open", the system's
// words); a new file gets 0644 less the umask, and the folder's default list;
// a symbolic link at the path is replaced by the new file, never written
// through.
// The data is flushed by `flushes` when given, while the caller goes on; else
// before this returns.
std::unique_ptr<StagedFile> stageReplacement(const std::string& path, std::string_view content,
                                             FlushQueue* flushes = nullptr);

// Stages and commits at once.
Status replaceFile(const std::string& path, std::string_view content);

// Flushes the folder's entries, so that the renames into it survive a crash.
void flushFolder(const std::string& path);

}  // namespace imgb64::platform
