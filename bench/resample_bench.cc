// The fit-and-resample step alone: a decoded raster, served row by row without
// a copy, resampled onto the canvas that fits 800 pixels wide.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace imgb64::bench {
namespace {

// Decoding happens once, before the loop. `decoded` has to outlive every iteration, because the
// rows served below refer to its raster instead of holding a copy.
void runResample(benchmark::State& state, const BenchInput& input) {
  const std::optional<std::vector<uint8_t>> content = readInput(state, input);
  if (!content) return;
  const std::optional<Decoded> decoded = decodeWhole(state, *content);
  if (!decoded) return;
  const convert::ConversionPlan plan = fittedPlan(decoded->info);
  if (!plan.resize) {
    state.SkipWithError("the image already fits: nothing to resample");
    return;
  }
  for (auto _ : state) {
    // BorrowedRows only counts forward from row 0 and has no rewind or end check, so one kept
    // across iterations would read past the raster.
    BorrowedRows rows(decoded->image, decoded->info);
    Result<image::Image> canvas = resample::resampleToCanvas(rows, plan.width, plan.height);
    if (!canvas) {
      state.SkipWithError(canvas.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(canvas->pixels.data());
  }
  // Source size in millions of pixels, to relate times across inputs: 4000x3000 gives 12.
  state.counters["source_MP"] =
      static_cast<double>(decoded->info.width * decoded->info.height) / 1e6;
}

void BM_ResamplePhoto(benchmark::State& state) { runResample(state, kPhoto); }
BENCHMARK(BM_ResamplePhoto)->Unit(benchmark::kMillisecond);

void BM_ResamplePng(benchmark::State& state) { runResample(state, kPng); }
BENCHMARK(BM_ResamplePng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
