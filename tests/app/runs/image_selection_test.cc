/*
 * Checks by a table of names which folder entries are taken as images.
 */
#include "app/runs/image_selection.h"

#include <gtest/gtest.h>

namespace imgb64::app {
namespace {

struct SelectionCase {
  const char* name;
  bool isFolder;
  bool selected;
};

// Only what follows the last dot counts, in any letter case: "a.b.JPG" is taken and "foto.jpg.txt"
// is not. A bare ".png" is taken despite its empty stem, while a folder named "x.jpg" is refused.
const SelectionCase kSelection[] = {
    {"foto.jpg", false, true},   {"FOTO.JPG", false, true},      {"foto.Jpeg", false, true},
    {"a.b.JPG", false, true},    {".png", false, true},          {"noext", false, false},
    {"foto.", false, false},     {"foto.jpg.txt", false, false}, {"foto.gif", false, false},
    {"foto.webp", false, false}, {"foto.base64", false, false},  {"foto.b64.ts", false, false},
    {"x.jpg", true, false},      {"dir.d\\foto", false, false},  {"ñandú.PNG", false, true},
};

TEST(ImageSelection, SelectionFollowsTheLastDot) {
  for (const SelectionCase& c : kSelection) {
    EXPECT_EQ(isImageEntry({c.name, c.isFolder}), c.selected) << c.name;
  }
}

}  // namespace
}  // namespace imgb64::app
