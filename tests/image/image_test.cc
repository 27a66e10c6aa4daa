// Rasters and the row sources that fill them.
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/peak_memory.h"

namespace imgb64::image {
namespace {

// Serves rows whose bytes all hold their row number, and fails at `failAt`.
class NumberedRows : public RowSource {
 public:
  NumberedRows(ImageInfo info, int64_t failAt) : info_(std::move(info)), failAt_(failAt) {}
  const ImageInfo& info() const override { return info_; }
  Status readRow(uint8_t* out) override {
    if (next_ == failAt_) return Error("unexpected EOF");
    std::memset(out, static_cast<int>(next_++), info_.width * bytesPerPixel(info_.layout));
    return Status::success();
  }

 private:
  ImageInfo info_;
  int64_t failAt_;
  int64_t next_ = 0;
};

ImageInfo infoOf(int64_t width, int64_t height, Layout layout) {
  ImageInfo info;
  info.width = width;
  info.height = height;
  info.layout = layout;
  return info;
}

TEST(ReadWholeImage, StacksTheRowsTopToBottom) {
  ImageInfo info = infoOf(3, 5, Layout::kPaletted);
  info.palette = {{1, 2, 3, 255}, {4, 5, 6, 128}};
  NumberedRows source(info, -1);
  const Result<Image> image = readWholeImage(source);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 5);
  EXPECT_EQ(image->palette, info.palette);
  ASSERT_EQ(image->pixels.size(), 15u);
  for (int64_t y = 0; y < 5; ++y) {
    EXPECT_EQ(std::vector<uint8_t>(image->row(y), image->row(y) + 3), std::vector<uint8_t>(3, y));
  }
}

// A file that announces the largest admitted size (2 GiB of 16-bit RGBA) and
// ends after two rows fails with the decoder's error, without the memory for
// the rows it never had.
TEST(ReadWholeImage, AShortSourceFailsBeforeTakingMemoryForItsWholeSize) {
  NumberedRows source(infoOf(16383, 16383, Layout::kRgba16), 2);
  const Result<Image> image = readWholeImage(source);
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().text(), "unexpected EOF");
  EXPECT_LT(imgb64::testing::peakResidentBytes(), size_t{1} << 30);
}

}  // namespace
}  // namespace imgb64::image
