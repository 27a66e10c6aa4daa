/*
 * Checks resampleToCanvas end to end, mostly by comparing its bytes with a slow reference that
 * holds the whole image as doubles. ImageMaker draws an image from a seed; the image reaches the
 * resampler through a row source and referenceResample directly, and sameBytes compares the two
 * canvases. The reference uses the pixel equations of `image` but computes its own weights and
 * sums, so it does not depend on how the resampler splits its work. Further sources serve
 * components or fail at a chosen row, to check the component path, the error path and the number
 * of rows taken.
 */
#include "resample/resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resample/pixel_reader.h"
#include "support/simd_targets.h"

namespace imgb64::resample {
namespace {

// `knownOpaque` is a promise that each alpha is full, and nothing here verifies it. Pass true only
// for an image made with `allOpaque`, or the resampler may drop an alpha that matters.
image::RasterRowSource sourceOf(const image::Image& image, bool knownOpaque = false) {
  image::ImageInfo info;
  info.width = image.width;
  info.height = image.height;
  info.layout = image.layout;
  info.palette = image.palette;
  info.opaque = knownOpaque;
  return image::RasterRowSource(image, info);
}

// --- A plain whole-image reference: every pixel as doubles, weights computed
// for each destination index over every source pixel, two separate passes.

using Pixel = std::array<double, 4>;
using Plane = std::vector<Pixel>;

// The Keys cubic with parameter -0.5, for a distance t that must not be negative. It is 1 at 0, 0
// at 1 and from 2 on, and negative in between: keys(1.5) = -0.0625. Those negative weights are why
// sums can leave the range of the samples.
double keys(double t) {
  if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
  if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
  return 0;
}

// weights[d][s]: the share of source pixel s in destination pixel d.
std::vector<std::vector<double>> filterWeights(int64_t sourceSize, int64_t destinationSize) {
  const double scale = double(sourceSize) / double(destinationSize);
  // When shrinking, the kernel widens with the scale so that each source pixel contributes
  // somewhere. When enlarging it keeps its own width and simply interpolates.
  const double stretch = scale > 1 ? scale : 1;
  std::vector<std::vector<double>> weights(destinationSize, std::vector<double>(sourceSize));
  for (int64_t d = 0; d < destinationSize; ++d) {
    // Pixel centres lie at half-integers, hence the two shifts. For 4 onto 2, d = 0 has its centre
    // at 0.5, and source pixels 0 to 3 are 0.25, 0.25, 0.75 and 1.25 away after division by the
    // stretch of 2.
    const double centre = (d + 0.5) * scale - 0.5;
    double sum = 0;
    for (int64_t s = 0; s < sourceSize; ++s) {
      weights[d][s] = keys(std::abs(s - centre) / stretch);
      sum += weights[d][s];
    }
    // The raw weights do not add up to 1, both because of the stretch and because taps beyond the
    // edge are missing. In the 4 onto 2 example they add up to 1.890625. Without this division a
    // flat colour would change its value.
    for (double& w : weights[d]) w /= sum;
  }
  return weights;
}

image::Rgba16 referencePixel(const image::Image& image, int64_t x, int64_t y) {
  const uint8_t* p = image.row(y) + x * image::bytesPerPixel(image.layout);
  // Copied with memcpy because p is a byte pointer and need not be aligned for uint16_t. Index i
  // counts samples, not bytes.
  const auto at16 = [p](int i) {
    uint16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    return v;
  };
  const auto wide = [](uint8_t v) { return uint16_t(v * 257); };
  switch (image.layout) {
    case image::Layout::kGray8:
      return {wide(p[0]), wide(p[0]), wide(p[0]), 65535};
    case image::Layout::kGray16:
      return {at16(0), at16(0), at16(0), 65535};
    case image::Layout::kYCbCr:
      return image::ycbcrToRgba16(p[0], p[1], p[2]);
    case image::Layout::kCmyk:
      return image::cmykToRgba16(p[0], p[1], p[2], p[3]);
    case image::Layout::kRgba8:
      return image::premultiply16(wide(p[0]), wide(p[1]), wide(p[2]), wide(p[3]));
    case image::Layout::kRgba16:
      return image::premultiply16(at16(0), at16(1), at16(2), at16(3));
    case image::Layout::kPaletted: {
      // at() throws on an index beyond the palette, so this reference only suits images whose
      // indices are all valid, as ImageMaker's are: below 20, for 20 entries.
      const image::PaletteEntry& e = image.palette.at(p[0]);
      return image::premultiply16(wide(e.r), wide(e.g), wide(e.b), wide(e.a));
    }
    // The colours already carry their alpha, so they are only widened; premultiplying again would
    // darken them.
    case image::Layout::kPremulRgba8:
      return {wide(p[0]), wide(p[1]), wide(p[2]), wide(p[3])};
  }
  return {};
}

// Rounds to a 16-bit value and keeps its high byte: 5416.1 becomes 5416 and then 21. The clamp
// comes before the conversion because overshoot can leave the 16-bit range, where converting a
// double to uint16_t is undefined.
uint8_t canvasByte(double v) {
  const double rounded = std::clamp(std::trunc(v + 0.5), 0.0, 65535.0);
  return uint8_t(uint16_t(rounded) >> 8);
}

std::vector<uint8_t> referenceResample(const image::Image& source, int64_t width, int64_t height) {
  Plane pixels(source.width * source.height);
  for (int64_t y = 0; y < source.height; ++y) {
    for (int64_t x = 0; x < source.width; ++x) {
      const image::Rgba16 p = referencePixel(source, x, y);
      for (int c = 0; c < 4; ++c) pixels[y * source.width + x][c] = p[c];
    }
  }
  const auto across = filterWeights(source.width, width);
  // The sums between the passes stay as doubles, neither rounded nor clamped. Overshoot from the
  // horizontal pass has to reach the vertical one, or the final bytes could differ.
  Plane rows(width * source.height, Pixel{});
  for (int64_t y = 0; y < source.height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      // Source pixels are added in increasing order. Floating-point sums depend on the order, and
      // the canvases are compared byte for byte.
      for (int64_t s = 0; s < source.width; ++s) {
        for (int c = 0; c < 4; ++c) {
          rows[y * width + x][c] += across[x][s] * pixels[y * source.width + s][c];
        }
      }
    }
  }
  const auto down = filterWeights(source.height, height);
  std::vector<uint8_t> canvas;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      Pixel sum{};
      for (int64_t s = 0; s < source.height; ++s) {
        for (int c = 0; c < 4; ++c) sum[c] += down[y][s] * rows[s * width + x][c];
      }
      // In a premultiplied pixel no colour may exceed alpha, but overshoot can push it there, so
      // colour is capped by the alpha sum. Capping before or after canvasByte gives the same byte,
      // since that function never decreases.
      for (int c = 0; c < 3; ++c) canvas.push_back(canvasByte(std::min(sum[c], sum[3])));
      canvas.push_back(canvasByte(sum[3]));
    }
  }
  return canvas;
}

// --- Random images of every layout. Every third row of a layout with alpha is
// fully opaque, so that opaque and translucent rows meet in the vertical pass.

class ImageMaker {
 public:
  explicit ImageMaker(uint32_t seed) : random_(seed) {}

  image::Image make(image::Layout layout, int64_t width, int64_t height, bool allOpaque = false) {
    image::Image image = image::makeImage(width, height, layout);
    if (layout == image::Layout::kPaletted) image.palette = palette();
    // Row 0 counts as one of the opaque rows, so an image a single row high is opaque throughout.
    for (int64_t y = 0; y < height; ++y) {
      for (int64_t x = 0; x < width; ++x) fillPixel(image, x, y, allOpaque || y % 3 == 0);
    }
    return image;
  }

 private:
  // Uniform over 0 to n - 1, both included. n must be at least 1, because n - 1 would wrap around
  // at 0.
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }

  // Alpha is 0, full or anything, each about a third of the time.
  uint32_t alpha(uint32_t full, bool opaque) {
    if (opaque) return full;
    switch (below(3)) {
      case 0:
        return 0;
      case 1:
        return full;
      default:
        return below(full + 1);
    }
  }

  // The first ten entries are opaque.
  std::vector<image::PaletteEntry> palette() {
    std::vector<image::PaletteEntry> entries(20);
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i] = {uint8_t(below(256)), uint8_t(below(256)), uint8_t(below(256)),
                    uint8_t(alpha(255, i < 10))};
    }
    return entries;
  }

  void fillPixel(image::Image& image, int64_t x, int64_t y, bool opaque) {
    uint8_t* p = image.row(y) + x * image::bytesPerPixel(image.layout);
    switch (image.layout) {
      case image::Layout::kRgba8:
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(below(256));
        p[3] = uint8_t(alpha(255, opaque));
        break;
      case image::Layout::kRgba16: {
        const uint16_t v[4] = {uint16_t(below(65536)), uint16_t(below(65536)),
                               uint16_t(below(65536)), uint16_t(alpha(65535, opaque))};
        std::memcpy(p, v, sizeof v);
        break;
      }
      case image::Layout::kPaletted:
        // Opaque rows draw only from the ten entries that palette() makes opaque; other rows draw
        // from all 20 and may still hit opaque ones.
        p[0] = uint8_t(below(opaque ? 10 : 20));
        break;
      case image::Layout::kPremulRgba8:
        // Alpha comes first because it bounds the colours: each is drawn from 0 to alpha, so the
        // pixel is validly premultiplied. Alpha 0 leaves only 0.
        p[3] = uint8_t(alpha(255, opaque));
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(below(p[3] + 1u));
        break;
      default:
        // The remaining layouts have no alpha, so `opaque` does not matter and any byte is a valid
        // sample.
        for (size_t i = 0; i < image::bytesPerPixel(image.layout); ++i) p[i] = uint8_t(below(256));
        break;
    }
  }

  std::mt19937 random_;
};

// Reports the first difference only, rather than both byte vectors in full. The pixel number runs
// over the whole canvas, so its row is that number divided by the canvas width.
testing::AssertionResult sameBytes(const std::vector<uint8_t>& actual,
                                   const std::vector<uint8_t>& expected) {
  if (actual.size() != expected.size()) {
    return testing::AssertionFailure()
           << "size " << actual.size() << ", expected " << expected.size();
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return testing::AssertionFailure() << "pixel " << i / 4 << " channel " << i % 4 << ": "
                                         << int{actual[i]} << ", expected " << int{expected[i]};
    }
  }
  return testing::AssertionSuccess();
}

TEST(ResamplerTest, HalvesTheFourByFourGreyExample) {
  image::Image grey = image::makeImage(4, 4, image::Layout::kGray8);
  for (int64_t y = 0; y < 4; ++y) {
    const uint8_t row[] = {0, 0, 255, 255};
    std::memcpy(grey.row(y), row, 4);
  }
  image::RasterRowSource source = sourceOf(grey);
  const Result<image::Image> canvas = resampleToCanvas(source, 2, 2);
  ASSERT_TRUE(canvas.ok()) << canvas.error().text();
  EXPECT_EQ(canvas->layout, image::Layout::kPremulRgba8);
  EXPECT_EQ(canvas->width, 2);
  EXPECT_EQ(canvas->height, 2);
  // The left column takes (0.2265625 - 0.0703125) / 1.890625, about 0.0826, of the white half:
  // 5416 in 16 bits, whose high byte is 21. The right column takes the other 0.9174, which is
  // 60119 and gives 234. The rows are equal, so the vertical pass changes nothing.
  const std::vector<uint8_t> expected = {21, 21, 21, 255, 234, 234, 234, 255,
                                         21, 21, 21, 255, 234, 234, 234, 255};
  EXPECT_EQ(canvas->pixels, expected);
}

struct SizeCase {
  int64_t sourceWidth, sourceHeight, width, height;
};

constexpr SizeCase kSizes[] = {
    {37, 23, 5, 4},     // shrink both ways
    {100, 7, 13, 7},    // shrink across, same height
    {64, 48, 7, 5},     // strong shrink
    {150, 97, 41, 61},  // uneven shrink
    {5, 3, 17, 11},     // enlarge both ways
    {40, 9, 40, 3},     // shrink down only
    {9, 40, 3, 40},     // shrink across only
    {10, 4, 3, 9},      // shrink across, enlarge down
    {4, 4, 12, 12},     // tripled: some destinations sit exactly on a source pixel
    {1, 1, 3, 2},       // a single pixel
    {1, 50, 1, 7},      // a single column
    {12, 10, 12, 10},   // the same size
    {700, 9, 61, 5},    // wide enough for several strips across
    {3000, 3, 7, 2},    // several strips across even of one channel
    {6, 70, 2, 19},     // taps of one canvas row from several blocks of rows
    {20, 600, 7, 150},  // several batches of source rows, each of the most rows
    {2700, 200, 9, 4},  // batches of fewer rows, as many as their bytes allow
};

constexpr image::Layout kLayouts[] = {image::Layout::kGray8,    image::Layout::kGray16,
                                      image::Layout::kYCbCr,    image::Layout::kCmyk,
                                      image::Layout::kRgba8,    image::Layout::kRgba16,
                                      image::Layout::kPaletted, image::Layout::kPremulRgba8};

class ResamplerOnTarget : public simd_testing::OnEveryTarget {};

TEST_P(ResamplerOnTarget, MatchesAWholeImageReferenceForEveryLayout) {
  uint32_t seed = 1;
  for (image::Layout layout : kLayouts) {
    for (const SizeCase& size : kSizes) {
      // The seed is printed before it is increased, so a failure names the one that, passed to
      // ImageMaker with the same layout and size, makes the image again.
      SCOPED_TRACE(testing::Message() << "layout " << int(layout) << ", " << size.sourceWidth << "x"
                                      << size.sourceHeight << " onto " << size.width << "x"
                                      << size.height << ", seed " << seed);
      const image::Image image =
          ImageMaker(seed++).make(layout, size.sourceWidth, size.sourceHeight);
      image::RasterRowSource source = sourceOf(image);
      const Result<image::Image> canvas = resampleToCanvas(source, size.width, size.height);
      ASSERT_TRUE(canvas.ok()) << canvas.error().text();
      EXPECT_TRUE(sameBytes(canvas->pixels, referenceResample(image, size.width, size.height)));
    }
  }
}

// RGBA that the decoder knows to be opaque is resampled without its alpha,
// to the same pixels.
TEST_P(ResamplerOnTarget, MatchesTheReferenceForRgbaKnownToBeOpaque) {
  uint32_t seed = 100;
  for (image::Layout layout : {image::Layout::kRgba8, image::Layout::kRgba16}) {
    for (const SizeCase& size : kSizes) {
      SCOPED_TRACE(testing::Message()
                   << "layout " << int(layout) << ", " << size.sourceWidth << "x"
                   << size.sourceHeight << " onto " << size.width << "x" << size.height);
      const image::Image image =
          ImageMaker(seed++).make(layout, size.sourceWidth, size.sourceHeight, true);
      // The reference still filters alpha. With normalised weights it stays at 65535 up to
      // rounding, so it gives 255 and caps only colours that overshoot full, which makes the two
      // results comparable.
      image::RasterRowSource source = sourceOf(image, true);
      const Result<image::Image> canvas = resampleToCanvas(source, size.width, size.height);
      ASSERT_TRUE(canvas.ok()) << canvas.error().text();
      EXPECT_TRUE(sameBytes(canvas->pixels, referenceResample(image, size.width, size.height)));
    }
  }
}

// Serves a YCbCr image as components: full-resolution Y and chroma that covers
// `span` pixels a sample, which the image repeats.
class ComponentSource : public image::RowSource {
 public:
  ComponentSource(const image::Image& image, size_t span) : image_(image), span_(span) {
    info_.width = image.width;
    info_.height = image.height;
    info_.layout = image::Layout::kYCbCr;
  }
  const image::ImageInfo& info() const override { return info_; }
  // Fails on purpose: a resampler that took whole pixels despite the spans on offer would return
  // this error and fail the test.
  Status readRow(uint8_t*) override { return Error("read as components only"); }
  std::optional<std::array<size_t, 3>> componentSpans() const override {
    return std::array<size_t, 3>{1, span_, span_};
  }
  Status readComponents(const std::array<uint8_t*, 3>& out) override {
    // Each call serves the next row, so there may be at most as many calls as the image has rows.
    const uint8_t* row = image_.row(next_++);
    for (int64_t x = 0; x < image_.width; ++x) {
      out[0][x] = row[3 * x];
      // A chroma sample is written once for each pixel that it covers, the last write winning.
      // That is harmless only because the test has made those pixels equal beforehand.
      out[1][x / span_] = row[3 * x + 1];
      out[2][x / span_] = row[3 * x + 2];
    }
    return Status::success();
  }

 private:
  // Held by reference, so the image must outlive this source.
  const image::Image& image_;
  size_t span_;
  image::ImageInfo info_;
  int64_t next_ = 0;
};

TEST_P(ResamplerOnTarget, MatchesTheReferenceForYCbCrReadAsComponents) {
  uint32_t seed = 200;
  for (size_t span : {1, 2}) {
    for (const SizeCase& size : kSizes) {
      SCOPED_TRACE(testing::Message()
                   << "span " << span << ", " << size.sourceWidth << "x" << size.sourceHeight
                   << " onto " << size.width << "x" << size.height);
      image::Image image =
          ImageMaker(seed++).make(image::Layout::kYCbCr, size.sourceWidth, size.sourceHeight);
      // Each chroma sample repeated over the pixels that it covers.
      for (int64_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.row(y);
        for (int64_t x = 0; x < image.width; ++x) {
          // The first pixel of the span that covers x: for span 2, x = 5 gives 4. Rewriting in
          // place works because that pixel maps to itself and keeps its value. The reference then
          // sees the same chroma as the components carry.
          const int64_t from = x / int64_t(span) * int64_t(span);
          row[3 * x + 1] = row[3 * from + 1];
          row[3 * x + 2] = row[3 * from + 2];
        }
      }
      ComponentSource source(image, span);
      const Result<image::Image> canvas = resampleToCanvas(source, size.width, size.height);
      ASSERT_TRUE(canvas.ok()) << canvas.error().text();
      EXPECT_TRUE(sameBytes(canvas->pixels, referenceResample(image, size.width, size.height)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, ResamplerOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

// Counts the rows taken and fails with a decoder's cause at row `failAt`.
class ScriptedSource : public image::RowSource {
 public:
  ScriptedSource(const image::Image& image, int64_t failAt)
      : inner_(sourceOf(image)), failAt_(failAt) {}
  const image::ImageInfo& info() const override { return inner_.info(); }
  Status readRow(uint8_t* out) override {
    // Checked before counting, so the failing row is not included and rowsRead() ends up equal to
    // `failAt`. A `failAt` of -1 never matches, and the source then serves its rows without a
    // failure.
    if (rowsRead_ == failAt_) return Error("invalid JPEG format: short Huffman data");
    ++rowsRead_;
    return inner_.readRow(out);
  }
  int64_t rowsRead() const { return rowsRead_; }

 private:
  image::RasterRowSource inner_;
  int64_t failAt_;
  int64_t rowsRead_ = 0;
};

TEST(ResamplerTest, ReturnsTheSourceErrorUnchanged) {
  const image::Image image = ImageMaker(7).make(image::Layout::kYCbCr, 9, 40);
  // The first, a middle and the last of the 40 rows.
  for (int64_t failAt : {0, 17, 39}) {
    SCOPED_TRACE(failAt);
    ScriptedSource source(image, failAt);
    const Result<image::Image> canvas = resampleToCanvas(source, 3, 4);
    ASSERT_FALSE(canvas.ok());
    EXPECT_EQ(canvas.error().text(), "invalid JPEG format: short Huffman data");
    EXPECT_EQ(source.rowsRead(), failAt);
  }
}

TEST(ResamplerTest, ReadsEverySourceRow) {
  const image::Image image = ImageMaker(8).make(image::Layout::kRgba8, 9, 40);
  // Strong shrinking, the same height and enlarging: the target height must not change how many
  // source rows are taken.
  for (int64_t height : {1, 4, 40, 90}) {
    ScriptedSource source(image, -1);
    ASSERT_TRUE(resampleToCanvas(source, 3, height).ok());
    EXPECT_EQ(source.rowsRead(), 40) << "onto a height of " << height;
  }
}

}  // namespace
}  // namespace imgb64::resample
