#include "colour/stage.h"

#include <gtest/gtest.h>

namespace imgb64::colour {
namespace {

using image::Layout;

TEST(Stage, ResizedImagesAreConvertedOnTheCanvas) {
  for (const Layout layout :
       {Layout::kGray8, Layout::kGray16, Layout::kRgba8, Layout::kRgba16, Layout::kYCbCr}) {
    EXPECT_EQ(stageFor(layout, true), Stage::kCanvas);
    EXPECT_EQ(stageFor(layout, false), Stage::kRows);
  }
}

// The resampler works in RGB, and a palette's entries are converted instead
// of its pixels.
TEST(Stage, CmykAndPalettesAlwaysInTheirRows) {
  for (const Layout layout : {Layout::kCmyk, Layout::kPaletted}) {
    EXPECT_EQ(stageFor(layout, true), Stage::kRows);
    EXPECT_EQ(stageFor(layout, false), Stage::kRows);
  }
}

}  // namespace
}  // namespace imgb64::colour
