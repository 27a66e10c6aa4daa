// Decoding alone: libjpeg-turbo's own decode of the photo and libspng's of the
// PNG into a buffer, the floors of every conversion of them, and the rows of
// the tool's decoders.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "decode_floors.h"

namespace imgb64::bench {
namespace {

// Each benchmark times either a library decode that fills one whole-image buffer, or a row source
// drained row by row into a one-row buffer. The runners load the input before the timed loop, so
// file reading stays out of the figures. When readInput returns nothing it has already marked the
// benchmark skipped, and the runner just returns. A decode failure inside the loop marks the
// benchmark too and ends it.
void runLibjpegDecode(benchmark::State& state, const DecodeSettings& settings) {
  const std::optional<std::vector<uint8_t>> jpeg = readInput(state, kPhoto);
  if (!jpeg) return;
  // Kept outside the loop, so that after the first iteration libjpegDecode's resize finds the
  // capacity already there and allocates nothing.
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

// A one-component photo is decoded as grayscale whatever colour space is passed here, and then has
// no chroma to repeat.
void BM_LibjpegDecodeYCbCrRepeatedChroma(benchmark::State& state) {
  runLibjpegDecode(state, {JCS_YCbCr, false});
}
BENCHMARK(BM_LibjpegDecodeYCbCrRepeatedChroma)->Unit(benchmark::kMillisecond);

// Every row of `input` through one of the tool's
// decoders, into one row buffer.
void runRowSource(benchmark::State& state, const bench::BenchInput& input,
                  Result<std::unique_ptr<image::RowSource>> (*open)(base::ByteSource&)) {
  const std::optional<std::vector<uint8_t>> content = readInput(state, input);
  if (!content) return;
  for (auto _ : state) {
    // Reading uses a source up, so each iteration opens a new one and the header's parsing is
    // timed as well. The bytes are declared before the source because they must outlive it.
    base::MemoryBytes bytes(*content);
    Result<std::unique_ptr<image::RowSource>> source = open(bytes);
    if (!source) {
      state.SkipWithError(source.error().text().c_str());
      return;
    }
    const image::ImageInfo& info = (*source)->info();
    // One row without padding: a width of 4000 at 4 bytes per pixel takes 16,000 bytes. Each
    // readRow overwrites the row before.
    std::vector<uint8_t> row(static_cast<size_t>(info.width) * image::bytesPerPixel(info.layout));
    for (int64_t y = 0; y < info.height; ++y) {
      if (Status status = (*source)->readRow(row.data()); !status) {
        state.SkipWithError(status.error().text().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(row.data());
  }
}

void BM_JpegRowSource(benchmark::State& state) { runRowSource(state, kPhoto, codec::openJpeg); }
BENCHMARK(BM_JpegRowSource)->Unit(benchmark::kMillisecond);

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

// For an 8-bit RGB file of 4000 x 2250 this fills 36,000,000 bytes, against 27,000,000 as stored.
void BM_LibspngDecodeRgba8(benchmark::State& state) { runSpngDecode(state, SPNG_FMT_RGBA8); }
BENCHMARK(BM_LibspngDecodeRgba8)->Unit(benchmark::kMillisecond);

void BM_PngRowSource(benchmark::State& state) { runRowSource(state, kPng, codec::openPng); }
BENCHMARK(BM_PngRowSource)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
