#include "codec/png/decoder.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_window.h"
#include "codec/png/chunks/chunk_order.h"
#include "codec/png/chunks/iccp.h"

namespace imgb64::codec {
namespace {

// Chunks that libspng stores (text, colour profiles, EXIF), also once inflated,
// may not take more memory than this; a file that needs more is refused.
constexpr size_t kMaxChunkBytes = size_t{16} << 20;
constexpr size_t kMaxChunkCacheBytes = size_t{64} << 20;

using ByteRange = std::pair<size_t, size_t>;

// Whether an allocation of libspng's, or of the zlib stream it inflates, has
// failed on this thread since the last decoding context was made: zlib's
// failure reaches libspng's caller as a damaged stream.
thread_local bool allocationFailed = false;

void* noted(void* memory, size_t bytes) {
  if (memory == nullptr && bytes > 0) allocationFailed = true;
  return memory;
}
void* spngMalloc(size_t bytes) { return noted(std::malloc(bytes), bytes); }
void* spngRealloc(void* memory, size_t bytes) { return noted(std::realloc(memory, bytes), bytes); }
void* spngCalloc(size_t count, size_t size) { return noted(std::calloc(count, size), count * size); }
void spngFree(void* memory) { std::free(memory); }
spng_alloc kNotingAllocator{spngMalloc, spngRealloc, spngCalloc, spngFree};

// The text for a libspng error code. The content or its image data ending
// early reads "unexpected EOF"; limits and unknown critical chunks are
// unsupported features; everything else is malformed content.
Error pngCause(int code) {
  switch (code) {
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
      return Error("unexpected EOF");
    case SPNG_ECHUNK_LIMITS:
    case SPNG_EMEM:
    case SPNG_EOVERFLOW:
    case SPNG_ECHUNK_UNKNOWN_CRITICAL:
      return Error(std::string("png: unsupported feature: ") + spng_strerror(code));
    default:
      return Error(std::string("png: invalid format: ") + spng_strerror(code));
  }
}

// The failure for a libspng error code, a shortage of memory when an
// allocation failed.
Error pngError(int code) {
  Error error = pngCause(code);
  return code == SPNG_EMEM || allocationFailed ? error.causedByShortage() : error;
}

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Hands the content to libspng piece by piece, read through a window, leaving
// out the hidden byte ranges (the iCCP chunks, which the decoder reads
// itself), and remembers any read past its end. libspng takes content that
// ends inside IEND's checksum for complete (it mistakes that end of input for
// a chunk to discard), so a read past the end makes the file count as cut
// short even where libspng reports success.
class ContentStream {
 public:
  ContentStream(base::ByteSource& content, std::vector<ByteRange> hidden)
      : window_(content), hidden_(std::move(hidden)) {}

  static int read(spng_ctx*, void* self, void* dest, size_t length) {
    auto& stream = *static_cast<ContentStream*>(self);
    if (length > stream.visibleBytesLeft()) return stream.runOut();
    auto* out = static_cast<uint8_t*>(dest);
    while (length > 0) {
      stream.skipHidden();
      const uint64_t end = stream.next_ < stream.hidden_.size() ? stream.hidden_[stream.next_].first
                                                                : stream.window_.size();
      const std::span<const uint8_t> bytes =
          stream.window_.at(stream.pos_, std::min<uint64_t>(length, end - stream.pos_));
      // The content ends sooner than its size told.
      if (bytes.empty()) return stream.runOut();
      std::memcpy(out, bytes.data(), bytes.size());
      stream.pos_ += bytes.size();
      out += bytes.size();
      length -= bytes.size();
    }
    return 0;
  }

  bool ranOut() const { return ranOut_; }

 private:
  int runOut() {
    ranOut_ = true;
    return SPNG_IO_EOF;
  }

  void skipHidden() {
    while (next_ < hidden_.size() && pos_ >= hidden_[next_].first) {
      pos_ = std::max<uint64_t>(pos_, hidden_[next_].second);
      ++next_;
    }
  }

  // The bytes from here to the end that are not hidden.
  uint64_t visibleBytesLeft() {
    skipHidden();
    const uint64_t size = window_.size();
    uint64_t left = size - std::min(size, pos_);
    for (size_t i = next_; i < hidden_.size(); ++i) {
      left -=
          std::min<uint64_t>(size, hidden_[i].second) - std::min<uint64_t>(size, hidden_[i].first);
    }
    return left;
  }

  base::ByteWindow window_;
  std::vector<ByteRange> hidden_;  // in order, within the content, not overlapping
  uint64_t pos_ = 0;
  size_t next_ = 0;  // the first hidden range not yet passed
  bool ranOut_ = false;
};

// A libspng decoding context and the stream it reads from.
struct Spng {
  std::unique_ptr<ContentStream> stream;
  Context ctx;  // declared last, so freed before the stream
};

// Every checksum is verified, ancillary chunks' included; gamma stays off, so
// samples come out as stored.
Result<Spng> newSpng(base::ByteSource& content, std::vector<ByteRange> hidden) {
  allocationFailed = false;
  Spng spng{std::make_unique<ContentStream>(content, std::move(hidden)),
            Context(spng_ctx_new2(&kNotingAllocator, 0))};
  if (!spng.ctx) return pngError(SPNG_EMEM);
  spng_ctx* ctx = spng.ctx.get();
  int ret = spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (ret == SPNG_OK) ret = spng_set_chunk_limits(ctx, kMaxChunkBytes, kMaxChunkCacheBytes);
  if (ret == SPNG_OK) ret = spng_set_png_stream(ctx, &ContentStream::read, spng.stream.get());
  if (ret != SPNG_OK) return pngError(ret);
  return spng;
}

// How libspng is asked to decode a file, and what the rows come out as.
struct Decoding {
  image::ImageInfo info;
  int format = SPNG_FMT_PNG;
  int flags = 0;
  int bitDepth = 8;     // of the file
  size_t rowBytes = 0;  // of one row as libspng writes it
  bool interlaced = false;
  std::vector<ByteRange> hidden;  // of the content, from libspng
};

// Reads the chunks after the image data, up to IEND.
Status readTrailingChunks(const Spng& spng) {
  if (int ret = spng_decode_chunks(spng.ctx.get()); ret != SPNG_OK) return pngError(ret);
  if (spng.stream->ranOut()) return pngError(SPNG_IO_EOF);
  return Status::success();
}

// PLTE entries with their alphas from tRNS (opaque where tRNS is shorter).
Result<std::vector<image::PaletteEntry>> readPalette(spng_ctx* ctx) {
  spng_plte plte{};
  if (int ret = spng_get_plte(ctx, &plte); ret != SPNG_OK) return pngError(ret);
  spng_trns trns{};
  const int ret = spng_get_trns(ctx, &trns);
  if (ret != SPNG_OK && ret != SPNG_ECHUNKAVAIL) return pngError(ret);
  std::vector<image::PaletteEntry> palette(plte.n_entries);
  for (uint32_t i = 0; i < plte.n_entries; ++i) {
    const spng_plte_entry& entry = plte.entries[i];
    const uint8_t alpha = i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
    palette[i] = {entry.red, entry.green, entry.blue, alpha};
  }
  return palette;
}

Result<bool> hasTransparencyChunk(spng_ctx* ctx) {
  spng_trns trns{};
  const int ret = spng_get_trns(ctx, &trns);
  if (ret != SPNG_OK && ret != SPNG_ECHUNKAVAIL) return pngError(ret);
  return ret == SPNG_OK;
}

// Greyscale without transparency stays greyscale (low depths scaled to 8 bits
// by libspng, 16 bits as stored); palettes stay indices; everything else
// becomes straight RGBA at 8 or 16 bits, tRNS applied.
Status chooseLayout(spng_ctx* ctx, const spng_ihdr& ihdr, Decoding& decoding) {
  image::ImageInfo& info = decoding.info;
  const bool wide = ihdr.bit_depth == 16;
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
    Result<std::vector<image::PaletteEntry>> palette = readPalette(ctx);
    if (!palette) return palette.error();
    info.layout = image::Layout::kPaletted;
    info.palette = std::move(palette.value());
    decoding.format = SPNG_FMT_PNG;
    return Status::success();
  }
  Result<bool> transparency = hasTransparencyChunk(ctx);
  if (!transparency) return transparency.error();
  if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && !transparency.value()) {
    info.layout = wide ? image::Layout::kGray16 : image::Layout::kGray8;
    decoding.format = wide ? SPNG_FMT_PNG : SPNG_FMT_G8;
    return Status::success();
  }
  info.layout = wide ? image::Layout::kRgba16 : image::Layout::kRgba8;
  info.opaque = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR && !transparency.value();
  decoding.format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  decoding.flags = SPNG_DECODE_TRNS;
  return Status::success();
}

// Reads the header and the chunks before the image data, and settles the
// decoding. Huge sizes are refused right after the header, before anything
// is allocated for them.
Result<Decoding> readHeaders(spng_ctx* ctx, base::ByteSource& content) {
  spng_ihdr ihdr{};
  if (int ret = spng_get_ihdr(ctx, &ihdr); ret != SPNG_OK) return pngError(ret);
  if (Status status = image::checkPixelBudget(ihdr.width, ihdr.height); !status)
    return status.error();
  if (Status status = checkChunkOrder(content); !status) return status.error();
  Decoding decoding;
  decoding.info.format = image::Format::kPng;
  decoding.info.width = ihdr.width;
  decoding.info.height = ihdr.height;
  decoding.bitDepth = ihdr.bit_depth;
  decoding.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                    ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
  decoding.info.colourModel = grey ? image::ColourModel::kGray : image::ColourModel::kRgb;
  if (Status status = chooseLayout(ctx, ihdr, decoding); !status) return status.error();
  size_t imageBytes = 0;
  if (int ret = spng_decoded_image_size(ctx, decoding.format, &imageBytes); ret != SPNG_OK) {
    return pngError(ret);
  }
  decoding.rowBytes = imageBytes / ihdr.height;
  return decoding;
}

// Turns a row of palette indices as stored (1, 2, 4 or 8 bits, most
// significant bits first) into one byte per pixel, and refuses indices that
// the palette does not have. `stored` may equal `out` for 8-bit indices.
Status toPaletteIndices(const uint8_t* stored, int bitDepth, const image::ImageInfo& info,
                        uint8_t* out) {
  const unsigned mask = (1u << bitDepth) - 1;
  for (int64_t x = 0; x < info.width; ++x) {
    const int64_t bit = x * bitDepth;
    const int shift = 8 - bitDepth - static_cast<int>(bit % 8);
    out[x] = static_cast<uint8_t>((stored[bit / 8] >> shift) & mask);
    if (out[x] >= info.palette.size()) {
      return Error("png: invalid format: palette index out of range");
    }
  }
  return Status::success();
}

// Checks what libspng reports for a row: success for every row but the last,
// end of image for the last one. After the last row it reads the chunks that
// follow the image data, so that a bad checksum there still fails the image.
Status finishRow(const Spng& spng, int ret, bool last) {
  const int expected = last ? SPNG_EOI : SPNG_OK;
  // The image data not ending with the last row means it is incomplete.
  if (ret != expected) return pngError(ret == SPNG_OK ? SPNG_EIDAT_TOO_SHORT : ret);
  return last ? readTrailingChunks(spng) : Status::success();
}

// Serves the rows of a non-interlaced PNG as libspng decodes them one by one,
// so that no whole raster is held.
class StreamingPngSource : public image::RowSource {
 public:
  StreamingPngSource(Spng spng, Decoding decoding)
      : spng_(std::move(spng)), decoding_(std::move(decoding)) {
    if (decoding_.info.layout == image::Layout::kPaletted && decoding_.bitDepth < 8) {
      packed_.resize(decoding_.rowBytes);
    }
  }

  const image::ImageInfo& info() const override { return decoding_.info; }

  Status readRow(uint8_t* out) override {
    const image::ImageInfo& info = decoding_.info;
    if (next_ >= info.height) return Error("image: no more rows");
    const bool last = ++next_ == info.height;
    uint8_t* decoded = packed_.empty() ? out : packed_.data();
    const int ret = spng_decode_row(spng_.ctx.get(), decoded, decoding_.rowBytes);
    if (Status status = finishRow(spng_, ret, last); !status) return status;
    if (info.layout != image::Layout::kPaletted) return Status::success();
    return toPaletteIndices(decoded, decoding_.bitDepth, info, out);
  }

 private:
  Spng spng_;
  Decoding decoding_;
  std::vector<uint8_t> packed_;  // one row of 1-, 2- or 4-bit palette indices
  int64_t next_ = 0;
};

Result<std::unique_ptr<image::RowSource>> openStreaming(Spng spng, Decoding decoding) {
  const int ret = spng_decode_image(spng.ctx.get(), nullptr, 0, decoding.format,
                                    decoding.flags | SPNG_DECODE_PROGRESSIVE);
  if (ret != SPNG_OK) return pngError(ret);
  return std::unique_ptr<image::RowSource>(
      std::make_unique<StreamingPngSource>(std::move(spng), std::move(decoding)));
}

// Decodes every row of every Adam7 pass into one scratch row and drops it, so
// that image data that is short or damaged fails before decodeInterlaced takes
// memory for the whole raster: a file of a few bytes may announce 2 GiB.
Status checkInterlacedData(base::ByteSource& content, const Decoding& decoding) {
  Result<Spng> spng = newSpng(content, decoding.hidden);
  if (!spng) return spng.error();
  spng_ctx* ctx = spng->ctx.get();
  spng_ihdr ihdr{};
  int ret = spng_get_ihdr(ctx, &ihdr);
  if (ret == SPNG_OK) {
    ret = spng_decode_image(ctx, nullptr, 0, decoding.format,
                            decoding.flags | SPNG_DECODE_PROGRESSIVE);
  }
  std::vector<uint8_t> row(decoding.rowBytes);
  while (ret == SPNG_OK) ret = spng_decode_row(ctx, row.data(), row.size());
  return ret == SPNG_EOI ? Status::success() : pngError(ret);
}

// Adam7 passes visit every row several times, so interlaced files are decoded
// whole and then served from the raster.
Result<image::Image> decodeInterlaced(const Spng& spng, const Decoding& decoding) {
  const image::ImageInfo& info = decoding.info;
  // Zeroed: libspng merges the passes of packed indices into it bit by bit.
  std::vector<uint8_t> decoded(decoding.rowBytes * static_cast<size_t>(info.height));
  const int ret = spng_decode_image(spng.ctx.get(), decoded.data(), decoded.size(), decoding.format,
                                    decoding.flags);
  if (ret != SPNG_OK) return pngError(ret);
  if (Status status = readTrailingChunks(spng); !status) return status.error();
  image::Image image;
  if (info.layout == image::Layout::kPaletted) {
    image = image::makeImage(info.width, info.height, info.layout);
    image.palette = info.palette;
    for (int64_t y = 0; y < info.height; ++y) {
      const uint8_t* stored = decoded.data() + static_cast<size_t>(y) * decoding.rowBytes;
      if (Status status = toPaletteIndices(stored, decoding.bitDepth, info, image.row(y));
          !status) {
        return status.error();
      }
    }
  } else {
    image.width = info.width;
    image.height = info.height;
    image.layout = info.layout;
    image.pixels = std::move(decoded);
  }
  return image;
}

// Decodes the whole interlaced image at the first row read, not when opened, so
// that the memory it needs is only taken once the caller has seen the size.
class InterlacedPngSource : public image::RowSource {
 public:
  InterlacedPngSource(base::ByteSource& content, Spng spng, Decoding decoding)
      : content_(content), spng_(std::move(spng)), decoding_(std::move(decoding)) {
    decoding_.info.wholeImageBytes =
        decoding_.rowBytes * static_cast<size_t>(decoding_.info.height) * 2;
  }

  const image::ImageInfo& info() const override { return decoding_.info; }

  Status readRow(uint8_t* out) override {
    if (!raster_) {
      if (Status status = checkInterlacedData(content_, decoding_); !status) return status;
      Result<image::Image> image = decodeInterlaced(spng_, decoding_);
      if (!image) return image.error();
      raster_ = std::make_unique<image::RasterRowSource>(std::move(*image), decoding_.info);
    }
    return raster_->readRow(out);
  }

 private:
  base::ByteSource& content_;
  Spng spng_;
  Decoding decoding_;
  std::unique_ptr<image::RasterRowSource> raster_;
};

}  // namespace

Result<std::unique_ptr<image::RowSource>> openPng(base::ByteSource& content) {
  PngIccChunks icc = findIccChunks(content, image::kMaxIccProfileBytes);
  Result<Spng> spng = newSpng(content, icc.chunks);
  if (!spng) return spng.error();
  Result<Decoding> decoding = readHeaders(spng->ctx.get(), content);
  if (!decoding) return decoding.error();
  decoding->hidden = std::move(icc.chunks);
  decoding->info.iccProfile = std::move(icc.profile);
  if (decoding->interlaced) {
    return std::unique_ptr<image::RowSource>(std::make_unique<InterlacedPngSource>(
        content, std::move(*spng), std::move(decoding.value())));
  }
  return openStreaming(std::move(*spng), std::move(decoding.value()));
}

}  // namespace imgb64::codec
