/*
 * Both directions go one character at a time: appendUtf8 writes a code point's bytes, and
 * takeUtf16Front consumes a character from the front of a view. The two conversions to wide text
 * share takeUtf16Front, so they treat malformed bytes alike.
 */
#include "platform/win32/text.h"

#include "base/utf8.h"

namespace imgb64::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Surrogates are not rejected but take the three-byte branch: 0xD800 gives ED A0 80.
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

// The UTF-16 units of the character at the front of `text`, which is removed.
struct Utf16Units {
  wchar_t unit[2];
  size_t count;
};

// `text` must not be empty, since at least one byte is removed; both callers test this first.
Utf16Units takeUtf16Front(std::string_view& text) {
  const Utf8Sequence sequence = decodeUtf8Front(text, Surrogates::kAccepted);
  char32_t c = sequence.length == 0 ? kReplacement : sequence.value;
  // Dropping one byte after a failed decode keeps the callers' loops advancing.
  text.remove_prefix(sequence.length == 0 ? 1 : sequence.length);
  if (c < 0x10000) return {{static_cast<wchar_t>(c), 0}, 1};
  // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
  c -= 0x10000;
  return {{static_cast<wchar_t>(0xD800 + (c >> 10)), static_cast<wchar_t>(0xDC00 + (c & 0x3FF))},
          2};
}

}  // namespace

std::string utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    if (isHighSurrogate(c) && i + 1 < text.size() &&
        isLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
      // The increment consumes the low surrogate, so the loop does not convert it again.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
    }
    appendUtf8(out, c);
  }
  return out;
}

std::wstring wideFromUtf8(std::string_view text) {
  std::wstring out;
  // Enough for the whole result: no character yields more units than it has bytes.
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf16Units units = takeUtf16Front(text);
    out.append(units.unit, units.count);
  }
  return out;
}

size_t wideFromUtf8Front(std::string_view& text, wchar_t* out, size_t capacity) {
  size_t used = 0;
  // Room for a pair is required before decoding, so no pair is split; one unit may stay unused.
  while (!text.empty() && used + 2 <= capacity) {
    const Utf16Units units = takeUtf16Front(text);
    for (size_t i = 0; i < units.count; ++i) out[used++] = units.unit[i];
  }
  return used;
}

}  // namespace imgb64::platform
