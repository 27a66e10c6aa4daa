#include "app/image_selection.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace imgb64::app {
namespace {

struct SelectionCase {
  const char* name;
  bool isFolder;
  const char* extension;
  bool selected;
};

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

struct OutputCase {
  const char* entry;
  const char* plain;
  const char* typescript;
};

// Output names beside the images of the folder "imagenes": only a lower-case
// extension is removed.
const OutputCase kOutputs[] = {
    {"foto.jpg", "imagenes/foto.base64", "imagenes/foto.b64.ts"},
    {"foto.jpeg", "imagenes/foto.base64", "imagenes/foto.b64.ts"},
    {"FOTO.JPG", "imagenes/FOTO.JPG.base64", "imagenes/FOTO.JPG.b64.ts"},
    {"foto.Jpeg", "imagenes/foto.Jpeg.base64", "imagenes/foto.Jpeg.b64.ts"},
    {"a.b.png", "imagenes/a.b.base64", "imagenes/a.b.b64.ts"},
    {"a.b.JPG", "imagenes/a.b.JPG.base64", "imagenes/a.b.JPG.b64.ts"},
    {".png", "imagenes/.base64", "imagenes/.b64.ts"},
};

TEST(ImageSelection, OutputPathDropsOnlyALowerCaseExtension) {
  for (const OutputCase& c : kOutputs) {
    const std::string input = platform::posix::joinPath("imagenes", c.entry);
    EXPECT_EQ(outputPathFor(input, c.entry, false), c.plain);
    EXPECT_EQ(outputPathFor(input, c.entry, true), c.typescript);
  }
}

}  // namespace
}  // namespace imgb64::app
