// Test helper: decodes a JPEG stream with libjpeg, whose errors come back as a
// failed result instead of ending the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include <jpeglib.h>

#include "codec/jpeg/libjpeg_glue.h"

namespace imgb64::codec::testing {

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<uint8_t> pixels;  // rows of width * components samples

  const uint8_t* at(int x, int y) const {
    // The cast comes first so that the product is computed in size_t and not in int. x and y are
    // not checked against the size.
    return pixels.data() + (static_cast<size_t>(y) * width + x) * components;
  }
};

// Decodes `jpeg` into `space` (JCS_GRAYSCALE, JCS_RGB or JCS_YCbCr).
inline std::optional<DecodedJpeg> decodeJpeg(std::span<const uint8_t> jpeg, J_COLOR_SPACE space) {
  struct State {
    jpeg_decompress_struct cinfo;
    LibjpegErrorManager errors;
  } state{};
  // The error manager must be in place before jpeg_create_decompress, which can already report
  // errors through it.
  state.cinfo.err = initErrorManager(state.errors);
  jpeg_decompress_struct* const cinfo = &state.cinfo;
  DecodedJpeg decoded;
  bool ok = runLibjpeg(state.errors, [cinfo, jpeg, space] {
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(cinfo, TRUE);
    // Must stand between reading the header, which sets a default colour space, and starting the
    // decompressor, which fixes the conversion.
    cinfo->out_color_space = space;
    jpeg_start_decompress(cinfo);
  });
  if (ok) {
    decoded.width = static_cast<int>(cinfo->output_width);
    decoded.height = static_cast<int>(cinfo->output_height);
    decoded.components = cinfo->output_components;
    decoded.pixels.resize(size_t{cinfo->output_width} * cinfo->output_height *
                          cinfo->output_components);
    uint8_t* const pixels = decoded.pixels.data();
    ok = runLibjpeg(state.errors, [cinfo, pixels] {
      const size_t stride = size_t{cinfo->output_width} * cinfo->output_components;
      // jpeg_read_scanlines advances output_scanline, so each pass aims at the next row.
      while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + cinfo->output_scanline * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
      }
      jpeg_finish_decompress(cinfo);
    });
  }
  // Runs after success and failure alike, to release what libjpeg allocated. The zeroed state
  // makes this valid even if creation failed early.
  jpeg_destroy_decompress(cinfo);
  if (!ok) return std::nullopt;
  return decoded;
}

}  // namespace imgb64::codec::testing
