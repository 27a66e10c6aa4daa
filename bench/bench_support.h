// Shared by the benchmarks: the input files named by environment variables,
// and the rasters and canvases that the stages after decoding start from.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/codecs.h"
#include "codec/jpeg/decode/decoder.h"
#include "codec/png/decoder.h"
#include "convert/conversion.h"
#include "convert/plan.h"
#include "image/image.h"
#include "resample/resampler.h"

namespace imgb64::bench {

// An input file, named by an environment variable.
struct BenchInput {
  const char* variable;
  const char* example;  // a file of the corpus that suits it
};

// A large JPEG photo (a 12 MP 4:2:0 one for the figures quoted against
// libjpeg-turbo) and a large PNG.
inline constexpr BenchInput kPhoto{"IMGB64_BENCH_PHOTO", "photos/coldripple-4000x3000.jpg"};
inline constexpr BenchInput kPng{"IMGB64_BENCH_PNG", "png/milkyway-4000x2250.png"};
inline constexpr int64_t kFitWidth = 800;

// The content of the input's file, or nothing after marking the benchmark as
// skipped with a message that says how to provide one.
inline std::optional<std::vector<uint8_t>> readInput(benchmark::State& state,
                                                     const BenchInput& input) {
  const char* path = std::getenv(input.variable);
  if (path == nullptr || *path == '\0') {
    state.SkipWithError((std::string(input.variable) +
                         " is not set: build the corpus with 'bash "
                         "bench/make-corpus.sh /tmp/b64corpus' and set it, e.g. " +
                         input.variable + "=/tmp/b64corpus/" + input.example)
                            .c_str());
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> content(file ? static_cast<size_t>(file.tellg()) : 0);
  file.seekg(0);
  file.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
  if (!file || content.empty()) {
    state.SkipWithError((std::string("cannot read ") + input.variable + "=" + path).c_str());
    return std::nullopt;
  }
  return content;
}

// A decoder of `content`, which must outlive it.
inline Result<std::unique_ptr<image::RowSource>> openImage(base::ByteSource& content) {
  Result<image::Format> format = codec::detectFormat(content);
  if (!format) return format.error();
  return codec::codecFor(*format).open(content);
}

// The rows of a raster that stays with its owner, so that a benchmark of a
// later stage times no copy of the whole raster.
class BorrowedRows final : public image::RowSource {
 public:
  BorrowedRows(const image::Image& image, image::ImageInfo info)
      : image_(image), info_(std::move(info)) {}
  const image::ImageInfo& info() const override { return info_; }
  Status readRow(uint8_t* out) override {
    std::copy_n(image_.row(next_), image_.stride(), out);
    ++next_;
    return Status::success();
  }

 private:
  const image::Image& image_;
  image::ImageInfo info_;
  int64_t next_ = 0;
};

// A decoded image in stored orientation, with what its decoder reported.
struct Decoded {
  image::ImageInfo info;
  image::Image image;
};

inline std::optional<Decoded> decodeWhole(benchmark::State& state,
                                          std::span<const uint8_t> content) {
  base::MemoryBytes bytes(content);
  Result<std::unique_ptr<image::RowSource>> source = openImage(bytes);
  if (!source) {
    state.SkipWithError(source.error().text().c_str());
    return std::nullopt;
  }
  const image::ImageInfo info = (*source)->info();
  Result<image::Image> image = image::readWholeImage(**source);
  if (!image) {
    state.SkipWithError(image.error().text().c_str());
    return std::nullopt;
  }
  return Decoded{info, std::move(*image)};
}

// Times the whole conversion of `content` at the default limits.
inline void timeConversion(benchmark::State& state, const std::vector<uint8_t>& content) {
  const convert::ConversionSettings settings{.maxWidth = kFitWidth, .maxHeight = 0, .quality = 80};
  for (auto _ : state) {
    base::MemoryBytes bytes(content);
    Result<std::string> base64 = convert::convertToBase64(bytes, settings);
    if (!base64) {
      state.SkipWithError(base64.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(base64->data());
  }
}

// The conversion's plan for this image at the default limits.
inline convert::ConversionPlan fittedPlan(const image::ImageInfo& info) {
  return convert::planConversion(info, {.maxWidth = kFitWidth, .maxHeight = 0});
}

}  // namespace imgb64::bench
