#include "tsout/module_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/allocation_limit.h"

namespace imgb64::tsout {
namespace {

// One line ended by a line feed, under the file's export name made bindable.
TEST(PerImageModule, IsOneLineUnderTheFilesExportName) {
  EXPECT_EQ(*perImageModule("foto-1.jpg", "/9j/2w=="),
            "export const foto_1 = \"data:image/jpeg;base64,/9j/2w==\"\n");
  EXPECT_EQ(*perImageModule("class.png", "iVBO"),
            "export const class_ = \"data:image/jpeg;base64,iVBO\"\n");
}

TEST(PerImageModule, ThatCannotBeAllocatedIsAnError) {
  const std::string base64(100000, 'A');
  // Made after the input, whose 100000 characters would themselves pass the limit of 50000.
  const imgb64::testing::LargeAllocationsFail fail(50000);
  const Result<std::string> module = perImageModule("foto_1", base64);
  ASSERT_FALSE(module.ok());
  EXPECT_EQ(module.error().text(), "out of memory");
}

}  // namespace
}  // namespace imgb64::tsout
