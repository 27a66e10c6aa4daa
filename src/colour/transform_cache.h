// The outcomes of the profiles met last, with or without a transform: the
// photos of one folder mostly share their camera's or phone's profile, which
// is then read, checked and made into a transform once. The cache is bounded
// by the bytes its entries hold, the profile's and its transform's
// (Transform::heldBytes), and forgets the outcome used least recently first:
// 200 photos whose 9 profiles take turns are converted in 0.13 s on one core,
// where a cache of the last 8 outcomes, missing every time, took 1.63 s
// (bench/colour_bench.cc, BM_ConvertProfilesInTurn). Profiles above
// kMaxCachedProfile, which hardly repeat, are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "colour/lcms/transform.h"
#include "colour/stage.h"
#include "image/image.h"

namespace imgb64::colour {

// The most that the cache of the run holds, for the run's memory budget to set
// aside.
// The profiles of cameras and phones (sRGB, Display P3, Adobe RGB: 0.5 to
// 3 KiB) make entries of 590 KiB at most, the library's transform counted at
// kLibraryTransformBytes beside the integer tables of 8-bit RGB; so it keeps 27
// of them, the rows and the canvas of 13 profiles, or 10 entries of print
// profiles of 1 MiB, for 1.6% of the run's memory.
inline constexpr size_t kTransformCacheBytes = size_t{16} << 20;

class TransformCache {
 public:
  static constexpr size_t kMaxCachedProfile = size_t{1} << 20;

  explicit TransformCache(size_t capacity = kTransformCacheBytes) : capacity_(capacity) {}

  // What an entry of the image's profile and this outcome counts for.
  static size_t bytesOf(const image::ImageInfo& info, const SharedTransform& transform);

  // The outcome kept for the image's profile, layout and colour model at
  // `stage` (a null transform for none), or nothing when none is kept.
  std::optional<SharedTransform> find(const image::ImageInfo& info, Stage stage);
  // Keeps the outcome, forgetting those used least recently until it fits; an
  // outcome that alone exceeds the capacity is not kept.
  void keep(const image::ImageInfo& info, Stage stage, SharedTransform transform);

  // What the entries kept count for, at most the capacity.
  size_t bytes();

 private:
  struct Entry {
    std::vector<uint8_t> profile;
    size_t profileHash;
    image::Layout layout;
    image::ColourModel model;
    Stage stage;
    SharedTransform transform;
    size_t bytes;
    uint64_t lastUse;
  };

  // The entry of the image's profile at `stage`, or null; the lock is held.
  Entry* entryFor(const image::ImageInfo& info, Stage stage, size_t profileHash);
  // Forgets the entry used least recently; the lock is held.
  void forgetLeastRecentlyUsed();

  const size_t capacity_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  size_t bytes_ = 0;
  uint64_t uses_ = 0;
};

// The cache of the whole run, shared by its threads.
TransformCache& transformCache();

}  // namespace imgb64::colour
