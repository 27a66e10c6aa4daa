/*
 * Converts between UTF-16 and UTF-8 by way of single code points: each direction decodes one from
 * the front of the input and appends it in the other encoding. Malformed input never stops a
 * conversion.
 */
#include "platform/win32_text.h"

#include "base/utf8.h"

namespace imgb64::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Surrogates are not rejected: 0xD800 takes the three-byte branch and gives ED A0 80.
void appendUtf8(std::string& out, char32_t c) {
  const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

void appendUtf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
    return;
  }
  // For U+1F600 the remainder is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  c -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (c >> 10));
  out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

}  // namespace

std::string utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    if (isHighSurrogate(c) && i + 1 < text.size() &&
        isLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
      // The increment consumes the low surrogate too, so the loop does not see it again.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
    }
    appendUtf8(out, c);
  }
  return out;
}

std::wstring wideFromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence c = decodeUtf8Front(text, Surrogates::kAccepted);
    // Dropping exactly one byte guarantees progress and lets decoding resume at the very next
    // byte.
    if (c.length == 0) {
      appendUtf16(out, kReplacement);
      text.remove_prefix(1);
      continue;
    }
    appendUtf16(out, c.value);
    text.remove_prefix(c.length);
  }
  return out;
}

}  // namespace imgb64::platform
