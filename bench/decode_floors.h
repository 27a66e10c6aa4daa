// The decodes that the conversions are measured against: libjpeg-turbo's and
// libspng's own, of a whole image into one buffer.
#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <span>
#include <vector>

#include <jpeglib.h>
#include <spng.h>

#include "codec/jpeg/libjpeg_glue.h"

namespace imgb64::bench {

struct DecodeSettings {
  J_COLOR_SPACE space;
  bool fancyUpsampling;
};

// The whole photo into one buffer, as djpeg does it (RGB, fancy upsampling,
// the accurate integer DCT) or as the tool asks for it (YCbCr, chroma repeated).
inline bool libjpegDecode(std::span<const uint8_t> jpeg, const DecodeSettings& settings,
                          std::vector<uint8_t>& pixels) {
  struct State {
    jpeg_decompress_struct cinfo;
    codec::LibjpegErrorManager errors;
  } state{};
  state.cinfo.err = codec::initErrorManager(state.errors);
  jpeg_decompress_struct* const cinfo = &state.cinfo;
  const bool ok = codec::runLibjpeg(state.errors, [cinfo, jpeg, settings, &pixels] {
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = cinfo->num_components == 1 ? JCS_GRAYSCALE : settings.space;
    cinfo->do_fancy_upsampling = settings.fancyUpsampling ? TRUE : FALSE;
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(cinfo);
    const size_t stride = size_t{cinfo->output_width} * cinfo->output_components;
    pixels.resize(stride * cinfo->output_height);
    while (cinfo->output_scanline < cinfo->output_height) {
      JSAMPROW row = pixels.data() + cinfo->output_scanline * stride;
      jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
  });
  jpeg_destroy_decompress(cinfo);
  return ok;
}

// The whole PNG into one buffer, in its own sample format or as 8-bit RGBA.
inline bool spngDecode(std::span<const uint8_t> png, int format, std::vector<uint8_t>& pixels) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return false;
  size_t size = 0;
  int ret = spng_set_png_buffer(ctx, png.data(), png.size());
  if (ret == 0) ret = spng_decoded_image_size(ctx, format, &size);
  if (ret == 0) {
    pixels.resize(size);
    ret = spng_decode_image(ctx, pixels.data(), size, format, SPNG_DECODE_TRNS);
  }
  spng_ctx_free(ctx);
  return ret == 0;
}

}  // namespace imgb64::bench
