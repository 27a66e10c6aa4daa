/*
 * Buffers one row of MCUs as three planes and hands it out a pixel row at a time, interleaved or
 * plane by plane. The decoder calls readPlanes whenever needsPlanes says so, then writeRow or
 * copyRow; both advance the same row_, so each call uses up a row.
 */
#include "codec/jpeg/decode/raw_rows.h"

#include <cstring>

#include "codec/jpeg/decode/ycbcr_interleave.h"

namespace imgb64::codec {

bool JpegRawRows::suits(const jpeg_decompress_struct& cinfo) {
  if (cinfo.num_components != 3) return false;
  for (int c = 0; c < 3; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    // A largest factor of 2 over 1 passes, while 3 over 2 leaves a remainder and is refused; the
    // divisions below rely on this.
    if (cinfo.max_h_samp_factor % component.h_samp_factor != 0) return false;
    if (cinfo.max_v_samp_factor % component.v_samp_factor != 0) return false;
  }
  return true;
}

std::array<size_t, 3> JpegRawRows::spans(const jpeg_decompress_struct& cinfo) {
  std::array<size_t, 3> spans{};
  for (size_t c = 0; c < spans.size(); ++c) {
    spans[c] = static_cast<size_t>(cinfo.max_h_samp_factor / cinfo.comp_info[c].h_samp_factor);
  }
  return spans;
}

// Starting row_ at rowsPerRead_ marks the planes as used up, so the first row triggers a read.
JpegRawRows::JpegRawRows(const jpeg_decompress_struct& cinfo)
    : width_(cinfo.output_width),
      rowsPerRead_(static_cast<size_t>(cinfo.max_v_samp_factor) * DCTSIZE),
      row_(rowsPerRead_) {
  for (size_t c = 0; c < planes_.size(); ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    Plane& plane = planes_[c];
    // Rows are stored in whole blocks: 17 pixels with chroma halved across need 9 chroma samples
    // but take 2 blocks, 16 samples.
    const size_t stride = static_cast<size_t>(component.width_in_blocks) * DCTSIZE;
    const size_t rows = static_cast<size_t>(component.v_samp_factor) * DCTSIZE;
    plane.samples.resize(stride * rows);
    for (size_t y = 0; y < rows; ++y) plane.rows.push_back(plane.samples.data() + y * stride);
    plane.repeatAcross = static_cast<size_t>(cinfo.max_h_samp_factor / component.h_samp_factor);
    plane.repeatDown = static_cast<size_t>(cinfo.max_v_samp_factor / component.v_samp_factor);
    // Taken once the row pointers are complete, since a growing vector could move them.
    rowsOfPlanes_[c] = plane.rows.data();
  }
}

JDIMENSION JpegRawRows::readPlanes(j_decompress_ptr cinfo) {
  row_ = 0;
  return jpeg_read_raw_data(cinfo, rowsOfPlanes_.data(), static_cast<JDIMENSION>(rowsPerRead_));
}

void JpegRawRows::writeRow(uint8_t* out) {
  std::array<const uint8_t*, 3> rows;
  std::array<size_t, 3> repeat;
  for (size_t c = 0; c < planes_.size(); ++c) {
    // With repeatDown 2, rows 6 and 7 both come from plane row 3.
    rows[c] = planes_[c].rows[row_ / planes_[c].repeatDown];
    repeat[c] = planes_[c].repeatAcross;
  }
  interleaveYCbCr(rows, repeat, width_, out);
  ++row_;
}

void JpegRawRows::copyRow(const std::array<uint8_t*, 3>& out) {
  for (size_t c = 0; c < planes_.size(); ++c) {
    const Plane& plane = planes_[c];
    // Rounded up to keep a last, partly covered sample: width 5 at span 2 copies 3.
    const size_t samples = (width_ + plane.repeatAcross - 1) / plane.repeatAcross;
    std::memcpy(out[c], plane.rows[row_ / plane.repeatDown], samples);
  }
  ++row_;
}

}  // namespace imgb64::codec
