#include "tsout/var_name.h"

#include <cstdint>

namespace imgb64::tsout {
namespace {

std::string_view stemOf(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (c == '.') return name.substr(0, i - 1);
    if (c == '\\' || c == '/') break;
  }
  return name;
}

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Length of the well-formed UTF-8 sequence starting at text[i], or 1 when the
// byte there starts none (the byte then counts as one character by itself).
// Surrogate code points in their three-byte form are not valid UTF-8.
size_t sequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (i + length > text.size()) return 1;
  if (byte(i + 1) < low || byte(i + 1) > high) return 1;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 1;
  }
  return length;
}

}  // namespace

std::string generateVarName(std::string_view filename) {
  const std::string_view stem = stemOf(filename);
  std::string mapped;
  mapped.reserve(stem.size() + 4);
  for (size_t i = 0; i < stem.size();) {
    const auto c = static_cast<unsigned char>(stem[i]);
    if (isAsciiAlnum(c)) {
      mapped.push_back(static_cast<char>(c));
      ++i;
    } else {
      mapped.push_back('_');
      i += c < 0x80 ? 1 : sequenceLength(stem, i);
    }
  }
  if (mapped.empty()) return "image";
  if (mapped[0] >= '0' && mapped[0] <= '9') mapped.insert(0, "img_");
  return mapped;
}

}  // namespace imgb64::tsout
