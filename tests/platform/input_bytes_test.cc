/*
 * Runs readInPlace against a scripted file that can change, fail or throw between reads, and
 * holdWhole against content already in memory. A read through InputBytes that meets trouble just
 * gives fewer bytes; the reason comes out of finish, so the tests read first, then check the size,
 * then finish. The error texts come from the ReadFailures callbacks or from the failing read
 * itself, which tells the outcomes apart.
 */
#include "platform/input_bytes.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "support/input_reads.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::readFrom;

const ReadFailures kFailures{
    .tooLarge = [] { return Error("too large"); },
    .grew = [] { return Error("grew"); },
    .noMemory = [] { return Error("no memory"); },
};

// A file whose content may change between reads: `later` takes the place of
// `content` once `changeAfter` reads are done; a read from `failAt` on fails,
// or throws when `throws` is set.
struct ChangingFile {
  std::string content;
  std::optional<std::string> later = std::nullopt;
  int changeAfter = 0;
  std::optional<uint64_t> failAt = std::nullopt;
  bool throws = false;
  int reads = 0;

  Result<size_t> operator()(uint64_t offset, std::span<uint8_t> into) {
    if (later && reads == changeAfter) content = *later;
    ++reads;
    // Tested before the end of the content, so a `failAt` equal to the size (12 of 12) fails
    // instead of reporting the end.
    if (failAt && offset >= *failAt) {
      if (throws) throw std::bad_alloc();
      return Error("read x: broken");
    }
    // Zero bytes mean the end of the file; returning here also keeps the unsigned `end - offset`
    // below from wrapping.
    if (offset >= content.size()) return size_t{0};
    // Three bytes at most per call, as a read may give fewer than asked, and
    // none from the failing byte on.
    const uint64_t end = std::min<uint64_t>(content.size(), failAt.value_or(UINT64_MAX));
    // With `failAt` 7, a read at 6 gets at most 7 - 6 = 1 byte, and the next one, at 7, fails.
    const size_t count = std::min<uint64_t>({into.size(), end - offset, 3});
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
    return count;
  }
};

// Each case opens a file of `size` bytes, reads it twice, at `first` then
// at `second` (10 bytes each), and finishes.
TEST(ReadInPlace, GivesTheFileAsItIsAndTellsAGrowthOrAFailureAtTheEnd) {
  const struct {
    const char* what;
    uint64_t size;
    ChangingFile file;
    uint64_t first, second;
    std::string firstRead, secondRead;
    // The size drops to the lowest offset where a read met the end or failed. In "and stays
    // failed" the first read fails at 8 and the second stops at 7, which leaves 7. In "shrunk,
    // then grown within its size" it stays 6 though the file then holds ten bytes, and as ten is
    // still below the 12 it was opened with, that is no growth.
    uint64_t sizeAfter;
    std::string finished;
  } cases[] = {
      {"as it is", 12, {"0123456789ab"}, 0, 8, "0123456789", "89ab", 12, "ok"},
      {"never past its size", 8, {"0123456789ab"}, 0, 5, "01234567", "567", 8, "grew"},
      {"nothing from its size on", 8, {"0123456789ab"}, 8, 9, "", "", 8, "grew"},
      {"grown while read",
       12,
       {"0123456789ab", "0123456789abcd", 5},
       0,
       8,
       "0123456789",
       "89ab",
       12,
       "grew"},
      {"shrunk before", 12, {"012345"}, 0, 3, "012345", "345", 6, "ok"},
      {"shrunk while read", 12, {"0123456789ab", "01234", 4}, 0, 8, "0123456789", "", 8, "ok"},
      {"shrunk, then grown within its size",
       12,
       {"012345", "0123456789", 3},
       0,
       0,
       "012345",
       "012345",
       6,
       "ok"},
      {"a failed read ends it",
       12,
       {"0123456789ab", std::nullopt, 0, 7},
       0,
       2,
       "0123456",
       "23456",
       7,
       "read x: broken"},
      {"and stays failed",
       12,
       {"0123456789ab", std::nullopt, 0, 7},
       8,
       0,
       "",
       "0123456",
       7,
       "read x: broken"},
      {"the read past its size fails",
       12,
       {"0123456789ab", std::nullopt, 0, 12},
       0,
       8,
       "0123456789",
       "89ab",
       12,
       "read x: broken"},
      {"a read that throws",
       12,
       {"0123456789ab", std::nullopt, 0, 4, true},
       0,
       0,
       "0123",
       "0123",
       4,
       "no memory"},
  };
  for (const auto& c : cases) {
    // std::ref below hands over this very object, whose content and read count change, so the
    // const case is copied first.
    ChangingFile file = c.file;
    std::vector<size_t> taken;
    Result<std::unique_ptr<InputBytes>> bytes = readInPlace(
        c.size, std::ref(file), [&](size_t n) { taken.push_back(n); }, kFailures);
    ASSERT_TRUE(bytes) << c.what;
    // The callback is told one amount, kInPlaceReadBytes, whatever the size of the file.
    EXPECT_EQ(taken, std::vector<size_t>{kInPlaceReadBytes}) << c.what;
    EXPECT_EQ(readFrom(**bytes, c.first, 10), c.firstRead) << c.what;
    EXPECT_EQ(readFrom(**bytes, c.second, 10), c.secondRead) << c.what;
    EXPECT_EQ((*bytes)->size(), c.sizeAfter) << c.what;
    const Status finished = (*bytes)->finish();
    EXPECT_EQ(finished ? "ok" : finished.error().text(), c.finished) << c.what;
    if (std::string(c.what) == "a read that throws") {
      EXPECT_TRUE(finished.error().memoryShortage());
    }
  }
}

// Of several failed reads, the first is told, not a later one nor the read
// past the size that looks for a growth.
TEST(ReadInPlace, TellsTheFirstOfSeveralFailures) {
  const auto failing = [](uint64_t offset, std::span<uint8_t> into) -> Result<size_t> {
    if (offset >= 5) return Error("read x: broken at " + std::to_string(offset));
    into[0] = '0';
    return size_t{1};
  };
  Result<std::unique_ptr<InputBytes>> bytes = readInPlace(12, failing, {}, kFailures);
  ASSERT_TRUE(bytes);
  // This read fails at 8 at once; the next gives five bytes and fails at 5, so the lower offset is
  // the later failure.
  EXPECT_EQ(readFrom(**bytes, 8, 4), "");
  EXPECT_EQ(readFrom(**bytes, 0, 10), "00000");
  const Status finished = (*bytes)->finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().text(), "read x: broken at 8");
}

TEST(ReadInPlace, RefusesASizeBeyondTheLimitWithoutReadingOrCounting) {
  ChangingFile file{"x"};
  bool counted = false;
  Result<std::unique_ptr<InputBytes>> bytes = readInPlace(
      kMaxInputBytes + 1, std::ref(file), [&](size_t) { counted = true; }, kFailures);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().text(), "too large");
  EXPECT_EQ(file.reads, 0);
  EXPECT_FALSE(counted);
  // The limit itself is still admitted, and the callback may be left empty.
  EXPECT_TRUE(readInPlace(kMaxInputBytes, std::ref(file), {}, kFailures));
}

TEST(HoldWhole, HoldsTheContentOrPassesOnTheFailure) {
  Result<std::unique_ptr<InputBytes>> held = holdWhole(std::vector<uint8_t>{'a', 'b', 'c'});
  ASSERT_TRUE(held);
  EXPECT_EQ((*held)->size(), 3u);
  EXPECT_EQ(readFrom(**held, 1, 10), "bc");
  EXPECT_TRUE((*held)->finish());
  EXPECT_EQ(holdWhole(Error("read x: broken")).error().text(), "read x: broken");
}

}  // namespace
}  // namespace imgb64::platform
