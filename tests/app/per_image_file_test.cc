/*
 * Checks where the text and the module of one image go, by comparing computed paths with a table;
 * nothing is read or written.
 */
#include "app/per_image_file.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace imgb64::app {
namespace {

struct OutputCase {
  const char* entry;
  const char* plain;
  const char* module;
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

TEST(PerImageFile, OutputPathDropsOnlyALowerCaseExtension) {
  for (const OutputCase& c : kOutputs) {
    const std::string input = platform::posix::joinPath("imagenes", c.entry);
    // Only the last extension goes: "a.b.png" keeps "a.b" and gives "a.b.base64". An entry that is
    // all extension, ".png", leaves an empty stem, so the result is just ".base64". "FOTO.JPG"
    // keeps its whole name and has the suffix added to it.
    EXPECT_EQ(outputPathFor(input, c.entry, PerImageFile::kBase64Text), c.plain);
    EXPECT_EQ(outputPathFor(input, c.entry, PerImageFile::kModule), c.module);
  }
}

}  // namespace
}  // namespace imgb64::app
