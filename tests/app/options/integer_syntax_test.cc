/*
 * Runs parseInteger over two tables, one of texts with their values and one of texts with the
 * error they must give. Malformed text and a well-formed number beyond int64_t are told apart by
 * the error's wording.
 */
#include "app/options/integer_syntax.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace imgb64::app {
namespace {

struct Accepted {
  std::string_view text;
  int64_t value;
};

// A leading 0 means octal, so 010 is 8; 0x320 is 3 * 256 + 2 * 16 = 800. An underscore may follow
// a prefix or stand between digits. The negative range reaches one further than the positive, so
// -0x8000000000000000 is valid.
constexpr Accepted kAccepted[] = {
    {"0", 0},
    {"800", 800},
    {"+5", 5},
    {"-300", -300},
    {"0x320", 800},
    {"0XfF", 255},
    {"-0x10", -16},
    {"0b101", 5},
    {"0B1_1", 3},
    {"0o17", 15},
    {"0O17", 15},
    {"010", 8},
    {"0_7", 7},
    {"1_000", 1000},
    {"0X_1F", 31},
    {"9223372036854775807", std::numeric_limits<int64_t>::max()},
    {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    {"-0x8000000000000000", std::numeric_limits<int64_t>::min()},
};

TEST(ParseIntegerTest, ReadsEveryNotation) {
  for (const Accepted& c : kAccepted) {
    const Result<int64_t> result = parseInteger(c.text);
    ASSERT_TRUE(result.ok()) << c.text << ": " << result.error().text();
    EXPECT_EQ(result.value(), c.value) << c.text;
  }
}

struct Refused {
  std::string_view text;
  std::string_view error;
};

// "0800" fails because 8 is no octal digit, and underscores may not lead, trail or double.
// 0x8000000000000000 is 2^63, one past the maximum without its minus sign.
constexpr Refused kRefused[] = {
    {"", "parse error"},
    {"-", "parse error"},
    {"+", "parse error"},
    {"0x", "parse error"},
    {"0b", "parse error"},
    {"abc", "parse error"},
    {"12a", "parse error"},
    {" 1", "parse error"},
    {"1.5", "parse error"},
    {"+-5", "parse error"},
    {"0800", "parse error"},
    {"0b102", "parse error"},
    {"0o8", "parse error"},
    {"0xg", "parse error"},
    {"1__0", "parse error"},
    {"_1", "parse error"},
    {"1_", "parse error"},
    {"-_1", "parse error"},
    {"0x_", "parse error"},
    {"0_", "parse error"},
    {"9223372036854775808", "value out of range"},
    {"-9223372036854775809", "value out of range"},
    {"0x8000000000000000", "value out of range"},
    {"0xFFFFFFFFFFFFFFFFFFFF", "value out of range"},
    {"99999999999999999999", "value out of range"},
};

TEST(ParseIntegerTest, NamesTheFault) {
  for (const Refused& c : kRefused) {
    const Result<int64_t> result = parseInteger(c.text);
    // The value is read only if the parse wrongly succeeded.
    ASSERT_FALSE(result.ok()) << '"' << c.text << "\" read as " << result.value();
    EXPECT_EQ(result.error().text(), c.error) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace imgb64::app
