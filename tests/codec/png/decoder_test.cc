/*
 * Checks the PNG decoder from openPng, which yields a row source with the image's properties, to
 * the rows read from it. Good fixtures are compared with sample and palette files stored beside
 * them, or with a twin that is not interlaced. Broken ones must fail with an exact cause, and some
 * of them only at the last row. Cut and randomly damaged files check that failures stay within
 * known causes, and large text chunks check the limits on inflated data.
 */
#include "codec/png/decoder.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "support/bytes.h"
#include "support/fixtures.h"
#include "support/png_chunks.h"
#include "support/zlib.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

using testing::readFixture;

// Failures on opening and on reading rows come out alike, so a test that cares which of the two
// failed has to call openPng itself. sourceContent is declared first and so outlives the source
// made from it.
Result<image::Image> decode(const Bytes& content) {
  base::MemoryBytes sourceContent(content);
  Result<std::unique_ptr<image::RowSource>> source = openPng(sourceContent);
  if (!source) return source.error();
  return image::readWholeImage(**source);
}

bool isSixteenBit(image::Layout layout) {
  return layout == image::Layout::kGray16 || layout == image::Layout::kRgba16;
}

// The samples of a raster; 16-bit layouts hold native-endian uint16.
std::vector<uint16_t> samplesOf(const image::Image& image) {
  // For the 8-bit layouts each byte is widened to one sample, so both depths can be compared as
  // the same type.
  if (!isSixteenBit(image.layout)) return {image.pixels.begin(), image.pixels.end()};
  std::vector<uint16_t> samples(image.pixels.size() / 2);
  // The copy keeps the native byte order of the raster and needs no alignment of its bytes. It
  // takes the whole raster, whose size must therefore be even.
  std::memcpy(samples.data(), image.pixels.data(), image.pixels.size());
  return samples;
}

// The samples that make.py wrote beside a fixture: bytes, or big-endian pairs.
std::vector<uint16_t> expectedSamples(const std::string& name, image::Layout layout) {
  const Bytes raw = readFixture("png", name + ".raw");
  if (!isSixteenBit(layout)) return {raw.begin(), raw.end()};
  std::vector<uint16_t> samples;
  // The high byte comes first: 0x12, 0x34 gives 0x1234. Writing the bound as i + 1 < size also
  // holds for an empty file, where size - 1 would wrap.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) samples.push_back(raw[i] << 8 | raw[i + 1]);
  return samples;
}

std::vector<image::PaletteEntry> expectedPalette(const std::string& name) {
  const Bytes pal = readFixture("png", name + ".pal");
  std::vector<image::PaletteEntry> palette;
  // Four bytes make one entry, so 16 bytes give a palette of 4.
  for (size_t i = 0; i + 3 < pal.size(); i += 4) {
    palette.push_back({pal[i], pal[i + 1], pal[i + 2], pal[i + 3]});
  }
  return palette;
}

struct LayoutCase {
  const char* name;
  image::Layout layout;
  // Rows that name no size or opacity take these defaults, so the table spells out only the
  // exceptions.
  int64_t width = 7;
  int64_t height = 5;
  bool opaque = false;  // RGBA known to be opaque: truecolour without transparency
};

// Grey of fewer than 8 bits widens to kGray8, and grey with tRNS becomes RGBA because it needs
// alpha, while a palette stays paletted, as its entries carry a fourth byte. At a width of 7, rows
// of 1, 2 and 4 bits end inside a byte: 7 * 4 = 28 bits leave half of the fourth byte unused.
const LayoutCase kLayoutCases[] = {
    {"gray1", image::Layout::kGray8},
    {"gray2", image::Layout::kGray8},
    {"gray4", image::Layout::kGray8},
    {"gray8", image::Layout::kGray8},
    {"gray4_3x2", image::Layout::kGray8, 3, 2},
    {"gray16", image::Layout::kGray16},
    {"rgb8", image::Layout::kRgba8, 7, 5, true},
    {"rgb16", image::Layout::kRgba16, 7, 5, true},
    {"pal1", image::Layout::kPaletted},
    {"pal2", image::Layout::kPaletted},
    {"pal4", image::Layout::kPaletted},
    {"pal8", image::Layout::kPaletted},
    {"pal4_trns", image::Layout::kPaletted},
    {"graya8", image::Layout::kRgba8},
    {"graya16", image::Layout::kRgba16},
    {"rgba8", image::Layout::kRgba8},
    {"rgba16", image::Layout::kRgba16},
    {"gray2_trns", image::Layout::kRgba8},
    {"gray8_trns", image::Layout::kRgba8},
    {"gray16_trns", image::Layout::kRgba16},
    {"rgb8_trns", image::Layout::kRgba8},
    {"rgb16_trns", image::Layout::kRgba16},
};

class PngLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngLayoutTest, DecodesIntoItsLayoutWithTheStoredValues) {
  const LayoutCase& c = GetParam();
  const Bytes content = readFixture("png", std::string(c.name) + ".png");
  base::MemoryBytes sourceContent(content);
  Result<std::unique_ptr<image::RowSource>> source = openPng(sourceContent);
  ASSERT_TRUE(source) << source.error().text();
  // The properties must be known before a row is read; the same source then serves the pixels
  // below.
  const image::ImageInfo& info = (*source)->info();
  EXPECT_EQ(info.format, image::Format::kPng);
  EXPECT_EQ(info.layout, c.layout);
  EXPECT_EQ(info.width, c.width);
  EXPECT_EQ(info.height, c.height);
  EXPECT_EQ(info.orientation, 1);
  EXPECT_EQ(info.opaque, c.opaque);
  if (c.layout == image::Layout::kPaletted) {
    // Compares the number of entries too, so a palette padded to a fixed size would fail.
    EXPECT_EQ(info.palette, expectedPalette(c.name));
  } else {
    EXPECT_TRUE(info.palette.empty());
  }
  Result<image::Image> image = image::readWholeImage(**source);
  ASSERT_TRUE(image) << image.error().text();
  EXPECT_EQ(samplesOf(*image), expectedSamples(c.name, c.layout));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PngInterlacedTest : public ::testing::TestWithParam<const char*> {};

// The interlaced file is held against the decoder's own output for the plain one, which
// PngLayoutTest in turn holds against stored samples.
TEST_P(PngInterlacedTest, EqualsItsNonInterlacedTwin) {
  const std::string twin = GetParam();
  const Bytes interlacedContent = readFixture("png", twin + "_adam7.png");
  const Bytes plainContent = readFixture("png", twin + ".png");
  base::MemoryBytes interlacedBytes(interlacedContent);
  Result<std::unique_ptr<image::RowSource>> interlaced = openPng(interlacedBytes);
  base::MemoryBytes plainBytes(plainContent);
  Result<std::unique_ptr<image::RowSource>> plain = openPng(plainBytes);
  ASSERT_TRUE(interlaced) << interlaced.error().text();
  ASSERT_TRUE(plain) << plain.error().text();
  const image::ImageInfo& a = (*interlaced)->info();
  const image::ImageInfo& b = (*plain)->info();
  EXPECT_EQ(a.layout, b.layout);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.palette, b.palette);
  Result<image::Image> interlacedImage = image::readWholeImage(**interlaced);
  Result<image::Image> plainImage = image::readWholeImage(**plain);
  ASSERT_TRUE(interlacedImage) << interlacedImage.error().text();
  ASSERT_TRUE(plainImage) << plainImage.error().text();
  EXPECT_EQ(interlacedImage->pixels, plainImage->pixels);
}

// At 3 x 2 pixels, Adam7 passes 2, 3 and 5 are empty, since they start at column 4, row 4 and row
// 2; passes 1, 4, 6 and 7 hold 1 + 1 + 1 + 3 pixels. This covers the skipping of empty passes.
INSTANTIATE_TEST_SUITE_P(Fixtures, PngInterlacedTest,
                         ::testing::Values("gray8", "gray16", "rgb8", "pal4", "pal8", "rgba16",
                                           "gray4_3x2"));

struct ErrorCase {
  const char* name;
  const char* cause;
};

// The texts are compared in full. Early ends come without the "png: " prefix, and the size limit
// speaks for images in general. In err_huge the product is 10,000,000,000 pixels, more than 32
// bits can hold.
const ErrorCase kErrorCases[] = {
    {"err_idat_before_ihdr", "png: invalid format: invalid IHDR chunk size"},
    {"err_plte_after_idat", "png: invalid format: PLTE chunk after the image data"},
    {"err_rgb_plte_after_idat", "png: invalid format: PLTE chunk after the image data"},
    {"err_second_plte", "png: invalid format: duplicate PLTE chunk"},
    {"err_palette_index", "png: invalid format: palette index out of range"},
    {"err_palette_index_adam7", "png: invalid format: palette index out of range"},
    {"err_huge", "image: too large to decode: 100000x100000 pixels, more than 268402689"},
    {"err_zero_width", "png: invalid format: invalid image width"},
    {"err_bad_depth", "png: invalid format: invalid bit depth"},
    {"err_bad_filter", "png: invalid format: invalid scanline filter"},
    {"err_bad_zlib", "png: invalid format: IDAT stream error"},
    {"err_bad_adler", "png: invalid format: IDAT stream error"},
    {"err_short_idat", "unexpected EOF"},
    {"err_ancillary_crc", "png: invalid format: invalid chunk checksum"},
    {"err_unknown_critical", "png: unsupported feature: unknown critical chunk"},
};

class PngErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PngErrorTest, FailsWithItsCause) {
  Result<image::Image> image = decode(readFixture("png", std::string(GetParam().name) + ".png"));
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text(), GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecoderTest, SignatureAloneIsAnUnexpectedEof) {
  const Bytes content = readFixture("png", "gray8.png");
  // The first 8 bytes are the signature, which is valid, so what fails is the missing chunk after
  // it.
  Result<image::Image> image = decode(Bytes(content.begin(), content.begin() + 8));
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text(), "unexpected EOF");
}

TEST(PngDecoderTest, FlippedChecksumIsInvalid) {
  Bytes content = readFixture("png", "gray8.png");
  content[8 + 8 + 13] ^= 0x01;  // first byte of the IHDR chunk's CRC
  Result<image::Image> image = decode(content);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text(), "png: invalid format: invalid chunk checksum");
}

// Faults that only show once all image data has been read come with the last
// row, after every other row has been served.
struct LateErrorCase {
  const char* name;
  size_t flipFromEnd;  // 0: none; else flips the byte that far from the end
  const char* cause;
};

// The closing IEND chunk takes 12 bytes, so the 13th from the end is the last byte of the CRC
// before it, and the first from the end is the last byte of IEND's own.
const LateErrorCase kLateErrorCases[] = {
    {"err_bad_adler", 0, "png: invalid format: IDAT stream error"},
    {"err_short_idat", 0, "unexpected EOF"},
    {"gray8", 13, "png: invalid format: invalid chunk checksum"},  // last IDAT's CRC
    {"gray8", 1, "png: invalid format: invalid chunk checksum"},   // IEND's CRC
};

class PngLateErrorTest : public ::testing::TestWithParam<LateErrorCase> {};

TEST_P(PngLateErrorTest, ComesWithTheLastRow) {
  const LateErrorCase& c = GetParam();
  Bytes content = readFixture("png", std::string(c.name) + ".png");
  // With 0 the index would be one past the end, so the file stays as it is.
  if (c.flipFromEnd > 0) content[content.size() - c.flipFromEnd] ^= 0x01;
  base::MemoryBytes sourceContent(content);
  Result<std::unique_ptr<image::RowSource>> source = openPng(sourceContent);
  // Opening has to succeed: a fault reported here would come before the rows it should follow.
  ASSERT_TRUE(source) << source.error().text();
  const image::ImageInfo& info = (*source)->info();
  std::vector<uint8_t> row(static_cast<size_t>(info.width) * image::bytesPerPixel(info.layout));
  // Stops one short of the height. For 5 rows it reads rows 0 to 3, which must succeed, and leaves
  // row 4 to the call after the loop.
  for (int64_t y = 0; y + 1 < info.height; ++y) {
    ASSERT_TRUE((*source)->readRow(row.data())) << "row " << y;
  }
  Status last = (*source)->readRow(row.data());
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().text(), c.cause);
}

// Names made from the fixtures would clash, since gray8 is listed twice and GoogleTest demands
// unique ones, so these cases go by number.
INSTANTIATE_TEST_SUITE_P(Fixtures, PngLateErrorTest, ::testing::ValuesIn(kLateErrorCases));

class PngPrefixTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PngPrefixTest, EveryProperPrefixEndsEarly) {
  const Bytes content = readFixture("png", GetParam());
  // The whole file must decode, or the failures below would prove nothing about the cut.
  ASSERT_TRUE(decode(content));
  // Runs from the empty file to one byte short of the whole, so cuts inside the signature, the
  // chunk frames and the final CRC are covered.
  for (size_t length = 0; length < content.size(); ++length) {
    Result<image::Image> image = decode(Bytes(content.begin(), content.begin() + length));
    ASSERT_FALSE(image) << "prefix of " << length << " bytes";
    EXPECT_EQ(image.error().text(), "unexpected EOF") << "prefix of " << length << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngPrefixTest, ::testing::Values("gray4.png", "pal4_adam7.png"));

// Recomputes the CRC of every chunk whose frame is intact, so that damage
// inside chunk data reaches the decoder's deeper checks.
void repairChecksums(Bytes& content) {
  // The first chunk follows the 8-byte signature.
  size_t pos = 8;
  while (pos + 12 <= content.size()) {
    const uint32_t length = readBigEndian32(&content[pos]);
    // The loop condition ensures that the subtraction cannot wrap, and comparing with what is left
    // avoids an overflowing sum. Past a damaged length the next chunk cannot be located, so the
    // rest keeps its checksums.
    if (length > content.size() - pos - 12) return;
    // The CRC covers the four type bytes and the data but not the length field.
    const uint32_t crc = libdeflate_crc32(0, &content[pos + 4], length + 4);
    putBigEndian32(crc, &content[pos + 8 + length]);
    pos += 12 + length;
  }
}

bool isDecoderCause(const std::string& text) {
  return text == "unexpected EOF" || text.starts_with("png: invalid format: ") ||
         text.starts_with("png: unsupported feature: ") ||
         text.starts_with("image: too large to decode: ");
}

TEST(PngDecoderTest, RandomDamageNeverCrashes) {
  // A fixed seed repeats the same damage on each run. The standard fixes the output of mt19937,
  // and plain remainders avoid the distributions, whose results differ between libraries.
  std::mt19937 random(20240607);
  for (const char* name : {"gray2_trns.png", "rgb16_trns.png", "pal4_adam7.png", "pal8.png"}) {
    const Bytes original = readFixture("png", name);
    for (int round = 0; round < 400; ++round) {
      Bytes content = original;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        // The mask is 1 to 255, never 0, so each step changes its byte, though a later one may hit
        // the same place.
        content[random() % content.size()] ^= static_cast<uint8_t>(1 + random() % 255);
      }
      // Half the rounds keep their stale checksums, so the CRC checks are tried as well.
      if (round % 2 == 0) repairChecksums(content);
      Result<image::Image> image = decode(content);
      // Damage may still leave a file that decodes, so success is accepted and only the cause of a
      // failure is checked.
      if (!image) {
        EXPECT_TRUE(isDecoderCause(image.error().text())) << image.error().text();
      }
    }
  }
}

// A zTXt chunk: keyword "k", compression method 0, then zeros.
Bytes compressedText(size_t inflatedBytes) {
  // Zeros compress to a small fraction of their size, so the chunk itself stays small while its
  // inflated text is large.
  return testing::pngChunk(
      "zTXt", testing::concat({{'k', 0, 0}, testing::zlibCompressed(Bytes(inflatedBytes))}));
}

TEST(PngDecoderTest, TextWithinTheChunkLimitsIsAccepted) {
  const Bytes png = readFixture("png", "gray8.png");
  Result<image::Image> image =
      decode(testing::withChunksAfterHeader(png, {compressedText(1 << 20)}));
  ASSERT_TRUE(image) << image.error().text();
  // The added text must leave the pixels as they are in the plain fixture.
  EXPECT_EQ(samplesOf(*image), expectedSamples("gray8", image::Layout::kGray8));
}

// 20 << 20 is 20971520 bytes, twenty times the amount accepted above. The refusal counts as an
// unsupported feature, not as an invalid file.
TEST(PngDecoderTest, TextInflatingBeyondTheChunkLimitsIsRefused) {
  const Bytes png = readFixture("png", "gray8.png");
  Result<image::Image> image =
      decode(testing::withChunksAfterHeader(png, {compressedText(size_t{20} << 20)}));
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text(), "png: unsupported feature: reached chunk/cache limits");
}

}  // namespace
}  // namespace imgb64::codec
