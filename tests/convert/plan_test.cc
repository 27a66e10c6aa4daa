/*
 * Checks planConversion, which decides from an image's header data and the settings alone whether
 * to resize, onto which canvas, with how much memory, or why to refuse. Each row of kCases becomes
 * one named test: the body copies the source into an ImageInfo, asks for the plan and compares it
 * with the expected one. No pixels are involved, so huge sizes cost nothing here.
 */
#include "convert/plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace imgb64::convert {
namespace {

using image::Format;
using image::Layout;

constexpr size_t kDecoderBytes = 1000;  // what the decoder holds for the whole image

struct Source {
  Format format;
  int64_t width, height;
  Layout layout;
  int orientation;
};

struct Expected {
  bool resize;
  // Compared only when the plan resizes without a refusal; the zeros in other rows are
  // placeholders.
  int64_t canvasWidth, canvasHeight;  // in stored orientation
  std::string refusal;                // empty when the canvas can be made
  size_t workingBytes;
};

struct PlanCase {
  const char* name;
  Source source;
  ConversionSettings settings;
  Expected expected;
};

// Four bytes per pixel, 1,920,000 in all. An unturned resize to this canvas expects 1000 + 3 *
// 1,920,000 = 5,761,000 bytes, a turned or mirrored one 7,681,000.
constexpr size_t kCanvas800x600 = size_t{800} * 600 * 4;
constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();

// The turned source is displayed as 1600 x 1200, fits to 800 x 600 and so has a stored canvas of
// 600 x 800. Refused rows expect the decoder's bytes alone, as no canvas is counted.
const PlanCase kCases[] = {
    {"ShrinksToTheWidth",
     {Format::kJpeg, 1600, 1200, Layout::kYCbCr, 1},
     {800, 0, 80},
     {true, 800, 600, "", kDecoderBytes + kCanvas800x600 * 3}},
    // The fit applies to the displayed image; the canvas is resampled in stored
    // orientation and turned afterwards, which holds it twice.
    {"TurnedSourceGetsTheTransposedCanvas",
     {Format::kJpeg, 1200, 1600, Layout::kYCbCr, 6},
     {800, 0, 80},
     {true, 600, 800, "", kDecoderBytes + kCanvas800x600 * 4}},
    {"MirroredSourceKeepsItsAxes",
     {Format::kJpeg, 1600, 1200, Layout::kYCbCr, 2},
     {800, 0, 80},
     {true, 800, 600, "", kDecoderBytes + kCanvas800x600 * 4}},
    {"FittingSourceIsEncodedAsItIs",
     {Format::kPng, 400, 300, Layout::kRgba8, 1},
     {800, 0, 80},
     {false, 0, 0, "", kDecoderBytes + size_t{400} * 300 * 4 * 3}},
    {"NegativeLimitGivesTheAbsoluteCanvas",
     {Format::kPng, 4000, 3000, Layout::kGray8, 1},
     {-8000, 0, 80},
     {true, 8000, 6000, "", kDecoderBytes + size_t{8000} * 6000 * 4 * 3}},
    {"CanvasBeyondThePixelBudget",
     {Format::kPng, 4000, 3000, Layout::kGray8, 1},
     {-40000, 0, 80},
     {true, 0, 0, "image: canvas too large: 40000x30000 pixels, more than 268402689",
      kDecoderBytes}},
    {"TargetBeyondTheIntegerRange",
     {Format::kJpeg, 10, 30, Layout::kYCbCr, 1},
     {kHuge, 0, 80},
     {true, 0, 0, "image: target size out of range", kDecoderBytes}},
    {"ZeroSideIsTheFormatsRefusal",
     {Format::kPng, 10000, 5, Layout::kGray8, 1},
     {800, 0, 80},
     {true, 0, 0, "png: invalid format: invalid image size: 800x0", kDecoderBytes}},
    {"JpegSideBeyondItsLimit",
     {Format::kJpeg, 100, 1, Layout::kYCbCr, 1},
     {-70000, 0, 80},
     {true, 0, 0, "jpeg: image is too large to encode", kDecoderBytes}},
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, GivesTheCanvasTheMemoryOrTheRefusal) {
  const PlanCase& c = GetParam();
  image::ImageInfo info;
  info.format = c.source.format;
  info.width = c.source.width;
  info.height = c.source.height;
  info.layout = c.source.layout;
  info.orientation = c.source.orientation;
  info.wholeImageBytes = kDecoderBytes;
  const ConversionPlan plan = planConversion(info, c.settings);
  EXPECT_EQ(plan.resize, c.expected.resize);
  EXPECT_EQ(plan.orientation, c.source.orientation);
  // The refusal is a result whose success means "nothing refused"; error() is read only when there
  // is one.
  EXPECT_EQ(plan.refusal ? "" : plan.refusal.error().text(), c.expected.refusal);
  if (plan.refusal && plan.resize) {
    EXPECT_EQ(plan.width, c.expected.canvasWidth);
    EXPECT_EQ(plan.height, c.expected.canvasHeight);
  }
  EXPECT_EQ(plan.workingBytes, c.expected.workingBytes);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlanTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imgb64::convert
