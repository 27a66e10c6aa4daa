/*
 * Checks that wide command-line arguments come back as UTF-8 strings, in order and with empty ones
 * kept.
 */
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgb64::platform {
namespace {

TEST(Win32Arguments, ConvertsEachArgumentToUtf8) {
  std::wstring texts[] = {L"Z:\\imgb64.exe", L"-dir", L"C:\\im\u00e1genes \u2713", L"", L"a\xd800"};
  std::vector<wchar_t*> argv;
  for (std::wstring& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // The lone surrogate D800 is encoded like any other unit, as the three bytes ED A0 80, not
  // replaced or refused.
  const std::vector<std::string> expected = {
      "Z:\\imgb64.exe", "-dir", "C:\\im\xc3\xa1genes \xe2\x9c\x93", "", "a\xed\xa0\x80"};
  EXPECT_EQ(commandLineArguments(5, argv.data()), expected);
}

TEST(Win32Arguments, AnEmptyVectorStaysEmpty) {
  wchar_t* argv[] = {nullptr};
  EXPECT_TRUE(commandLineArguments(0, argv).empty());
}

}  // namespace
}  // namespace imgb64::platform
