// Reading UTF-8, the encoding of every text inside the tool.
#pragma once

#include <cstddef>
#include <string_view>

namespace imgb64 {

// One sequence read from the front of a text.
struct Utf8Sequence {
  char32_t value = 0;
  size_t length = 0;  // 0 when the first byte starts no well-formed sequence
};

// Whether the three-byte form of a surrogate (U+D800..U+DFFF), which is not
// UTF-8, is read as that surrogate: names on Windows may hold unpaired
// surrogates and are carried in that generalised form.
enum class Surrogates { kRefused, kAccepted };

// The sequence at the front of the non-empty `text`. Overlong forms, values
// past U+10FFFF, sequences cut short and stray continuation bytes are not
// well-formed; neither are surrogates, unless accepted.
Utf8Sequence decodeUtf8Front(std::string_view text, Surrogates surrogates);

}  // namespace imgb64
