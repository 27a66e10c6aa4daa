/*
 * Quotes text for display with its own UTF-8 decoder. quote repeatedly takes the front sequence
 * from decodeFront and copies it, puts a backslash before it or passes it to appendEscape,
 * depending on its code point. A length of 0 from the decoder means an invalid byte, which is
 * written as \xNN and skipped alone, so the loop advances on every round.
 */
#include "app/quote.h"

#include <algorithm>
#include <cstdint>

namespace imgb64::app {
namespace {

// One UTF-8 sequence read from the front of a text; a length of 0 marks a
// byte that starts no valid sequence.
struct CodePoint {
  char32_t value = 0;
  size_t length = 0;
};

// Needs a non-empty text, since the lead byte is read at once.
CodePoint decodeFront(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is refused before the loop could read past the view.
  if (text.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    // Each following byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and ends as
    // 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  constexpr char32_t kShortest[] = {0x80, 0x800, 0x10000};
  // The shortest-value table is indexed by length, 2 to 4. C0 80 decodes to 0, below 0x80, and is
  // refused here although its lead byte was accepted above.
  if (value < kShortest[length - 2] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    return {};
  }
  return {value, length};
}

struct Range {
  char32_t first;
  char32_t last;
};

// The letters, marks, numbers, punctuation and symbols, and the ASCII blank, in
// ascending order; every code point outside these ranges is escaped.
constexpr Range kPrintable[] = {
#include "app/printable_ranges.inc"
};

bool isPrintable(char32_t c) {
  const Range* after =
      std::upper_bound(std::begin(kPrintable), std::end(kPrintable), c,
                       [](char32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(kPrintable) && c <= after[-1].last;
}

void appendHex(std::string& out, uint32_t value, int digits) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

void appendEscape(std::string& out, char32_t c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\x";
    appendHex(out, c, 2);
  } else if (c < 0x10000) {
    out += "\\u";
    appendHex(out, c, 4);
  } else {
    out += "\\U";
    appendHex(out, c, 8);
  }
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const CodePoint c = decodeFront(text);
    if (c.length == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    // Tested before isPrintable, because both characters are punctuation and would otherwise be
    // copied without their backslash.
    if (c.value == '"' || c.value == '\\') {
      out += '\\';
      out += static_cast<char>(c.value);
    } else if (isPrintable(c.value)) {
      out.append(text.substr(0, c.length));
    } else {
      appendEscape(out, c.value);
    }
    text.remove_prefix(c.length);
  }
  out += '"';
  return out;
}

}  // namespace imgb64::app
