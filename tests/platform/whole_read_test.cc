#include "platform/whole_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace imgb64::platform {
namespace {

// An input that hands out `content` at most `piece` bytes per call.
struct PieceReader {
  std::string content;
  size_t piece;
  size_t at = 0;
  int calls = 0;

  Result<size_t> operator()(uint8_t* buffer, size_t capacity) {
    ++calls;
    const size_t count = std::min({piece, capacity, content.size() - at});
    std::memcpy(buffer, content.data() + at, count);
    at += count;
    return count;
  }
};

Error tooLarge() { return Error("too large"); }

std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ReadWhole, ReadsEverythingWhateverTheClaimedSize) {
  const std::string content(10000, 'x');
  const struct {
    size_t claimed;
    size_t piece;
  } cases[] = {{10000, 100000}, {0, 700}, {5, 100000}, {50000, 3}};
  for (const auto& c : cases) {
    PieceReader reader{content, c.piece};
    Result<std::vector<uint8_t>> read = readWhole(c.claimed, std::ref(reader), tooLarge);
    ASSERT_TRUE(read.ok()) << c.claimed;
    EXPECT_EQ(text(*read), content) << c.claimed << " claimed, pieces of " << c.piece;
  }
}

TEST(ReadWhole, PassesOnAReadFailure) {
  const auto failing = [](uint8_t*, size_t) -> Result<size_t> { return Error("read x: broken"); };
  Result<std::vector<uint8_t>> read = readWhole(100, failing, tooLarge);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), "read x: broken");
}

TEST(ReadWhole, RefusesAClaimedSizeBeyondTheLimitWithoutReading) {
  PieceReader reader{"x", 1};
  Result<std::vector<uint8_t>> read = readWhole(kMaxInputBytes + 1, std::ref(reader), tooLarge);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), "too large");
  EXPECT_EQ(reader.calls, 0);
}

}  // namespace
}  // namespace imgb64::platform
