/*
 * Filters a folder listing down to the entries that isImageEntry admits and pairs each name with
 * its path under the configured folder.
 */
#include "app/selected_images.h"

#include "app/image_selection.h"
#include "platform/paths.h"

namespace imgb64::app {

std::vector<SelectedImage> selectImages(const std::vector<platform::DirEntry>& entries,
                                        const Config& cfg) {
  std::vector<SelectedImage> images;
  for (const platform::DirEntry& entry : entries) {
    if (isImageEntry(entry)) images.push_back({entry.name, platform::joinPath(cfg.dir, entry.name)});
  }
  return images;
}

}  // namespace imgb64::app
