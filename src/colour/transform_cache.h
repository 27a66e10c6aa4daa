// The outcomes of the last few profiles, with or without a transform: the
// photos of one folder mostly share their camera's or phone's profile, which
// is then read, checked and made into a transform once. Profiles above
// kMaxCachedProfile, which hardly repeat, are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "colour/stage.h"
#include "colour/transform.h"
#include "image/image.h"

namespace imgb64::colour {

class TransformCache {
 public:
  static constexpr size_t kEntries = 8;
  static constexpr size_t kMaxCachedProfile = size_t{1} << 20;

  // The outcome kept for the image's profile, layout and colour model at
  // `stage` (a null transform for none), or nothing when none is kept.
  std::optional<SharedTransform> find(const image::ImageInfo& info, Stage stage);
  // Keeps the outcome, in place of the oldest when the cache is full.
  void keep(const image::ImageInfo& info, Stage stage, SharedTransform transform);

 private:
  struct Entry {
    std::vector<uint8_t> profile;
    image::Layout layout;
    image::ColourModel model;
    Stage stage;
    SharedTransform transform;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;  // oldest first
};

// The cache of the whole run, shared by its threads.
TransformCache& transformCache();

}  // namespace imgb64::colour
