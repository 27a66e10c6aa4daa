// The images of a listing that a run converts, with their input paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Prints "Procesando: NAME" for image i: called as it becomes the next one to
// be written, so that the line shows while its conversion may still run.
std::function<void(size_t)> announcer(const std::vector<SelectedImage>& images,
                                      platform::System& system);

// The estimated work of each image's conversion, from the first bytes of its
// file: the cost by which several workers start the longest conversions
// first. Empty for one worker, which takes the images in order: the files are
// then not queried at all.
std::vector<uint64_t> conversionCosts(const std::vector<SelectedImage>& images, size_t workers,
                                      platform::System& system);

// How many conversions may be under way, waiting to be taken or done but not
// yet written: keeps every core busy while the results are written in order,
// and bounds the results held in memory. Two per worker, and never fewer than
// 64: few workers then still choose the costliest among enough images for the
// last ones to be small (with two workers on a folder of camera photos a
// window of four left one of them idle for about a twentieth of the run), and
// the outputs of small images are flushed enough at a time for the file system
// to commit many flushes together. Each result may hold `descriptorsPerItem`
// open files, and the window never takes more than `spareDescriptors` leave
// beside kReservedDescriptors, so that the open-file limit never fails an
// image that a one-by-one run would convert; a window below 2 means one image
// at a time.
size_t pendingWindow(size_t workers, size_t spareDescriptors, size_t descriptorsPerItem);

// The files a run may open beside those of the results in flight: the
// folder's flush at the end, and a few for the C library and the runtime
// (a sanitizer's reads /proc while it checks).
inline constexpr size_t kReservedDescriptors = 4;

}  // namespace imgb64::app
