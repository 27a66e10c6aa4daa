// The images of a listing that a run converts, with their input paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/config.h"
#include "platform/system.h"

namespace imgb64::app {

struct SelectedImage {
  std::string name;
  std::string inputPath;
};

// The entries that the selection rule admits, in listing order.
std::vector<SelectedImage> selectImages(const std::vector<platform::DirEntry>& entries,
                                        const Config& cfg);

// The estimated work of each image's conversion, from the first bytes of its
// file: the cost by which several workers start the longest conversions first. Empty for one worker, which takes the
// images in order: the files are then not queried at all.
std::vector<uint64_t> conversionCosts(const std::vector<SelectedImage>& images, size_t workers,
                                      platform::System& system);

// How many conversions may be under way or waiting to be taken, beyond the
// workers themselves: keeps every core busy while the results are written in
// order, and bounds the images held in memory.
inline constexpr size_t kPendingPerWorker = 2;

}  // namespace imgb64::app
