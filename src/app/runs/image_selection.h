// Which folder entries are images to convert: the rule, and the images of a
// listing that it admits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace imgb64::app {

// ASCII lower-casing; for the accepted extensions it equals the full Unicode
// simple lower-case mapping, since no other character maps to j, p, e, g or n.
std::string lowerAscii(std::string_view text);

// An entry is converted when it is not a folder and its extension, lower-cased,
// is ".jpg", ".jpeg" or ".png".
bool isImageEntry(const platform::DirEntry& entry);

struct SelectedImage {
  std::string name;
  std::string inputPath;
  // The entry is a symbolic link, which may point at an output of this run.
  bool viaLink = false;
};

// The entries of the listing of the folder `dir` that the rule admits, in
// listing order.
std::vector<SelectedImage> selectImages(const std::vector<platform::DirEntry>& entries,
                                        const std::string& dir);

}  // namespace imgb64::app
