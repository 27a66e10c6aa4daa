// Quoting of arbitrary text for messages, so that every byte of it is visible.
#pragma once

#include <string>
#include <string_view>

namespace imgb64::app {

// The text between double quotes, with a backslash before `"` and `\`. Letters,
// marks, numbers, punctuation, symbols and the ASCII blank are kept as they are.
// ASCII control characters become \a \b \f \n \r \t \v or \xNN; a byte that is
// not part of valid UTF-8 becomes \xNN; every other code point (other controls,
// other spaces, line and paragraph separators, format and private-use characters,
// unassigned code points) becomes \uNNNN, or \UNNNNNNNN above U+FFFF (lower-case
// hexadecimal). The categories come from the Unicode character data of the build.
std::string quote(std::string_view text);

}  // namespace imgb64::app
