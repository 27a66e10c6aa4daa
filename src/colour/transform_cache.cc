/*
 * Looks up and keeps finished outcomes under one mutex; a null transform is an answer too,
 * distinct from the nullopt of a miss.
 */
#include "colour/transform_cache.h"

#include <utility>

namespace imgb64::colour {

std::optional<SharedTransform> TransformCache::find(const image::ImageInfo& info, Stage stage) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : entries_) {
    // The cheap fields go first, so profile bytes are compared only when those match.
    if (e.layout == info.layout && e.model == info.colourModel && e.stage == stage &&
        e.profile == info.iccProfile) {
      return e.transform;
    }
  }
  return std::nullopt;
}

void TransformCache::keep(const image::ImageInfo& info, Stage stage, SharedTransform transform) {
  if (info.iccProfile.size() > kMaxCachedProfile) return;
  // The profile is copied before locking, which keeps the lock short.
  Entry entry{info.iccProfile, info.layout, info.colourModel, stage, std::move(transform)};
  const std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.size() == kEntries) entries_.erase(entries_.begin());
  entries_.push_back(std::move(entry));
}

TransformCache& transformCache() {
  static TransformCache cache;
  return cache;
}

}  // namespace imgb64::colour
