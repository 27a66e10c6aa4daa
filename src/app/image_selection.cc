/*
 * Picks the folder entries to convert by their extension, ignoring ASCII case, and derives each
 * output path from the input path.
 */
#include "app/image_selection.h"

namespace imgb64::app {

std::string_view extensionOf(std::string_view name) {
  // Scans backwards, so "a.b.png" gives ".png", while "a.b/c" gives nothing because the slash
  // comes first.
  for (size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (c == '.') return name.substr(i - 1);
    if (c == '\\' || c == '/') break;
  }
  return {};
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool isImageEntry(const platform::DirEntry& entry) {
  if (entry.isFolder) return false;
  const std::string ext = lowerAscii(extensionOf(entry.name));
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

std::string outputPathFor(std::string_view inputPath, std::string_view entryName, bool typescript) {
  const std::string ext = lowerAscii(extensionOf(entryName));
  std::string output(inputPath);
  // The comparison is case-sensitive against the lower-cased extension: "a.jpg" becomes
  // "a.base64", but "a.JPG" becomes "a.JPG.base64".
  if (output.size() >= ext.size() && output.compare(output.size() - ext.size(), ext.size(), ext) == 0) {
    output.resize(output.size() - ext.size());
  }
  output += typescript ? ".b64.ts" : ".base64";
  return output;
}

}  // namespace imgb64::app
