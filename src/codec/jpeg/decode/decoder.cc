#include "codec/jpeg/decode/decoder.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/jpeg/decode/raw_rows.h"
#include "codec/jpeg/libjpeg_glue.h"
#include "codec/jpeg/structure/exif_orientation.h"
#include "codec/jpeg/structure/icc_chunks.h"
#include "codec/jpeg/structure/structure.h"

#include <jerror.h>

namespace imgb64::codec {
namespace {

constexpr std::string_view kInvalid = "invalid JPEG format: ";
constexpr std::string_view kUnsupported = "unsupported JPEG feature: ";

Error invalidFormat(std::string_view reason) {
  return Error(std::string(kInvalid) + std::string(reason));
}

Error unsupportedFeature(std::string_view reason) {
  return Error(std::string(kUnsupported) + std::string(reason));
}

// The library's errors that refuse valid content it cannot decode, as opposed
// to malformed content.
bool meansUnsupportedFeature(int code) {
  switch (code) {
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CCIR601_NOTIMPL:
    case JERR_COMPONENT_COUNT:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_IMAGE_TOO_BIG:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
    case JERR_SOF_UNSUPPORTED:
      return true;
    default:
      return false;
  }
}

Error libraryFailure(const LibjpegErrorManager& errors) {
  return libjpegFailure(errors, meansUnsupportedFeature(errors.code)
                                    ? unsupportedFeature(errors.message)
                                    : invalidFormat(errors.message));
}

// True when every coefficient of every component has received all its bits,
// that is the progression of a progressive file has been completed.
bool progressionComplete(const jpeg_decompress_struct& cinfo) {
  if (cinfo.coef_bits == nullptr) return false;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

// True when the scans that jpeg_start_decompress has read code the whole
// frame. Scan data cut short is a warning that fails the decoding, and a file
// of one scan has every component in it (the library refuses a second scan),
// but a file of several scans whose stream ends, or meets an EOI marker,
// between two scans decodes without a warning: there a sequential file must
// have had every component in a scan, a progressive one must have completed
// its progression.
bool frameComplete(j_decompress_ptr cinfo, const LibjpegScanRecord& scans) {
  if (!jpeg_has_multiple_scans(cinfo)) return true;
  if (cinfo->progressive_mode) return progressionComplete(*cinfo);
  return scans.codedComponents == (uint32_t{1} << cinfo->num_components) - 1;
}

// True when a file of three components stores RGB samples, with no YCbCr
// transform: a file without a JFIF marker (which says YCbCr) whose components
// are identified as 'R', 'G', 'B', or whose Adobe marker says the samples are
// not transformed. libjpeg would let an Adobe marker overrule the identifiers.
bool storesRgb(const jpeg_decompress_struct& cinfo) {
  if (cinfo.saw_JFIF_marker) return false;
  const jpeg_component_info* const c = cinfo.comp_info;
  const bool namedRgb =
      c[0].component_id == 'R' && c[1].component_id == 'G' && c[2].component_id == 'B';
  return namedRgb || (cinfo.saw_Adobe_marker && cinfo.Adobe_transform == 0);
}

// The orientation of the first APP1 segment that holds EXIF data, or 1.
int exifOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    const std::span<const uint8_t> payload(m->data, m->data_length);
    if (m->marker == JPEG_APP0 + 1 && isExifPayload(payload)) return readExifOrientation(payload);
  }
  return 1;
}

// The ICC profile that the APP2 segments carry, or none.
std::vector<uint8_t> iccProfile(const jpeg_decompress_struct& cinfo) {
  std::vector<std::span<const uint8_t>> payloads;
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 2) payloads.emplace_back(m->data, m->data_length);
  }
  if (payloads.empty()) return {};
  return reassembleIccProfile(payloads, image::kMaxIccProfileBytes);
}

// Decodes one JPEG stream row by row through libjpeg. Every call into the
// library goes through runLibjpeg; after a failure the stream is done and every
// further read returns that failure.
class JpegRowSource final : public image::RowSource {
 public:
  explicit JpegRowSource(base::ByteSource& content) : window_(content) {}
  JpegRowSource(const JpegRowSource&) = delete;
  JpegRowSource& operator=(const JpegRowSource&) = delete;
  ~JpegRowSource() override {
    (void)runLibjpeg(errors_, [this] { jpeg_destroy_decompress(&cinfo_); });
  }

  // Reads the headers, chooses the layout and starts the decompression.
  Status open();

  const image::ImageInfo& info() const override { return info_; }
  Status readRow(uint8_t* out) override;
  std::optional<std::array<size_t, 3>> componentSpans() const override { return spans_; }
  Status readComponents(const std::array<uint8_t*, 3>& out) override;

 private:
  Status readHeader();
  Status chooseLayout();
  Status startDecompress();
  Status readScanline(uint8_t* out);
  Status beginRow();
  Status endRow();
  Status loadPlanes();
  Status finish();
  Status fail(Error error) {
    failure_ = std::move(error);
    return *failure_;
  }

  base::ByteWindow window_;
  LibjpegErrorManager errors_{};
  LibjpegWindowSource source_{};
  LibjpegScanRecord scans_{};
  jpeg_decompress_struct cinfo_{};  // zeroed, so that destroying it is safe at any stage
  image::ImageInfo info_;
  bool invertInk_ = false;
  bool started_ = false;
  std::optional<JpegRawRows> raw_;  // YCbCr files, unless libjpeg cannot repeat their chroma
  std::optional<std::array<size_t, 3>> spans_;  // known before the first row, for raw output
  int64_t next_ = 0;                            // rows handed out
  std::optional<Error> failure_;
};

Status JpegRowSource::open() {
  if (Status status = readHeader(); !status) return status;
  // A zero width or height never gets here: the library refuses it as an empty image.
  if (cinfo_.arith_code) return fail(unsupportedFeature("arithmetic coding"));
  info_.format = image::Format::kJpeg;
  info_.width = cinfo_.image_width;
  info_.height = cinfo_.image_height;
  if (Status budget = image::checkPixelBudget(info_.width, info_.height); !budget) return budget;
  if (Status status = chooseLayout(); !status) return status;
  info_.orientation = exifOrientation(cinfo_);
  info_.iccProfile = iccProfile(cinfo_);
  // A file of several scans is buffered whole as 16-bit coefficients.
  if (jpeg_has_multiple_scans(&cinfo_)) {
    info_.wholeImageBytes = static_cast<size_t>(info_.width) * static_cast<size_t>(info_.height) *
                            static_cast<size_t>(cinfo_.num_components) * 2;
  }
  return Status::success();
}

Status JpegRowSource::readHeader() {
  cinfo_.err = initErrorManager(errors_);
  const bool read = runLibjpeg(errors_, [this] {
    jpeg_create_decompress(&cinfo_);
    attachWindowSource(&cinfo_, source_, window_);
    attachScanRecord(&cinfo_, scans_);
    jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo_, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo_, TRUE);
  });
  if (!read) return fail(libraryFailure(errors_));
  return Status::success();
}

// Picks the output colour space for the file's components. Chroma is always
// repeated from the stored samples, never interpolated.
Status JpegRowSource::chooseLayout() {
  cinfo_.do_fancy_upsampling = FALSE;
  cinfo_.dct_method = JDCT_ISLOW;
  switch (cinfo_.num_components) {
    case 1:
      cinfo_.out_color_space = JCS_GRAYSCALE;
      info_.layout = image::Layout::kGray8;
      info_.colourModel = image::ColourModel::kGray;
      return Status::success();
    case 3:
      if (storesRgb(cinfo_)) {
        cinfo_.jpeg_color_space = JCS_RGB;
        cinfo_.out_color_space = JCS_EXT_RGBA;
        info_.layout = image::Layout::kRgba8;
      } else {
        cinfo_.jpeg_color_space = JCS_YCbCr;
        cinfo_.out_color_space = JCS_YCbCr;
        cinfo_.raw_data_out = JpegRawRows::suits(cinfo_) ? TRUE : FALSE;
        if (cinfo_.raw_data_out) spans_ = JpegRawRows::spans(cinfo_);
        info_.layout = image::Layout::kYCbCr;
      }
      return Status::success();
    case 4:
      // libjpeg turns YCCK into CMYK. Files with an Adobe marker store the inks
      // inverted (255 = no ink), files without one store them as they are.
      cinfo_.out_color_space = JCS_CMYK;
      info_.layout = image::Layout::kCmyk;
      info_.colourModel = image::ColourModel::kCmyk;
      invertInk_ = cinfo_.saw_Adobe_marker;
      return Status::success();
    default:
      return fail(unsupportedFeature(std::to_string(cinfo_.num_components) + " colour components"));
  }
}

// Starts the decompression at the first row read, so that the memory a file of
// several scans needs (it is read whole here) is only taken once the caller
// has seen the size.
Status JpegRowSource::startDecompress() {
  if (!runLibjpeg(errors_, [this] { jpeg_start_decompress(&cinfo_); })) {
    return fail(libraryFailure(errors_));
  }
  if (!frameComplete(&cinfo_, scans_)) return fail(invalidFormat("Premature end of JPEG file"));
  // The rows go straight into the caller's buffer, which is sized for the layout.
  if (static_cast<size_t>(cinfo_.output_components) != image::bytesPerPixel(info_.layout)) {
    return fail(unsupportedFeature("unexpected output components"));
  }
  if (cinfo_.raw_data_out) raw_.emplace(cinfo_);
  return Status::success();
}

Status JpegRowSource::beginRow() {
  if (failure_) return *failure_;
  if (next_ >= info_.height) return Error("image: no more rows");
  if (!started_) {
    started_ = true;
    if (Status status = startDecompress(); !status) return status;
  }
  return Status::success();
}

Status JpegRowSource::endRow() {
  if (++next_ == info_.height) return finish();
  return Status::success();
}

Status JpegRowSource::readRow(uint8_t* out) {
  if (Status status = beginRow(); !status) return status;
  if (raw_) {
    if (Status status = loadPlanes(); !status) return status;
    raw_->writeRow(out);
  } else if (Status status = readScanline(out); !status) {
    return status;
  }
  if (invertInk_) {
    const size_t size = static_cast<size_t>(info_.width) * image::bytesPerPixel(info_.layout);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(255 - out[i]);
  }
  return endRow();
}

Status JpegRowSource::readComponents(const std::array<uint8_t*, 3>& out) {
  if (!spans_) return image::RowSource::readComponents(out);
  if (Status status = beginRow(); !status) return status;
  if (Status status = loadPlanes(); !status) return status;
  raw_->copyRow(out);
  return endRow();
}

Status JpegRowSource::readScanline(uint8_t* out) {
  JSAMPROW row = out;
  JDIMENSION rows = 0;
  if (!runLibjpeg(errors_, [this, &row, &rows] { rows = jpeg_read_scanlines(&cinfo_, &row, 1); })) {
    return fail(libraryFailure(errors_));
  }
  if (rows != 1) return fail(invalidFormat("Premature end of JPEG file"));
  return Status::success();
}

// A new row of MCUs is read when the planes are used up, which is when
// libjpeg would decode it for the scanline reads as well.
Status JpegRowSource::loadPlanes() {
  if (!raw_->needsPlanes()) return Status::success();
  JpegRawRows* const raw = &*raw_;
  JDIMENSION rows = 0;
  if (!runLibjpeg(errors_, [this, raw, &rows] { rows = raw->readPlanes(&cinfo_); })) {
    return fail(libraryFailure(errors_));
  }
  if (rows == 0) return fail(invalidFormat("Premature end of JPEG file"));
  return Status::success();
}

// Reads the rest of the stream up to its EOI marker once the last row is out,
// so that a failure the library meets there is reported by the last row read.
Status JpegRowSource::finish() {
  if (!runLibjpeg(errors_, [this] { jpeg_finish_decompress(&cinfo_); })) {
    return fail(libraryFailure(errors_));
  }
  return Status::success();
}

}  // namespace

Result<std::unique_ptr<image::RowSource>> openJpeg(base::ByteSource& content) {
  if (endsInsideMarkerSegment(content)) return Error("unexpected EOF");
  auto source = std::make_unique<JpegRowSource>(content);
  if (Status status = source->open(); !status) return status.error();
  return std::unique_ptr<image::RowSource>(std::move(source));
}

}  // namespace imgb64::codec
