/*
 * Follows a TIFF structure from its byte-order mark through the magic number and the offset of
 * IFD0 to the orientation entry. Offsets count from the byte-order mark, not from the start of the
 * payload. After that mark the fields are read through TiffReader, which gives an empty optional
 * for a read out of bounds. An empty optional never equals a number, so a failed read ends in
 * kNoTransform like a wrong value does.
 */
#include "codec/jpeg/structure/exif_orientation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace imgb64::codec {
namespace {

constexpr std::array<uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kTiffMagic = 42;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kIfdEntrySize = 12;
constexpr int kNoTransform = 1;

// Reads unsigned integers at offsets of a TIFF structure, in its byte order,
// refusing any read that would leave the buffer.
class TiffReader {
 public:
  TiffReader(std::span<const uint8_t> tiff, bool littleEndian)
      : tiff_(tiff), littleEndian_(littleEndian) {}

  std::optional<uint16_t> u16(uint64_t offset) const {
    auto value = read(offset, 2);
    if (!value) return std::nullopt;
    return static_cast<uint16_t>(*value);
  }
  std::optional<uint32_t> u32(uint64_t offset) const { return read(offset, 4); }
  bool holds(uint64_t offset, uint64_t length) const {
    // Tests the offset first, so that the subtraction cannot wrap, and forms no sum of offset and
    // length.
    return offset <= tiff_.size() && length <= tiff_.size() - offset;
  }

 private:
  std::optional<uint32_t> read(uint64_t offset, size_t width) const {
    if (!holds(offset, width)) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      // Picks the most significant byte first in either order. The little-endian bytes 12 01 are
      // taken as 01, then 12, giving 0x0112.
      const size_t byte = littleEndian_ ? width - 1 - i : i;
      value = value << 8 | tiff_[static_cast<size_t>(offset) + byte];
    }
    return value;
  }

  std::span<const uint8_t> tiff_;
  bool littleEndian_;
};

// "II" is little-endian, "MM" big-endian; anything else is not TIFF.
std::optional<bool> byteOrderIsLittleEndian(std::span<const uint8_t> tiff) {
  // Both letters must match, so a mixed pair such as "IM" is refused here.
  if (tiff.size() < 2 || tiff[0] != tiff[1]) return std::nullopt;
  if (tiff[0] == 'I') return true;
  if (tiff[0] == 'M') return false;
  return std::nullopt;
}

// The orientation held by one IFD entry, or 1 when the entry is not a valid one.
int orientationOfEntry(const TiffReader& reader, uint64_t entry) {
  // An entry holds its tag at 0, type at 2, count at 4 and value at 8. A single SHORT fills the
  // first two of the four value bytes in both byte orders.
  const auto type = reader.u16(entry + 2);
  const auto count = reader.u32(entry + 4);
  const auto value = reader.u16(entry + 8);
  if (type != kTypeShort || count != 1 || !value || *value < 1 || *value > 8) return kNoTransform;
  return *value;
}

}  // namespace

bool isExifPayload(std::span<const uint8_t> app1Payload) {
  return app1Payload.size() >= kExifHeader.size() &&
         std::equal(kExifHeader.begin(), kExifHeader.end(), app1Payload.begin());
}

int readExifOrientation(std::span<const uint8_t> app1Payload) {
  if (!isExifPayload(app1Payload)) return kNoTransform;
  const std::span<const uint8_t> tiff = app1Payload.subspan(kExifHeader.size());
  const auto littleEndian = byteOrderIsLittleEndian(tiff);
  if (!littleEndian) return kNoTransform;
  const TiffReader reader(tiff, *littleEndian);
  if (reader.u16(2) != kTiffMagic) return kNoTransform;
  const auto ifd0 = reader.u32(4);
  if (!ifd0) return kNoTransform;
  const auto entryCount = reader.u16(*ifd0);
  // Requires the whole entry table before looking at any entry. With IFD0 at 8 and 3 entries,
  // bytes 10 to 45 must be there; a table cut short gives 1 even if the tag lies in the part that
  // is left.
  if (!entryCount || !reader.holds(*ifd0 + 2, uint64_t{*entryCount} * kIfdEntrySize)) {
    return kNoTransform;
  }
  for (uint64_t i = 0; i < *entryCount; ++i) {
    const uint64_t entry = *ifd0 + 2 + i * kIfdEntrySize;
    // The first entry with the tag decides, even when it is invalid and a later one is not.
    if (reader.u16(entry) == kOrientationTag) return orientationOfEntry(reader, entry);
  }
  return kNoTransform;
}

}  // namespace imgb64::codec
