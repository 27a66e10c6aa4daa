/*
 * Feeds detectFormat complete signatures, signatures with trailing bytes, ones cut a byte short
 * and foreign content, and checks either the format or the error text.
 */
#include "convert/detect.h"

#include <gtest/gtest.h>

#include <string>

namespace imgb64::convert {
namespace {

// The span borrows the string's storage, so the string must outlive it; here the case table owns
// it.
std::span<const uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DetectFormat, ReadsOnlyTheSignature) {
  const struct {
    std::string content;
    bool ok;
    // Rows with ok false carry kJpeg only as a filler, since the loop compares the format on
    // success alone.
    Format format;
  } cases[] = {
      {std::string("\xFF\xD8", 2), true, Format::kJpeg},
      {std::string("\xFF\xD8\xFF\xE0 rest", 9), true, Format::kJpeg},
      {std::string("\x89PNG\r\n\x1A\n", 8), true, Format::kPng},
      {std::string("\x89PNG\r\n\x1A\nIHDR", 12), true, Format::kPng},
      {"", false, Format::kJpeg},
      {std::string("\xFF", 1), false, Format::kJpeg},
      {std::string("\x89PNG\r\n\x1A", 7), false, Format::kJpeg},
      {"GIF89a", false, Format::kJpeg},
      {"RIFF....WEBPVP8 ", false, Format::kJpeg},
      {"BM", false, Format::kJpeg},
      {"esto no es una imagen", false, Format::kJpeg},
  };
  for (const auto& c : cases) {
    const Result<Format> format = detectFormat(bytes(c.content));
    ASSERT_EQ(format.ok(), c.ok) << c.content;
    if (c.ok) {
      EXPECT_EQ(*format, c.format);
    } else {
      EXPECT_EQ(format.error().text(), "image: unknown format");
    }
  }
}

}  // namespace
}  // namespace imgb64::convert
