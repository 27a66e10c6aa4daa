// A folder of many images for the runs on several workers: some colliding on
// one output name, some failing, small ones and large ones, and links: to an
// image, and to outputs written earlier in the same run (which a one-by-one
// run reads as they are then).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/png/encoder.h"
#include "image/image.h"
#include "platform/paths.h"
#include "support/fake_system.h"
#include "support/fixtures.h"

namespace imgb64::testing {

struct FolderEntry {
  std::string name;
  std::string content = {};     // a file's
  std::string linkTarget = {};  // a link's, which it is when this is not empty
};

// A grey picture of 1800 x 1200, far costlier to convert than the others.
inline const std::string& largePicture() {
  static const std::string picture = [] {
    const std::vector<uint8_t> png =
        codec::encodePng(image::makeImage(1800, 1200, image::Layout::kGray8)).value();
    return std::string(png.begin(), png.end());
  }();
  return picture;
}

inline std::vector<FolderEntry> mixedFolder() {
  std::vector<FolderEntry> entries;
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    entries.push_back({"foto" + n + ".jpg", fixture("cli/foto.jpg")});
    entries.push_back({"logo" + n + ".png", fixture("cli/logo.png")});
    if (i % 5 == 0) entries.push_back({"roto" + n + ".jpg", "no es una imagen"});
    if (i % 7 == 0) entries.push_back({"logo" + n + ".jpeg", fixture("cli/ancha.jpg")});
    if (i % 8 == 3) entries.push_back({"grande" + n + ".png", largePicture()});
  }
  entries.push_back({"foto5z.png", "", "foto5.base64"});
  entries.push_back({"logo2z.jpg", "", "logo2.b64.ts"});
  entries.push_back({"foto7z.jpeg", "", "foto7.jpg"});
  return entries;
}

inline void addMixedFolder(FakeSystem& system, const std::string& folder) {
  for (const FolderEntry& entry : mixedFolder()) {
    const std::string path = platform::joinPath(folder, entry.name);
    if (entry.linkTarget.empty()) {
      system.addFile(path, entry.content);
    } else {
      system.addLink(path, entry.linkTarget);
    }
  }
}

}  // namespace imgb64::testing
