/*
 * Checks where outputs are placed and what they are called, both for a file beside its image and
 * for the one module of a whole folder. The per-image table holds on every platform because its
 * inputs are joined in the POSIX way, while the folder table has a set of rows for Windows and
 * another for the rest.
 */
#include "app/runs/output_paths.h"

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

// An extension in other letter case stays in the name, so "FOTO.JPG" gives "FOTO.JPG.base64" where
// "foto.jpg" gives "foto.base64".
TEST(PerImageFile, OutputPathDropsOnlyALowerCaseExtension) {
  for (const OutputCase& c : kOutputs) {
    const std::string input = platform::posix::joinPath("imagenes", c.entry);
    EXPECT_EQ(outputPathFor(input, c.entry, PerImageFile::kBase64Text), c.plain);
    EXPECT_EQ(outputPathFor(input, c.entry, PerImageFile::kModule), c.module);
  }
}

// The folder's module is inside it, named after its last element, which is
// also the name a run prints.
TEST(FolderModulePath, IsInsideTheFolderAndNamedAfterIt) {
  // The last element is taken as it stands, even when it is dots: ".." gives the name "..." +
  // "b64.ts" inside "..", and for "." the leading "./" vanishes from the joined path. A root has
  // no last element to lend, so its module is just ".b64.ts".
  const struct {
    const char* dir;
    const char* modulePath;
    const char* printedName;
  } cases[] = {
#ifdef _WIN32
      {"./imagenes", "imagenes\\imagenes.b64.ts", "imagenes.b64.ts"},
      {"imagenes\\", "imagenes\\imagenes.b64.ts", "imagenes.b64.ts"},
      {"fotos/", "fotos\\fotos.b64.ts", "fotos.b64.ts"},
      {"C:\\fotos\\viaje 2024", "C:\\fotos\\viaje 2024\\viaje 2024.b64.ts", "viaje 2024.b64.ts"},
      {"ñandú", "ñandú\\ñandú.b64.ts", "ñandú.b64.ts"},
      {".", "..b64.ts", "..b64.ts"},
      {"..", "..\\...b64.ts", "...b64.ts"},
      {"C:\\", "C:\\.b64.ts", ".b64.ts"},
      {"C:", "C:\\.b64.ts", ".b64.ts"},
      {"\\\\srv\\share", "\\\\srv\\share\\.b64.ts", ".b64.ts"},
      {"\\\\srv\\share\\fotos", "\\\\srv\\share\\fotos\\fotos.b64.ts", "fotos.b64.ts"},
#else
      {"./imagenes", "imagenes/imagenes.b64.ts", "imagenes.b64.ts"},
      {"fotos/viaje/", "fotos/viaje/viaje.b64.ts", "viaje.b64.ts"},
      {"ñandú", "ñandú/ñandú.b64.ts", "ñandú.b64.ts"},
      {".", "..b64.ts", "..b64.ts"},
      {"..", "../...b64.ts", "...b64.ts"},
      {"/", "/.b64.ts", ".b64.ts"},
#endif
  };
  for (const auto& c : cases) {
    const std::string modulePath = folderModulePath(c.dir);
    EXPECT_EQ(modulePath, c.modulePath) << c.dir;
    // The name is derived again from the finished path, which shows that joining left it intact.
    EXPECT_EQ(platform::lastElement(modulePath), c.printedName) << c.dir;
  }
}

}  // namespace
}  // namespace imgb64::app
