#include "convert/resampler.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "convert/pixel_reader.h"
#include "convert/resample_kernels.h"
#include "convert/resample_weights.h"

namespace imgb64::convert {
namespace {

constexpr size_t kChannels = 4;
// Source pixels per strip: a row pair's widened strip (64 bytes a pixel) and
// the strip's weights stay in the first-level cache between the passes over it.
constexpr size_t kStripPixels = 256;

// Doubles starting on a cache line, so that no vector load of a pixel pair's
// eight values straddles two lines.
class AlignedValues {
 public:
  explicit AlignedValues(size_t count) : storage_(count + kSlack) {
    void* start = storage_.data();
    size_t space = storage_.size() * sizeof(double);
    data_ = static_cast<double*>(std::align(kLine, count * sizeof(double), start, space));
  }
  AlignedValues(const AlignedValues&) = delete;
  AlignedValues& operator=(const AlignedValues&) = delete;

  double* data() { return data_; }

 private:
  static constexpr size_t kLine = 64;
  static constexpr size_t kSlack = kLine / sizeof(double);

  std::vector<double> storage_;
  double* data_;
};

// The horizontally resampled rows that the vertical pass still needs, each as
// R, G, B, A per destination pixel, with whether its source row was opaque.
class RowRing {
 public:
  RowRing(size_t rows, size_t width)
      : rows_(rows), width_(width), values_(rows * kChannels * width), opaque_(rows, false) {}
  RowRing(const RowRing&) = delete;
  RowRing& operator=(const RowRing&) = delete;

  double* row(int64_t sourceRow) { return values_.data() + slot(sourceRow) * kChannels * width_; }
  bool opaque(int64_t sourceRow) const { return opaque_[slot(sourceRow)]; }
  void setOpaque(int64_t sourceRow, bool opaque) { opaque_[slot(sourceRow)] = opaque; }

 private:
  size_t slot(int64_t sourceRow) const { return static_cast<size_t>(sourceRow) % rows_; }

  size_t rows_;
  size_t width_;
  AlignedValues values_;
  std::vector<bool> opaque_;
};

// Source rows are read and resampled across two at a time, which lets one
// vector hold both rows' channels, strip by strip; canvas rows are emitted as
// soon as their taps have all arrived.
class StreamedResampler {
 public:
  StreamedResampler(RowSource& source, int64_t canvasWidth, int64_t canvasHeight)
      : source_(source),
        reader_(source.info().layout, source.info().palette),
        bytesPerPixel_(bytesPerPixel(source.info().layout)),
        horizontal_(
            padWeights(computeAxisWeights(source.info().width, canvasWidth), source.info().width)),
        strips_(stripsOf(horizontal_, static_cast<size_t>(source.info().width), kStripPixels)),
        vertical_(computeAxisWeights(source.info().height, canvasHeight)),
        width_(static_cast<size_t>(canvasWidth)),
        stored_{std::vector<uint8_t>(static_cast<size_t>(source.info().width) * bytesPerPixel_),
                std::vector<uint8_t>(static_cast<size_t>(source.info().width) * bytesPerPixel_)},
        pixels_(2 * widestStrip()),
        pair_(widestStrip() * kPairValues),
        // The second row of a pair lands before the rows ready at the first are
        // emitted, so the ring keeps one row more than the window.
        ring_(sourceWindow(vertical_) + 1, width_),
        canvas_(makeImage(canvasWidth, canvasHeight, Layout::kPremulRgba8)) {}

  Result<Image> run() {
    const int64_t sourceHeight = source_.info().height;
    for (int64_t y = 0; y < sourceHeight; y += 2) {
      const bool second = y + 1 < sourceHeight;
      if (Status status = source_.readRow(stored_[0].data()); !status) return status.error();
      if (second) {
        if (Status status = source_.readRow(stored_[1].data()); !status) return status.error();
      }
      resamplePair(y, second);
      emitRowsReadyAt(second ? y + 1 : y);
    }
    emitRowsReadyAt(sourceHeight);
    return std::move(canvas_);
  }

 private:
  size_t widestStrip() const {
    size_t widest = 0;
    for (const Strip& strip : strips_)
      widest = std::max(widest, strip.sourceEnd - strip.sourceBegin);
    return widest;
  }

  // Without a second row the pair's second half holds stale values, which land
  // in a ring slot that no canvas row reads. The strips cover every source
  // pixel, so a row is opaque when all its strips are.
  void resamplePair(int64_t y, bool second) {
    std::array<bool, 2> opaque{true, true};
    for (const Strip& strip : strips_) {
      const size_t pixels = strip.sourceEnd - strip.sourceBegin;
      const size_t offset = strip.sourceBegin * bytesPerPixel_;
      const std::array<bool, 2> stripOpaque =
          reader_.readRows(stored_[0].data() + offset, stored_[1].data() + offset,
                           static_cast<int64_t>(pixels), pixels_.data());
      opaque = {opaque[0] && stripOpaque[0], opaque[1] && stripOpaque[1]};
      widenPixels(pixels_.data(), 2 * pixels, pair_.data());
      resampleRowPair(horizontal_, strip, pair_.data(), ring_.row(y), ring_.row(y + 1));
    }
    ring_.setOpaque(y, opaque[0]);
    if (second) ring_.setOpaque(y + 1, opaque[1]);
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

  void emitRow(size_t row) {
    const size_t begin = vertical_.tapBegin[row];
    const size_t count = vertical_.tapCount(row);
    tapRows_.clear();
    bool opaque = true;
    for (size_t k = begin; k < begin + count; ++k) {
      tapRows_.push_back(ring_.row(vertical_.source[k]));
      opaque = opaque && ring_.opaque(vertical_.source[k]);
    }
    resampleColumns(tapRows_, std::span(vertical_.weight).subspan(begin, count), kChannels * width_,
                    opaque, canvas_.row(static_cast<int64_t>(row)));
  }

  RowSource& source_;
  PixelReader reader_;
  size_t bytesPerPixel_;
  PaddedWeights horizontal_;
  std::vector<Strip> strips_;
  AxisWeights vertical_;
  size_t width_;
  std::array<std::vector<uint8_t>, 2> stored_;
  std::vector<Rgba16> pixels_;  // a strip of both rows, side by side
  AlignedValues pair_;
  RowRing ring_;
  std::vector<const double*> tapRows_;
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
