#include "colour/converted_rows.h"

#include <utility>
#include <vector>

namespace imgb64::colour {
namespace {

// Rows of a layout converted by the ToSrgb, with the info of what they become.
class ConvertedRows final : public image::RowSource {
 public:
  ConvertedRows(std::unique_ptr<image::RowSource> source, std::unique_ptr<ToSrgb> toSrgb)
      : source_(std::move(source)), toSrgb_(std::move(toSrgb)), info_(source_->info()) {
    info_.layout = toSrgb_->rowLayout();
    if (info_.layout != source_->info().layout) {
      info_.opaque = true;  // YCbCr and CMYK have no alpha
      stored_.resize(static_cast<size_t>(info_.width) *
                     image::bytesPerPixel(source_->info().layout));
    }
    toSrgb_->convertPalette(info_.palette);
    if (info_.colourModel != image::ColourModel::kGray)
      info_.colourModel = image::ColourModel::kRgb;
    info_.iccProfile.clear();
  }

  const image::ImageInfo& info() const override { return info_; }

  Status readRow(uint8_t* out) override {
    uint8_t* row = stored_.empty() ? out : stored_.data();
    if (Status status = source_->readRow(row); !status) return status;
    toSrgb_->convertRow(row, info_.width, out);
    return Status::success();
  }

 private:
  std::unique_ptr<image::RowSource> source_;
  std::unique_ptr<ToSrgb> toSrgb_;
  image::ImageInfo info_;
  std::vector<uint8_t> stored_;  // a row as the source stores it, when it changes layout
};

}  // namespace

std::unique_ptr<image::RowSource> convertedRows(std::unique_ptr<image::RowSource> source,
                                                std::unique_ptr<ToSrgb> toSrgb) {
  return std::make_unique<ConvertedRows>(std::move(source), std::move(toSrgb));
}

}  // namespace imgb64::colour
