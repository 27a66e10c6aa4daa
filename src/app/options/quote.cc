/*
 * Puts text between double quotes and escapes what would not show. The text is consumed from the
 * front, one decoded sequence at a time: printable ones are copied as their original bytes, others
 * go through appendEscape, and a byte that does not decode is written in hexadecimal by itself.
 */
#include "app/options/quote.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"

namespace imgb64::app {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The letters, marks, numbers, punctuation and symbols, and the ASCII blank, in
// ascending order; every code point outside these ranges is escaped.
constexpr Range kPrintable[] = {
#include "app/options/printable_ranges.inc"
};

bool isPrintable(char32_t c) {
  // Finds the first range that starts after `c`; only the range just before it can hold `c`. At
  // the beginning of the table there is no such range.
  const Range* after =
      std::upper_bound(std::begin(kPrintable), std::end(kPrintable), c,
                       [](char32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(kPrintable) && c <= after[-1].last;
}

void appendHex(std::string& out, uint32_t value, int digits) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  // Goes from the highest digit to the lowest: 0x1b with 2 digits uses shifts 4 and 0 and gives
  // "1b".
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
    const Utf8Sequence c = decodeUtf8Front(text, Surrogates::kRefused);
    if (c.length == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[0]), 2);
      // Drops a single byte, so decoding resumes at the very next one.
      text.remove_prefix(1);
      continue;
    }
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
