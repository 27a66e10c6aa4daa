#include "resample/ycbcr_block.h"

#include <algorithm>

#include "resample/pixel_reader.h"

// Compiled once per instruction set by foreach_target.h, which includes this
// file again for each; the best one that the processor has is chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "resample/ycbcr_block.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "image/ycbcr_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::resample {
namespace HWY_NAMESPACE {

// Returns the end of the pixels it did from `from` on, in groups of pixels;
// none without vectors or with too few pixels for a group.
#if HWY_TARGET == HWY_SCALAR
size_t FillYCbCrGroups(const BlockComponents&, size_t, size_t, size_t from, size_t, double*) {
  return from;
}
#else
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D8 = hn::ScalableTag<uint8_t>;
using V8 = hn::Vec<D8>;

// Pixels transposed at once: sixteen for each 128-bit block of a vector, so
// that one transposition of the whole vectors does every block's pixels.
constexpr size_t kGroup = hn::MaxLanes(D8());
constexpr size_t kBlockPixels = 16;

// A group's samples of a component from pixel `at` on, each of a two-pixel
// chroma twice; `at` is even then.
HWY_INLINE V8 loadSamples(const uint8_t* component, size_t span, size_t at) {
  if (span == 1) return hn::LoadU(D8(), component + at);
  const hn::Repartition<uint16_t, D8> d16;
  const auto wide = hn::PromoteTo(d16, hn::LoadU(hn::Half<D8>(), component + at / 2));
  return hn::BitCast(D8(), hn::Or(wide, hn::ShiftLeft<8>(wide)));
}

// Eight rows of a group's samples in; out, in every 128-bit block, the
// samples of a pair of neighbouring pixels p and q in the order p0 p1 q0 q1
// p2 p3 q2 q3 p4 p5 q4 q5 p6 p7 q6 q7 (pixel, row): interleaving pairs of rows
// as 16-bit values, then those of rows 0, 2, 4 and 6 pixel pair by pixel pair.
// Vector k of the output (at out + k * kGroup) holds, in each block, pixels 2k
// and 2k + 1 of that block's sixteen.
HWY_INLINE void transposeSamples(const V8 (&rows)[kBlockRows], uint8_t* out) {
  const D8 d8;
  const hn::Repartition<uint32_t, D8> d32;
  const hn::Repartition<uint64_t, D8> d64;
  // The lower or upper halves of each 128-bit block of a and b, interleaved.
  const auto interleave = [](auto d, bool upper, auto a, auto b) {
    return upper ? hn::InterleaveUpper(d, a, b) : hn::InterleaveLower(d, a, b);
  };
  // pairs[r / 2][h]: rows r and r + 1 of pixels 8h .. 8h + 7, for even r.
  hn::Vec<decltype(d32)> pairs[kBlockRows / 2][2];
  for (size_t r = 0; r < kBlockRows; r += 2) {
    for (size_t h = 0; h < 2; ++h) {
      pairs[r / 2][h] = hn::BitCast(d32, interleave(d8, h == 1, rows[r], rows[r + 1]));
    }
  }
  for (size_t h = 0; h < 2; ++h) {
    for (size_t half = 0; half < 2; ++half) {
      // As 64-bit values, of pixel pairs: rows 0 to 3, and rows 4 to 7.
      const auto top = hn::BitCast(d64, interleave(d32, half == 1, pairs[0][h], pairs[1][h]));
      const auto bottom = hn::BitCast(d64, interleave(d32, half == 1, pairs[2][h], pairs[3][h]));
      uint8_t* pair = out + (4 * h + 2 * half) * kGroup;
      hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d64, top, bottom)), d8, pair);
      hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d64, top, bottom)), d8, pair + kGroup);
    }
  }
}

// Where transposeSamples put the samples of pixel pair p, p + 1 (p even).
constexpr size_t transposedAt(size_t p) {
  const size_t inBlock = p % kBlockPixels;
  return inBlock / 2 * kGroup + p / kBlockPixels * kBlockPixels;
}

// The block's values of the group's pixels from `at` on.
HWY_INLINE void fillGroup(const BlockComponents& components, size_t chromaSpan, size_t at,
                          double* out) {
  // Per component, the transposed samples. Unaligned loads and stores: MinGW
  // does not align the stack beyond 16 bytes.
  uint8_t samples[3][kGroup * kBlockRows];
  for (size_t c = 0; c < 3; ++c) {
    V8 rows[kBlockRows];
    for (size_t r = 0; r < kBlockRows; ++r) {
      rows[r] = loadSamples(components[r][c], c == 0 ? 1 : chromaSpan, at);
    }
    transposeSamples(rows, samples[c]);
  }
  const hn::ScalableTag<uint32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const hn::Repartition<double, decltype(d32)> dd;
  const size_t lanes = hn::Lanes(d32);  // 4, 8 or 16: rows 0 to lanes / 2 - 1 of p and q
  const size_t rowsPerLoad = lanes / 2;
#if HWY_HAVE_FLOAT64
  const hn::Repartition<uint64_t, decltype(d32)> d64;
  // 2^52 as a double; with a value below 2^32 as its low 32 bits, 2^52 plus it.
  const auto exponent = hn::Set(d32, 0x43300000u);
  const auto twoTo52 = hn::BitCast(dd, hn::Set(d64, 0x4330000000000000ull));
  const auto store = [&](hn::Vec<decltype(d32)> channel, size_t c, size_t p, size_t row) {
    double* first = out + p * kYCbCrPixelValues + c * kBlockRows + row;
    const auto low = hn::BitCast(dd, hn::InterleaveLower(d32, channel, exponent));
    const auto high = hn::BitCast(dd, hn::InterleaveUpper(d32, channel, exponent));
    hn::StoreU(hn::Sub(low, twoTo52), dd, first);
    hn::StoreU(hn::Sub(high, twoTo52), dd, first + kYCbCrPixelValues);
  };
#else
  // Without arithmetic on doubles (Highway's WebAssembly target, whose vectors
  // are one 128-bit block): each half converted, exactly, since every value
  // is below 2^16.
  const hn::Rebind<int32_t, decltype(d32)> di;
  const hn::Half<decltype(di)> dh;
  const auto store = [&](hn::Vec<decltype(d32)> channel, size_t c, size_t p, size_t row) {
    double* first = out + p * kYCbCrPixelValues + c * kBlockRows + row;
    const auto values = hn::BitCast(di, channel);
    hn::StoreU(hn::PromoteTo(dd, hn::LowerHalf(dh, values)), dd, first);
    hn::StoreU(hn::PromoteTo(dd, hn::UpperHalf(dh, values)), dd, first + kYCbCrPixelValues);
  };
#endif
  for (size_t p = 0; p < kGroup; p += 2) {
    const size_t from = transposedAt(p);
    for (size_t row = 0; row < kBlockRows; row += rowsPerLoad) {
      const size_t at = from + 2 * row;
      const auto rgb = image::HWY_NAMESPACE::jfifRgb(d32, hn::LoadU(d8, samples[0] + at),
                                                     hn::LoadU(d8, samples[1] + at),
                                                     hn::LoadU(d8, samples[2] + at));
      store(rgb.r, 0, p, row);
      store(rgb.g, 1, p, row);
      store(rgb.b, 2, p, row);
    }
  }
}

}  // namespace

// When `count` is no multiple of a group, a last group overlaps the one
// before: its values are the same, so writing them twice changes nothing.
size_t FillYCbCrGroups(const BlockComponents& components, size_t chromaSpan, size_t first,
                       size_t from, size_t count, double* out) {
  if (count < from + kGroup) return from;
  size_t i = from;
  for (; i + kGroup <= count; i += kGroup) {
    fillGroup(components, chromaSpan, first + i, out + i * kYCbCrPixelValues);
  }
  if (i == count) return count;
  // Moved down to the parity of `from`, so that it starts at an even pixel.
  const size_t last = count - kGroup - (count - kGroup - from) % 2;
  fillGroup(components, chromaSpan, first + last, out + last * kYCbCrPixelValues);
  return last + kGroup;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::resample
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::resample {
namespace {

HWY_EXPORT(FillYCbCrGroups);

void fillPixelPlainly(const BlockComponents& components, size_t chromaSpan, size_t first, size_t i,
                      double* out) {
  const size_t x = first + i;
  for (size_t r = 0; r < kBlockRows; ++r) {
    const image::Rgba16 pixel = image::ycbcrToRgba16(
        components[r][0][x], components[r][1][x / chromaSpan], components[r][2][x / chromaSpan]);
    for (size_t c = 0; c < 3; ++c) out[i * kYCbCrPixelValues + c * kBlockRows + r] = pixel[c];
  }
}

}  // namespace

bool fillsYCbCrBlock(const std::array<size_t, 3>& spans) {
  return spans[0] == 1 && spans[1] == spans[2] && (spans[1] == 1 || spans[1] == 2);
}

// With chroma of two pixels, the groups start at even pixels, so an odd
// `first` leaves its first pixel to the plain loop.
void fillYCbCrBlock(const BlockComponents& components, size_t chromaSpan, size_t first,
                    size_t count, double* out) {
  const size_t from = std::min(count, chromaSpan == 2 ? first % 2 : 0);
  for (size_t i = 0; i < from; ++i) fillPixelPlainly(components, chromaSpan, first, i, out);
  const size_t done =
      HWY_DYNAMIC_DISPATCH(FillYCbCrGroups)(components, chromaSpan, first, from, count, out);
  for (size_t i = done; i < count; ++i) fillPixelPlainly(components, chromaSpan, first, i, out);
}

}  // namespace imgb64::resample
#endif  // HWY_ONCE
