/*
 * Checks encodeJpeg from two sides: the exact bytes of the header segments, and the pixels that
 * libjpeg decodes from the stream. The header tests split the stream with readHeaderSegments and
 * compare payloads with the Annex K tables below, scaled by quality where needed. The pixel tests
 * build flat or gradient images in each supported layout, encode them through encodeOrFail and
 * bound the worst difference over all samples. The last two tests cover refusals, first through
 * checkJpegSize alone and then through encodeJpeg itself.
 */
#include "codec/jpeg/encode/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/jpeg/structure/segments.h"
#include "libjpeg_decode.h"
#include "support/bytes.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;
using imgb64::testing::concat;

// ITU-T T.81 Annex K.1 and K.2 in zig-zag order, as a DQT segment carries them.
constexpr uint8_t kLuminanceQuant[64] = {
    16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
    26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
    56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
    95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
// From index 14 on every entry is 99, so a mistake in the zig-zag order can show up only in the
// first 14.
constexpr uint8_t kChrominanceQuant[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The typical Huffman tables of Annex K.3 as DHT bodies: class and id, the 16
// code counts, then the symbols.
const Bytes kDcLuminance = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0,  0, 0,
                            0,    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// In each of these bodies the 16 counts add up to the number of symbols after them. Here one 3 and
// nine 1s make 12 symbols, 0 to 11, for a body of 1 + 16 + 12 = 29 bytes.
const Bytes kDcChrominance = {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,  0, 0,
                              0,    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const Bytes kAcLuminance = {
    0x10, 0,    2,    1,    3,    3,    2,    4,    3,    5,    5,    4,    4,    0,    0,
    1,    0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
    0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1,
    0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19,
    0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79,
    0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6,
    0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const Bytes kAcChrominance = {
    0x11, 0,    2,    1,    2,    4,    4,    3,    4,    7,    5,    4,    4,    0,    1,
    2,    0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51,
    0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09,
    0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1,
    0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78,
    0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95,
    0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2,
    0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5,
    0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

Bytes bytesOf(std::span<const uint8_t> span) { return Bytes(span.begin(), span.end()); }

// Repeats the bytes of `pixel` over the whole buffer. `pixel` must not be empty, and its length
// should match the layout's bytes per pixel if the image is to be one flat colour.
image::Image flatImage(int64_t width, int64_t height, image::Layout layout, const Bytes& pixel) {
  image::Image image = image::makeImage(width, height, layout);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel[i % pixel.size()];
  return image;
}

// A refused image is recorded as a test failure and comes back as an empty stream, so that the
// caller goes on to its own checks. Tests that index into the stream check its size first.
Bytes encodeOrFail(const image::Image& image, int64_t quality) {
  Result<Bytes> jpeg = encodeJpeg(image, quality);
  EXPECT_TRUE(jpeg) << jpeg.error().text();
  return jpeg ? *jpeg : Bytes();
}

// The result points into `segments`, so the vector must outlive it and stay unchanged. If a marker
// occurs more than once the first one is given, and nullptr means that there is none.
const JpegSegment* findSegment(const std::vector<JpegSegment>& segments, uint8_t marker) {
  for (const JpegSegment& segment : segments) {
    if (segment.marker == marker) return &segment;
  }
  return nullptr;
}

struct LayoutCase {
  const char* name;
  image::Layout layout;
  Bytes pixel;
};

const LayoutCase kLayouts[] = {
    {"gray8", image::Layout::kGray8, {90}},
    {"ycbcr", image::Layout::kYCbCr, {90, 100, 150}},
    {"cmyk", image::Layout::kCmyk, {10, 20, 30, 40}},
    {"rgba8", image::Layout::kRgba8, {200, 100, 50, 255}},
    {"premul", image::Layout::kPremulRgba8, {100, 50, 25, 128}},
};

// Pins the header byte for byte in each layout. The 40x30 size has different width and height, so
// swapping the two in the frame header would be noticed.
TEST(JpegEncoder, StreamIsSoiDqtSof0DhtSosEoi) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const bool gray = c.layout == image::Layout::kGray8;
    const Bytes jpeg = encodeOrFail(flatImage(40, 30, c.layout, c.pixel), 80);
    // Guards the iterator arithmetic below, since encodeOrFail gives an empty stream on failure.
    ASSERT_GE(jpeg.size(), 4u);
    // SOI followed at once by DQT: no JFIF or other application segment stands between them.
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xDB}));
    EXPECT_EQ(Bytes(jpeg.end() - 2, jpeg.end()), (Bytes{0xFF, 0xD9}));

    Result<std::vector<JpegSegment>> segments = readHeaderSegments(jpeg);
    ASSERT_TRUE(segments) << segments.error().text();
    std::vector<uint8_t> markers;
    for (const JpegSegment& segment : *segments) markers.push_back(segment.marker);
    EXPECT_EQ(markers, (Bytes{kMarkerDqt, kMarkerSof0, kMarkerDht, kMarkerSos}));

    const Bytes dqt = bytesOf((*segments)[0].payload);
    // Two tables of one id byte and 64 entries each, 2 * 65 = 130, in a single segment. Greyscale
    // carries both as well, although its one component refers to table 0.
    ASSERT_EQ(dqt.size(), 130u);
    EXPECT_EQ(dqt[0], 0x00);   // 8-bit table 0
    EXPECT_EQ(dqt[65], 0x01);  // 8-bit table 1
    // Precision 8, height 30, width 40, then each component's id, sampling and table.
    const Bytes frame = gray ? Bytes{8, 0, 30, 0, 40, 1, 1, 0x11, 0}
                             : Bytes{8, 0, 30, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    // The sizes are big-endian pairs, so 0, 30 is the height 30. Sampling 0x22 for the first
    // component against 0x11 for the other two halves the chroma resolution in both directions.
    EXPECT_EQ(bytesOf((*segments)[1].payload), frame);
    // Unlike the quantisation tables, the Huffman tables depend on the layout: greyscale has the
    // luminance pair, colour has both pairs, and all of them share one DHT segment.
    const Bytes huffman =
        gray ? concat({kDcLuminance, kAcLuminance})
             : concat({kDcLuminance, kAcLuminance, kDcChrominance, kAcChrominance});
    EXPECT_EQ(bytesOf((*segments)[2].payload), huffman);
    // Every component with its Huffman tables, spectral selection 0..63, no approximation.
    const Bytes scan =
        gray ? Bytes{1, 1, 0x00, 0, 63, 0} : Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(bytesOf((*segments)[3].payload), scan);
  }
}

// Recomputes all 128 entries for each quality. It runs for a grey and a colour layout because both
// must carry the same two tables.
TEST(JpegEncoder, QuantisationTablesScaleAnnexKByQuality) {
  struct Case {
    int64_t quality;
    int scale;  // 5000 / q below 50, else 200 - 2q, for q limited to 1..100
  };
  // The last three qualities lie outside 1..100 and must act like the nearest limit: 0 and -7 like
  // 1, and 101 like 100.
  const Case cases[] = {{1, 5000}, {25, 200}, {50, 100},  {80, 40},
                        {100, 0},  {0, 5000}, {-7, 5000}, {101, 0}};
  for (const image::Layout layout : {image::Layout::kGray8, image::Layout::kRgba8}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("quality " + std::to_string(c.quality));
      // For kGray8 the four bytes become four neighbouring pixels, not one, so that image is
      // striped. This does no harm, as the tables depend on quality and not on content.
      const Bytes jpeg = encodeOrFail(flatImage(16, 16, layout, {128, 128, 128, 255}), c.quality);
      Result<std::vector<JpegSegment>> segments = readHeaderSegments(jpeg);
      ASSERT_TRUE(segments) << segments.error().text();
      const JpegSegment* dqt = findSegment(*segments, kMarkerDqt);
      ASSERT_NE(dqt, nullptr);
      ASSERT_EQ(dqt->payload.size(), 130u);
      for (int i = 0; i < 64; ++i) {
        // Adding 50 rounds to the nearest whole number. At quality 80 the entry 16 gives (16 * 40
        // + 50) / 100 = 6. At quality 100 the division gives 0, which the clamp lifts to 1 because
        // a quantiser of 0 is not valid; at quality 1 the same 16 gives 800, cut to the 8-bit
        // limit 255.
        EXPECT_EQ(dqt->payload[1 + i],
                  std::clamp((kLuminanceQuant[i] * c.scale + 50) / 100, 1, 255));
        // Byte 65 is the id of table 1, so its entries start at 66.
        EXPECT_EQ(dqt->payload[66 + i],
                  std::clamp((kChrominanceQuant[i] * c.scale + 50) / 100, 1, 255));
      }
    }
  }
}

// Repeats some qualities with literal results, so that an error in the formula of the test above
// cannot hide the same error in the encoder.
TEST(JpegEncoder, QualityExamples) {
  const auto tablesAt = [](int64_t quality) {
    const Bytes jpeg = encodeOrFail(flatImage(8, 8, image::Layout::kGray8, {0}), quality);
    Result<std::vector<JpegSegment>> segments = readHeaderSegments(jpeg);
    EXPECT_TRUE(segments);
    // The 130 zero bytes keep the fixed offsets below in range after a failure. The DQT is taken
    // as segment 0, an order that the stream test above pins.
    return segments ? bytesOf((*segments)[0].payload) : Bytes(130);
  };
  const Bytes q50 = tablesAt(50);
  EXPECT_EQ(Bytes(q50.begin() + 1, q50.begin() + 65), Bytes(kLuminanceQuant, kLuminanceQuant + 64));
  EXPECT_EQ(Bytes(q50.begin() + 66, q50.end()), Bytes(kChrominanceQuant, kChrominanceQuant + 64));
  const Bytes q80 = tablesAt(80);
  // The first four entries 16, 11, 12 and 14 at scale 40 give 690, 490, 530 and 610, and division
  // by 100 leaves 6, 4, 5 and 6.
  EXPECT_EQ(Bytes(q80.begin() + 1, q80.begin() + 5), (Bytes{6, 4, 5, 6}));
  EXPECT_EQ(q80[66 + 63], 40);  // 99 in the chrominance table
  const Bytes q100 = tablesAt(100);
  EXPECT_EQ(Bytes(q100.begin() + 1, q100.begin() + 65), Bytes(64, 1));
  EXPECT_EQ(Bytes(q100.begin() + 66, q100.end()), Bytes(64, 1));
  const Bytes q1 = tablesAt(1);
  EXPECT_EQ(Bytes(q1.begin() + 1, q1.begin() + 65), Bytes(64, 255));
  EXPECT_EQ(Bytes(q1.begin() + 66, q1.end()), Bytes(64, 255));
}

// A flat image has no detail to lose, so a larger error points at the colour conversion or the
// channel order and not at compression.
TEST(JpegEncoder, FlatImagesDecodeToTheirColours) {
  struct Case {
    const char* name;
    image::Layout layout;
    Bytes pixel;
    J_COLOR_SPACE decodeAs;
    Bytes expected;
  };
  // Decoding the YCbCr case as JCS_YCbCr skips libjpeg's colour conversion, so the samples are
  // compared as they were stored. The premultiplied case expects 100, 50, 25 unchanged: alpha 128
  // is neither divided out nor blended with a background.
  const Case cases[] = {
      {"gray", image::Layout::kGray8, {77}, JCS_GRAYSCALE, {77}},
      {"rgba", image::Layout::kRgba8, {200, 100, 50, 255}, JCS_RGB, {200, 100, 50}},
      {"rgba ignores alpha", image::Layout::kRgba8, {200, 100, 50, 0}, JCS_RGB, {200, 100, 50}},
      {"premultiplied as stored",
       image::Layout::kPremulRgba8,
       {100, 50, 25, 128},
       JCS_RGB,
       {100, 50, 25}},
      {"red", image::Layout::kRgba8, {255, 0, 0, 255}, JCS_RGB, {255, 0, 0}},
      {"ycbcr kept as samples", image::Layout::kYCbCr, {100, 90, 160}, JCS_YCbCr, {100, 90, 160}},
      {"cmyk red", image::Layout::kCmyk, {0, 255, 255, 0}, JCS_RGB, {255, 0, 0}},
      // white = 65535 - 128 * 257 = 32639; e.g. (65535 - 51 * 257) * 32639 / 65535 = 26111 -> 101.
      {"cmyk with black", image::Layout::kCmyk, {51, 102, 153, 128}, JCS_RGB, {101, 76, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither 37 nor 21 is a multiple of 8 or 16, so the blocks at the right and bottom edges are
    // only partly covered by the image.
    const Bytes jpeg = encodeOrFail(flatImage(37, 21, c.layout, c.pixel), 90);
    const std::optional<testing::DecodedJpeg> decoded = testing::decodeJpeg(jpeg, c.decodeAs);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 37);
    EXPECT_EQ(decoded->height, 21);
    // The loop below finds the channel by i % c.expected.size(), which holds only if the decoder
    // gives that many components.
    ASSERT_EQ(decoded->components, static_cast<int>(c.expected.size()));
    int worst = 0;
    for (size_t i = 0; i < decoded->pixels.size(); ++i) {
      worst = std::max(worst, std::abs(decoded->pixels[i] - c.expected[i % c.expected.size()]));
    }
    EXPECT_LE(worst, 2);
  }
}

// Again no multiples of 8 or 16: 70 = 4 * 16 + 6 and 45 = 2 * 16 + 13.
constexpr int kGradientWidth = 70, kGradientHeight = 45;

// Red rises with x, green with y and blue along the diagonal, each from 0 to 255, so a swapped
// channel or a shifted row changes the colour. Green grows by about 6 from one row to the next.
// Pixel (35, 22) has red 35 * 255 / 69 = 129.
Bytes gradientRgbAt(int x, int y) {
  return Bytes{static_cast<uint8_t>(x * 255 / (kGradientWidth - 1)),
               static_cast<uint8_t>(y * 255 / (kGradientHeight - 1)),
               static_cast<uint8_t>((x + y) * 255 / (kGradientWidth + kGradientHeight - 2))};
}

// A smooth picture in every layout, to check that rows arrive whole and in order.
TEST(JpegEncoder, GradientsDecodeClose) {
  struct Case {
    const char* name;
    image::Layout layout;
    // Turns the wanted RGB colour into one pixel of the layout, so that every case can be judged
    // against the same gradientRgbAt.
    Bytes (*pixelOf)(const Bytes& rgb);
  };
  const Case cases[] = {
      {"gray", image::Layout::kGray8, [](const Bytes& rgb) { return Bytes{rgb[0]}; }},
      {"ycbcr", image::Layout::kYCbCr,
       [](const Bytes& rgb) {
         // The full-range JFIF conversion, with chroma centred on 128. Over this gradient Cr runs
         // from about 13 at the bottom left to 243 at the top right, so the casts fit a byte. A
         // pure red would round to 256, but the picture has none.
         const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
         return Bytes{static_cast<uint8_t>(std::lround(y)),
                      static_cast<uint8_t>(std::lround((rgb[2] - y) / 1.772 + 128)),
                      static_cast<uint8_t>(std::lround((rgb[0] - y) / 1.402 + 128))};
       }},
      {"cmyk without black", image::Layout::kCmyk,
       [](const Bytes& rgb) {
         // Without black the expected RGB is the plain complement of the inks, so the result can
         // be compared with the source colour directly.
         return Bytes{static_cast<uint8_t>(255 - rgb[0]), static_cast<uint8_t>(255 - rgb[1]),
                      static_cast<uint8_t>(255 - rgb[2]), 0};
       }},
      {"rgba", image::Layout::kRgba8,
       [](const Bytes& rgb) {
         return Bytes{rgb[0], rgb[1], rgb[2], 255};
       }},
      {"premultiplied", image::Layout::kPremulRgba8,
       [](const Bytes& rgb) {
         // With alpha 255 premultiplied and plain colours are equal, so the same expectation
         // serves both layouts.
         return Bytes{rgb[0], rgb[1], rgb[2], 255};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image::Image image = image::makeImage(kGradientWidth, kGradientHeight, c.layout);
    for (int y = 0; y < kGradientHeight; ++y) {
      for (int x = 0; x < kGradientWidth; ++x) {
        const Bytes pixel = c.pixelOf(gradientRgbAt(x, y));
        // The pixel's own length is the step between pixels, so pixelOf must return exactly the
        // bytes per pixel of the layout.
        std::copy(pixel.begin(), pixel.end(), image.row(y) + x * pixel.size());
      }
    }
    const bool gray = c.layout == image::Layout::kGray8;
    const std::optional<testing::DecodedJpeg> decoded =
        testing::decodeJpeg(encodeOrFail(image, 95), gray ? JCS_GRAYSCALE : JCS_RGB);
    ASSERT_TRUE(decoded);
    int worst = 0;
    for (int y = 0; y < kGradientHeight; ++y) {
      for (int x = 0; x < kGradientWidth; ++x) {
        const Bytes rgb = gradientRgbAt(x, y);
        // Greyscale decodes to one component, so only rgb[0] is compared there.
        for (int k = 0; k < decoded->components; ++k) {
          worst = std::max(worst, std::abs(decoded->at(x, y)[k] - rgb[k]));
        }
      }
    }
    // Chroma at half resolution costs a few levels on the diagonal ramp.
    EXPECT_LE(worst, gray ? 2 : 6);
  }
}

// The limit is 65500 for each side, not for the area: 65500 by 65500 passes. Only numbers are
// checked here, so no such image has to be allocated. Zero and negative sides get a message with
// the size in it.
TEST(JpegEncoder, SizeChecks) {
  struct Case {
    int64_t width, height;
    const char* error;  // empty when the size is accepted
  };
  // 2^40 has 32 zero low bits, so a check made after narrowing to 32 bits would see 0 and give the
  // other message.
  const Case cases[] = {
      {800, 0, "jpeg: invalid image size: 800x0"},
      {0, 600, "jpeg: invalid image size: 0x600"},
      {-5, 3, "jpeg: invalid image size: -5x3"},
      {65536, 10, "jpeg: image is too large to encode"},
      {10, 65536, "jpeg: image is too large to encode"},
      {65501, 1, "jpeg: image is too large to encode"},
      {1, 65501, "jpeg: image is too large to encode"},
      {int64_t{1} << 40, 1, "jpeg: image is too large to encode"},
      {65500, 65500, ""},
      {1, 1, ""},
  };
  for (const Case& c : cases) {
    const Status status = checkJpegSize(c.width, c.height);
    EXPECT_EQ(status.ok() ? "" : status.error().text(), c.error) << c.width << "x" << c.height;
  }
}

// encodeJpeg must apply the size check itself, without a call to checkJpegSize by the caller.
TEST(JpegEncoder, EncodeRefusesBadSizesAndLayouts) {
  struct Case {
    image::Image image;
    const char* error;
  };
  // The oversized images are one grey row each, which keeps them small in memory. The 8x8 images
  // have a valid size, so their layout alone is the reason for the refusal.
  const Case cases[] = {
      {image::makeImage(800, 0, image::Layout::kRgba8), "jpeg: invalid image size: 800x0"},
      {image::makeImage(65536, 1, image::Layout::kGray8), "jpeg: image is too large to encode"},
      {image::makeImage(65501, 1, image::Layout::kGray8), "jpeg: image is too large to encode"},
      {image::makeImage(8, 8, image::Layout::kGray16), "jpeg: unsupported pixel layout"},
      {image::makeImage(8, 8, image::Layout::kRgba16), "jpeg: unsupported pixel layout"},
      {image::makeImage(8, 8, image::Layout::kPaletted), "jpeg: unsupported pixel layout"},
  };
  for (const Case& c : cases) {
    Result<Bytes> jpeg = encodeJpeg(c.image, 80);
    ASSERT_FALSE(jpeg) << c.error;
    EXPECT_EQ(jpeg.error().text(), c.error);
  }
}

}  // namespace
}  // namespace imgb64::codec
