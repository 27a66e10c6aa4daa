// Replacing a file as a whole on POSIX: the content goes to a temporary file in
// the target's folder, which is then renamed over the target.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace imgb64::platform {

// On any failure the target keeps its previous content and the temporary file
// is removed. The rules users rely on hold: an existing file whose owner may not
// write it is refused ("open", permission denied, also when running as root); a
// folder at the path is refused ("open", is a directory); an existing file keeps
// its mode; a new file gets 0644 less the umask; a symbolic link at the path is
// replaced by the new file, never written through.
Status replaceFile(const std::string& path, std::string_view content);

}  // namespace imgb64::platform
