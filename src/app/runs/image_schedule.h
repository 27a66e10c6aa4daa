// How a run schedules the selected images on ordered work: the order in which
// the workers take them up, and how many may be under way at once.
#pragma once

#include <cstddef>
#include <vector>

#include "app/runs/image_selection.h"
#include "app/work/ordered_work.h"
#include "platform/system.h"

namespace imgb64::app {

// How a run on several workers goes through the images so that a user sees a
// one-by-one run:
// - "Procesando: NAME" is printed as an image becomes the next one to be
//   written, while its conversion may still run;
// - an image read through a symbolic link is opened only once every earlier
//   image has been written, since the link may point at one of their outputs;
// - the costs by which the workers start the longest conversions first are
//   estimated from the first bytes of each file; one worker takes the images
//   in order, and the files are not queried at all, nor is any link.
OrderedOptions orderedOptions(const std::vector<SelectedImage>& images, size_t workers,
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
