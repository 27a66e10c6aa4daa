#include "convert/resampler.h"

#include <algorithm>
#include <array>
#include <experimental/simd>
#include <string>
#include <vector>

#include "convert/pixel_reader.h"
#include "convert/resample_weights.h"

namespace imgb64::convert {
namespace {

constexpr size_t kChannels = 4;
constexpr size_t kColourChannels = 3;
constexpr size_t kAlpha = 3;
constexpr double kFull = 65535.0;
constexpr size_t kBlock = 1024;  // values summed together by the vertical pass

// The high byte of trunc(v + 0.5) clamped to 0..65535; clamping first keeps
// the conversion defined and gives the same result.
uint8_t highByte(double v) {
  const double shifted = v + 0.5;
  const double rounded = std::min(std::max(shifted, 0.0), kFull);
  return static_cast<uint8_t>(static_cast<uint32_t>(rounded) >> 8);
}

// The horizontally resampled rows that the vertical pass still needs, stored
// planar (all R, then all G, B and A of a row) so that the vertical pass runs
// over contiguous values and can leave out the alpha plane of opaque rows.
class RowRing {
 public:
  RowRing(size_t rows, size_t width)
      : rows_(rows), width_(width), values_(rows * kChannels * width), opaque_(rows, false) {}

  double* row(int64_t sourceRow) { return values_.data() + slot(sourceRow) * kChannels * width_; }
  bool opaque(int64_t sourceRow) const { return opaque_[slot(sourceRow)]; }
  void setOpaque(int64_t sourceRow, bool opaque) { opaque_[slot(sourceRow)] = opaque; }

 private:
  size_t slot(int64_t sourceRow) const { return static_cast<size_t>(sourceRow) % rows_; }

  size_t rows_;
  size_t width_;
  std::vector<double> values_;
  std::vector<bool> opaque_;
};

using Sample = std::array<double, kChannels>;
using SampleVector = std::experimental::fixed_size_simd<double, kChannels>;

// The 16-bit values as doubles, converted once per row rather than once per tap.
void widenRow(const std::vector<Rgba16>& pixels, std::vector<Sample>& samples) {
  for (size_t x = 0; x < pixels.size(); ++x) {
    for (size_t c = 0; c < kChannels; ++c) samples[x][c] = pixels[x][c];
  }
}

// Resamples one row of samples into planes. The four channels of a tap are
// summed side by side, each channel in tap order. Alpha costs nothing extra
// here, so it is summed for opaque rows too; they then hold exactly the values
// that the general arithmetic gives.
void horizontalPass(const AxisWeights& weights, const std::vector<Sample>& samples, double* row,
                    size_t width) {
  for (size_t x = 0; x < width; ++x) {
    SampleVector sum = 0.0;
    for (size_t k = weights.tapBegin[x]; k < weights.tapBegin[x + 1]; ++k) {
      const SampleVector p(samples[weights.source[k]].data(), std::experimental::element_aligned);
      sum += weights.weight[k] * p;
    }
    for (size_t c = 0; c < kChannels; ++c) row[c * width + x] = sum[c];
  }
}

class StreamedResampler {
 public:
  StreamedResampler(RowSource& source, int64_t canvasWidth, int64_t canvasHeight)
      : source_(source),
        reader_(source.info().layout, source.info().palette),
        horizontal_(computeAxisWeights(source.info().width, canvasWidth)),
        vertical_(computeAxisWeights(source.info().height, canvasHeight)),
        width_(static_cast<size_t>(canvasWidth)),
        stored_(static_cast<size_t>(source.info().width) * bytesPerPixel(source.info().layout)),
        pixels_(static_cast<size_t>(source.info().width)),
        samples_(pixels_.size()),
        ring_(sourceWindow(vertical_), width_),
        sums_(kChannels * width_),
        canvas_(makeImage(canvasWidth, canvasHeight, Layout::kPremulRgba8)) {}

  Result<Image> run() {
    const int64_t sourceHeight = source_.info().height;
    for (int64_t y = 0; y < sourceHeight; ++y) {
      if (Status status = source_.readRow(stored_.data()); !status) return status.error();
      resampleSourceRow(y);
      emitRowsReadyAt(y);
    }
    emitRowsReadyAt(sourceHeight);
    return std::move(canvas_);
  }

 private:
  void resampleSourceRow(int64_t y) {
    const int64_t width = source_.info().width;
    const bool opaque = reader_.readRow(stored_.data(), width, pixels_.data());
    widenRow(pixels_, samples_);
    horizontalPass(horizontal_, samples_, ring_.row(y), width_);
    ring_.setOpaque(y, opaque);
  }

  // Emits every destination row whose taps have all arrived by source row `y`.
  void emitRowsReadyAt(int64_t y) {
    while (nextRow_ < vertical_.destinationSize() && newestTap(nextRow_) <= y) {
      emitRow(nextRow_);
      ++nextRow_;
    }
  }

  int64_t newestTap(size_t row) const {
    if (vertical_.tapCount(row) == 0) return -1;
    return vertical_.source[vertical_.tapBegin[row + 1] - 1];
  }

  bool tapsOpaque(size_t row) const {
    for (size_t k = vertical_.tapBegin[row]; k < vertical_.tapBegin[row + 1]; ++k) {
      if (!ring_.opaque(vertical_.source[k])) return false;
    }
    return true;
  }

  // Sums the first `values` values of every tap's row into sums_, a block at a
  // time so that the block of sums stays in the cache while the taps pass over it.
  void verticalPass(size_t row, size_t values) {
    for (size_t begin = 0; begin < values; begin += kBlock) {
      const size_t end = std::min(values, begin + kBlock);
      double* sums = sums_.data();
      std::fill(sums + begin, sums + end, 0.0);
      for (size_t k = vertical_.tapBegin[row]; k < vertical_.tapBegin[row + 1]; ++k) {
        const double w = vertical_.weight[k];
        const double* tapRow = ring_.row(vertical_.source[k]);
        for (size_t i = begin; i < end; ++i) sums[i] += w * tapRow[i];
      }
    }
  }

  void emitRow(size_t row) {
    uint8_t* out = canvas_.row(static_cast<int64_t>(row));
    if (tapsOpaque(row)) {
      verticalPass(row, kColourChannels * width_);
      writeOpaqueRow(out);
    } else {
      verticalPass(row, kChannels * width_);
      writeRow(out);
    }
  }

  // Alpha is exactly full here, so lowering colour to alpha is the clamp to
  // 65535 that highByte already makes.
  void writeOpaqueRow(uint8_t* out) const {
    const double* sums = sums_.data();
    const size_t width = width_;
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < kColourChannels; ++c) {
        out[kChannels * x + c] = highByte(sums[c * width + x]);
      }
      out[kChannels * x + kAlpha] = 255;
    }
  }

  // Colour never exceeds alpha in premultiplied pixels.
  void writeRow(uint8_t* out) const {
    const double* sums = sums_.data();
    const size_t width = width_;
    for (size_t x = 0; x < width; ++x) {
      const double alpha = sums[kAlpha * width + x];
      for (size_t c = 0; c < kColourChannels; ++c) {
        out[kChannels * x + c] = highByte(std::min(sums[c * width + x], alpha));
      }
      out[kChannels * x + kAlpha] = highByte(alpha);
    }
  }

  RowSource& source_;
  PixelReader reader_;
  AxisWeights horizontal_;
  AxisWeights vertical_;
  size_t width_;
  std::vector<uint8_t> stored_;
  std::vector<Rgba16> pixels_;
  std::vector<Sample> samples_;
  RowRing ring_;
  std::vector<double> sums_;
  Image canvas_;
  size_t nextRow_ = 0;
};

}  // namespace

Result<Image> resampleToCanvas(RowSource& source, int64_t canvasWidth, int64_t canvasHeight) {
  const ImageInfo& info = source.info();
  if (info.width <= 0 || info.height <= 0 || canvasWidth <= 0 || canvasHeight <= 0) {
    return Error("resampler: nothing to resample: " + std::to_string(info.width) + "x" +
                 std::to_string(info.height) + " onto " + std::to_string(canvasWidth) + "x" +
                 std::to_string(canvasHeight));
  }
  return StreamedResampler(source, canvasWidth, canvasHeight).run();
}

}  // namespace imgb64::convert
