// The whole conversion of one file's content, as a run performs it for each
// image: decode, fit to 800 pixels wide, resample, encode, Base64.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "convert/conversion.h"

namespace imgb64::bench {
namespace {

void runConversion(benchmark::State& state, const BenchInput& input) {
  const std::optional<std::vector<uint8_t>> content = readInput(state, input);
  if (!content) return;
  const convert::ConversionSettings settings{.maxWidth = kFitWidth, .maxHeight = 0, .quality = 80};
  for (auto _ : state) {
    Result<std::string> base64 = convert::convertToBase64(*content, settings);
    if (!base64) {
      state.SkipWithError(base64.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(base64->data());
  }
}

void BM_ConvertPhoto(benchmark::State& state) { runConversion(state, kPhoto); }
BENCHMARK(BM_ConvertPhoto)->Unit(benchmark::kMillisecond);

void BM_ConvertPng(benchmark::State& state) { runConversion(state, kPng); }
BENCHMARK(BM_ConvertPng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
