// The arithmetic of the resampler's two passes, on the widest vectors that the
// processor offers. Every value is the same double-precision sum, in the same
// order of taps, as a plain loop computes, so the pixels do not depend on the
// instruction set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "resample/weights.h"

namespace imgb64::resample {

// Source rows go through the horizontal pass eight at a time: one vector then
// holds the same channel of a pixel in several rows, which all share a weight.
inline constexpr size_t kBlockRows = 8;

// The reader's planes of a block's rows: planes[r][c] is channel c of row r.
using BlockPlanes = std::array<std::array<const uint16_t*, 4>, kBlockRows>;

// The working values of `count` pixels of a block, as doubles: for pixel x,
// channels * kBlockRows values from out + x * channels * kBlockRows, channel 0
// of rows 0 to 7 first, then channel 1's, and so on. `channels` is 4 (R, G, B,
// A), 3 (R, G, B: the rows are opaque) or 1 (R: grey, so G and B equal it).
void fillBlock(const BlockPlanes& planes, size_t count, size_t channels, double* out);

// The horizontal pass over one strip of a block whose values, from
// strip.sourceBegin on, are at `block`: for every destination index i of the
// strip, each row's and channel's sum over its taps in order of weight times
// value, written to rows[r] + c * planeSize + i for row r and channel c.
void resampleBlock(const PaddedWeights& weights, const Strip& strip, size_t channels,
                   const double* block, const std::array<double*, kBlockRows>& rows,
                   size_t planeSize);

// The vertical pass of one canvas row: for each of `values` positions, the sum
// over the rows in order of weight times value, stored as the high byte of the
// sum rounded and clamped to 0..65535.
void resampleColumns(std::span<const double* const> rows, std::span<const double> weights,
                     size_t values, uint8_t* out);

// Canvas pixels from the vertical pass's bytes of `pixels` pixels, held as
// `channels` planes of `pixels` bytes, as for fillBlock: with alpha, colour is
// lowered to alpha, or alpha set to 255 for an `opaque` row; without, alpha is
// 255 and a single channel is copied to R, G and B.
void toCanvasPixels(const uint8_t* bytes, size_t pixels, size_t channels, bool opaque,
                    uint8_t* out);

}  // namespace imgb64::resample
