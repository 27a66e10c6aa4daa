#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/os_error.h"

namespace imgb64::platform {
namespace {

// The texts are our own table, so that every POSIX build prints glibc's: on
// glibc they must be its own, for every value it knows and past them.
TEST(DescribeErrno, GivesGlibcsTextLowerCasedAtItsFirstLetter) {
  for (int value = 0; value < 300; ++value) {
    const char* glibc = strerrordesc_np(value);
    std::string expected = glibc != nullptr ? glibc : "error " + std::to_string(value);
    if (expected[0] >= 'A' && expected[0] <= 'Z') expected[0] = static_cast<char>(expected[0] + 32);
    EXPECT_EQ(describeErrno(value), expected) << "errno " << value;
  }
}

// Where musl words them otherwise, and a value no library names.
TEST(DescribeErrno, KeepsGlibcsWordingWhereOtherLibrariesDiffer) {
  EXPECT_EQ(describeErrno(-1), "error -1");
  EXPECT_EQ(describeErrno(ELOOP), "too many levels of symbolic links");
  EXPECT_EQ(describeErrno(ENAMETOOLONG), "file name too long");
}

}  // namespace
}  // namespace imgb64::platform
