/*
 * Checks the conversion between Windows wide text and UTF-8 in both directions. Unpaired
 * surrogates, which Windows file names may contain, become three-byte sequences and come back
 * unchanged, so no name is lost on the way. Malformed bytes become U+FFFD. The same round-trip
 * table also drives the piecewise conversion into a small buffer, whose pieces must add up to the
 * whole.
 */
#include "platform/win32/text.h"

#include <gtest/gtest.h>

#include <string>

namespace imgb64::platform {
namespace {

struct TextCase {
  const char* what;
  std::wstring wide;
  std::string utf8;
};

// Each pair converts both ways.
const TextCase kRoundTrips[] = {
    {"empty", L"", ""},
    {"ASCII", L"foto 1.jpg", "foto 1.jpg"},
    {"two-byte letters", L"\u00f1and\u00fa",
     "\xc3\xb1"
     "and"
     "\xc3\xba"},
    {"three-byte signs", L"\u2713\u2550", "\xe2\x9c\x93\xe2\x95\x90"},
    {"a pair is one code point", L"\xd83d\xdcf7.png", "\xf0\x9f\x93\xb7.png"},
    {"highest code point", L"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},
    {"unpaired high surrogate", L"a\xd800z", "a\xed\xa0\x80z"},
    {"unpaired low surrogate", L"a\xdc00z", "a\xed\xb0\x80z"},
    {"high surrogate at the end", L"foto\xdbff", "foto\xed\xaf\xbf"},
    {"low before high is two unpaired", L"\xdc00\xd800", "\xed\xb0\x80\xed\xa0\x80"},
    {"two high surrogates", L"\xd800\xd800\xdc00", "\xed\xa0\x80\xf0\x90\x80\x80"},
};

TEST(Win32Text, ConvertsBothWaysKeepingUnpairedSurrogates) {
  for (const TextCase& c : kRoundTrips) {
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.what;
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.what;
  }
}

// Checked in one direction, since U+FFFD does not tell which byte it replaced. Each bad byte
// counts by itself: the cut e2 9c gives two marks, while e2 before an ASCII a gives one and keeps
// the a.
TEST(Win32Text, ReplacesEachByteThatStartsNoSequence) {
  const TextCase cases[] = {
      {"stray continuation byte", L"a\xfffdz", "a\x80z"},
      {"overlong two-byte form", L"\xfffd\xfffd", "\xc0\xaf"},
      {"overlong three-byte form", L"\xfffd\xfffd\xfffd", "\xe0\x80\xaf"},
      {"beyond U+10FFFF", L"\xfffd\xfffd\xfffd\xfffd", "\xf4\x90\x80\x80"},
      {"cut short", L"a\xfffd\xfffd", "a\xe2\x9c"},
      {"lead byte then ASCII",
       L"\xfffd"
       L"a",
       "\xe2"
       "a"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.what;
  }
}

// Piece by piece into a small buffer, each piece holds what the bytes it took
// give alone, whole characters, and the pieces make the whole conversion.
TEST(Win32Text, ConvertsIntoABufferOfTheCallersWholeCharactersAtATime) {
  for (const TextCase& c : kRoundTrips) {
    // Two units are the least that can hold a surrogate pair. In the case of two high surrogates,
    // capacity 2 first gives the lone one, as the pair no longer fits, and then the pair.
    for (const size_t capacity : {size_t{2}, size_t{3}, size_t{5}}) {
      std::string_view rest = c.utf8;
      std::wstring pieces;
      // As long as the largest capacity tried.
      wchar_t buffer[5];
      while (!rest.empty()) {
        const std::string_view before = rest;
        const size_t units = wideFromUtf8Front(rest, buffer, capacity);
        // A call that gave nothing while bytes remain would keep this loop running for ever.
        ASSERT_GT(units, 0u) << c.what;
        ASSERT_LE(units, capacity) << c.what;
        // The call moves rest past the bytes it used, so the difference in length tells which
        // bytes made this piece.
        const std::string_view taken = before.substr(0, before.size() - rest.size());
        EXPECT_EQ(std::wstring(buffer, units), wideFromUtf8(taken)) << c.what << ", " << capacity;
        pieces.append(buffer, units);
      }
      EXPECT_EQ(pieces, c.wide) << c.what << " in pieces of " << capacity;
    }
  }
}

}  // namespace
}  // namespace imgb64::platform
