// What an embedded colour profile costs: the whole conversion of the photo
// (IMGB64_BENCH_PHOTO) as it is, tagged sRGB, and tagged Display P3, side by
// side (run with --benchmark_enable_random_interleaving and repetitions for
// medians); the two places the colour can be converted, before resampling
// (every source row) and after (the canvas), on the P3 photo; and a folder of
// small photos whose profiles take turns, which the cache of transforms serves.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "codec/jpeg/encode/encoder.h"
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
    base::MemoryBytes bytes(*content);
    Result<std::unique_ptr<image::RowSource>> opened = openImage(bytes);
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
  base::MemoryBytes bytes(*content);
  Result<std::unique_ptr<image::RowSource>> source = openImage(bytes);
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

// 200 JPEGs of 160 x 120, tagged in turn with one of `state.range(0)`
// profiles (P3 primaries, gamma 2 + i / 20), converted one after another: the
// transform of each profile is made once while the cache keeps them all.
void BM_ConvertProfilesInTurn(benchmark::State& state) {
  constexpr int64_t kImages = 200;
  image::Image raster = image::makeImage(160, 120, image::Layout::kRgba8);
  for (size_t i = 0; i < raster.pixels.size(); ++i) {
    raster.pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 7) % 251);
  }
  const std::vector<uint8_t> jpeg = codec::encodeJpeg(raster, 90).value();
  std::vector<std::vector<uint8_t>> images;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const double gamma = 2.0 + static_cast<double>(i) / 20;
    images.push_back(withProfile(jpeg, rgbProfile(p3, cmsBuildGamma(nullptr, gamma))));
  }
  const convert::ConversionSettings settings{.maxWidth = kFitWidth, .maxHeight = 0, .quality = 80};
  for (auto _ : state) {
    for (int64_t i = 0; i < kImages; ++i) {
      base::MemoryBytes bytes(images[static_cast<size_t>(i) % images.size()]);
      Result<std::string> base64 = convert::convertToBase64(bytes, settings);
      if (!base64) {
        state.SkipWithError(base64.error().text().c_str());
        return;
      }
      benchmark::DoNotOptimize(base64->data());
    }
  }
}
BENCHMARK(BM_ConvertProfilesInTurn)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
