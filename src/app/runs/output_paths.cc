/*
 * Derives output paths from input paths by text alone, without looking at the disk.
 */
#include "app/runs/output_paths.h"

#include "app/runs/image_selection.h"
#include "base/name_parts.h"
#include "platform/paths.h"

namespace imgb64::app {
namespace {

constexpr std::string_view kModuleSuffix = ".b64.ts";

}  // namespace

std::string outputPathFor(std::string_view inputPath, std::string_view entryName,
                          PerImageFile file) {
  const std::string ext = lowerAscii(extensionOf(entryName));
  std::string output(inputPath);
  // The lower-cased extension is compared with the path as spelled: "a.jpg" becomes "a.base64",
  // but "a.JPG" keeps its ending and becomes "a.JPG.base64". The size test keeps the subtraction
  // from wrapping below zero.
  if (output.size() >= ext.size() &&
      output.compare(output.size() - ext.size(), ext.size(), ext) == 0) {
    output.resize(output.size() - ext.size());
  }
  switch (file) {
    case PerImageFile::kBase64Text:
      output += ".base64";
      break;
    case PerImageFile::kModule:
      output += kModuleSuffix;
      break;
  }
  return output;
}

std::string folderModulePath(std::string_view dir) {
  return platform::joinPath(dir, platform::lastElement(dir) + std::string(kModuleSuffix));
}

}  // namespace imgb64::app
