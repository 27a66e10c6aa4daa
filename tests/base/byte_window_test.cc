#include "base/byte_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgb64::base {
namespace {

// Bytes in memory whose reads are counted, which may end sooner than they tell.
class CountedBytes final : public ByteSource {
 public:
  CountedBytes(std::string text, uint64_t told) : text_(std::move(text)), told_(told) {}

  uint64_t size() const override { return told_; }
  size_t readAt(uint64_t offset, std::span<uint8_t> into) override {
    ++reads;
    if (offset >= text_.size()) return 0;
    const size_t count = std::min<uint64_t>(into.size(), text_.size() - offset);
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
    return count;
  }

  int reads = 0;

 private:
  std::string text_;
  uint64_t told_;
};

std::string textOf(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// A window of 4 bytes over "abcdefghij": each step asks for bytes at a
// position, and the reads made so far are counted.
TEST(ByteWindow, ReadsOnlyWhatItDoesNotHold) {
  CountedBytes source("abcdefghij", 10);
  ByteWindow window(source, 4);
  const struct {
    uint64_t pos;
    size_t length;
    std::string expected;
    int reads;
  } steps[] = {
      {0, 2, "ab", 1},    // first read fills the window from 0
      {2, 2, "cd", 1},    // held
      {3, 2, "de", 2},    // not all held: read again from 3
      {4, 3, "efg", 2},   // held (3..6)
      {1, 1, "b", 3},     // before the window
      {8, 4, "ij", 4},    // the end: fewer than asked
      {9, 1, "j", 4},     // a window that reaches the end is not read again
      {10, 1, "", 4},     // at the end: nothing, nor a read
      {0, 9, "abcd", 5},  // never more than the capacity
      {0, 9, "abcd", 5},  // and so a window that is full holds what is asked
  };
  for (const auto& s : steps) {
    EXPECT_EQ(textOf(window.at(s.pos, s.length)), s.expected) << s.pos << "+" << s.length;
    EXPECT_EQ(source.reads, s.reads) << s.pos << "+" << s.length;
  }
}

// Finding and skipping bytes go from window to window; a missing byte gives
// the end, and a content shorter than it told ends where its bytes do.
TEST(ByteWindow, FindsAndSkipsAcrossItsBuffer) {
  const struct {
    const char* what;
    std::string text;
    uint64_t told;
    uint64_t from;
    uint64_t found;    // the first 'x' from `from`
    uint64_t skipped;  // the first byte other than 'x' from `from`
  } cases[] = {
      {"in the first buffer", "abxxxcd", 7, 0, 2, 0},
      {"in a later buffer", "abcdefxxxxxxg", 13, 1, 6, 1},
      {"a run across buffers", "abcdefxxxxxxg", 13, 6, 6, 12},
      {"none", "abcdefghi", 9, 0, 9, 0},
      {"a run to the end", "abxxxxxxx", 9, 2, 2, 9},
      {"shorter than told", "abcde", 50, 0, 5, 0},
  };
  for (const auto& c : cases) {
    CountedBytes source(c.text, c.told);
    ByteWindow window(source, 4);
    EXPECT_EQ(window.find(c.from, 'x'), c.found) << c.what;
    EXPECT_EQ(window.skip(c.from, 'x'), c.skipped) << c.what;
  }
}

TEST(ByteWindow, TellsTheByteAtAPositionAndTheEnd) {
  CountedBytes source("abcdef", 6);
  ByteWindow window(source, 4);
  EXPECT_EQ(window.byteAt(0), 'a');
  EXPECT_EQ(window.byteAt(5), 'f');
  EXPECT_EQ(window.byteAt(6), std::nullopt);
  EXPECT_EQ(textOf(window.from(1)), "bcde");
  EXPECT_EQ(textOf(window.from(4)), "e");
  EXPECT_TRUE(window.from(6).empty());
}

}  // namespace
}  // namespace imgb64::base
