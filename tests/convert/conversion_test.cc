// The whole conversion of one image's content, from bytes to Base64 text.
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_order.h"
#include "codec/jpeg/encode/encoder.h"
#include "codec/png/encoder.h"
#include "image/image.h"
#include "support/allocation_limit.h"
#include "support/base64_decode.h"
#include "support/fixtures.h"
#include "support/peak_memory.h"

namespace imgb64::convert {
namespace {

using imgb64::testing::decodeBase64;

// What an encoded stream is: its format, size and, for JPEG, the number of
// components; for PNG, the colour type and bit depth of its header.
struct Encoded {
  std::string format;
  int64_t width = 0, height = 0;
  int components = 0;
  // Type 0 is a valid PNG colour type (grey), so -1 marks "none". A JPEG leaves both fields at
  // these defaults, which lets its expected value omit them and still compare equal.
  int colourType = -1, bitDepth = 0;
  bool operator==(const Encoded&) const = default;
};

// GoogleTest prints both values through this operator when a comparison of two Encoded fails.
std::ostream& operator<<(std::ostream& os, const Encoded& e) {
  return os << e.format << " " << e.width << "x" << e.height << " components " << e.components
            << " type " << e.colourType << " depth " << e.bitDepth;
}

// Reads the header fields straight from the bytes, without the codecs, so that a decoder's mistake
// cannot hide an encoder's. Whatever does not start with the PNG signature byte 0x89 is taken for
// a JPEG.
Encoded describe(const std::vector<uint8_t>& b) {
  Encoded e;
  // IHDR is always the first PNG chunk: after 8 signature bytes, 4 of length and 4 of type, the
  // width starts at byte 16. The size test keeps the reads up to byte 25 in range.
  if (b.size() > 26 && b[0] == 0x89) {
    e.format = "png";
    e.width = readBigEndian32(&b[16]);
    e.height = readBigEndian32(&b[20]);
    e.bitDepth = b[24];
    e.colourType = b[25];
    return e;
  }
  e.format = "jpeg";
  // Starts after the two-byte SOI marker and looks for SOF0 (FF C0). Two length bytes and one of
  // precision follow the marker, which puts the height at +5, the width at +7 and the component
  // count at +9. If none is found the size stays 0x0 and the comparison fails.
  for (size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      e.height = readBigEndian16(&b[i + 5]);
      e.width = readBigEndian16(&b[i + 7]);
      e.components = b[i + 9];
      break;
    }
  }
  return e;
}

// Fills the pixel bytes with a repeatable pattern that wraps at 256: byte 40 gets 280 + 8 = 288,
// stored as 32. RGBA images then get full alpha in every fourth byte, so they are opaque.
image::Image patterned(int64_t width, int64_t height, image::Layout layout) {
  image::Image image = image::makeImage(width, height, layout);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 5);
  if (layout == image::Layout::kRgba8) {
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  return image;
}

std::vector<uint8_t> jpegOf(int64_t width, int64_t height, image::Layout layout) {
  return codec::encodeJpeg(patterned(width, height, layout), 90).value();
}

std::vector<uint8_t> pngOf(const image::Image& image) { return codec::encodePng(image).value(); }

// Runs the conversion at quality 80 and describes the decoded result. A failure is handed on
// unchanged, so the caller can print its text.
Result<Encoded> convert(const std::vector<uint8_t>& content, int64_t width, int64_t height) {
  base::MemoryBytes bytes(content);
  Result<std::string> base64 = convertToBase64(bytes, {width, height, 80});
  if (!base64) return base64.error();
  return describe(decodeBase64(*base64));
}

// A target width or height of 0 leaves that side to follow from the other: 300 x 400 at height 200
// becomes 150 x 200.
struct SizeCase {
  const char* name;
  std::vector<uint8_t> content;
  int64_t width, height;
  Encoded expected;
};

TEST(Conversion, FitsEncodesAndKeepsTheFormat) {
  image::Image palette16 = patterned(600, 400, image::Layout::kPaletted);
  palette16.palette.resize(16);
  // Keeps every index inside the palette, which was just cut to 16 entries. Sixteen colours fit in
  // 4 bits, hence the depth expected of the kept image.
  for (uint8_t& index : palette16.pixels) index %= 16;
  image::Image palette16Large = patterned(1000, 500, image::Layout::kPaletted);
  palette16Large.palette = palette16.palette;
  for (uint8_t& index : palette16Large.pixels) index %= 16;

  // A positive target does not enlarge: 640 x 480 at width 800 stays as it is. A negative one
  // loses its sign, and fractions are dropped: 400 x 300 at -5 gives 5 x 3, from 3.75. Two cases
  // pin heights one below the exact proportion, 28 for 29 and 803 for 804. Resizing also changes
  // the pixel type: grey JPEGs get three components, and palette or 16-bit PNGs become 8-bit
  // truecolour. Orientation 6 swaps the stored 33 x 17 to 17 x 33 before the fit, so height 11
  // gives width 5.
  const SizeCase cases[] = {
      {"photo", jpegOf(1000, 750, image::Layout::kRgba8), 800, 0, {"jpeg", 800, 600, 3}},
      {"portrait", jpegOf(300, 400, image::Layout::kRgba8), 0, 200, {"jpeg", 150, 200, 3}},
      {"small photo kept", jpegOf(640, 480, image::Layout::kRgba8), 800, 0, {"jpeg", 640, 480, 3}},
      {"one row less", jpegOf(800, 29, image::Layout::kRgba8), 800, 0, {"jpeg", 800, 28, 3}},
      {"rounded product", jpegOf(1000, 1005, image::Layout::kRgba8), 800, 0, {"jpeg", 800, 803, 3}},
      {"negative width", jpegOf(400, 300, image::Layout::kRgba8), -5, 0, {"jpeg", 5, 3, 3}},
      {"grey kept", jpegOf(500, 500, image::Layout::kGray8), 800, 0, {"jpeg", 500, 500, 1}},
      {"grey resized", jpegOf(1000, 750, image::Layout::kGray8), 800, 0, {"jpeg", 800, 600, 3}},
      {"palette kept", pngOf(palette16), 800, 0, {"png", 600, 400, 0, 3, 4}},
      {"palette resized", pngOf(palette16Large), 800, 0, {"png", 800, 400, 0, 2, 8}},
      {"16-bit kept",
       pngOf(patterned(30, 20, image::Layout::kGray16)),
       800,
       0,
       {"png", 30, 20, 0, 0, 16}},
      {"16-bit resized",
       pngOf(patterned(30, 20, image::Layout::kGray16)),
       15,
       0,
       {"png", 15, 10, 0, 2, 8}},
      {"stored sideways",
       imgb64::testing::fixtureBytes("jpeg/exif_orient6.jpg"),
       800,
       0,
       {"jpeg", 17, 33, 3}},
      {"stored sideways, resized",
       imgb64::testing::fixtureBytes("jpeg/exif_orient6.jpg"),
       0,
       11,
       {"jpeg", 5, 11, 3}},
      {"upside down",
       imgb64::testing::fixtureBytes("jpeg/exif_orient3.jpg"),
       800,
       0,
       {"jpeg", 33, 17, 3}},
  };
  for (const SizeCase& c : cases) {
    const Result<Encoded> encoded = convert(c.content, c.width, c.height);
    // Stops the test here on a failure, because the next line reads the value.
    ASSERT_TRUE(encoded.ok()) << c.name << ": " << encoded.error().text();
    EXPECT_EQ(*encoded, c.expected) << c.name;
  }
}

TEST(Conversion, DefaultPhotoStartsWithTheQuantisationTables) {
  const std::vector<uint8_t> photo = jpegOf(1000, 750, image::Layout::kYCbCr);
  base::MemoryBytes bytes(photo);
  Result<std::string> base64 = convertToBase64(bytes, {800, 0, 80});
  ASSERT_TRUE(base64.ok());
  // These six characters encode FF D8 FF DB and the zero upper half of the next byte: SOI followed
  // directly by a DQT marker, with no APP0 segment between them.
  EXPECT_TRUE(base64->starts_with("/9j/2w")) << base64->substr(0, 12);
}

struct FailureCase {
  const char* name;
  std::vector<uint8_t> content;
  int64_t width, height;
  std::string error;
};

TEST(Conversion, ReportsEachFailureWithItsContext) {
  // The prefix tells which step failed, decoding or encoding. Negative widths enlarge here: 40 x
  // 30 at -20000 asks for 20000 x 15000, or 300,000,000 pixels, above the limit of 268,402,689. 70
  // x 1 at -70000 stays below that limit but exceeds the 65535 a JPEG header can hold. 10000 x 5
  // at width 800 leaves 0.4 of a row, cut to 0. INT64_MIN has no positive counterpart in 64 bits.
  const FailureCase cases[] = {
      {"empty", {}, 800, 0, "error al decodificar imagen: image: unknown format"},
      {"text", {'h', 'o', 'l', 'a'}, 800, 0, "error al decodificar imagen: image: unknown format"},
      {"jpeg signature only", {0xFF, 0xD8}, 800, 0, "error al decodificar imagen: unexpected EOF"},
      {"png signature only",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
       800,
       0,
       "error al decodificar imagen: unexpected EOF"},
      {"png to nothing", pngOf(patterned(30, 20, image::Layout::kGray8)), 0, -5,
       "error al codificar imagen: png: invalid format: invalid image size: 0x0"},
      {"png to no rows", pngOf(patterned(10000, 5, image::Layout::kGray8)), 800, 0,
       "error al codificar imagen: png: invalid format: invalid image size: 800x0"},
      {"jpeg to nothing", jpegOf(40, 30, image::Layout::kRgba8), 0, -5,
       "error al codificar imagen: jpeg: invalid image size: 0x0"},
      {"jpeg too wide", jpegOf(70, 1, image::Layout::kRgba8), -70000, 0,
       "error al codificar imagen: jpeg: image is too large to encode"},
      {"canvas over the budget", jpegOf(40, 30, image::Layout::kRgba8), -20000, 0,
       "error al codificar imagen: image: canvas too large: 20000x15000 pixels, more than "
       "268402689"},
      {"target out of range", jpegOf(4, 3000, image::Layout::kRgba8), INT64_MAX, 0,
       "error al codificar imagen: image: target size out of range"},
      {"lowest width", pngOf(patterned(7, 5, image::Layout::kGray8)), INT64_MIN, 0,
       "error al codificar imagen: image: target size out of range"},
  };
  for (const FailureCase& c : cases) {
    base::MemoryBytes bytes(c.content);
    const Result<std::string> base64 = convertToBase64(bytes, {c.width, c.height, 80});
    ASSERT_FALSE(base64.ok()) << c.name;
    EXPECT_EQ(base64.error().text(), c.error) << c.name;
  }
}

// A grey image of 1000 x 1000 kept as it is: its raster takes 1,000,000 bytes,
// the filtered rows for the encoder 1,001,000, and the Base64 text of noise,
// which does not compress, more than 1,300,000.
TEST(Conversion, AnAllocationFailureIsReportedInTheContextOfItsStep) {
  image::Image noise = image::makeImage(1000, 1000, image::Layout::kGray8);
  uint32_t state = 1;
  for (uint8_t& sample : noise.pixels) {
    // A linear congruential generator with a fixed seed gives the same noise on every run. The top
    // byte is used because the low bits of such a generator repeat after short periods.
    state = state * 1664525 + 1013904223;
    sample = static_cast<uint8_t>(state >> 24);
  }
  const std::vector<uint8_t> content = pngOf(noise);
  // Each size lets the earlier steps through: 1,000,001 is just above the raster's 1,000,000 bytes
  // but below the 1,001,000 of the filtered rows, and 1,300,000 is above both but below the Base64
  // text.
  const struct {
    const char* step;
    size_t failingSize;
    std::string error;
  } cases[] = {
      {"the raster", 900000, "error al decodificar imagen: out of memory"},
      {"the filtered rows", 1000001, "error al codificar imagen: out of memory"},
      {"the Base64 text", 1300000, "error al codificar imagen: out of memory"},
  };
  for (const auto& c : cases) {
    const imgb64::testing::LargeAllocationsFail fail(c.failingSize);
    base::MemoryBytes bytes(content);
    const Result<std::string> base64 = convertToBase64(bytes, {1000, 0, 80});
    ASSERT_FALSE(base64.ok()) << c.step;
    EXPECT_EQ(base64.error().text(), c.error) << c.step;
  }
  // The same content converts once the limit object of the loop is gone, so the failures above
  // came from the limit and not from the image.
  base::MemoryBytes bytes(content);
  EXPECT_TRUE(convertToBase64(bytes, {1000, 0, 80}).ok());
}

// A few rows of data behind a header announcing 16383 x 16383 16-bit RGBA (2
// GiB of pixels), plain and interlaced: refused as incomplete, kept or
// resized, without memory for the rows that are not there.
TEST(Conversion, AHugeTruncatedImageIsReportedIncomplete) {
  for (const char* name : {"huge_truncated.png", "huge_truncated_adam7.png"}) {
    const std::string file = imgb64::testing::fixture(std::string("regressions/") + name);
    const std::vector<uint8_t> content(file.begin(), file.end());
    // The announced width of 16383 lies between the two targets, so 800 asks for a resize and
    // 20000 keeps the image.
    for (const int64_t width : {int64_t{800}, int64_t{20000}}) {
      base::MemoryBytes bytes(content);
      const Result<std::string> base64 = convertToBase64(bytes, {width, 0, 80});
      ASSERT_FALSE(base64.ok()) << name;
      EXPECT_EQ(base64.error().text(), "error al decodificar imagen: unexpected EOF") << name;
    }
  }
  // The bound is half of what the announced pixels would take, so filling a whole raster would
  // exceed it.
  EXPECT_LT(imgb64::testing::peakResidentBytes(), size_t{1} << 30);
}

TEST(Conversion, ADamagedImageIsReportedBeforeAnEncodingFailure) {
  std::vector<uint8_t> corrupt = jpegOf(400, 300, image::Layout::kRgba8);
  corrupt.resize(corrupt.size() / 2);
  // With an intact image, -20000 would exceed the canvas limit and a height of -5 would give a 0x0
  // target, both encoding failures. The decoding error must win over them.
  for (const int64_t width : {int64_t{800}, int64_t{-20000}, int64_t{0}}) {
    base::MemoryBytes bytes(corrupt);
    const Result<std::string> base64 = convertToBase64(bytes, {width, width == 0 ? -5 : 0, 80});
    ASSERT_FALSE(base64.ok());
    // Compares only the start, since the detail after it depends on where the cut falls in the
    // data.
    EXPECT_TRUE(
        base64.error().text().starts_with("error al decodificar imagen: invalid JPEG format: "))
        << base64.error().text();
  }
}

}  // namespace
}  // namespace imgb64::convert
