#include "platform/whole_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>

#include "support/allocation_limit.h"

namespace imgb64::platform {
namespace {

// An input that hands out `content` at most `piece` bytes per call; without
// content it never ends, like /dev/zero.
struct PieceReader {
  std::optional<std::string> content;
  size_t piece;
  size_t at = 0;
  int calls = 0;
  // The room offered in the first call, which shows how large a buffer the read began with.
  size_t firstCapacity = 0;

  Result<size_t> operator()(uint8_t* buffer, size_t capacity) {
    if (calls++ == 0) firstCapacity = capacity;
    if (!content) {
      const size_t count = std::min(piece, capacity);
      std::memset(buffer, 'z', count);
      return count;
    }
    // Once the content is used up this is 0, which the reading side takes as the end of the input.
    const size_t count = std::min({piece, capacity, content->size() - at});
    std::memcpy(buffer, content->data() + at, count);
    at += count;
    return count;
  }
};

// The memory a read counted, buffer by buffer, and how much it had read when
// it counted the first one.
struct Takes {
  std::vector<size_t> buffers = {};
  // Should be 0: the first buffer has to be counted before anything is read.
  std::optional<int> callsAtFirst = {};
  const PieceReader* reader = nullptr;

  // The callback holds a pointer to this object, and reader must be set before it is called, so
  // both have to outlive the read.
  MemoryTake take() {
    return [this](size_t bytes) {
      if (!callsAtFirst) callsAtFirst = reader->calls;
      buffers.push_back(bytes);
    };
  }
};

const ReadFailures kFailures{
    .tooLarge = [] { return Error("too large"); },
    .grew = [] { return Error("grew"); },
    .noMemory = [] { return Error("no memory"); },
};

// Turns success and failure into one string, so that a table needs a single expected value per
// case.
std::string text(const Result<std::vector<uint8_t>>& read) {
  if (!read) return "error: " + read.error().text();
  return std::string(read->begin(), read->end());
}

const std::string kContent(10000, 'x');

// A regular file is read into one buffer of its size, counted before the first
// read; it must end there.
TEST(ReadRegularFile, ReadsExactlyItsSizeAndNotAFileThatGrew) {
  const struct {
    const char* name;
    uint64_t size;
    std::string content;
    size_t piece;
    std::string expected;
  } cases[] = {
      {"whole at once", 10000, kContent, 100000, kContent},
      {"in small pieces", 10000, kContent, 3, kContent},
      {"empty", 0, "", 100, ""},
      {"shrunk", 50000, kContent, 700, kContent},
      {"grown by a byte", 9999, kContent, 100000, "error: grew"},
      {"grown much", 5, kContent, 100000, "error: grew"},
  };
  for (const auto& c : cases) {
    PieceReader reader{c.content, c.piece};
    Takes takes{.reader = &reader};
    // std::ref makes the read use this very reader; with a copy, the call count and first capacity
    // checked below would stay 0.
    Result<std::vector<uint8_t>> read =
        readRegularFile(c.size, std::ref(reader), takes.take(), kFailures);
    EXPECT_EQ(text(read), c.expected) << c.name;
    // An empty file still offers room for one byte, since a read with no room could not tell the
    // end from a file that has grown. The memory counted for it is 0 all the same.
    EXPECT_EQ(reader.firstCapacity, c.size > 0 ? c.size : 1) << c.name;
    EXPECT_EQ(takes.buffers, std::vector<size_t>{c.size}) << c.name;
    EXPECT_EQ(takes.callsAtFirst, 0) << c.name;
  }
}

// A size of 0 is what /proc tells of files that have content: read on as a
// stream, the buffer of no bytes counted first, then every buffer of the stream.
TEST(ReadRegularFile, ReadsAFileOfNoSizeThatHasContentAsAStream) {
  const struct {
    const char* name;
    std::string content;
    size_t piece;
    std::vector<size_t> buffers;
  } cases[] = {
      {"one byte", "x", 100, {0, 65536}},
      {"within the first buffer", kContent, 700, {0, 65536}},
      {"beyond it", std::string(70000, 'y'), 100000, {0, 65536, 131072}},
  };
  for (const auto& c : cases) {
    PieceReader reader{c.content, c.piece};
    Takes takes{.reader = &reader};
    Result<std::vector<uint8_t>> read =
        readRegularFile(0, std::ref(reader), takes.take(), kFailures);
    EXPECT_EQ(text(read), c.content) << c.name;
    EXPECT_EQ(takes.buffers, c.buffers) << c.name;
  }
}

TEST(ReadRegularFile, RefusesASizeBeyondTheLimitWithoutReadingOrCounting) {
  PieceReader reader{"x", 1};
  Takes takes{.reader = &reader};
  Result<std::vector<uint8_t>> read =
      readRegularFile(kMaxInputBytes + 1, std::ref(reader), takes.take(), kFailures);
  EXPECT_EQ(text(read), "error: too large");
  EXPECT_EQ(reader.calls, 0);
  EXPECT_TRUE(takes.buffers.empty());
}

TEST(ReadRegularFile, ReportsABufferThatCannotBeAllocated) {
  PieceReader reader{kContent, 100000};
  Result<std::vector<uint8_t>> read = Error("");
  {
    const testing::LargeAllocationsFail fail(5000);
    read = readRegularFile(10000, std::ref(reader), {}, kFailures);
  }
  EXPECT_EQ(text(read), "error: no memory");
  EXPECT_TRUE(read.error().memoryShortage());
  EXPECT_EQ(reader.calls, 0);
}

TEST(ReadWhole, PassesOnAReadFailure) {
  const auto failing = [](uint8_t*, size_t) -> Result<size_t> { return Error("read x: broken"); };
  EXPECT_EQ(text(readRegularFile(100, failing, {}, kFailures)), "error: read x: broken");
  EXPECT_EQ(text(readStream(1000, failing, {}, kFailures)), "error: read x: broken");
}

// Without a size to go by, the buffer doubles from 64 KiB but never beyond the
// limit, each one counted before it is allocated; past the limit the read fails.
TEST(ReadStream, GrowsUpToTheLimitAndNoFurther) {
  // Not a power of two times 64 KiB, so the last step is cut short: 65536, 131072, then 200000
  // instead of 262144.
  constexpr size_t kLimit = 200000;
  const std::string full(kLimit, 'y');
  const std::string buffer(65536, 'y');
  const struct {
    const char* name;
    std::optional<std::string> content;
    size_t piece;
    std::string expected;
    std::vector<size_t> buffers;
  } cases[] = {
      {"short", kContent, 700, kContent, {65536}},
      {"one buffer exactly", buffer, 4096, buffer, {65536, 131072}},
      {"two buffers", std::string(70000, 'y'), 100000, std::string(70000, 'y'), {65536, 131072}},
      {"up to the limit", full, 100000, full, {65536, 131072, kLimit}},
      {"a byte beyond", full + "y", 100000, "error: too large", {65536, 131072, kLimit}},
      {"never ending", std::nullopt, 5000, "error: too large", {65536, 131072, kLimit}},
  };
  for (const auto& c : cases) {
    PieceReader reader{c.content, c.piece};
    Takes takes{.reader = &reader};
    Result<std::vector<uint8_t>> read =
        readStream(kLimit, std::ref(reader), takes.take(), kFailures);
    EXPECT_EQ(text(read), c.expected) << c.name;
    EXPECT_EQ(takes.buffers, c.buffers) << c.name;
    EXPECT_EQ(takes.callsAtFirst, 0) << c.name;
  }
}

TEST(ReadStream, ReportsABufferThatCannotBeAllocated) {
  PieceReader reader{std::nullopt, 100000};
  Result<std::vector<uint8_t>> read = Error("");
  {
    const testing::LargeAllocationsFail fail(100000);
    read = readStream(kMaxInputBytes, std::ref(reader), {}, kFailures);
  }
  EXPECT_EQ(text(read), "error: no memory");
  EXPECT_TRUE(read.error().memoryShortage());
}

}  // namespace
}  // namespace imgb64::platform
