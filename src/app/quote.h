// Quoting of arbitrary text for messages, so that every byte of it is visible.
#pragma once

#include <string>
#include <string_view>

namespace imgb64::app {

// The text between double quotes, with a backslash before `"` and `\`. Control
// characters become \a \b \f \n \r \t \v or \xNN; a byte that is not part of
// valid UTF-8 becomes \xNN; other invisible code points become \uNNNN, or
// \UNNNNNNNN above U+FFFF (lower-case hexadecimal). Everything else is kept.
std::string quote(std::string_view text);

}  // namespace imgb64::app
