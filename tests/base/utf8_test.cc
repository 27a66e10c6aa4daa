#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace imgb64 {
namespace {

struct Utf8Case {
  std::string text;
  char32_t value;
  size_t length;           // with surrogates refused
  size_t lengthAccepting;  // with surrogates accepted
};

const Utf8Case kCases[] = {
    {"a", U'a', 1, 1},
    {"\x7F", 0x7F, 1, 1},
    {"ñ rest", U'ñ', 2, 2},
    {"\xE2\x9C\x93", U'✓', 3, 3},
    {"\xF0\x9F\x93\xB7", 0x1F4F7, 4, 4},
    {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, 4},
    {"\xED\xA0\x80", 0xD800, 0, 3},  // a high surrogate
    {"\xED\xBF\xBF", 0xDFFF, 0, 3},  // a low surrogate
    {"\xC0\x80", 0, 0, 0},           // overlong forms
    {"\xC1\xBF", 0, 0, 0},
    {"\xE0\x9F\xBF", 0, 0, 0},
    {"\xF0\x8F\xBF\xBF", 0, 0, 0},
    {"\xF4\x90\x80\x80", 0, 0, 0},  // past U+10FFFF
    {"\xF5\x80\x80\x80", 0, 0, 0},
    {"\x80", 0, 0, 0},          // a stray continuation byte
    {"\xE2\x9C", 0, 0, 0},      // cut short
    {"\xE2\x28\x93", 0, 0, 0},  // a continuation byte missing
    {"\xFF", 0, 0, 0},
};

TEST(DecodeUtf8Front, ReadsOneWellFormedSequence) {
  for (const Utf8Case& c : kCases) {
    for (const Surrogates surrogates : {Surrogates::kRefused, Surrogates::kAccepted}) {
      const size_t length = surrogates == Surrogates::kRefused ? c.length : c.lengthAccepting;
      const Utf8Sequence sequence = decodeUtf8Front(c.text, surrogates);
      EXPECT_EQ(sequence.length, length) << c.text;
      if (length != 0) {
        EXPECT_EQ(sequence.value, c.value) << c.text;
      }
    }
  }
}

}  // namespace
}  // namespace imgb64
