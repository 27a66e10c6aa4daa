/*
 * Checks file names from one table against both extensionOf and isImageEntry.
 */
#include "app/image_selection.h"

#include <gtest/gtest.h>

namespace imgb64::app {
namespace {

struct SelectionCase {
  const char* name;
  bool isFolder;
  // Keeps its dot and its letter case, though the selection ignores case.
  const char* extension;
  bool selected;
};

// A dot before a backslash does not count, so "dir.d\\foto" has no extension. A folder keeps its
// extension but is not selected.
const SelectionCase kSelection[] = {
    {"foto.jpg", false, ".jpg", true},
    {"FOTO.JPG", false, ".JPG", true},
    {"foto.Jpeg", false, ".Jpeg", true},
    {"a.b.JPG", false, ".JPG", true},
    {".png", false, ".png", true},
    {"noext", false, "", false},
    {"foto.", false, ".", false},
    {"foto.jpg.txt", false, ".txt", false},
    {"foto.gif", false, ".gif", false},
    {"foto.webp", false, ".webp", false},
    {"foto.base64", false, ".base64", false},
    {"foto.b64.ts", false, ".ts", false},
    {"x.jpg", true, ".jpg", false},
    {"dir.d\\foto", false, "", false},
    {"ñandú.PNG", false, ".PNG", true},
};

TEST(ImageSelection, ExtensionAndSelectionFollowTheLastDot) {
  for (const SelectionCase& c : kSelection) {
    EXPECT_EQ(extensionOf(c.name), c.extension) << c.name;
    EXPECT_EQ(isImageEntry({c.name, c.isFolder}), c.selected) << c.name;
  }
}

}  // namespace
}  // namespace imgb64::app
