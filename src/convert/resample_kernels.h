// The arithmetic of the resampler's two passes, on the widest vectors that the
// processor offers. Every value is the same double-precision sum, in the same
// order of taps, as a plain loop computes, so the pixels do not depend on the
// instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/pixel_reader.h"
#include "convert/resample_weights.h"

namespace imgb64::convert {

// Doubles per source pixel of a row pair: R, G, B, A of the first row, then of the second.
inline constexpr size_t kPairValues = 8;

// The samples of `count` pixels as doubles, in order: for pixels that the
// reader put side by side, a row pair's values.
void widenPixels(const Rgba16* pixels, size_t count, double* out);

// The horizontal pass over one strip of a row pair whose widened pixels, from
// strip.sourceBegin on, are at `pair`: for every destination index i of the
// strip, the sum over its taps in order of weight times source value, per
// channel, written as R, G, B, A at 4 * i of `first` and of `second`.
void resampleRowPair(const PaddedWeights& weights, const Strip& strip, const double* pair,
                     double* first, double* second);

// The vertical pass of one canvas row: for each of `values` positions, the sum
// over the rows in order of weight times value; then the canvas bytes, four
// per pixel: colour lowered to alpha, each the high byte of the sum rounded and
// clamped to 0..65535. For an `opaque` row alpha is 255 and colour is not lowered.
void resampleColumns(std::span<const double* const> rows, std::span<const double> weights,
                     size_t values, bool opaque, uint8_t* out);

}  // namespace imgb64::convert
