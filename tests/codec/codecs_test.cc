/*
 * Checks the two lookups around the image codecs: `detectFormat`, which goes from content to a
 * format, and `codecFor`, which goes from a format to its encoder and decoder. The first test
 * feeds hand-written signatures. The second makes a round trip per format: encode a small image,
 * detect the format of the result, then open it and read its size.
 */
#include "codec/codecs.h"

#include <gtest/gtest.h>

#include <string>

namespace imgb64::codec {
namespace {

// The span points into `text` and owns nothing, so the string must outlive it, as the table rows
// below do.
std::span<const uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DetectFormat, ReadsOnlyTheSignature) {
  // A bare signature and one followed by unrelated bytes both pass, while a PNG signature one byte
  // short of its eight does not.
  const struct {
    std::string content;
    bool ok;
    // A filler when `ok` is false, since it is then not compared.
    image::Format format;
  } cases[] = {
      {std::string("\xFF\xD8", 2), true, image::Format::kJpeg},
      {std::string("\xFF\xD8\xFF\xE0 rest", 9), true, image::Format::kJpeg},
      {std::string("\x89PNG\r\n\x1A\n", 8), true, image::Format::kPng},
      {std::string("\x89PNG\r\n\x1A\nIHDR", 12), true, image::Format::kPng},
      {"", false, image::Format::kJpeg},
      {std::string("\xFF", 1), false, image::Format::kJpeg},
      {std::string("\x89PNG\r\n\x1A", 7), false, image::Format::kJpeg},
      {"GIF89a", false, image::Format::kJpeg},
      {"RIFF....WEBPVP8 ", false, image::Format::kJpeg},
      {"BM", false, image::Format::kJpeg},
      {"esto no es una imagen", false, image::Format::kJpeg},
  };
  for (const auto& c : cases) {
    const Result<image::Format> format = detectFormat(bytes(c.content));
    ASSERT_EQ(format.ok(), c.ok) << c.content;
    if (c.ok) {
      EXPECT_EQ(*format, c.format);
    } else {
      EXPECT_EQ(format.error().text(), "image: unknown format");
    }
  }
}

// Each format's encoder writes content that detection gives back to that
// format and that its decoder opens at the size encoded.
TEST(CodecFor, EncodesWhatDetectionAndItsDecoderRecognise) {
  for (const image::Format format : kFormats) {
    const Codec& codec = codecFor(format);
    EXPECT_EQ(codec.format, format);
    // The sides differ so that a swap of width and height would show in the checks on `info()`.
    ASSERT_TRUE(codec.checkSize(3, 2));
    const Result<std::vector<uint8_t>> encoded =
        codec.encode(image::makeImage(3, 2, image::Layout::kRgba8), 80);
    ASSERT_TRUE(encoded) << encoded.error().text();
    const Result<image::Format> detected = detectFormat(*encoded);
    ASSERT_TRUE(detected);
    EXPECT_EQ(*detected, format);
    const Result<std::unique_ptr<image::RowSource>> opened = codec.open(*encoded);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ((*opened)->info().format, format);
    EXPECT_EQ((*opened)->info().width, 3);
    EXPECT_EQ((*opened)->info().height, 2);
  }
}

}  // namespace
}  // namespace imgb64::codec
