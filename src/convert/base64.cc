/*
 * Encodes bytes as padded Base64, whole groups of three first and the one or two bytes left after
 * them.
 */
#include "convert/base64.h"

namespace imgb64::convert {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encodeBase64(std::span<const uint8_t> bytes) {
  const size_t n = bytes.size();
  // Rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  std::string out((n + 2) / 3 * 4, '=');
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    o[0] = kAlphabet[group >> 18];
    o[1] = kAlphabet[(group >> 12) & 63];
    o[2] = kAlphabet[(group >> 6) & 63];
    o[3] = kAlphabet[group & 63];
  }
  // One or two bytes left: their characters, the rest of the group stays "=".
  if (const size_t rest = n - i; rest > 0) {
    // A lone byte 0x4D makes the group 0x4D0000, whose top two sextets are 19 and 16, giving
    // "TQ==".
    const uint32_t group = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    o[0] = kAlphabet[group >> 18];
    o[1] = kAlphabet[(group >> 12) & 63];
    if (rest == 2) o[2] = kAlphabet[(group >> 6) & 63];
  }
  return out;
}

}  // namespace imgb64::convert
