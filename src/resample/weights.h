// The Catmull-Rom filter weights of one axis: for every destination index, the
// source indices that contribute to it and their normalised weights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgb64::resample {

// The cubic convolution kernel of Keys with a = -0.5, support 2, at distance t >= 0.
double catmullRom(double t);

// The taps of destination index i are tapBegin[i] .. tapBegin[i + 1] - 1, in
// increasing source order. Taps of weight 0 are left out; the weights of each
// destination index add up to 1.
struct AxisWeights {
  std::vector<size_t> tapBegin;  // destination size + 1 entries
  std::vector<int64_t> source;   // source index of each tap
  std::vector<double> weight;    // normalised weight of each tap

  size_t destinationSize() const { return tapBegin.size() - 1; }
  size_t tapCount(size_t i) const { return tapBegin[i + 1] - tapBegin[i]; }
};

// Maps a source of sourceSize pixels onto destinationSize pixels (both > 0),
// widening the kernel by the reduction factor when shrinking.
AxisWeights computeAxisWeights(int64_t sourceSize, int64_t destinationSize);

// The same weights with one tap count for every destination index, over
// consecutive source indices: destination i takes source indices first[i] ..
// first[i] + taps - 1 with weights weight[i * taps] onwards. Its taps keep their
// weights and order; every other index of the run has weight 0. Since the sums
// start at +0 and adding a zero product leaves such a sum unchanged, summing
// over the run in index order gives exactly the sum over the taps.
struct PaddedWeights {
  size_t taps = 0;
  std::vector<size_t> first;
  std::vector<double> weight;
};

// Pads `weights`, which map a source of sourceSize pixels, to the longest run
// from a destination index's first to its last tap; runs are moved inside the
// source where they would reach past it.
PaddedWeights padWeights(const AxisWeights& weights, int64_t sourceSize);

// A run of consecutive destination indices of padded weights and the source
// pixels that their runs cover, handled together so that those pixels stay
// in the first-level cache.
struct Strip {
  size_t begin = 0;  // destination indices begin .. end - 1
  size_t end = 0;
  size_t sourceBegin = 0;  // source pixels sourceBegin .. sourceEnd - 1
  size_t sourceEnd = 0;
};

// Splits the destination indices into strips of at most `pixels` source
// pixels each (more only for a single index whose run is longer). Together
// the strips cover every source pixel, 0 to sourceSize - 1, in order.
std::vector<Strip> stripsOf(const PaddedWeights& weights, size_t sourceSize, size_t pixels);

// When destination indices are produced in order, each as soon as the source
// indices that it needs have arrived, this many of the most recent source
// indices must be kept at hand.
size_t sourceWindow(const AxisWeights& weights);

}  // namespace imgb64::resample
