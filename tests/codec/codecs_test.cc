/*
 * Checks format detection, codec lookup and the reading of embedded colour profiles through
 * detectFormat and codecFor. The encode test sends an image made in memory through encoding,
 * detection and opening, so the parts of one codec are checked against each other. The profile
 * test opens fixture files instead, once for each row of a table, and compares what the source
 * reports with the profile file's bytes before it decodes the rows.
 */
#include "codec/codecs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace imgb64::codec {
namespace {

// The span points into text and owns nothing, so the string must outlive it.
std::span<const uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A signature is accepted when it is complete, with or without bytes after it; the PNG one cut
// from eight bytes to seven is refused. In the refused rows the format is a filler, compared only
// when ok is true.
TEST(DetectFormat, ReadsOnlyTheSignature) {
  const struct {
    std::string content;
    bool ok;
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
    // A mismatch ends the test here, so the dereference and the error() call below run only on a
    // result in the matching state.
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
    ASSERT_TRUE(codec.checkSize(3, 2));
    // Width and height differ, so a codec that swapped them would fail the checks on info below.
    const Result<std::vector<uint8_t>> encoded =
        codec.encode(image::makeImage(3, 2, image::Layout::kRgba8), 80);
    ASSERT_TRUE(encoded) << encoded.error().text();
    const Result<image::Format> detected = detectFormat(*encoded);
    ASSERT_TRUE(detected);
    EXPECT_EQ(*detected, format);
    base::MemoryBytes bytes(*encoded);
    const Result<std::unique_ptr<image::RowSource>> opened = codec.open(bytes);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ((*opened)->info().format, format);
    EXPECT_EQ((*opened)->info().width, 3);
    EXPECT_EQ((*opened)->info().height, 2);
  }
}

// The profile that each format's decoder finds embedded in the file, as its
// bytes (made by Pillow from the profile files beside the fixtures), and what
// the samples stand for. The rows still decode.
struct EmbeddedProfileCase {
  const char* fixture;
  image::Format format;
  const char* profile;  // none: the file has none
  image::ColourModel model;
};

const EmbeddedProfileCase kEmbeddedProfileCases[] = {
    {"rgb-p3.jpg", image::Format::kJpeg, "display-p3.icc", image::ColourModel::kRgb},
    {"gray-gray18.jpg", image::Format::kJpeg, "gray-18.icc", image::ColourModel::kGray},
    // Its profile in three APP2 chunks.
    {"cmyk-cmyk.jpg", image::Format::kJpeg, "cmyk.icc", image::ColourModel::kCmyk},
    {"rgb.jpg", image::Format::kJpeg, nullptr, image::ColourModel::kRgb},
    {"gray.jpg", image::Format::kJpeg, nullptr, image::ColourModel::kGray},
    {"cmyk.jpg", image::Format::kJpeg, nullptr, image::ColourModel::kCmyk},
    {"rgb-p3.png", image::Format::kPng, "display-p3.icc", image::ColourModel::kRgb},
    {"rgba-p3.png", image::Format::kPng, "display-p3.icc", image::ColourModel::kRgb},
    {"palette-p3.png", image::Format::kPng, "display-p3.icc", image::ColourModel::kRgb},
    {"gray-gray18.png", image::Format::kPng, "gray-18.icc", image::ColourModel::kGray},
    {"rgb.png", image::Format::kPng, nullptr, image::ColourModel::kRgb},
    {"gray.png", image::Format::kPng, nullptr, image::ColourModel::kGray},
};

// GoogleTest finds this by argument-dependent lookup and prints the fixture's name for a parameter
// instead of the raw bytes of the struct.
void PrintTo(const EmbeddedProfileCase& c, std::ostream* os) { *os << c.fixture; }

class EmbeddedProfile : public ::testing::TestWithParam<EmbeddedProfileCase> {};

TEST_P(EmbeddedProfile, IsReadWithTheColourModel) {
  const EmbeddedProfileCase& c = GetParam();
  const std::vector<uint8_t> content = testing::readFixture("colour", c.fixture);
  base::MemoryBytes bytes(content);
  const Result<std::unique_ptr<image::RowSource>> source = codecFor(c.format).open(bytes);
  ASSERT_TRUE(source) << source.error().text();
  const image::ImageInfo& info = (*source)->info();
  // A null profile becomes an empty vector, so for those rows iccProfile must be empty; the
  // conditional also keeps the null pointer away from readFixture.
  const std::vector<uint8_t> expected =
      c.profile ? testing::readFixture("colour", c.profile) : std::vector<uint8_t>();
  EXPECT_EQ(info.iccProfile, expected);
  EXPECT_EQ(info.colourModel, c.model);
  EXPECT_TRUE(image::readWholeImage(**source));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EmbeddedProfile, ::testing::ValuesIn(kEmbeddedProfileCases),
                         [](const ::testing::TestParamInfo<EmbeddedProfileCase>& info) {
                           // GoogleTest needs these names unique and made of letters, digits and
                           // underscores. The extension is kept, so rgb.jpg and rgb.png become
                           // rgb_jpg and rgb_png instead of colliding.
                           std::string name = info.param.fixture;
                           for (char& c : name) {
                             // The cast is needed because isalnum is undefined for negative values
                             // other than EOF, and a plain char may be negative.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace imgb64::codec
