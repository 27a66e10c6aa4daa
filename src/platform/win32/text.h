// Conversion between the UTF-16 text of the Win32 API and the UTF-8 text used
// everywhere else. Names on Windows may hold unpaired surrogates; they survive a
// round trip in their generalised UTF-8 form (three bytes, as if they were code
// points), so a listed name can be opened again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace imgb64::platform {

// A surrogate pair becomes the four-byte form of its code point; an unpaired
// surrogate becomes its generalised three-byte form (not valid UTF-8).
std::string utf8FromWide(std::wstring_view text);

// The inverse of utf8FromWide: the generalised three-byte form of a surrogate
// gives that surrogate back. Each byte that starts no well-formed sequence
// (overlong, beyond U+10FFFF, cut short) becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view text);

// wideFromUtf8 into a buffer of the caller's, for when memory cannot be had:
// converts whole characters from the front of `text` while they fit in the
// `capacity` units at `out` (at least 2), removes them from `text`, and
// returns the count of units written.
size_t wideFromUtf8Front(std::string_view& text, wchar_t* out, size_t capacity);

}  // namespace imgb64::platform
