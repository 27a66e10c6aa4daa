/*
 * Checks reads from bytes held in memory, at offsets within the content, at its end and far past
 * it.
 */
#include "base/byte_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgb64::base {
namespace {

// Bytes in memory are copied from the offset on, as many as there are.
TEST(MemoryBytes, CopiesWhatIsThereFromTheOffset) {
  const std::string text = "0123456789";
  const std::vector<uint8_t> held(text.begin(), text.end());
  MemoryBytes bytes(held);
  const struct {
    uint64_t offset;
    size_t room;
    std::string expected;
  } cases[] = {
      {0, 10, "0123456789"}, {0, 4, "0123"}, {7, 10, "789"},
      {9, 1, "9"},           {10, 5, ""},    {1000, 5, ""},
  };
  EXPECT_EQ(bytes.size(), 10u);
  for (const auto& c : cases) {
    std::vector<uint8_t> into(c.room, '-');
    const size_t count = bytes.readAt(c.offset, into);
    // Only the first count bytes are compared, as a short read need not fill the rest: offset 7
    // with room for 10 gives 3, offset 10 gives 0.
    EXPECT_EQ(std::string(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(count)),
              c.expected)
        << c.offset << " " << c.room;
  }
}

}  // namespace
}  // namespace imgb64::base
