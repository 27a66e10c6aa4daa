/*
 * Checks that command-line arguments come through byte for byte, an empty one and invalid UTF-8
 * included.
 */
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgb64::platform {
namespace {

TEST(PosixArguments, KeepsTheBytesOfEveryArgument) {
  std::string texts[] = {"imgb64", "-dir", "im\xc3\xa1genes", "", "bad\xff"};
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  // argv ends with a null pointer, which the count of 5 leaves out.
  argv.push_back(nullptr);
  const std::vector<std::string> expected(std::begin(texts), std::end(texts));
  EXPECT_EQ(commandLineArguments(5, argv.data()), expected);
}

}  // namespace
}  // namespace imgb64::platform
