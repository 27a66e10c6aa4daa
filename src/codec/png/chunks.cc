/*
 * Serialises a PNG chunk onto the end of a byte vector, computing its checksum from the bytes just
 * appended.
 */
#include "codec/png/chunks.h"

#include <libdeflate.h>

#include "base/byte_order.h"

namespace imgb64::codec {

void appendPngChunk(std::vector<uint8_t>& out, std::string_view type,
                    std::span<const uint8_t> data) {
  appendBigEndian32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, which keeps it out of the CRC.
  const size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendBigEndian32(out, libdeflate_crc32(0, out.data() + typeStart, out.size() - typeStart));
}

}  // namespace imgb64::codec
