/*
 * Checks encodeBase64 against the RFC 4648 examples, against all 256 byte values, which reach the
 * whole alphabet, and by output length for inputs of 0 to 100 bytes.
 */
#include "convert/base64.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string_view>
#include <vector>

namespace imgb64::convert {
namespace {

// Passes a view of the characters as bytes without copying them, so the text must outlive the
// call.
std::string encodeText(std::string_view text) {
  return encodeBase64({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(Base64, Rfc4648Vectors) {
  struct Case {
    std::string_view input, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeText(c.input), c.expected) << c.input;
}

TEST(Base64, EveryByteValue) {
  std::vector<uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  // Made with python3: base64.b64encode(bytes(range(256))).
  EXPECT_EQ(
      encodeBase64(bytes),
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
      "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
      "AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
      "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==");
}

TEST(Base64, LengthIsFourPerStartedGroupOnOneLine) {
  for (size_t n = 0; n <= 100; ++n) {
    const std::string text = encodeBase64(std::vector<uint8_t>(n, 0xFF));
    // Adding 2 before dividing rounds up to whole groups of 3 bytes: 4 bytes make 2 groups and so
    // 8 characters, padding included, and 0 bytes make none.
    EXPECT_EQ(text.size(), 4 * ((n + 2) / 3)) << n;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << n;
  }
}

}  // namespace
}  // namespace imgb64::convert
