/*
 * Names an image's output by putting the suffix of the output kind in place of its extension.
 */
#include "app/per_image_file.h"

#include "app/image_selection.h"

namespace imgb64::app {

std::string outputPathFor(std::string_view inputPath, std::string_view entryName,
                          PerImageFile file) {
  const std::string ext = lowerAscii(extensionOf(entryName));
  std::string output(inputPath);
  // The extension is lower-cased but the path is not: photo.png gives photo.base64, while
  // photo.PNG gives photo.PNG.base64.
  if (output.size() >= ext.size() &&
      output.compare(output.size() - ext.size(), ext.size(), ext) == 0) {
    output.resize(output.size() - ext.size());
  }
  switch (file) {
    case PerImageFile::kBase64Text:
      output += ".base64";
      break;
    case PerImageFile::kModule:
      output += ".b64.ts";
      break;
  }
  return output;
}

}  // namespace imgb64::app
