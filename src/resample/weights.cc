/*
 * Turns the size ratio of one axis into filter taps and arranges them for the loops that apply
 * them. computeAxisWeights places each destination index in source coordinates and lets appendTaps
 * collect its normalised kernel values in one shared, growing list. From that list padWeights
 * makes runs of equal length, which stripsOf then groups by the source pixels they touch.
 * sourceWindow instead reads the unpadded list to size a buffer of recent source indices.
 */
#include "resample/weights.h"

#include <algorithm>
#include <cmath>

namespace imgb64::resample {
namespace {

constexpr double kSupport = 2.0;

// Appends the taps of one destination index centred on `centre` and divides
// them by their sum.
void appendTaps(double centre, double halfWidth, double argumentScale, int64_t sourceSize,
                AxisWeights& weights) {
  // Clipping to the source drops the taps beyond its edges, and the division by the sum below
  // makes up for their missing weight.
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre - halfWidth)));
  const int64_t end =
      std::min<int64_t>(sourceSize, static_cast<int64_t>(std::ceil(centre + halfWidth)));
  const size_t begin = weights.weight.size();
  double sum = 0.0;
  for (int64_t i = first; i < end; ++i) {
    const double w = catmullRom(std::abs(static_cast<double>(i) - centre) / argumentScale);
    // At equal sizes every centre is a whole number, and the kernel is 0 at distance 1, so each
    // index keeps a single tap of weight 1.
    if (w == 0.0) continue;
    weights.source.push_back(i);
    weights.weight.push_back(w);
    sum += w;
  }
  for (size_t k = begin; k < weights.weight.size(); ++k) weights.weight[k] /= sum;
}

}  // namespace

double catmullRom(double t) {
  if (t < 1.0) return 1.5 * t * t * t - 2.5 * t * t + 1.0;
  if (t < 2.0) return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
  return 0.0;
}

AxisWeights computeAxisWeights(int64_t sourceSize, int64_t destinationSize) {
  const double scale = static_cast<double>(sourceSize) / static_cast<double>(destinationSize);
  const double argumentScale = scale > 1.0 ? scale : 1.0;
  const double halfWidth = kSupport * argumentScale;

  AxisWeights weights;
  weights.tapBegin.reserve(static_cast<size_t>(destinationSize) + 1);
  weights.tapBegin.push_back(0);
  for (int64_t x = 0; x < destinationSize; ++x) {
    // Pixel centres lie at half positions: reducing 4 pixels to 2 gives scale 2 and centres 0.5
    // and 2.5, each midway between two source pixels.
    const double centre = (static_cast<double>(x) + 0.5) * scale - 0.5;
    appendTaps(centre, halfWidth, argumentScale, sourceSize, weights);
    weights.tapBegin.push_back(weights.weight.size());
  }
  return weights;
}

PaddedWeights padWeights(const AxisWeights& weights, int64_t sourceSize) {
  const size_t destinations = weights.destinationSize();
  PaddedWeights padded;
  for (size_t i = 0; i < destinations; ++i) {
    if (weights.tapCount(i) == 0) continue;
    const int64_t span =
        weights.source[weights.tapBegin[i + 1] - 1] - weights.source[weights.tapBegin[i]] + 1;
    padded.taps = std::max(padded.taps, static_cast<size_t>(span));
  }
  padded.first.assign(destinations, 0);
  padded.weight.assign(destinations * padded.taps, 0.0);
  // Cannot wrap below 0, as no span exceeds sourceSize. With 10 source pixels and 4 taps it is 6,
  // so a run whose first tap is 8 starts at 6 and that tap lands in slot 2.
  const auto lastFirst = static_cast<size_t>(sourceSize) - padded.taps;
  for (size_t i = 0; i < destinations; ++i) {
    if (weights.tapCount(i) == 0) continue;
    const auto first =
        std::min(static_cast<size_t>(weights.source[weights.tapBegin[i]]), lastFirst);
    padded.first[i] = first;
    for (size_t k = weights.tapBegin[i]; k < weights.tapBegin[i + 1]; ++k) {
      padded.weight[i * padded.taps + static_cast<size_t>(weights.source[k]) - first] =
          weights.weight[k];
    }
  }
  return padded;
}

std::vector<Strip> stripsOf(const PaddedWeights& weights, size_t sourceSize, size_t pixels) {
  std::vector<Strip> strips;
  const size_t destinations = weights.first.size();
  size_t covered = 0;  // source pixels 0 .. covered - 1 belong to earlier strips
  while (strips.empty() ? destinations > 0 : strips.back().end < destinations) {
    const size_t begin = strips.empty() ? 0 : strips.back().end;
    // Starting at covered takes in source pixels that no run uses; a run reaching further back
    // still lowers sourceBegin, so neighbouring strips may overlap.
    Strip strip{begin, begin, covered, covered};
    while (strip.end < destinations) {
      const size_t first = weights.first[strip.end];
      const Strip grown{strip.begin, strip.end + 1, std::min(strip.sourceBegin, first),
                        std::max(strip.sourceEnd, first + weights.taps)};
      // The first index is accepted whatever its length, otherwise the outer loop would never
      // advance.
      if (strip.end > strip.begin && grown.sourceEnd - grown.sourceBegin > pixels) break;
      strip = grown;
    }
    covered = strip.sourceEnd;
    strips.push_back(strip);
  }
  // Source pixels after the last run join the last strip.
  if (!strips.empty()) strips.back().sourceEnd = sourceSize;
  return strips;
}

size_t sourceWindow(const AxisWeights& weights) {
  // Dropping zero taps can move a destination's first or last tap back, so the
  // newest source index at hand is the largest last tap seen so far.
  int64_t newest = -1;
  size_t window = 1;
  for (size_t i = 0; i < weights.destinationSize(); ++i) {
    if (weights.tapCount(i) == 0) continue;
    newest = std::max(newest, weights.source[weights.tapBegin[i + 1] - 1]);
    const int64_t oldest = weights.source[weights.tapBegin[i]];
    window = std::max(window, static_cast<size_t>(newest - oldest + 1));
  }
  return window;
}

}  // namespace imgb64::resample
