// Big-endian numbers in byte buffers, as JPEG and PNG store them.
#pragma once

#include <cstdint>
#include <vector>

namespace imgb64 {

// Needs two readable bytes; FF D8 gives 0xFFD8.
inline uint16_t readBigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Each byte is widened to uint32_t before its shift; promoted to int instead, a first byte of 0x80
// or more would be shifted into the sign bit.
inline uint32_t readBigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

inline void putBigEndian16(uint16_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

// Overwrites four bytes that the caller must already have: 0x01020304 is stored as 01 02 03 04.
inline void putBigEndian32(uint32_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Grows the vector, which may move its storage and invalidate pointers taken into it earlier.
inline void appendBigEndian16(std::vector<uint8_t>& out, uint16_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

inline void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

}  // namespace imgb64
