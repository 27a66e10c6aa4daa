// Test helper: decodes a JPEG stream with libjpeg, whose errors come back as a
// failed result instead of ending the process.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include <jpeglib.h>

namespace imgb64::convert::testing {

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<uint8_t> pixels;  // rows of width * components samples

  // Points at the first sample of a pixel: with width 10 and 3 components, (2, 1) starts at (10 +
  // 2) * 3 = 36. The coordinates are not checked.
  const uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * components;
  }
};

namespace detail {

struct DecodeSession {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
};

// libjpeg requires that its error handler does not return. The jump lands in the setjmp of the
// running step, which then returns false.
[[noreturn]] inline void failDecode(j_common_ptr cinfo) {
  std::longjmp(static_cast<DecodeSession*>(cinfo->client_data)->jump, 1);
}

inline bool readHeader(DecodeSession& s, std::span<const uint8_t> jpeg, J_COLOR_SPACE space) {
  if (setjmp(s.jump) != 0) return false;
  jpeg_create_decompress(&s.cinfo);
  jpeg_mem_src(&s.cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&s.cinfo, TRUE);
  // Must stand between these two calls: reading the header sets a default colour space, and
  // starting fixes the output size and components.
  s.cinfo.out_color_space = space;
  jpeg_start_decompress(&s.cinfo);
  return true;
}

inline bool readRows(DecodeSession& s, uint8_t* pixels) {
  // The jump point set in readHeader died when that function returned, so this step needs its own.
  if (setjmp(s.jump) != 0) return false;
  const size_t stride = size_t{s.cinfo.output_width} * s.cinfo.output_components;
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    // libjpeg advances output_scanline with each row read, which also ends the loop.
    JSAMPROW row = pixels + s.cinfo.output_scanline * stride;
    jpeg_read_scanlines(&s.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

}  // namespace detail

// Decodes `jpeg` into `space` (JCS_GRAYSCALE, JCS_RGB or JCS_YCbCr).
inline std::optional<DecodedJpeg> decodeJpeg(std::span<const uint8_t> jpeg, J_COLOR_SPACE space) {
  detail::DecodeSession s{};
  s.cinfo.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = detail::failDecode;
  s.cinfo.client_data = &s;
  DecodedJpeg decoded;
  bool ok = detail::readHeader(s, jpeg, space);
  if (ok) {
    decoded.width = static_cast<int>(s.cinfo.output_width);
    decoded.height = static_cast<int>(s.cinfo.output_height);
    decoded.components = s.cinfo.output_components;
    // Sized outside both guarded steps, so no jump skips the destructor of a C++ object.
    decoded.pixels.resize(size_t{s.cinfo.output_width} * s.cinfo.output_height *
                          s.cinfo.output_components);
    ok = detail::readRows(s, decoded.pixels.data());
  }
  // Runs on success and failure alike, releasing what libjpeg allocated.
  jpeg_destroy_decompress(&s.cinfo);
  if (!ok) return std::nullopt;
  return decoded;
}

}  // namespace imgb64::convert::testing
