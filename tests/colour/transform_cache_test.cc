/*
 * Checks a cache that hands back prepared colour transforms for an image's profile, layout, colour
 * model and stage. A lookup has three outcomes: nothing known, a transform, or a null pointer that
 * records that the profile has none. The eviction cases replay short lists of keeps and finds
 * against a small capacity, then check which entries survive and what they count for. They rely on
 * bytesOf, the same measure the last tests check against real tables and a real profile.
 */
#include "colour/transform_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "colour/prepare_transform.h"
#include "support/fixtures.h"

namespace imgb64::colour {
namespace {

// Profiles of one size differ only in their first byte, so telling them apart takes their
// contents, not their length. The size must be at least 1, because that byte is written
// unconditionally.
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
  // Shared pointers compare by address, so this asks for the very object that was kept, not an
  // equal one.
  EXPECT_EQ(cache.find(info, Stage::kRows), std::optional(transform));

  // Each lookup from here on changes one part of the key and leaves the rest as kept, so a part
  // that the cache ignored would show up as a hit.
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
  // The expected value is an optional that holds a null pointer, which differs from the nullopt of
  // a miss.
  EXPECT_EQ(cache.find(withProfile(1), Stage::kRows), std::optional(SharedTransform()));
}

// The steps of an eviction case: keep the outcome of profile `id`, which
// counts for `bytes`, or find it (a use that makes it the most recent).
struct Step {
  enum { kKeep, kFind } action;
  uint8_t id;
  size_t bytes = 0;
};

Step keepOf(uint8_t id, size_t bytes) { return {Step::kKeep, id, bytes}; }
Step findOf(uint8_t id) { return {Step::kFind, id}; }

// An entry of profile `id` without a transform that counts for `bytes`.
image::ImageInfo entryOf(uint8_t id, size_t bytes) {
  // The cost of an entry with an empty profile is taken off, and the profile fills the rest: were
  // it 200, an entry of 1000 would get a profile of 800 bytes. The bytes asked for must exceed it,
  // or the unsigned subtraction wraps or leaves no first byte to set.
  const size_t overhead = TransformCache::bytesOf(image::ImageInfo(), nullptr);
  return withProfile(id, bytes - overhead);
}

struct EvictionCase {
  const char* name;
  size_t capacity;
  std::vector<Step> steps;
  std::vector<uint8_t> kept;
  std::vector<uint8_t> forgotten;
  size_t bytes;  // what the kept entries count for at the end
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages.
void PrintTo(const EvictionCase& c, std::ostream* os) { *os << c.name; }

class Eviction : public ::testing::TestWithParam<EvictionCase> {};

TEST_P(Eviction, ForgetsTheLeastRecentlyUsedUntilTheOutcomeFits) {
  const EvictionCase& c = GetParam();
  TransformCache cache(c.capacity);
  // One slot for each value of a uint8_t id. A find step reads the slot that a keep step filled,
  // so it must come after a keep of the same id.
  std::vector<image::ImageInfo> infos(256);
  for (const Step& step : c.steps) {
    if (step.action == Step::kKeep) {
      infos[step.id] = entryOf(step.id, step.bytes);
      ASSERT_EQ(TransformCache::bytesOf(infos[step.id], nullptr), step.bytes);
      cache.keep(infos[step.id], Stage::kRows, nullptr);
    } else {
      EXPECT_NE(cache.find(infos[step.id], Stage::kRows), std::nullopt) << int{step.id};
    }
    // Checked after every step, so going over the capacity for a while fails too, even if the end
    // result fits.
    EXPECT_LE(cache.bytes(), c.capacity);
  }
  for (const uint8_t id : c.kept) {
    EXPECT_NE(cache.find(infos[id], Stage::kRows), std::nullopt) << "kept " << int{id};
  }
  for (const uint8_t id : c.forgotten) {
    EXPECT_EQ(cache.find(infos[id], Stage::kRows), std::nullopt) << "forgotten " << int{id};
  }
  EXPECT_EQ(cache.bytes(), c.bytes);
}

// In the case with a find, 1, 2 and 3 fill the 3000 bytes and finding 1 leaves 2 as the oldest, so
// keeping 4 drops 2. An entry of 3001 can never fit, and must be turned away without evicting 1,
// which still counts for 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Eviction,
    ::testing::Values(
        EvictionCase{
            "fits_up_to_the_capacity", 3000, {keepOf(1, 1000), keepOf(2, 2000)}, {1, 2}, {}, 3000},
        EvictionCase{"forgets_the_oldest",
                     3000,
                     {keepOf(1, 1000), keepOf(2, 1000), keepOf(3, 1000), keepOf(4, 1000)},
                     {2, 3, 4},
                     {1},
                     3000},
        EvictionCase{
            "forgets_the_least_recently_used",
            3000,
            {keepOf(1, 1000), keepOf(2, 1000), keepOf(3, 1000), findOf(1), keepOf(4, 1000)},
            {1, 3, 4},
            {2},
            3000},
        EvictionCase{
            "keeping_again_is_a_use",
            3000,
            {keepOf(1, 1000), keepOf(2, 1000), keepOf(3, 1000), keepOf(1, 1000), keepOf(4, 1000)},
            {1, 3, 4},
            {2},
            3000},
        EvictionCase{
            "kept_again_counts_once", 3000, {keepOf(1, 1000), keepOf(1, 1000)}, {1}, {}, 1000},
        EvictionCase{"forgets_as_many_as_it_takes",
                     3000,
                     {keepOf(1, 1000), keepOf(2, 1000), keepOf(3, 1000), keepOf(4, 2000)},
                     {3, 4},
                     {1, 2},
                     3000},
        EvictionCase{"one_as_large_as_the_capacity_is_kept_alone",
                     3000,
                     {keepOf(1, 1000), keepOf(2, 3000)},
                     {2},
                     {1},
                     3000},
        EvictionCase{"one_larger_than_the_capacity_is_not_kept",
                     3000,
                     {keepOf(1, 1000), keepOf(2, 3001)},
                     {1},
                     {2},
                     1000}),
    [](const ::testing::TestParamInfo<EvictionCase>& info) {
      return std::string(info.param.name);
    });

// A transform counts for the tables it holds, and the library's transform for
// its estimate, beside the profile.
TEST(TransformCache, CountsWhatTheTransformHolds) {
  const image::ImageInfo info = withProfile(1, 600);
  Transform gray;
  gray.gray16.resize(65536);
  gray.gray8.resize(256);
  // A lower bound, 600 + 131072 + 256 = 131928, since the entry's own overhead may come on top;
  // the 16-bit table counts two bytes an element.
  EXPECT_GE(TransformCache::bytesOf(info, std::make_shared<const Transform>(std::move(gray))),
            600 + 2 * 65536 + 256);

  const std::vector<uint8_t> p3 = imgb64::testing::fixtureBytes("colour/display-p3.icc");
  image::ImageInfo p3Canvas = info;
  p3Canvas.iccProfile = p3;
  const Result<SharedTransform> rgb = prepareTransform(p3Canvas, Stage::kCanvas);
  // The next check dereferences each of these, so the test has to stop here if one is absent.
  ASSERT_TRUE(rgb && *rgb && (*rgb)->library && (*rgb)->affine);
  EXPECT_GE(TransformCache::bytesOf(p3Canvas, *rgb),
            p3.size() + (*rgb)->affine->encode.size() + kLibraryTransformBytes);
}

TEST(TransformCache, DoesNotKeepProfilesAboveTheLimit) {
  TransformCache cache;
  // The limit is inclusive: a profile of exactly this size is kept, one byte more is not, and
  // offering the larger one leaves the first in place.
  const image::ImageInfo atLimit = withProfile(1, TransformCache::kMaxCachedProfile);
  const image::ImageInfo above = withProfile(2, TransformCache::kMaxCachedProfile + 1);
  cache.keep(atLimit, Stage::kRows, nullptr);
  cache.keep(above, Stage::kRows, nullptr);
  EXPECT_NE(cache.find(atLimit, Stage::kRows), std::nullopt);
  EXPECT_EQ(cache.find(above, Stage::kRows), std::nullopt);
}

}  // namespace
}  // namespace imgb64::colour
