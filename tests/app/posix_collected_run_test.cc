// The collected modules as a run writes them, byte for byte, compared with the
// Base64 texts that the per-image road writes for the same images.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_runner.h"
#include "support/sample_folder.h"

namespace imgb64::testing {
namespace {

namespace fs = std::filesystem;

// Both kinds of module start with this text, blank line included, so the exact comparisons below
// depend on it.
const std::string kHeader = "// Imágenes generadas automáticamente\n\n";

// What both collected roads print for the sample folder.
const std::string kSampleMessages =
    "Procesando: 2024 viaje.png\n  ✓ Añadido: img_2024_viaje\n"
    "Procesando: foto-1.jpg\n  ✓ Añadido: foto_1\n"
    "\n✓ Archivo generado: imagenes.b64.ts\n"
    "2 imágenes procesadas correctamente\n";

TEST(CollectedRun, ExportsFollowTheListingOrder) {
  SampleFolder folder;
  // The leading "./" must change neither the module's name nor the messages, which are the same as
  // for "imagenes/" in the next test.
  const CliOutcome outcome = runCli(folder.root.path(), {"-dir", "./imagenes", "-tsgroup"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, kSampleMessages);
  // "2024 viaje" cannot start an identifier with a digit, so it becomes img_2024_viaje. A blank
  // line follows each export, the last one too.
  EXPECT_EQ(readFile(folder.root / "imagenes/imagenes.b64.ts"),
            kHeader + "export const img_2024_viaje = \"data:image/jpeg;base64," + folder.viaje +
                "\"\n\nexport const foto_1 = \"data:image/jpeg;base64," + folder.foto + "\"\n\n");
}

TEST(CollectedRun, RecordHoldsEveryImage) {
  SampleFolder folder;
  const CliOutcome outcome = runCli(folder.root.path(), {"-dir", "imagenes/", "-tsgrouparray"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kSampleMessages);
  // Here the last entry also keeps its comma, and the brace closes the file with a single newline.
  EXPECT_EQ(readFile(folder.root / "imagenes/imagenes.b64.ts"),
            kHeader + "export const images: Record<string, string> = {\n" +
                "  img_2024_viaje: \"data:image/jpeg;base64," + folder.viaje + "\",\n" +
                "  foto_1: \"data:image/jpeg;base64," + folder.foto + "\",\n}\n");
}

TEST(CollectedRun, CurrentFolderModuleIsNamedAfterTheDot) {
  SampleFolder folder;
  // The tool starts inside the folder, so "." is all it has to name the module after: "." plus
  // ".b64.ts".
  const CliOutcome outcome = runCli(folder.root / "imagenes", {"-dir", ".", "-tsgroup"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out.ends_with("\n✓ Archivo generado: ..b64.ts\n"
                                    "2 imágenes procesadas correctamente\n"))
      << outcome.out;
  EXPECT_TRUE(fs::exists(folder.root / "imagenes/..b64.ts"));
}

TEST(CollectedRun, NoImageWritesNothingAndKeepsAnEarlierModule) {
  ScratchFolder root;
  fs::create_directory(root / "imagenes");
  writeFile(root / "imagenes/imagenes.b64.ts", "anterior");
  writeFile(root / "imagenes/roto.jpg", "no es una imagen");
  // Both modes run on the same folder, so the earlier module has to survive two runs in a row. An
  // image that fails to decode still leaves the status at 0.
  for (const char* mode : {"-tsgroup", "-tsgrouparray"}) {
    const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes", mode});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "Procesando: roto.jpg\n  Error: error al decodificar imagen: image: unknown format\n"
              "No se encontraron imágenes para procesar\n");
    EXPECT_EQ(readFile(root / "imagenes/imagenes.b64.ts"), "anterior");
  }
}

TEST(CollectedRun, ModuleThatCannotBeWrittenEndsWithStatusOne) {
  ScratchFolder root;
  // A folder stands where the module should go, so opening it for writing fails whatever the
  // user's permissions, even for root.
  fs::create_directories(root / "imagenes/imagenes.b64.ts");
  writeFile(root / "imagenes/foto.jpg", fixture("cli/foto.jpg"));
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes", "-tsgroup"});
  // The image itself converts and is reported as added; only the loss of the whole module turns
  // the status to 1.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            "Procesando: foto.jpg\n  ✓ Añadido: foto\n"
            "Error al guardar archivo: open imagenes/imagenes.b64.ts: is a directory\n");
}

TEST(CollectedRun, ReservedWordsAndRepeatsAreAdjustedInTheModule) {
  ScratchFolder root;
  fs::create_directory(root / "imagenes");
  // The three files hold the same picture, since only their names matter. "foto-1" and "foto_1"
  // both lead to foto_1, and the later one in the listing takes the suffix _2.
  for (const char* name : {"class.png", "foto-1.jpg", "foto_1.png"}) {
    writeFile(root / "imagenes" / name, fixture("cli/logo.png"));
  }
  const CliOutcome exports = runCli(root.path(), {"-dir", "imagenes", "-tsgroup"});
  EXPECT_TRUE(exports.out.starts_with("Procesando: class.png\n  ✓ Añadido: class_\n"
                                      "Procesando: foto-1.jpg\n  ✓ Añadido: foto_1\n"
                                      "Procesando: foto_1.png\n  ✓ Añadido: foto_1_2\n"))
      << exports.out;
  // A reserved word cannot name an exported constant but is valid as a property key, so the record
  // keeps "class" where the exports need "class_". Repeats get their suffix in both, as two equal
  // keys would leave a single entry.
  const CliOutcome record = runCli(root.path(), {"-dir", "imagenes", "-tsgrouparray"});
  EXPECT_TRUE(record.out.starts_with("Procesando: class.png\n  ✓ Añadido: class\n"
                                     "Procesando: foto-1.jpg\n  ✓ Añadido: foto_1\n"
                                     "Procesando: foto_1.png\n  ✓ Añadido: foto_1_2\n"))
      << record.out;
}

}  // namespace
}  // namespace imgb64::testing
