// Each encoder on the canvas that the conversion hands it (the input fitted to
// 800 pixels wide), and Base64 on the encoded photo.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "codec/jpeg/encode/encoder.h"
#include "codec/png/encoder.h"
#include "convert/base64.h"

namespace imgb64::bench {
namespace {

// The encoders and Base64 are timed on inputs prepared once, before the loop, so reading, decoding
// and resampling stay out of the figures. fittedCanvas does that preparation and marks the
// benchmark skipped when a step fails, so its callers only return. Both JPEG encodes share this
// quality, which is also the one timeConversion uses, so Base64 is measured on the same kind of
// data as in a whole conversion.
constexpr int64_t kQuality = 80;

// The resampled canvas of the input, or nothing after skipping the benchmark.
std::optional<image::Image> fittedCanvas(benchmark::State& state, const BenchInput& input) {
  const std::optional<std::vector<uint8_t>> content = readInput(state, input);
  if (!content) return std::nullopt;
  base::MemoryBytes bytes(*content);
  Result<std::unique_ptr<image::RowSource>> source = openImage(bytes);
  if (!source) {
    state.SkipWithError(source.error().text().c_str());
    return std::nullopt;
  }
  const convert::ConversionPlan plan = fittedPlan((*source)->info());
  // The plan may ask for no resize; the rows are then gathered unchanged into an image, so the
  // encoder gets a whole canvas either way.
  Result<image::Image> canvas = plan.resize
                                    ? resample::resampleToCanvas(**source, plan.width, plan.height)
                                    : image::readWholeImage(**source);
  if (!canvas) {
    state.SkipWithError(canvas.error().text().c_str());
    return std::nullopt;
  }
  // The canvas sits inside the Result, so without the move its pixels would be copied into the
  // optional.
  return std::move(*canvas);
}

void BM_EncodeJpeg(benchmark::State& state) {
  const std::optional<image::Image> canvas = fittedCanvas(state, kPhoto);
  if (!canvas) return;
  for (auto _ : state) {
    // The output vector is created and freed within each iteration, so its allocation counts as
    // part of the encode.
    Result<std::vector<uint8_t>> encoded = codec::encodeJpeg(*canvas, kQuality);
    if (!encoded) {
      state.SkipWithError(encoded.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(encoded->data());
  }
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
  const std::optional<image::Image> canvas = fittedCanvas(state, kPng);
  if (!canvas) return;
  for (auto _ : state) {
    Result<std::vector<uint8_t>> encoded = codec::encodePng(*canvas);
    if (!encoded) {
      state.SkipWithError(encoded.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(encoded->data());
  }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_Base64OfEncodedPhoto(benchmark::State& state) {
  const std::optional<image::Image> canvas = fittedCanvas(state, kPhoto);
  if (!canvas) return;
  // Encoded once, ahead of the loop, which leaves only the Base64 step to be timed.
  Result<std::vector<uint8_t>> encoded = codec::encodeJpeg(*canvas, kQuality);
  if (!encoded) {
    state.SkipWithError(encoded.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    std::string text = convert::encodeBase64(*encoded);
    benchmark::DoNotOptimize(text.data());
  }
  // The rate counts the JPEG bytes read, not the characters written: 90,000 bytes become 120,000
  // characters, but 90,000 are counted per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoded->size()));
}
BENCHMARK(BM_Base64OfEncodedPhoto)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace imgb64::bench
