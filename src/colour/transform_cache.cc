/*
 * Remembers what each recent profile led to, in an unordered list searched from the start. find
 * and keep hash the profile before taking the lock, then match entries and stamp the one used with
 * a rising counter, which alone decides what is forgotten first. Transforms are handed out as
 * shared pointers, so one in use outlives its entry.
 */
#include "colour/transform_cache.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace imgb64::colour {
namespace {

// Told apart by this first, so that looking through many entries compares
// whole profiles only where they are likely equal.
size_t hashOf(const std::vector<uint8_t>& profile) {
  return std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(profile.data()), profile.size()));
}

}  // namespace

size_t TransformCache::bytesOf(const image::ImageInfo& info, const SharedTransform& transform) {
  // An outcome without a transform still counts its profile and its Entry, so these are bounded
  // too.
  return sizeof(Entry) + info.iccProfile.size() + (transform ? transform->heldBytes() : 0);
}

std::optional<SharedTransform> TransformCache::find(const image::ImageInfo& info, Stage stage) {
  const size_t hash = hashOf(info.iccProfile);
  const std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = entryFor(info, stage, hash);
  if (entry == nullptr) return std::nullopt;
  entry->lastUse = ++uses_;
  return entry->transform;
}

void TransformCache::keep(const image::ImageInfo& info, Stage stage, SharedTransform transform) {
  const size_t bytes = bytesOf(info, transform);
  // Refusing what exceeds the capacity also lets the loop below end before the list is empty. With
  // capacity 100 and 90 held, an outcome of 30 forgets entries until at most 70 are held.
  if (info.iccProfile.size() > kMaxCachedProfile || bytes > capacity_) return;
  const size_t hash = hashOf(info.iccProfile);
  const std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have kept the same outcome since this one looked.
  if (Entry* entry = entryFor(info, stage, hash)) {
    entry->lastUse = ++uses_;
    return;
  }
  while (bytes > capacity_ - bytes_) forgetLeastRecentlyUsed();
  entries_.push_back({info.iccProfile, hash, info.layout, info.colourModel, stage,
                      std::move(transform), bytes, ++uses_});
  bytes_ += bytes;
}

size_t TransformCache::bytes() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

TransformCache::Entry* TransformCache::entryFor(const image::ImageInfo& info, Stage stage,
                                                size_t profileHash) {
  // The hash only rules entries out quickly; the full comparison, made last, keeps two profiles
  // with equal hashes apart.
  for (Entry& e : entries_) {
    if (e.profileHash == profileHash && e.layout == info.layout && e.model == info.colourModel &&
        e.stage == stage && e.profile == info.iccProfile) {
      return &e;
    }
  }
  return nullptr;
}

void TransformCache::forgetLeastRecentlyUsed() {
  const auto oldest =
      std::min_element(entries_.begin(), entries_.end(),
                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
  // The list must not be empty. The bytes are subtracted before the swap, after which `oldest`
  // refers to a different entry unless it was the last.
  bytes_ -= oldest->bytes;
  std::iter_swap(oldest, entries_.end() - 1);
  entries_.pop_back();
}

TransformCache& transformCache() {
  static TransformCache cache;
  return cache;
}

}  // namespace imgb64::colour
