#include "app/options/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace imgb64::app {
namespace {

struct Case {
  std::string_view text;
  std::string_view quoted;
};

constexpr Case kCases[] = {
    {"", R"("")"},
    {"abc 12", R"("abc 12")"},
    {"say \"hi\"", R"("say \"hi\"")"},
    {"C:\\img", R"("C:\\img")"},
    {"a'b", R"("a'b")"},
    {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
    {"\x01", R"("\x01")"},
    {std::string_view("\0", 1), R"("\x00")"},
    {"\x1b[0m", R"("\x1b[0m")"},
    {"\x7f", R"("\x7f")"},
    {"si\xff", R"("si\xff")"},
    {"\xc3(", R"("\xc3(")"},                        // lead byte without its continuation
    {"\xe2\x82", R"("\xe2\x82")"},                  // sequence cut short
    {"\xc0\xaf", R"("\xc0\xaf")"},                  // overlong "/"
    {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // surrogate
    {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // past U+10FFFF
    {"año", R"("año")"},
    {"✓ €", R"("✓ €")"},
    {"😀", R"("😀")"},
    {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},  // U+FFFD itself is a valid character
    {"\u0085", R"("\u0085")"},
    {"a\u00a0b", R"("a\u00a0b")"},
    {"\u00ad", R"("\u00ad")"},
    {"\u200b\u2028\u3000", R"("\u200b\u2028\u3000")"},
    {"\ufeff", R"("\ufeff")"},
    {"\U000E0041", R"("\U000e0041")"},
};

TEST(QuoteTest, EscapesWhatCannotBeSeen) {
  for (const Case& c : kCases) EXPECT_EQ(quote(c.text), c.quoted) << c.quoted;
}

// Code points of every general category that is kept as it is, with the first
// and last of blocks listed as one pair of lines in the Unicode character data.
constexpr std::string_view kKept[] = {
    "A",           // Lu
    "\u0391",      // Lu
    "\u03b1",      // Ll
    "\u01c5",      // Lt
    "\u02b0",      // Lm
    "\u05d0",      // Lo
    "\u3164",      // Lo, Hangul filler
    "\u4e2d",      // Lo, inside a block
    "\u4dbf",      // Lo, last of a block
    "\uac00",      // Lo, first of a block
    "\ud7a3",      // Lo, last of a block
    "\U00020000",  // Lo, first of a block
    "\U0002a6df",  // Lo, last of a block
    "\u0301",      // Mn
    "\U000e0100",  // Mn, variation selector
    "\u0903",      // Mc
    "\u20dd",      // Me
    "0",           // Nd
    "\u0660",      // Nd
    "\u2160",      // Nl
    "\u00b2",      // No
    "_",           // Pc
    "\u203f",      // Pc
    "\u2014",      // Pd
    "\u300c",      // Ps
    "\u300d",      // Pe
    "\u00ab",      // Pi
    "\u00bb",      // Pf
    "\u00bf",      // Po
    "\u2211",      // Sm
    "\u20ac",      // Sc
    "\u00b4",      // Sk
    "\U0001f3fb",  // Sk
    "\u00a9",      // So
    "\u2800",      // So, blank braille pattern
    " ",           // Zs, the ASCII blank only
    // Assigned in Unicode 15.0.
    "\u0cf3",      // Mc
    "\U00011f00",  // Mn
    "\U0001e4d0",  // Lo
    "\U0001d2c0",  // No
    "\U0001f6dc",  // So
    "\U0001fa75",  // So
    "\U00031350",  // Lo, first of a block
    "\U000323af",  // Lo, last of a block
};

TEST(QuoteTest, KeepsLettersMarksNumbersPunctuationAndSymbols) {
  for (std::string_view text : kKept) {
    std::string quoted = "\"";
    quoted.append(text).append("\"");
    EXPECT_EQ(quote(text), quoted) << quote(text);
  }
}

// Code points of every other general category, and unassigned ones.
constexpr Case kEscaped[] = {
    {"\u00a0", R"("\u00a0")"},          // Zs
    {"\u1680", R"("\u1680")"},          // Zs
    {"\u3000", R"("\u3000")"},          // Zs
    {"\u2028", R"("\u2028")"},          // Zl
    {"\u2029", R"("\u2029")"},          // Zp
    {"\x1f", R"("\x1f")"},              // Cc
    {"\u0080", R"("\u0080")"},          // Cc
    {"\u009f", R"("\u009f")"},          // Cc
    {"\u00ad", R"("\u00ad")"},          // Cf
    {"\u0600", R"("\u0600")"},          // Cf
    {"\u200b", R"("\u200b")"},          // Cf
    {"\ufeff", R"("\ufeff")"},          // Cf
    {"\U000110bd", R"("\U000110bd")"},  // Cf
    {"\U00013430", R"("\U00013430")"},  // Cf
    {"\U00013439", R"("\U00013439")"},  // Cf, assigned in Unicode 15.0
    {"\U0001bca0", R"("\U0001bca0")"},  // Cf
    {"\U000e0001", R"("\U000e0001")"},  // Cf
    {"\U000e007f", R"("\U000e007f")"},  // Cf
    {"\ue000", R"("\ue000")"},          // Co, first of a block
    {"\uf8ff", R"("\uf8ff")"},          // Co, last of a block
    {"\U000f0000", R"("\U000f0000")"},  // Co
    {"\U000ffffd", R"("\U000ffffd")"},  // Co
    {"\U00100000", R"("\U00100000")"},  // Co
    {"\U0010fffd", R"("\U0010fffd")"},  // Co
    {"\u0378", R"("\u0378")"},          // Cn
    {"\ud7a4", R"("\ud7a4")"},          // Cn, after a block
    {"\U0002a6e0", R"("\U0002a6e0")"},  // Cn, after a block
    {"\U000e0000", R"("\U000e0000")"},  // Cn
    {"\ufdd0", R"("\ufdd0")"},          // Cn, noncharacter
    {"\ufdef", R"("\ufdef")"},          // Cn, noncharacter
    {"\ufffe", R"("\ufffe")"},          // Cn, noncharacter
    {"\uffff", R"("\uffff")"},          // Cn, noncharacter
    {"\U0001fffe", R"("\U0001fffe")"},  // Cn, noncharacter
    {"\U0010ffff", R"("\U0010ffff")"},  // Cn, noncharacter
    {"a\ue000b\U0010ffffc", R"("a\ue000b\U0010ffffc")"},
};

TEST(QuoteTest, EscapesEveryOtherCategory) {
  for (const Case& c : kEscaped) EXPECT_EQ(quote(c.text), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace imgb64::app
