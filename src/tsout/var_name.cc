/*
 * Turns an image's file name into an identifier, one character at a time, over the stem that
 * stemOf leaves.
 */
#include "tsout/var_name.h"

#include <algorithm>
#include <cstdint>

#include "base/name_parts.h"
#include "base/utf8.h"

namespace imgb64::tsout {
namespace {

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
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
      // An invalid UTF-8 byte counts as one character by itself.
      mapped.push_back('_');
      // A multi-byte character is skipped whole, so "ñ" gives one "_"; the floor of 1 keeps the
      // loop advancing even at a length of 0.
      i += std::max<size_t>(1, decodeUtf8Front(stem.substr(i), Surrogates::kRefused).length);
    }
  }
  if (mapped.empty()) return "image";
  // An identifier cannot start with a digit: "2024_viaje" becomes "img_2024_viaje".
  if (mapped[0] >= '0' && mapped[0] <= '9') mapped.insert(0, "img_");
  return mapped;
}

}  // namespace imgb64::tsout
