/*
 * Runs one table of names through extensionOf and stemOf; in each row stem and extension joined
 * give the name back.
 */
#include "base/name_parts.h"

#include <gtest/gtest.h>

namespace imgb64 {
namespace {

// Either slash ends an element: in "dir.d/foto" the only dot comes before it, so the extension is
// empty.
TEST(NameParts, SplitAtTheLastDotOfTheLastElement) {
  const struct {
    const char* name;
    const char* stem;
    const char* extension;
  } cases[] = {
      {"foto.jpg", "foto", ".jpg"},
      {"FOTO.JPG", "FOTO", ".JPG"},
      {"a.b.JPG", "a.b", ".JPG"},
      {".png", "", ".png"},
      {"noext", "noext", ""},
      {"foto.", "foto", "."},
      {"foto.b64.ts", "foto.b64", ".ts"},
      {"dir.d\\foto", "dir.d\\foto", ""},
      {"dir.d/foto", "dir.d/foto", ""},
      {"dir/foto.png", "dir/foto", ".png"},
      {"ñandú.PNG", "ñandú", ".PNG"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extensionOf(c.name), c.extension) << c.name;
    EXPECT_EQ(stemOf(c.name), c.stem) << c.name;
  }
}

}  // namespace
}  // namespace imgb64
