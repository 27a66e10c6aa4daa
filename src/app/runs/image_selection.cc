/*
 * Filters a folder listing down to the images, comparing extensions without regard to ASCII case,
 * and pairs each name with its full path.
 */
#include "app/runs/image_selection.h"

#include "base/name_parts.h"
#include "platform/paths.h"

namespace imgb64::app {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Touches only the bytes A to Z, so UTF-8 sequences pass unchanged and the locale has no
    // influence.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool isImageEntry(const platform::DirEntry& entry) {
  if (entry.isFolder) return false;
  const std::string ext = lowerAscii(extensionOf(entry.name));
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

std::vector<SelectedImage> selectImages(const std::vector<platform::DirEntry>& entries,
                                        const std::string& dir) {
  std::vector<SelectedImage> images;
  for (const platform::DirEntry& entry : entries) {
    if (isImageEntry(entry)) {
      // The entry's own spelling is kept; lower-casing serves only the test.
      images.push_back({entry.name, platform::joinPath(dir, entry.name), entry.isLink});
    }
  }
  return images;
}

}  // namespace imgb64::app
