#include "resample/resampler.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resample/kernels.h"
#include "resample/pixel_reader.h"
#include "resample/weights.h"
#include "resample/ycbcr_block.h"

namespace imgb64::resample {
namespace {

// Bytes of a block's values for one strip: it stays in the second-level cache
// between filling and summing it, and a strip is wide enough that the source
// pixels shared with its neighbours are few.
constexpr size_t kStripBytes = 128 * 1024;

// Source rows are read a batch at a time and only then resampled, so that the
// decoder runs several rows on end. A batch stays small enough to share the
// second-level cache with the strip's block and the ring of resampled rows:
// batches of 2 MiB made a photo's conversion 8 to 15 % slower on one core, as
// the rows went out to the third-level cache and back. A batch holds whole
// blocks of rows, at most this many bytes of them unless one block is larger.
constexpr size_t kBatchBytes = 64 * 1024;
constexpr size_t kMaxBatchRows = 256;

// Doubles starting on a cache line, so that no vector load of a block's values
// straddles two lines.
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

// The working values of a pixel: grey layouts need one channel (R = G = B),
// layouts without alpha three; the rest all four.
size_t workingChannels(const image::ImageInfo& info) {
  switch (info.layout) {
    case image::Layout::kGray8:
    case image::Layout::kGray16:
      return 1;
    case image::Layout::kYCbCr:
    case image::Layout::kCmyk:
      return 3;
    default:
      return info.opaque ? 3 : 4;
  }
}

// The horizontally resampled rows that the vertical pass still needs, each as
// one plane of destination pixels per working channel, with whether its
// source row was opaque.
class RowRing {
 public:
  RowRing(size_t rows, size_t values)
      : rows_(rows), stride_(values), values_(rows * stride_), opaque_(rows, false) {}
  RowRing(const RowRing&) = delete;
  RowRing& operator=(const RowRing&) = delete;

  double* row(int64_t sourceRow) { return values_.data() + slot(sourceRow) * stride_; }
  bool opaque(int64_t sourceRow) const { return opaque_[slot(sourceRow)]; }
  void setOpaque(int64_t sourceRow, bool opaque) { opaque_[slot(sourceRow)] = opaque; }

 private:
  size_t slot(int64_t sourceRow) const { return static_cast<size_t>(sourceRow) % rows_; }

  size_t rows_;
  size_t stride_;
  AlignedValues values_;
  std::vector<bool> opaque_;
};

// Source rows are read and resampled across eight at a time, strip by strip,
// so that a vector holds one channel of several rows; canvas rows are emitted
// as soon as their taps have all arrived.
class StreamedResampler {
 public:
  StreamedResampler(image::RowSource& source, int64_t canvasWidth, int64_t canvasHeight)
      : source_(source),
        reader_(source.info().layout, source.info().palette),
        bytesPerPixel_(image::bytesPerPixel(source.info().layout)),
        channels_(workingChannels(source.info())),
        horizontal_(
            padWeights(computeAxisWeights(source.info().width, canvasWidth), source.info().width)),
        strips_(stripsOf(horizontal_, static_cast<size_t>(source.info().width),
                         kStripBytes / (kBlockRows * channels_ * sizeof(double)))),
        widestStrip_(widestOf(strips_)),
        vertical_(computeAxisWeights(source.info().height, canvasHeight)),
        width_(static_cast<size_t>(canvasWidth)),
        spans_(source.info().layout == image::Layout::kYCbCr ? source.componentSpans()
                                                             : std::nullopt),
        batchRows_(batchRowsOf(storedBytes(), source.info().height)),
        stored_(storedRows()),
        ycbcrBlock_(spans_ && channels_ == 3 && fillsYCbCrBlock(*spans_)),
        planes_(ycbcrBlock_ ? 0 : kBlockRows * channels_ * widestStrip_),
        block_(widestStrip_ * kBlockRows * channels_),
        // A block's rows land before the rows ready at its first are emitted,
        // so the ring keeps a block's rows more than the window.
        ring_(sourceWindow(vertical_) + kBlockRows, channels_ * width_),
        columnBytes_(channels_ * width_),
        canvas_(image::makeImage(canvasWidth, canvasHeight, image::Layout::kPremulRgba8)) {
    if (ycbcrBlock_) return;
    for (size_t r = 0; r < kBlockRows; ++r) {
      for (size_t c = 0; c < channels_; ++c) {
        rowPlanes_[r][c] = planes_.data() + (r * channels_ + c) * widestStrip_;
        blockPlanes_[r][c] = rowPlanes_[r][c];
      }
    }
  }

  Result<image::Image> run() {
    const int64_t sourceHeight = source_.info().height;
    for (int64_t y = 0; y < sourceHeight; y += batchRows_) {
      const int64_t rows = std::min(batchRows_, sourceHeight - y);
      for (int64_t r = 0; r < rows; ++r) {
        if (Status status = readSourceRow(static_cast<size_t>(r)); !status) return status.error();
      }
      for (int64_t first = 0; first < rows; first += kBlockRows) {
        const int64_t blockRows = std::min<int64_t>(kBlockRows, rows - first);
        resampleBlockAt(y + first, static_cast<size_t>(first), static_cast<size_t>(blockRows));
        emitRowsReadyAt(y + first + blockRows - 1);
      }
    }
    emitRowsReadyAt(sourceHeight);
    return std::move(canvas_);
  }

 private:
  // The bytes of one stored source row: its components, when the source
  // holds them apart, or the row as its layout stores it.
  std::vector<size_t> storedBytes() const {
    const auto width = static_cast<size_t>(source_.info().width);
    if (!spans_) return {width * bytesPerPixel_};
    std::vector<size_t> bytes;
    for (size_t span : *spans_) bytes.push_back((width + span - 1) / span);
    return bytes;
  }

  static int64_t batchRowsOf(const std::vector<size_t>& storedBytes, int64_t height) {
    size_t rowBytes = 0;
    for (size_t bytes : storedBytes) rowBytes += bytes;
    const size_t blocks = kBatchBytes / (std::max<size_t>(rowBytes, 1) * kBlockRows);
    const size_t rows = std::clamp(blocks * kBlockRows, kBlockRows, kMaxBatchRows);
    return std::min(static_cast<int64_t>(rows), height);
  }

  std::vector<std::vector<uint8_t>> storedRows() const {
    const std::vector<size_t> bytes = storedBytes();
    std::vector<std::vector<uint8_t>> rows;
    for (int64_t r = 0; r < batchRows_; ++r) {
      for (size_t size : bytes) rows.emplace_back(size);
    }
    return rows;
  }

  // Into the stored row r of the batch.
  Status readSourceRow(size_t r) {
    if (!spans_) return source_.readRow(stored_[r].data());
    return source_.readComponents(componentsOf(r));
  }

  std::array<uint8_t*, 3> componentsOf(size_t r) {
    return {stored_[3 * r].data(), stored_[3 * r + 1].data(), stored_[3 * r + 2].data()};
  }

  static size_t widestOf(const std::vector<Strip>& strips) {
    size_t widest = 0;
    for (const Strip& strip : strips)
      widest = std::max(widest, strip.sourceEnd - strip.sourceBegin);
    return widest;
  }

  // The block of source rows from `y`, stored from row `first` of the batch:
  // `rows` of them, the last repeated up to a whole block; the repeats' results
  // land in ring slots that no canvas row reads. The strips cover every source
  // pixel, so a row is opaque when all its strips are.
  void resampleBlockAt(int64_t y, size_t first, size_t rows) {
    std::array<bool, kBlockRows> opaque;
    opaque.fill(true);
    std::array<double*, kBlockRows> ringRows;
    for (size_t r = 0; r < kBlockRows; ++r) ringRows[r] = ring_.row(y + static_cast<int64_t>(r));
    for (const Strip& strip : strips_) {
      fillStrip(strip, first, rows, opaque);
      resampleBlock(horizontal_, strip, channels_, block_.data(), ringRows, width_);
    }
    for (size_t r = 0; r < rows; ++r) ring_.setOpaque(y + static_cast<int64_t>(r), opaque[r]);
  }

  // The block's working values of the strip's source pixels.
  void fillStrip(const Strip& strip, size_t first, size_t rows,
                 std::array<bool, kBlockRows>& opaque) {
    const size_t pixels = strip.sourceEnd - strip.sourceBegin;
    if (ycbcrBlock_) {
      BlockComponents components;
      for (size_t r = 0; r < kBlockRows; ++r) {
        const size_t stored = first + std::min(r, rows - 1);
        for (size_t c = 0; c < 3; ++c) components[r][c] = stored_[3 * stored + c].data();
      }
      fillYCbCrBlock(components, (*spans_)[1], strip.sourceBegin, pixels, block_.data());
      return;
    }
    const size_t offset = strip.sourceBegin * bytesPerPixel_;
    for (size_t r = 0; r < kBlockRows; ++r) {
      const size_t stored = first + std::min(r, rows - 1);
      if (spans_) {
        const std::array<uint8_t*, 3> components = componentsOf(stored);
        reader_.readComponents({components[0], components[1], components[2]}, *spans_,
                               strip.sourceBegin, static_cast<int64_t>(pixels), channels_,
                               rowPlanes_[r]);
      } else {
        const bool rowOpaque =
            reader_.readRow(stored_[stored].data() + offset, static_cast<int64_t>(pixels),
                            channels_, rowPlanes_[r]);
        opaque[r] = opaque[r] && rowOpaque;
      }
    }
    fillBlock(blockPlanes_, pixels, channels_, block_.data());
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
    resampleColumns(tapRows_, std::span(vertical_.weight).subspan(begin, count), channels_ * width_,
                    columnBytes_.data());
    toCanvasPixels(columnBytes_.data(), width_, channels_, opaque,
                   canvas_.row(static_cast<int64_t>(row)));
  }

  image::RowSource& source_;
  PixelReader reader_;
  size_t bytesPerPixel_;
  size_t channels_;
  PaddedWeights horizontal_;
  std::vector<Strip> strips_;
  size_t widestStrip_;  // source pixels of the widest strip
  AxisWeights vertical_;
  size_t width_;
  std::optional<std::array<size_t, 3>> spans_;  // of a source read as its components
  int64_t batchRows_;
  std::vector<std::vector<uint8_t>> stored_;  // per row of the batch, or per component of each
  bool ycbcrBlock_;               // the block filled from the components by fillYCbCrBlock
  std::vector<uint16_t> planes_;  // else the reader's planes of the block's rows, one strip
  std::array<RowPlanes, kBlockRows> rowPlanes_{};
  BlockPlanes blockPlanes_{};
  AlignedValues block_;
  RowRing ring_;
  std::vector<uint8_t> columnBytes_;
  std::vector<const double*> tapRows_;
  image::Image canvas_;
  size_t nextRow_ = 0;
};

}  // namespace

Result<image::Image> resampleToCanvas(image::RowSource& source, int64_t canvasWidth,
                                      int64_t canvasHeight) {
  const image::ImageInfo& info = source.info();
  if (info.width <= 0 || info.height <= 0 || canvasWidth <= 0 || canvasHeight <= 0) {
    return Error("resampler: nothing to resample: " + std::to_string(info.width) + "x" +
                 std::to_string(info.height) + " onto " + std::to_string(canvasWidth) + "x" +
                 std::to_string(canvasHeight));
  }
  return StreamedResampler(source, canvasWidth, canvasHeight).run();
}

}  // namespace imgb64::resample
