// The whole conversion of one file's content, as a run performs it for each
// image: decode, fit to 800 pixels wide, resample, encode, Base64; beside the
// libraries' own decodes of the same files, so that one run with
// --benchmark_enable_random_interleaving gives both side by side.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "convert/conversion.h"
#include "decode_floors.h"

namespace imgb64::bench {
namespace {

void runConversion(benchmark::State& state, const BenchInput& input) {
  const std::optional<std::vector<uint8_t>> content = readInput(state, input);
  if (!content) return;
  timeConversion(state, *content);
}

void BM_ConvertPhoto(benchmark::State& state) { runConversion(state, kPhoto); }
BENCHMARK(BM_ConvertPhoto)->Unit(benchmark::kMillisecond);

void BM_ConvertPng(benchmark::State& state) { runConversion(state, kPng); }
BENCHMARK(BM_ConvertPng)->Unit(benchmark::kMillisecond);

// djpeg's way: RGB with interpolated chroma, the accurate integer DCT.
void BM_LibjpegDecodeFloor(benchmark::State& state) {
  const std::optional<std::vector<uint8_t>> jpeg = readInput(state, kPhoto);
  if (!jpeg) return;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!libjpegDecode(*jpeg, {JCS_RGB, true}, pixels)) {
      state.SkipWithError("libjpeg cannot decode the photo");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegDecodeFloor)->Unit(benchmark::kMillisecond);

// The samples as the file stores them.
void BM_LibspngDecodeFloor(benchmark::State& state) {
  const std::optional<std::vector<uint8_t>> png = readInput(state, kPng);
  if (!png) return;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!spngDecode(*png, SPNG_FMT_PNG, pixels)) {
      state.SkipWithError("libspng cannot decode the PNG");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibspngDecodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
