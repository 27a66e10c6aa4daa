// The collected modules as a run writes them, byte for byte, compared with the
// Base64 texts that the per-image road writes for the same images.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/fake_system.h"
#include "support/fixtures.h"
#include "support/sample_folder.h"
#include "support/tool_run.h"

namespace imgb64::testing {
namespace {

using platform::joinPath;

// Both module forms start with this text, blank line included.
const std::string kHeader = "// Imágenes generadas automáticamente\n\n";

// What both collected roads print for the sample folder.
const std::string kSampleMessages =
    "Procesando: 2024 viaje.png\n  ✓ Añadido: img_2024_viaje\n"
    "Procesando: foto-1.jpg\n  ✓ Añadido: foto_1\n"
    "\n✓ Archivo generado: imagenes.b64.ts\n"
    "2 imágenes procesadas correctamente\n";

// The module lies inside the image folder and repeats its name, so "imagenes" gives
// imagenes.b64.ts within imagenes.
const std::string kModulePath = joinPath("imagenes", "imagenes.b64.ts");

TEST(CollectedRun, ExportsFollowTheListingOrder) {
  SampleFolder folder;
  // The leading "./" does not reach the module's name or the path it is looked up by below.
  EXPECT_EQ(runToolOn(folder.system, {"-dir", "./imagenes", "-tsgroup"}), 0);
  EXPECT_EQ(folder.system.err(), "");
  EXPECT_EQ(folder.system.out(), kSampleMessages);
  // A blank line follows each export, the last one too. A name that starts with a digit gets the
  // prefix img_, as an identifier cannot start with one: "2024 viaje" becomes img_2024_viaje.
  EXPECT_EQ(folder.system.file(kModulePath),
            kHeader + "export const img_2024_viaje = \"data:image/jpeg;base64," + folder.viaje +
                "\"\n\nexport const foto_1 = \"data:image/jpeg;base64," + folder.foto + "\"\n\n");
  // One sync serves the whole run, however many images it collected, and it gets the folder as the
  // argument spelled it.
  EXPECT_EQ(folder.system.synced(), std::vector<std::string>{"./imagenes"});
}

TEST(CollectedRun, RecordHoldsEveryImage) {
  SampleFolder folder;
  // The trailing slash must not leave the module with an empty base name.
  EXPECT_EQ(runToolOn(folder.system, {"-dir", "imagenes/", "-tsgrouparray"}), 0);
  EXPECT_EQ(folder.system.out(), kSampleMessages);
  EXPECT_EQ(folder.system.file(kModulePath),
            kHeader + "export const images: Record<string, string> = {\n" +
                "  img_2024_viaje: \"data:image/jpeg;base64," + folder.viaje + "\",\n" +
                "  foto_1: \"data:image/jpeg;base64," + folder.foto + "\",\n}\n");
}

// The folder's name is "." and the suffix ".b64.ts", hence the two dots in "..b64.ts".
TEST(CollectedRun, CurrentFolderModuleIsNamedAfterTheDot) {
  FakeSystem system;
  addSampleImages(system, ".");
  EXPECT_EQ(runToolOn(system, {"-dir", ".", "-tsgroup"}), 0);
  EXPECT_TRUE(
      system.out().ends_with("\n✓ Archivo generado: ..b64.ts\n"
                             "2 imágenes procesadas correctamente\n"))
      << system.out();
  EXPECT_NE(system.file("..b64.ts"), std::nullopt);
}

// An image that fails to decode is reported but does not change the status, which stays 0 even
// when no image is left to collect.
TEST(CollectedRun, NoImageWritesNothingAndKeepsAnEarlierModule) {
  for (const char* mode : {"-tsgroup", "-tsgrouparray"}) {
    FakeSystem system;
    system.addFile(kModulePath, "anterior");
    system.addFile(joinPath("imagenes", "roto.jpg"), "no es una imagen");
    EXPECT_EQ(runToolOn(system, {"-dir", "imagenes", mode}), 0);
    EXPECT_EQ(system.out(),
              "Procesando: roto.jpg\n  Error: error al decodificar imagen: image: unknown format\n"
              "No se encontraron imágenes para procesar\n");
    EXPECT_EQ(system.file(kModulePath), "anterior");
    // Unchanged content alone would not reveal a rewrite with the same text; an empty commit list
    // does.
    EXPECT_EQ(system.commits(), std::vector<std::string>{}) << mode;
  }
}

// Whatever keeps the module from being written, the run says so and ends with
// status 1, and an earlier module stays as it was.
TEST(CollectedRun, ModuleThatCannotBeWrittenEndsWithStatusOne) {
  const struct {
    const char* what;
    std::optional<FakeOp> failing;  // a folder stands at the module's path when none
    // The text the fake system gives for the injected failure; unused when a folder blocks the
    // path.
    std::string description;
    // The end of the printed error line: the failed operation, the module's path and the reason.
    std::string cause;
  } cases[] = {
      {"a folder at its path", std::nullopt, "", "open " + kModulePath + ": is a directory"},
      {"a failed write", FakeOp::kWrite, "no space left on device",
       "write " + kModulePath + ": no space left on device"},
      {"a failed rename", FakeOp::kRename, "permission denied",
       "rename " + kModulePath + ": permission denied"},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    system.addFile(joinPath("imagenes", "foto.jpg"), fixture("cli/foto.jpg"));
    // An earlier module is put in place only for the injected failures, since in the other case
    // the folder occupies that same path.
    if (c.failing) {
      system.addFile(kModulePath, "anterior");
      system.failOn(*c.failing, kModulePath, c.description);
    } else {
      system.addFolder(kModulePath);
    }
    EXPECT_EQ(runToolOn(system, {"-dir", "imagenes", "-tsgroup"}), 1) << c.what;
    // The image is announced as added before the module is written, so that line stays although
    // the write fails. The error goes to the standard output, and no count of images follows it.
    EXPECT_EQ(system.out(), "Procesando: foto.jpg\n  ✓ Añadido: foto\nError al guardar archivo: " +
                                c.cause + "\n");
    if (c.failing) {
      EXPECT_EQ(system.file(kModulePath), "anterior") << c.what;
    }
    // The folder is synced only after the module is in place, so a failed write or rename must
    // leave no sync behind.
    EXPECT_EQ(system.synced(), std::vector<std::string>{}) << c.what;
  }
}

// A constant may not take a reserved word for its name, a record's key may;
// repeated names are numbered in both.
TEST(CollectedRun, ReservedWordsAndRepeatsAreAdjustedInTheModule) {
  // Both foto-1 and foto_1 turn into foto_1; the first in listing order keeps the name and the
  // next becomes foto_1_2. The word class gets an underscore only as a constant.
  const struct {
    const char* mode;
    const char* messages;
  } cases[] = {
      {"-tsgroup",
       "Procesando: class.png\n  ✓ Añadido: class_\n"
       "Procesando: foto-1.jpg\n  ✓ Añadido: foto_1\n"
       "Procesando: foto_1.png\n  ✓ Añadido: foto_1_2\n"},
      {"-tsgrouparray",
       "Procesando: class.png\n  ✓ Añadido: class\n"
       "Procesando: foto-1.jpg\n  ✓ Añadido: foto_1\n"
       "Procesando: foto_1.png\n  ✓ Añadido: foto_1_2\n"},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    for (const char* name : {"class.png", "foto-1.jpg", "foto_1.png"}) {
      // One fixture serves all three files, because only their names matter here.
      system.addFile(joinPath("imagenes", name), fixture("cli/logo.png"));
    }
    EXPECT_EQ(runToolOn(system, {"-dir", "imagenes", c.mode}), 0);
    // Only the lines for the images are compared; the closing lines are the same as in the tests
    // above.
    EXPECT_TRUE(system.out().starts_with(c.messages)) << c.mode << ":\n" << system.out();
  }
}

}  // namespace
}  // namespace imgb64::testing
