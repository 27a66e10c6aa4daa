/*
 * Runs compressJpeg over small in-memory rasters and checks what comes back: the error text, the
 * order of header segments, the quantisation tables and the decoded pixels. RasterFeed supplies
 * the rows and logs each request, so a test can compare the order afterwards. markersOf reduces a
 * finished stream to its marker bytes for comparison with a literal list. The noise test goes the
 * whole way round, from raster through compressJpeg and back through decodeJpeg.
 */
#include "codec/jpeg/encode/compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "codec/jpeg/structure/segments.h"
#include "libjpeg_decode.h"

namespace imgb64::codec {
namespace {

// Serves rows of a packed raster and notes which rows libjpeg asked for.
class RasterFeed final : public JpegRowFeed {
 public:
  RasterFeed(std::vector<uint8_t> pixels, size_t stride, JDIMENSION height)
      : pixels_(std::move(pixels)), stride_(stride) {
    asked_.reserve(height);
  }

  // The pointer leads into pixels_, so it is valid while the feed lives. There is no range check:
  // y * stride_ plus one row must lie inside the raster.
  const uint8_t* row(JDIMENSION y) override {
    asked_.push_back(y);
    return pixels_.data() + y * stride_;
  }

  const std::vector<uint8_t>& pixels() const { return pixels_; }
  const std::vector<JDIMENSION>& asked() const { return asked_; }

 private:
  std::vector<uint8_t> pixels_;
  size_t stride_;
  std::vector<JDIMENSION> asked_;
};

JpegJob grayJob(JDIMENSION width, JDIMENSION height, int quality) {
  return {.width = width,
          .height = height,
          .inputSpace = JCS_GRAYSCALE,
          .inputComponents = 1,
          .jpegSpace = JCS_GRAYSCALE,
          .quality = quality};
}

std::vector<uint8_t> markersOf(const std::vector<uint8_t>& stream) {
  Result<std::vector<JpegSegment>> segments = readHeaderSegments(stream);
  // EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function that
  // returns one. On failure the caller gets an empty list, which then fails its comparison too.
  EXPECT_TRUE(segments) << segments.error().text();
  std::vector<uint8_t> markers;
  if (segments) {
    for (const JpegSegment& segment : *segments) markers.push_back(segment.marker);
  }
  return markers;
}

TEST(JpegCompress, LibraryErrorsComeBackAsValues) {
  struct Case {
    JpegJob job;
    const char* error;
  };
  // The first job fails on its zero width. The second claims four components for JCS_RGB, which
  // libjpeg takes with three.
  const Case cases[] = {
      {grayJob(0, 4, 80), "jpeg: Empty JPEG image (DNL not supported)"},
      {{.width = 4,
        .height = 4,
        .inputSpace = JCS_RGB,
        .inputComponents = 4,
        .jpegSpace = JCS_YCbCr,
        .quality = 80},
       "jpeg: Bogus input colorspace"},
  };
  for (const Case& c : cases) {
    RasterFeed rows(std::vector<uint8_t>(64), 16, 4);
    Result<CompressedJpeg> compressed = compressJpeg(c.job, rows);
    ASSERT_FALSE(compressed) << c.error;
    EXPECT_EQ(compressed.error().text(), c.error);
  }
}

// A single 8x8 block. The two DHT segments are the DC and the AC table of the one component, while
// both quantisation tables are still reported to the caller.
TEST(JpegCompress, GreyscaleUsesOneTableButDefinesBoth) {
  RasterFeed rows(std::vector<uint8_t>(64, 128), 8, 8);
  Result<CompressedJpeg> compressed = compressJpeg(grayJob(8, 8, 50), rows);
  ASSERT_TRUE(compressed) << compressed.error().text();
  // No JFIF segment; one DQT and one DHT per table in use.
  EXPECT_EQ(markersOf(compressed->stream),
            (std::vector<uint8_t>{kMarkerDqt, kMarkerSof0, kMarkerDht, kMarkerDht, kMarkerSos}));
  ASSERT_EQ(compressed->quantTables.size(), 2u);
  EXPECT_EQ(compressed->quantTables[0].id, 0);
  EXPECT_EQ(compressed->quantTables[1].id, 1);
  // Annex K.2 at quality 50, zig-zag order: 17, 18, 18, 24, ... and 99 at the end.
  EXPECT_EQ(compressed->quantTables[1].zigzag[0], 17);
  EXPECT_EQ(compressed->quantTables[1].zigzag[3], 24);
  EXPECT_EQ(compressed->quantTables[1].zigzag[63], 99);
}

// Two quantisation tables give two DQT segments, and a DC and an AC table for each of luminance
// and chrominance give four DHT segments. The stream of encodeJpeg is expected to hold one segment
// of each kind instead.
TEST(JpegCompress, ColourWritesATableSegmentPerTable) {
  const JpegJob job{.width = 16,
                    .height = 16,
                    .inputSpace = JCS_RGB,
                    .inputComponents = 3,
                    .jpegSpace = JCS_YCbCr,
                    .quality = 80};
  RasterFeed rows(std::vector<uint8_t>(16 * 16 * 3, 60), 16 * 3, 16);
  Result<CompressedJpeg> compressed = compressJpeg(job, rows);
  ASSERT_TRUE(compressed) << compressed.error().text();
  EXPECT_EQ(markersOf(compressed->stream),
            (std::vector<uint8_t>{kMarkerDqt, kMarkerDqt, kMarkerSof0, kMarkerDht, kMarkerDht,
                                  kMarkerDht, kMarkerDht, kMarkerSos}));
  EXPECT_EQ(compressed->quantTables.size(), 2u);
}

// Noise at quality 100 gives far more than the first 64 KiB of output.
TEST(JpegCompress, LargeOutputGrowsAndRowsArriveInOrder) {
  constexpr JDIMENSION kWidth = 400, kHeight = 300;
  std::vector<uint8_t> noise(kWidth * kHeight);
  // The fixed seed gives the same noise on every run, so the size and error bounds below are
  // repeatable.
  std::mt19937 random(7);
  std::generate(noise.begin(), noise.end(), [&] { return static_cast<uint8_t>(random()); });
  RasterFeed rows(noise, kWidth, kHeight);
  Result<CompressedJpeg> compressed = compressJpeg(grayJob(kWidth, kHeight, 100), rows);
  ASSERT_TRUE(compressed) << compressed.error().text();
  EXPECT_GT(compressed->stream.size(), 128u * 1024);

  std::vector<JDIMENSION> expectedRows(kHeight);
  std::iota(expectedRows.begin(), expectedRows.end(), 0);
  EXPECT_EQ(rows.asked(), expectedRows);

  const std::optional<testing::DecodedJpeg> decoded =
      testing::decodeJpeg(compressed->stream, JCS_GRAYSCALE);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->pixels.size(), noise.size());
  int worst = 0;
  for (size_t i = 0; i < noise.size(); ++i) {
    worst = std::max(worst, std::abs(decoded->pixels[i] - noise[i]));
  }
  // At quality 100 every quantiser is 1, so what remains is rounding in the transforms, even for
  // noise.
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace imgb64::codec
