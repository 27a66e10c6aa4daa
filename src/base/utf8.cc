/*
 * Decodes a single UTF-8 sequence: the lead byte fixes the length and the top bits, and the value
 * is range-checked once complete.
 */
#include "base/utf8.h"

namespace imgb64 {

Utf8Sequence decodeUtf8Front(std::string_view text, Surrogates surrogates) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t value = 0;
  // C0 and C1 could only start overlong forms, so the check below needs no two-byte case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (overlong || value > 0x10FFFF || (surrogate && surrogates == Surrogates::kRefused)) return {};
  return {value, length};
}

}  // namespace imgb64
