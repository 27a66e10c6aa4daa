// Where the outputs go: the file that the per-image road writes beside each
// image, and the folder's one module.
#pragma once

#include <string>
#include <string_view>

namespace imgb64::app {

enum class PerImageFile {
  kBase64Text,  // the bare Base64 text, in NAME.base64
  kModule,      // a TypeScript module that exports the image's data URL, in NAME.b64.ts
};

// The input path without its lower-cased extension when it ends with exactly
// that text, followed by ".base64" or ".b64.ts" as the file is.
std::string outputPathFor(std::string_view inputPath, std::string_view entryName,
                          PerImageFile file);

// The module of a whole folder, inside it: the folder's last element followed
// by ".b64.ts".
std::string folderModulePath(std::string_view dir);

}  // namespace imgb64::app
