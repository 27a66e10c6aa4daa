#include "codec/png/chunks/iccp.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include <libdeflate.h>

#include "base/byte_order.h"
#include "codec/png/chunks/chunks.h"

namespace imgb64::codec {
namespace {

constexpr size_t kMaxNameBytes = 79;
// The first guess at the inflated size; it doubles up to the limit.
constexpr size_t kFirstGuess = 64 * 1024;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The longest iCCP data that is read, for a profile of at most `limit` bytes:
// twice that, and a kilobyte for the name and the zlib stream's own bytes.
// Deflate adds 5 bytes to every 65,535 that it cannot compress, so that only a
// stream padded out with empty blocks is longer; such a chunk is taken for one
// whose profile is too large, and never held, since its data, read whole, may
// be as large as the file.
size_t longestIccpData(size_t limit) { return 2 * limit + 1024; }

// The type, data and CRC of a chunk: empty when the content ends before they do.
std::vector<uint8_t> readChunkBody(base::ByteSource& content, const PngChunk& chunk) {
  std::vector<uint8_t> body(chunk.length + size_t{8});
  if (content.readAt(chunk.pos + 4, body) < body.size()) return {};
  return body;
}

// The CRC covers the type and the data, and follows them.
bool checksumHolds(std::span<const uint8_t> body) {
  const size_t covered = body.size() - 4;
  return libdeflate_crc32(0, body.data(), covered) == readBigEndian32(body.data() + covered);
}

}  // namespace

std::vector<uint8_t> readIccpProfile(std::span<const uint8_t> data, size_t limit) {
  const size_t searched = std::min(data.size(), kMaxNameBytes + 1);
  const auto nul = std::find(data.begin(), data.begin() + static_cast<ptrdiff_t>(searched), 0);
  const auto nameBytes = static_cast<size_t>(nul - data.begin());
  if (nameBytes == 0 || nameBytes > kMaxNameBytes || nameBytes + 2 > data.size()) return {};
  if (data[nameBytes + 1] != 0) return {};
  const std::span<const uint8_t> stream = data.subspan(nameBytes + 2);

  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  // Like the profile's buffer, which may not be had either: the image is not
  // decoded without the colours its profile gives.
  if (!decompressor) throw std::bad_alloc();
  std::vector<uint8_t> profile;
  for (size_t room = std::min(kFirstGuess, limit);; room = std::min(2 * room, limit)) {
    profile.resize(room);
    size_t in = 0;
    size_t out = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor.get(), stream.data(), stream.size(), profile.data(), room, &in, &out);
    if (result == LIBDEFLATE_SUCCESS) {
      if (in != stream.size() || out == 0) return {};
      profile.resize(out);
      return profile;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == limit) return {};
  }
}

PngIccChunks findIccChunks(base::ByteSource& source, size_t limit) {
  base::ByteWindow content(source);
  PngIccChunks found;
  bool usable = true;
  bool earlyEnough = true;  // no PLTE or IDAT yet
  for (std::optional<PngChunk> chunk = pngChunkAt(content, kPngSignature.size()); chunk;
       chunk = pngChunkAt(content, chunk->end())) {
    const std::string_view type = chunk->type();
    if (type == "IEND") break;
    if (!chunk->whole) break;
    if (type == "PLTE" || type == "IDAT") earlyEnough = false;
    if (type == "iCCP") {
      found.chunks.emplace_back(chunk->pos, chunk->end());
      usable = usable && found.chunks.size() == 1 && earlyEnough;
      if (!usable || chunk->length > longestIccpData(limit)) continue;
      const std::vector<uint8_t> body = readChunkBody(source, *chunk);
      usable = !body.empty() && checksumHolds(body);
      if (usable) found.profile = readIccpProfile(std::span(body).subspan(4, chunk->length), limit);
    }
  }
  if (!usable) found.profile.clear();
  return found;
}

}  // namespace imgb64::codec
