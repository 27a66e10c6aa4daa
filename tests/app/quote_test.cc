#include "app/quote.h"

#include <gtest/gtest.h>

#include <string_view>

namespace imgb64::app {
namespace {

struct Case {
  std::string_view text;
  std::string_view quoted;
};

// The raw strings hold backslashes as output characters. The NUL row gives its length, because a
// view made from the bare literal would end at the NUL and be empty.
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

}  // namespace
}  // namespace imgb64::app
