// Which folder entries are images to convert, and where their outputs go.
#pragma once

#include <string>
#include <string_view>

#include "platform/system.h"

namespace imgb64::app {

// The extension of a name: from its last "." to the end, or empty when a "\",
// a "/" or the start of the name comes first.
std::string_view extensionOf(std::string_view name);

// ASCII lower-casing; for the accepted extensions it equals the full Unicode
// simple lower-case mapping, since no other character maps to j, p, e, g or n.
std::string lowerAscii(std::string_view text);

// An entry is converted when it is not a folder and its extension, lower-cased,
// is ".jpg", ".jpeg" or ".png".
bool isImageEntry(const platform::DirEntry& entry);

// The input path without its lower-cased extension when it ends with exactly
// that text, followed by ".b64.ts" for TypeScript output or ".base64".
std::string outputPathFor(std::string_view inputPath, std::string_view entryName, bool typescript);

}  // namespace imgb64::app
