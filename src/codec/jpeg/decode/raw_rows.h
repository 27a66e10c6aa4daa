// YCbCr rows from libjpeg's raw output: the planes of one row of MCUs are read
// at once, as libjpeg stores them, and each pixel row is interleaved from them
// with every chroma sample repeated over the pixels it covers. The samples are
// the ones that libjpeg's own output without interpolated chroma holds; its
// per-pixel pass that copies them into pixels is left out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <vector>

#include <jpeglib.h>

namespace imgb64::codec {

class JpegRawRows {
 public:
  // True for three components whose sampling factors each divide the largest
  // ones; libjpeg itself can repeat no other samples.
  static bool suits(const jpeg_decompress_struct& cinfo);

  // How many pixels each sample of Y, Cb and Cr covers across, for a `cinfo`
  // that suits.
  static std::array<size_t, 3> spans(const jpeg_decompress_struct& cinfo);

  // Sizes the planes for `cinfo`, whose decompression was started with
  // raw_data_out set.
  explicit JpegRawRows(const jpeg_decompress_struct& cinfo);

  // True when the planes hold no further row; readPlanes comes first then.
  bool needsPlanes() const { return row_ == rowsPerRead_; }

  // Reads the next row of MCUs and returns the rows that it gives, 0 when
  // there are none. libjpeg's errors leave it by longjmp: call it through
  // runLibjpeg.
  JDIMENSION readPlanes(j_decompress_ptr cinfo);

  // Writes the next row as Y, Cb, Cr per pixel.
  void writeRow(uint8_t* out);

  // Copies the next row's samples of each plane, ceil(width / span) of them.
  void copyRow(const std::array<uint8_t*, 3>& out);

 private:
  struct Plane {
    std::vector<uint8_t> samples;
    std::vector<JSAMPROW> rows;
    size_t repeatAcross = 1;
    size_t repeatDown = 1;
  };

  size_t width_;
  size_t rowsPerRead_;
  size_t row_;
  std::array<Plane, 3> planes_;
  std::array<JSAMPARRAY, 3> rowsOfPlanes_{};
};

}  // namespace imgb64::codec
