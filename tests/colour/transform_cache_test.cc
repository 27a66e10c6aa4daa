/*
 * Checks what TransformCache promises its callers. find has three outcomes: nullopt for a key that
 * is not held, an optional holding a null pointer for a profile known to have no transform, and
 * otherwise the shared transform. The tests vary one part of the key at a time, then overfill the
 * cache and try profiles around the size limit.
 */
#include "colour/transform_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace imgb64::colour {
namespace {

// Profiles differ only in their first byte, or in length; size must be at least 1.
image::ImageInfo withProfile(uint8_t first, size_t size = 4) {
  image::ImageInfo info;
  info.layout = image::Layout::kRgba8;
  info.colourModel = image::ColourModel::kRgb;
  info.iccProfile.assign(size, 7);
  info.iccProfile[0] = first;
  return info;
}

TEST(TransformCache, FindsWhatItKeptForTheSameProfileLayoutModelAndStage) {
  TransformCache cache;
  const image::ImageInfo info = withProfile(1);
  EXPECT_EQ(cache.find(info, Stage::kRows), std::nullopt);
  const SharedTransform transform = std::make_shared<const Transform>();
  cache.keep(info, Stage::kRows, transform);
  // Shared pointers compare by address, so this demands the same object, not an equal one.
  EXPECT_EQ(cache.find(info, Stage::kRows), std::optional(transform));

  EXPECT_EQ(cache.find(info, Stage::kCanvas), std::nullopt);
  EXPECT_EQ(cache.find(withProfile(2), Stage::kRows), std::nullopt);
  image::ImageInfo otherLayout = info;
  otherLayout.layout = image::Layout::kRgba16;
  EXPECT_EQ(cache.find(otherLayout, Stage::kRows), std::nullopt);
  image::ImageInfo otherModel = info;
  otherModel.colourModel = image::ColourModel::kGray;
  EXPECT_EQ(cache.find(otherModel, Stage::kRows), std::nullopt);
}

// A profile without a transform is remembered as such.
TEST(TransformCache, KeepsProfilesWithoutATransform) {
  TransformCache cache;
  cache.keep(withProfile(1), Stage::kRows, nullptr);
  EXPECT_EQ(cache.find(withProfile(1), Stage::kRows), std::optional(SharedTransform()));
}

TEST(TransformCache, ForgetsTheOldestWhenFull) {
  TransformCache cache;
  // The bound is inclusive, so one entry more than fits is kept and only the first must go. The
  // index is cast to a byte, so kEntries must stay below 256 for the profiles to differ.
  for (size_t i = 0; i <= TransformCache::kEntries; ++i) {
    cache.keep(withProfile(static_cast<uint8_t>(i)), Stage::kRows, nullptr);
  }
  EXPECT_EQ(cache.find(withProfile(0), Stage::kRows), std::nullopt);
  for (size_t i = 1; i <= TransformCache::kEntries; ++i) {
    EXPECT_NE(cache.find(withProfile(static_cast<uint8_t>(i)), Stage::kRows), std::nullopt) << i;
  }
}

TEST(TransformCache, DoesNotKeepProfilesAboveTheLimit) {
  TransformCache cache;
  // The limit itself is still cached; one byte more is not.
  const image::ImageInfo atLimit = withProfile(1, TransformCache::kMaxCachedProfile);
  const image::ImageInfo above = withProfile(2, TransformCache::kMaxCachedProfile + 1);
  cache.keep(atLimit, Stage::kRows, nullptr);
  cache.keep(above, Stage::kRows, nullptr);
  EXPECT_NE(cache.find(atLimit, Stage::kRows), std::nullopt);
  EXPECT_EQ(cache.find(above, Stage::kRows), std::nullopt);
}

}  // namespace
}  // namespace imgb64::colour
