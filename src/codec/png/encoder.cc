/*
 * Turns an image into a complete PNG file held in memory. encodePng checks the size, lets
 * pngPixelFormatOf choose colour type and depth, and passes that one format to the functions that
 * write the header and the rows, so that both agree. The rows are laid out and filtered in one
 * buffer, compressed as a single zlib stream and then cut into IDAT chunks. Raw scanlines,
 * compressed stream and finished file are separate buffers, so a large image needs memory for more
 * than its pixels. A failure comes back as an Error before any chunk is written.
 */
#include "codec/png/encoder.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <libdeflate.h>

#include "base/byte_order.h"
#include "codec/png/chunks/chunks.h"
#include "codec/png/filter.h"
#include "codec/png/pixels.h"

namespace imgb64::codec {
namespace {

constexpr int kDeflateLevel = 6;
constexpr size_t kMaxPaletteEntries = 256;

struct CompressorDeleter {
  // Lets unique_ptr free the compressor on every way out of zlibCompress, the error returns
  // included.
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

Result<std::vector<uint8_t>> zlibCompress(std::span<const uint8_t> data) {
  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kDeflateLevel));
  if (!compressor) return Error("png: out of memory").causedByShortage();
  // The bound is the largest size the stream can reach for this input, so the compressor does not
  // run out of room; the vector is cut to the real size afterwards.
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
  const size_t size =
      libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (size == 0) return Error("png: compression failed");
  out.resize(size);
  return out;
}

// Every row as its filter type byte and filtered samples; paletted rows stay
// unfiltered.
std::vector<uint8_t> scanlines(const image::Image& image, const PngPixelFormat& format) {
  const size_t rowBytes = format.rowBytes(image.width);
  // One extra byte a row holds the filter type: 10 truecolour pixels at 8 bits take 30 + 1 bytes,
  // so row 2 starts at byte 62.
  std::vector<uint8_t> out((rowBytes + 1) * static_cast<size_t>(image.height));
  // The row above the first counts as zeros, which is what the filters must see there.
  std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
  for (int64_t y = 0; y < image.height; ++y) {
    uint8_t* line = out.data() + static_cast<size_t>(y) * (rowBytes + 1);
    if (format.colourType == kPngPaletted) {
      line[0] = 0;
      writePngRow(image, y, format, line + 1);
      continue;
    }
    writePngRow(image, y, format, current.data());
    filterRow(current, previous, format.filterDistance(), line);
    // Filters predict from unfiltered bytes, so the row just written becomes the one above and the
    // older buffer is reused. Swapping exchanges the storage and copies no pixels.
    std::swap(previous, current);
  }
  return out;
}

std::vector<uint8_t> headerData(const image::Image& image, const PngPixelFormat& format) {
  std::vector<uint8_t> data;
  // The casts lose nothing because encodePng has already passed both sides through checkPngSize.
  appendBigEndian32(data, static_cast<uint32_t>(image.width));
  appendBigEndian32(data, static_cast<uint32_t>(image.height));
  // Compression, filter and interlace methods are all 0: deflate, adaptive, none.
  data.insert(data.end(), {format.bitDepth, format.colourType, 0, 0, 0});
  return data;
}

std::vector<uint8_t> paletteColours(const std::vector<image::PaletteEntry>& palette) {
  std::vector<uint8_t> data;
  for (const image::PaletteEntry& entry : palette)
    data.insert(data.end(), {entry.r, entry.g, entry.b});
  return data;
}

// The alphas up to and including the last entry that is not fully opaque;
// none when every entry is.
std::vector<uint8_t> paletteAlphas(const std::vector<image::PaletteEntry>& palette) {
  // The search runs from the back, and base() of the iterator found points one past that entry.
  // For alphas 255, 128, 255, 255 it stops at index 1 and base() is index 2, so 255 and 128 are
  // copied. If no entry matches, base() is begin() and nothing is copied. PNG decoders take
  // entries beyond the tRNS data as opaque.
  const auto lastTranslucent = std::find_if(
      palette.rbegin(), palette.rend(), [](const image::PaletteEntry& e) { return e.a != 255; });
  std::vector<uint8_t> data;
  std::transform(palette.begin(), lastTranslucent.base(), std::back_inserter(data),
                 [](const image::PaletteEntry& e) { return e.a; });
  return data;
}

}  // namespace

Status checkPngSize(int64_t width, int64_t height) {
  // Written as a 64-bit value because 2^32 does not fit a 32-bit int; sides below it fit the
  // header's four-byte fields.
  constexpr int64_t kLimit = int64_t{1} << 32;
  if (width <= 0 || height <= 0 || width >= kLimit || height >= kLimit) {
    return Error("png: invalid format: invalid image size: " + std::to_string(width) + "x" +
                 std::to_string(height));
  }
  return Status::success();
}

Result<std::vector<uint8_t>> encodePng(const image::Image& image) {
  if (Status status = checkPngSize(image.width, image.height); !status) return status.error();
  const std::optional<PngPixelFormat> format = pngPixelFormatOf(image);
  if (!format) return Error("png: unsupported pixel layout");
  const bool paletted = format->colourType == kPngPaletted;
  // Indices take at most 8 bits, so 256 entries is the most a row can refer to, and PNG does not
  // allow an empty PLTE. Checking here also keeps paletteDepth's answer of 8 bits sufficient.
  if (paletted && (image.palette.empty() || image.palette.size() > kMaxPaletteEntries)) {
    return Error("png: invalid format: palette of " + std::to_string(image.palette.size()) +
                 " entries");
  }
  Result<std::vector<uint8_t>> compressed = zlibCompress(scanlines(image, *format));
  if (!compressed) return compressed.error();

  std::vector<uint8_t> png(kPngSignature.begin(), kPngSignature.end());
  appendPngChunk(png, "IHDR", headerData(image, *format));
  if (paletted) {
    appendPngChunk(png, "PLTE", paletteColours(image.palette));
    // PNG wants tRNS after PLTE and before the first IDAT, so this order must stay. A wholly
    // opaque palette gets no tRNS.
    if (const std::vector<uint8_t> alphas = paletteAlphas(image.palette); !alphas.empty()) {
      appendPngChunk(png, "tRNS", alphas);
    }
  }
  const std::span<const uint8_t> stream = *compressed;
  // The cuts may fall anywhere, since a decoder joins the data of consecutive IDAT chunks back
  // into one stream. The last chunk takes whatever remains.
  for (size_t pos = 0; pos < stream.size(); pos += kMaxPngChunkData) {
    appendPngChunk(png, "IDAT",
                   stream.subspan(pos, std::min(kMaxPngChunkData, stream.size() - pos)));
  }
  appendPngChunk(png, "IEND", {});
  return png;
}

}  // namespace imgb64::codec
