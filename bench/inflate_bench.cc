// The inflate inside a PNG decode, alone: the file's image data stream (its
// IDAT chunks joined) inflated by zlib, which libspng decodes with, and by
// libdeflate in one call, which needs the whole stream and output at hand.
// The difference is what a PNG decode would gain from inflating with
// libdeflate; the rest of libspng's time is undoing the row filters.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bench_support.h"

namespace imgb64::bench {
namespace {

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The data of every IDAT chunk, in order; nothing for a file that is not a
// well-formed sequence of chunks after the eight-byte signature.
std::vector<uint8_t> imageDataStream(std::span<const uint8_t> png) {
  std::vector<uint8_t> stream;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const size_t length = bigEndian32(png.data() + at);
    if (length > png.size() - at - 12) return {};
    const uint8_t* type = png.data() + at + 4;
    if (type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T') {
      stream.insert(stream.end(), type + 4, type + 4 + length);
    }
    at += length + 12;
  }
  return stream;
}

// The stream inflated by zlib in steps of 64 KiB, as a streaming decoder
// takes it; the output's size, or nothing when the stream is damaged.
std::optional<size_t> inflateWithZlib(std::span<const uint8_t> stream, std::vector<uint8_t>& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  size_t produced = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (out.size() < produced + 65536) out.resize(produced + 65536);
    z.next_out = out.data() + produced;
    z.avail_out = 65536;
    status = inflate(&z, Z_NO_FLUSH);
    produced += 65536 - z.avail_out;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return produced;
}

struct Stream {
  std::vector<uint8_t> compressed;
  size_t inflatedSize = 0;
};

std::optional<Stream> pngStream(benchmark::State& state) {
  const std::optional<std::vector<uint8_t>> png = readInput(state, kPng);
  if (!png) return std::nullopt;
  Stream stream{imageDataStream(*png)};
  std::vector<uint8_t> out;
  const std::optional<size_t> size = inflateWithZlib(stream.compressed, out);
  if (stream.compressed.empty() || !size) {
    state.SkipWithError("the PNG's image data cannot be inflated");
    return std::nullopt;
  }
  stream.inflatedSize = *size;
  return stream;
}

void report(benchmark::State& state, const Stream& stream) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(stream.inflatedSize));
}

void BM_InflateWithZlib(benchmark::State& state) {
  const std::optional<Stream> stream = pngStream(state);
  if (!stream) return;
  std::vector<uint8_t> out(stream->inflatedSize + 65536);
  for (auto _ : state) {
    benchmark::DoNotOptimize(inflateWithZlib(stream->compressed, out));
    benchmark::DoNotOptimize(out.data());
  }
  report(state, *stream);
}
BENCHMARK(BM_InflateWithZlib)->Unit(benchmark::kMillisecond);

void BM_InflateWithLibdeflate(benchmark::State& state) {
  const std::optional<Stream> stream = pngStream(state);
  if (!stream) return;
  libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
  std::vector<uint8_t> out(stream->inflatedSize);
  for (auto _ : state) {
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, stream->compressed.data(),
                                   stream->compressed.size(), out.data(), out.size(), nullptr);
    if (result != LIBDEFLATE_SUCCESS) {
      state.SkipWithError("libdeflate cannot inflate the PNG's image data");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(decompressor);
  report(state, *stream);
}
BENCHMARK(BM_InflateWithLibdeflate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imgb64::bench
