/*
 * Prepares what ordered work needs to know about a list of images: a callback to announce each
 * one, a flag for those that must wait, a cost for each, and the limit on items in flight. Flags
 * and costs are matched to images by index.
 */
#include "app/runs/image_schedule.h"

#include <algorithm>

#include "app/runs/console_lines.h"
#include "convert/work_estimate.h"

namespace imgb64::app {

OrderedOptions orderedOptions(const std::vector<SelectedImage>& images, size_t workers,
                              platform::System& system) {
  OrderedOptions options;
  // The callback keeps references, so the images and the system must outlive the returned options.
  options.announce = [&images, &system](size_t i) {
    printProcessing(system, images[i].name);
  };
  options.afterEarlier.reserve(images.size());
  for (const SelectedImage& image : images) options.afterEarlier.push_back(image.viaLink);
  if (workers <= 1) return options;
  options.costs.reserve(images.size());
  for (const SelectedImage& image : images) {
    if (image.viaLink) {
      // A placeholder keeps the costs aligned with the images without opening the link early.
      options.costs.push_back(0);
      continue;
    }
    const platform::FileHead head = system.headHint(image.inputPath, convert::kEstimateHeadBytes);
    options.costs.push_back(convert::estimateWork(head.bytes, head.size));
  }
  return options;
}

size_t pendingWindow(size_t workers, size_t spareDescriptors, size_t descriptorsPerItem) {
  const size_t wanted = std::max<size_t>(2 * workers, 64);
  if (descriptorsPerItem == 0) return wanted;
  // Guards the unsigned subtraction. With 8 workers, 40 spare descriptors and 2 per item, 64 are
  // wanted, 36 are usable and the window is 18.
  const size_t usable = spareDescriptors > kReservedDescriptors
                            ? spareDescriptors - kReservedDescriptors
                            : 0;
  return std::min(wanted, usable / descriptorsPerItem);
}

}  // namespace imgb64::app
