#include "app/options/integer_syntax.h"

#include <limits>

namespace imgb64::app {
namespace {

constexpr uint64_t kMaxMagnitude = uint64_t{1} << 63;  // of a negative number

// The digits of a number and the base they are written in. `leadsWithDigit`
// tells whether a base prefix or an octal "0" stands before the digits, which
// lets an underscore open them.
struct Digits {
  unsigned base = 10;
  std::string_view text;
  bool leadsWithDigit = false;
};

Digits splitBase(std::string_view unsignedText) {
  if (unsignedText.size() < 2 || unsignedText[0] != '0') return {10, unsignedText, false};
  switch (unsignedText[1]) {
    case 'x':
    case 'X':
      return {16, unsignedText.substr(2), true};
    case 'b':
    case 'B':
      return {2, unsignedText.substr(2), true};
    case 'o':
    case 'O':
      return {8, unsignedText.substr(2), true};
    default:
      return {8, unsignedText.substr(1), true};
  }
}

// The value of a digit or letter in bases up to 36; 36 for any other character.
unsigned digitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  return 36;
}

// Every underscore must follow a digit (or what leads the digits) and be
// followed by a digit.
bool underscoresWellPlaced(const Digits& digits) {
  bool afterDigit = digits.leadsWithDigit;
  bool afterUnderscore = false;
  for (char c : digits.text) {
    if (c == '_') {
      if (!afterDigit) return false;
      afterDigit = false;
      afterUnderscore = true;
    } else {
      afterDigit = true;
      afterUnderscore = false;
    }
  }
  return !afterUnderscore;
}

// The unsigned value of the digits. Growing past 64 bits is reported as soon as
// it happens, before the underscores are checked.
Result<uint64_t> readMagnitude(const Digits& digits) {
  if (digits.text.empty()) return Error("parse error");
  uint64_t value = 0;
  for (char c : digits.text) {
    if (c == '_') continue;
    const unsigned digit = digitValue(c);
    if (digit >= digits.base) return Error("parse error");
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / digits.base) {
      return Error("value out of range");
    }
    value = value * digits.base + digit;
  }
  if (!underscoresWellPlaced(digits)) return Error("parse error");
  return value;
}

}  // namespace

Result<int64_t> parseInteger(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  Result<uint64_t> magnitude = readMagnitude(splitBase(text));
  if (!magnitude) return magnitude.error();
  const uint64_t limit = negative ? kMaxMagnitude : kMaxMagnitude - 1;
  if (*magnitude > limit) return Error("value out of range");
  // Negating in unsigned arithmetic keeps -2^63 representable.
  return static_cast<int64_t>(negative ? 0 - *magnitude : *magnitude);
}

}  // namespace imgb64::app
