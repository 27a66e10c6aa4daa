/*
 * Compares helpText with a stored screen, first for the plain name and then with another name put
 * in its place. A last test checks line count and column widths, so that a misaligned table is
 * caught even if the stored screen has the same flaw.
 */
#include "app/options/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace imgb64::app {
namespace {

// The screen as shown for the invocation name "imgb64", typed out by hand.
std::string screenForImgb64() {
  // Binary mode keeps line ends as stored, which the byte-for-byte comparison needs.
  std::ifstream in(IMGB64_FIXTURES "/help/help_imgb64.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces every occurrence of `from`, counting them in `count`.
std::string replaceAll(std::string text, std::string_view from, std::string_view to, int& count) {
  count = 0;
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t codePoints(std::string_view utf8) {
  size_t count = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx): "ñ" is C3 B1 and counts once.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(HelpTextTest, MatchesTheScreenByteForByte) {
  const std::string expected = screenForImgb64();
  // A fixture that cannot be opened reads as empty text; stop here with a clear failure.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(helpText("imgb64"), expected);
}

TEST(HelpTextTest, InsertsTheInvocationNameUnchanged) {
  const std::string fixture = screenForImgb64();
  const std::string_view name = "C:\\Mis Programas\\img%sb64.exe";
  int uses = 0;
  const std::string expected = replaceAll(fixture, "imgb64", name, uses);
  ASSERT_EQ(uses, 8);  // the usage line and the seven examples
  EXPECT_EQ(helpText(name), expected);
}

TEST(HelpTextTest, HasTheScreensLayout) {
  const std::string screen = helpText("imgb64");
  ASSERT_EQ(screen.back(), '\n');
  const std::vector<std::string> lines = linesOf(screen);
  ASSERT_EQ(lines.size(), 91u);
  EXPECT_EQ(lines.front(), "");
  // std::getline adds no line for the final newline, so an empty last line means the screen ends
  // in two newlines.
  EXPECT_EQ(lines.back(), "");

  EXPECT_EQ(codePoints(lines[1]), 70u);  // top border
  EXPECT_EQ(codePoints(lines[2]), 69u);  // title row, one column short of the borders
  EXPECT_EQ(codePoints(lines[3]), 70u);  // bottom border

  const auto heading = std::find(lines.begin(), lines.end(), "DIMENSIONES RECOMENDADAS PARA PDF:");
  ASSERT_NE(heading, lines.end());
  // Covers the seven rows under the heading; the eighth line must be blank.
  for (auto row = heading + 1; row != heading + 8; ++row) {
    EXPECT_EQ(codePoints(*row), 53u) << *row;
  }
  EXPECT_EQ(*(heading + 8), "");
}

}  // namespace
}  // namespace imgb64::app
