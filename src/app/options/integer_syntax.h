// Integer option values: signed 64-bit numbers in decimal, hexadecimal, binary
// or octal notation.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace imgb64::app {

// Reads an optional "+" or "-" followed by decimal digits, by "0x"/"0X" and
// hexadecimal digits, by "0b"/"0B" and binary digits, by "0o"/"0O" and octal
// digits, or by a leading "0" and octal digits. A single "_" may separate two
// digits or a base prefix from a digit. A malformed value fails with the text
// "parse error", a value outside the signed 64-bit range with "value out of range".
Result<int64_t> parseInteger(std::string_view text);

}  // namespace imgb64::app
