// What an embedded colour profile costs: the whole conversion of the photo
// (IMGB64_BENCH_PHOTO) as it is, tagged sRGB, and tagged Display P3, side by
// side (run with --benchmark_enable_random_interleaving and repetitions for
// medians); and the two places the colour can be converted, before
// resampling (every source row) and after (the canvas), on the P3 photo.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "colour/converted_rows.h"
#include "colour/to_srgb.h"
#include "convert/conversion.h"
#include "test_profiles.h"

namespace imgb64::bench {
namespace {

enum class Tag { kNone, kSrgb, kP3 };

std::optional<std::vector<uint8_t>> taggedPhoto(benchmark::State& state, Tag tag) {
  std::optional<std::vector<uint8_t>> content = readInput(state, kPhoto);
  if (!content || tag == Tag::kNone) return content;
  return withProfile(*content, tag == Tag::kSrgb ? srgbProfile() : displayP3Profile());
}

void runConversion(benchmark::State& state, Tag tag) {
  const std::optional<std::vector<uint8_t>> content = taggedPhoto(state, tag);
  if (!content) return;
  timeConversion(state, *content);
}

void BM_ConvertPhotoUntagged(benchmark::State& state) { runConversion(state, Tag::kNone); }
BENCHMARK(BM_ConvertPhotoUntagged)->Unit(benchmark::kMillisecond);

void BM_ConvertPhotoSrgb(benchmark::State& state) { runConversion(state, Tag::kSrgb); }
BENCHMARK(BM_ConvertPhotoSrgb)->Unit(benchmark::kMillisecond);

void BM_ConvertPhotoDisplayP3(benchmark::State& state) { runConversion(state, Tag::kP3); }
BENCHMARK(BM_ConvertPhotoDisplayP3)->Unit(benchmark::kMillisecond);

// Decoding and resampling the P3 photo with its colour converted in the
// source rows, or on the canvas.
void runOrder(benchmark::State& state, colour::Stage stage) {
  const std::optional<std::vector<uint8_t>> content = taggedPhoto(state, Tag::kP3);
  if (!content) return;
  for (auto _ : state) {
    Result<std::unique_ptr<image::RowSource>> opened = openImage(*content);
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    std::unique_ptr<image::RowSource> source = std::move(*opened);
    const convert::ConversionPlan plan = fittedPlan(source->info());
    auto toSrgb = colour::prepareToSrgb(source->info(), stage);
    if (!toSrgb || !*toSrgb) {
      state.SkipWithError("no colour conversion for the P3 photo");
      return;
    }
    const colour::ToSrgb* canvasColour = nullptr;
    if (stage == colour::Stage::kRows) {
      source = colour::convertedRows(std::move(source), std::move(*toSrgb));
    } else {
      canvasColour = toSrgb->get();
    }
    Result<image::Image> canvas = resample::resampleToCanvas(*source, plan.width, plan.height);
    if (!canvas) {
      state.SkipWithError(canvas.error().text().c_str());
      return;
    }
    if (canvasColour != nullptr) canvasColour->convertCanvas(*canvas);
    benchmark::DoNotOptimize(canvas->pixels.data());
  }
}

void BM_ColourInSourceRows(benchmark::State& state) { runOrder(state, colour::Stage::kRows); }
BENCHMARK(BM_ColourInSourceRows)->Unit(benchmark::kMillisecond);

void BM_ColourOnCanvas(benchmark::State& state) { runOrder(state, colour::Stage::kCanvas); }
BENCHMARK(BM_ColourOnCanvas)->Unit(benchmark::kMillisecond);

// The canvas stage alone: the P3 photo's canvas converted (a fresh copy each
// time), beside the copy alone.
void runCanvasOnly(benchmark::State& state, bool convert) {
  const std::optional<std::vector<uint8_t>> content = taggedPhoto(state, Tag::kP3);
  if (!content) return;
  Result<std::unique_ptr<image::RowSource>> source = openImage(*content);
  if (!source) {
    state.SkipWithError(source.error().text().c_str());
    return;
  }
  const convert::ConversionPlan plan = fittedPlan((*source)->info());
  auto toSrgb = colour::prepareToSrgb((*source)->info(), colour::Stage::kCanvas);
  Result<image::Image> canvas = resample::resampleToCanvas(**source, plan.width, plan.height);
  if (!toSrgb || !*toSrgb || !canvas) {
    state.SkipWithError("no canvas to convert");
    return;
  }
  image::Image copy = *canvas;
  for (auto _ : state) {
    copy.pixels = canvas->pixels;
    if (convert) (*toSrgb)->convertCanvas(copy);
    benchmark::DoNotOptimize(copy.pixels.data());
  }
}

void BM_CanvasCopy(benchmark::State& state) { runCanvasOnly(state, false); }
BENCHMARK(BM_CanvasCopy)->Unit(benchmark::kMillisecond);

void BM_CanvasCopyAndColour(benchmark::State& state) { runCanvasOnly(state, true); }
BENCHMARK(BM_CanvasCopyAndColour)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
