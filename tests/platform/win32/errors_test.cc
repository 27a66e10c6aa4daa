/*
 * Checks the text made from Windows error codes: it has no line break at its end, so it can close
 * a message, and falls back to the number where the system has no text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/os_error.h"

namespace imgb64::platform {
namespace {

TEST(Win32Errors, DescriptionsHaveNoLineBreakAtTheirEnd) {
  // The wording depends on the language of the system, so only its shape is checked.
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED}) {
    const std::string description = describeSystemError(code);
    ASSERT_FALSE(description.empty()) << code;
    EXPECT_NE(description.back(), '\n') << code;
    EXPECT_NE(description.back(), '\r') << code;
  }
  // One fixed sentence for every code would pass the loop above but not this.
  EXPECT_NE(describeSystemError(ERROR_FILE_NOT_FOUND), describeSystemError(ERROR_PATH_NOT_FOUND));
}

TEST(Win32Errors, ACodeWithoutDescriptionIsNamedByNumber) {
  // Bit 29 marks codes that applications define, which the system cannot describe.
  EXPECT_EQ(describeSystemError(0x20000001), "error 536870913");
}

TEST(Win32Errors, FileErrorsReadOperationPathAndDescription) {
  EXPECT_EQ(systemFileError("open", "C:\\fotos\\a.jpg", ERROR_ACCESS_DENIED).text(),
            "open C:\\fotos\\a.jpg: " + describeSystemError(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace imgb64::platform
