// Decoding alone: libjpeg-turbo's own decode of the photo and libspng's of the
// PNG into a buffer, the floors of every conversion of them, and the rows of
// the tool's decoders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <spng.h>

#include "bench_support.h"
#include "convert/libjpeg_glue.h"

namespace imgb64::bench {
namespace {

struct DecodeSettings {
  J_COLOR_SPACE space;
  bool fancyUpsampling;
};

// The whole photo into one buffer, as djpeg does it (RGB, fancy upsampling,
// the accurate integer DCT) or as the tool asks for it (YCbCr, chroma repeated).
bool libjpegDecode(std::span<const uint8_t> jpeg, const DecodeSettings& settings,
                   std::vector<uint8_t>& pixels) {
  struct State {
    jpeg_decompress_struct cinfo;
    convert::LibjpegErrorManager errors;
  } state{};
  state.cinfo.err = convert::initErrorManager(state.errors);
  jpeg_decompress_struct* const cinfo = &state.cinfo;
  const bool ok = convert::runLibjpeg(state.errors, [cinfo, jpeg, settings, &pixels] {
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

void runLibjpegDecode(benchmark::State& state, const DecodeSettings& settings) {
  const std::optional<std::vector<uint8_t>> jpeg = readInput(state, kPhoto);
  if (!jpeg) return;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!libjpegDecode(*jpeg, settings, pixels)) {
      state.SkipWithError("libjpeg cannot decode the photo");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_LibjpegDecodeLikeDjpeg(benchmark::State& state) {
  runLibjpegDecode(state, {JCS_RGB, true});
}
BENCHMARK(BM_LibjpegDecodeLikeDjpeg)->Unit(benchmark::kMillisecond);

void BM_LibjpegDecodeYCbCrRepeatedChroma(benchmark::State& state) {
  runLibjpegDecode(state, {JCS_YCbCr, false});
}
BENCHMARK(BM_LibjpegDecodeYCbCrRepeatedChroma)->Unit(benchmark::kMillisecond);

// Every row through the tool's decoder, into one row buffer.
void BM_JpegRowSource(benchmark::State& state) {
  const std::optional<std::vector<uint8_t>> jpeg = readInput(state, kPhoto);
  if (!jpeg) return;
  for (auto _ : state) {
    Result<std::unique_ptr<convert::RowSource>> source = convert::openJpeg(*jpeg);
    if (!source) {
      state.SkipWithError(source.error().text().c_str());
      return;
    }
    const convert::ImageInfo& info = (*source)->info();
    std::vector<uint8_t> row(static_cast<size_t>(info.width) * bytesPerPixel(info.layout));
    for (int64_t y = 0; y < info.height; ++y) {
      if (Status status = (*source)->readRow(row.data()); !status) {
        state.SkipWithError(status.error().text().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_JpegRowSource)->Unit(benchmark::kMillisecond);

// The whole PNG into one buffer, in its own sample format or as 8-bit RGBA.
bool spngDecode(std::span<const uint8_t> png, int format, std::vector<uint8_t>& pixels) {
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

void runSpngDecode(benchmark::State& state, int format) {
  const std::optional<std::vector<uint8_t>> png = readInput(state, kPng);
  if (!png) return;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!spngDecode(*png, format, pixels)) {
      state.SkipWithError("libspng cannot decode the PNG");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_LibspngDecodeAsStored(benchmark::State& state) { runSpngDecode(state, SPNG_FMT_PNG); }
BENCHMARK(BM_LibspngDecodeAsStored)->Unit(benchmark::kMillisecond);

void BM_LibspngDecodeRgba8(benchmark::State& state) { runSpngDecode(state, SPNG_FMT_RGBA8); }
BENCHMARK(BM_LibspngDecodeRgba8)->Unit(benchmark::kMillisecond);

// Every row through the tool's PNG decoder, into one row buffer.
void BM_PngRowSource(benchmark::State& state) {
  const std::optional<std::vector<uint8_t>> png = readInput(state, kPng);
  if (!png) return;
  for (auto _ : state) {
    Result<std::unique_ptr<convert::RowSource>> source = convert::openPng(*png);
    if (!source) {
      state.SkipWithError(source.error().text().c_str());
      return;
    }
    const convert::ImageInfo& info = (*source)->info();
    std::vector<uint8_t> row(static_cast<size_t>(info.width) * bytesPerPixel(info.layout));
    for (int64_t y = 0; y < info.height; ++y) {
      if (Status status = (*source)->readRow(row.data()); !status) {
        state.SkipWithError(status.error().text().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_PngRowSource)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
