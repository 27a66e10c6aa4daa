#include "tsout/module_text.h"

#include <gtest/gtest.h>

namespace imgb64::tsout {
namespace {

TEST(PerImageModule, IsOneLineEndedByALineFeed) {
  EXPECT_EQ(*perImageModule("foto_1", "/9j/2w=="),
            "export const foto_1 = \"data:image/jpeg;base64,/9j/2w==\"\n");
}

}  // namespace
}  // namespace imgb64::tsout
