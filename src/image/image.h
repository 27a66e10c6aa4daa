// Decoded images: their pixel layouts, whole rasters, and the row-by-row
// source through which decoders hand their pixels to the rest of the conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"

namespace imgb64::image {

enum class Format { kJpeg, kPng };

// What the samples of a file stand for, which an embedded colour profile has to
// describe: grey, RGB (also YCbCr and palettes) or CMYK inks.
enum class ColourModel { kGray, kRgb, kCmyk };

// The largest embedded ICC profile that is read: a profile beyond this is
// ignored. Matrix-and-curves profiles (sRGB, Display P3, Adobe RGB) take a few
// KiB, press profiles with large tables of CMYK a few hundred KiB up to some
// 2 MiB; 4 MiB leaves room for those and keeps a hostile file from making the
// colour library parse tens of MiB.
inline constexpr size_t kMaxIccProfileBytes = size_t{4} << 20;

// How the pixels of a row are stored. 16-bit samples are native-endian uint16.
enum class Layout {
  kGray8,        // 1 byte: grey
  kGray16,       // 2 bytes: grey
  kYCbCr,        // 3 bytes: Y, Cb, Cr; chroma repeated from the file's subsampling
  kCmyk,         // 4 bytes: C, M, Y, K as ink amounts (0 = no ink, 255 = full)
  kRgba8,        // 4 bytes: R, G, B, A, straight alpha (255 for opaque files)
  kRgba16,       // 8 bytes: R, G, B, A, straight alpha (65535 for opaque files)
  kPaletted,     // 1 byte: index into the palette
  kPremulRgba8,  // 4 bytes: R, G, B, A, premultiplied; the resampled canvas
};

size_t bytesPerPixel(Layout layout);

// A palette entry with straight alpha.
struct PaletteEntry {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const PaletteEntry&) const = default;
};

// No image with more pixels than this is decoded, and no canvas larger than
// this is made: 16383 x 16383.
inline constexpr int64_t kMaxPixels = 268'402'689;

// Refuses a size above the pixel budget, before any pixel is allocated. The
// cause reads "image: too large to decode: WxH pixels, more than 268402689".
// Sizes of zero are each decoder's own error.
Status checkPixelBudget(int64_t width, int64_t height);

struct ImageInfo {
  Format format = Format::kJpeg;
  int64_t width = 0;
  int64_t height = 0;
  Layout layout = Layout::kGray8;
  std::vector<PaletteEntry> palette;  // only for kPaletted
  int orientation = 1;                // EXIF orientation 1..8; 1 unless a JPEG says otherwise
  // What the decoder itself holds for the whole image while its rows are read
  // (a progressive JPEG's coefficients, an interlaced PNG's raster); 0 when it
  // streams the rows.
  size_t wholeImageBytes = 0;
  // Every pixel is fully opaque whatever the rows hold: an RGBA layout decoded
  // from a file without transparency.
  bool opaque = false;
  // What the stored samples stand for, and the ICC profile that the file
  // embeds for them, as its bytes: empty when the file has none, or when it
  // could not be read whole (a damaged profile is ignored, never an error).
  ColourModel colourModel = ColourModel::kRgb;
  std::vector<uint8_t> iccProfile;
};

// A whole raster, rows from top to bottom, tightly packed.
struct Image {
  int64_t width = 0;
  int64_t height = 0;
  Layout layout = Layout::kGray8;
  std::vector<PaletteEntry> palette;
  std::vector<uint8_t> pixels;

  size_t stride() const { return static_cast<size_t>(width) * bytesPerPixel(layout); }
  uint8_t* row(int64_t y) { return pixels.data() + static_cast<size_t>(y) * stride(); }
  const uint8_t* row(int64_t y) const { return pixels.data() + static_cast<size_t>(y) * stride(); }
};

// Makes a zeroed raster of the given size and layout.
Image makeImage(int64_t width, int64_t height, Layout layout);

// The rows of a decoded image, top to bottom, in the orientation in which the
// file stores them. Errors are the decoder's causes ("unexpected EOF",
// "invalid JPEG format: ...", "png: invalid format: ...").
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const ImageInfo& info() const = 0;
  // Decodes the next row into `out`, which holds info().width * bytesPerPixel bytes.
  virtual Status readRow(uint8_t* out) = 0;

  // A kYCbCr source that holds its components apart, as a JPEG stores them,
  // can hand out its rows as those components instead, which spares putting
  // the samples side by side: how many pixels each sample of Y, Cb and Cr
  // covers across. Pixel x of a row takes sample x / span of each component.
  virtual std::optional<std::array<size_t, 3>> componentSpans() const { return std::nullopt; }
  // Decodes the next row as its components, ceil(width / span) samples into
  // each buffer. Only for a source with component spans; rows are read by
  // this or by readRow, never both.
  virtual Status readComponents(const std::array<uint8_t*, 3>& out);
};

// Serves the rows of a whole raster, e.g. one that a decoder had to read at once.
class RasterRowSource : public RowSource {
 public:
  RasterRowSource(Image image, ImageInfo info);
  const ImageInfo& info() const override { return info_; }
  Status readRow(uint8_t* out) override;

 private:
  Image image_;
  ImageInfo info_;
  int64_t next_ = 0;
};

// Reads every remaining row of `source` into one raster.
Result<Image> readWholeImage(RowSource& source);

}  // namespace imgb64::image
