// The tool as users run it: each case is a folder set-up, a command line, and
// the exact standard output, standard error, exit status and files expected.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/help.h"
#include "support/cli_runner.h"

namespace imgb64::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHelp = app::helpText("imgb64");

// Set-up steps, one per line: "d PATH" makes a folder, "f PATH FIXTURE" copies a
// fixture, "t PATH TEXT" writes a text, "l PATH TARGET" makes a symbolic link,
// "r PATH" takes the write bits away.
void setUp(const ScratchFolder& root, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    const char op = step[0];
    const std::string rest = step.substr(2);
    const size_t blank = rest.find(' ');
    const fs::path path = root / rest.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : rest.substr(blank + 1);
    switch (op) {
      case 'd': fs::create_directories(path); break;
      case 'f': writeFile(path, fixture(arg)); break;
      case 't': writeFile(path, arg); break;
      case 'l': fs::create_symlink(arg, path); break;
      case 'r': fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                                          fs::perms::others_read); break;
      default: FAIL() << "unknown set-up step " << step;
    }
  }
}

struct CliCase {
  const char* name;
  std::vector<std::string> setUp;
  std::vector<std::string> args;
  int status = 0;
  std::string out = {};
  std::string err = {};
  // Files expected afterwards: exact content, or a prefix when it starts with "^".
  std::map<std::string, std::string> files = {};
  std::vector<std::string> absent = {};
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

const std::string kCount0 = "\n0 imágenes procesadas correctamente\n";
const std::string kCount1 = "\n1 imágenes procesadas correctamente\n";

// The longest names a folder may hold: one of 255 bytes leaves no room for its
// output's name, one of 253 bytes ending in ".jpeg" gives an output of 255.
const std::string kStem251 = std::string(251, 'n');
const std::string kStem248 = std::string(248, 'm');

const CliCase kCases[] = {
    {"NoArguments", {}, {}, 1, "", kHelp},
    {"HelpRequest", {}, {"-h"}, 0, "", kHelp},
    {"HelpAfterDir", {"d imagenes"}, {"-dir", "imagenes", "--help"}, 0, "", kHelp},
    {"MissingValue", {}, {"-width"}, 2, "", "flag needs an argument: -width\n" + kHelp},
    {"BadInteger", {}, {"-width", "abc"}, 2, "",
     "invalid value \"abc\" for flag -width: parse error\n" + kHelp},
    {"UnknownFlag", {}, {"-DIR", "imagenes"}, 2, "",
     "flag provided but not defined: -DIR\n" + kHelp},
    {"ThreeDashes", {}, {"---dir", "imagenes"}, 2, "", "bad flag syntax: ---dir\n" + kHelp},
    {"BadBoolean", {}, {"-ts=si"}, 2, "",
     "invalid boolean value \"si\" for -ts: parse error\n" + kHelp},
    {"QualityBeforeDir", {}, {"-quality", "0"}, 1, "", kHelp},
    {"QualityBeforeExistence", {}, {"-dir", "nada", "-quality", "0"}, 1,
     "Error: La calidad debe estar entre 1 y 100\n", ""},
    {"FolderMissing", {}, {"-dir", "nada"}, 1, "Error: El directorio 'nada' no existe\n", ""},
    {"WidthAndHeight", {"d imagenes"}, {"-dir", "imagenes", "-width", "1000", "-height", "500"}, 1,
     "Error: No puedes especificar -width y -height simultáneamente\n"
     "La relación de aspecto se mantiene automáticamente\n",
     ""},
    {"ThreeSwitches", {"d imagenes"}, {"-dir", "imagenes", "-ts", "-tsgroup", "-tsgrouparray"}, 1,
     "Error: No puedes usar -ts y -tsgroup simultáneamente\n", ""},
    {"TsWithRecord", {"d imagenes"}, {"-dir", "imagenes", "-ts", "-tsgrouparray"}, 1,
     "Error: No puedes usar -ts y -tsgrouparray simultáneamente\n", ""},
    {"GroupWithRecord", {"d imagenes"}, {"-dir", "imagenes", "-tsgroup", "-tsgrouparray"}, 1,
     "Error: No puedes usar -tsgroup y -tsgrouparray simultáneamente\n", ""},
    {"FileAsFolder", {"t notas.txt hola"}, {"-dir", "notas.txt"}, 1,
     "Error al leer el directorio: readdir notas.txt: not a directory\n", ""},
    {"EmptyFolder", {"d imagenes"}, {"-dir", "imagenes"}, 0, kCount0, ""},
    {"OnlyOtherEntries",
     {"d imagenes/viejas", "d imagenes/x.jpg", "t imagenes/notas.txt hola", "t imagenes/noext x",
      "t imagenes/foto.jpg.txt x"},
     {"-dir", "imagenes"},
     0,
     kCount0,
     ""},
    {"ListingOrderAndSelection",
     {"d imagenes/viejas", "f imagenes/a.jpg cli/foto.jpg", "f imagenes/B.jpg cli/foto.jpg",
      "f imagenes/logo.png cli/logo.png", "t imagenes/notas.txt hola"},
     {"-dir", "./imagenes"},
     0,
     "Procesando: B.jpg\n  ✓ Generado: B.base64\n"
     "Procesando: a.jpg\n  ✓ Generado: a.base64\n"
     "Procesando: logo.png\n  ✓ Generado: logo.base64\n"
     "\n3 imágenes procesadas correctamente\n",
     "",
     {{"imagenes/B.base64", "^/9j/2w"},
      {"imagenes/a.base64", "^/9j/2w"},
      {"imagenes/logo.base64", "^iVBORw0KGgo"}}},
    {"NotAnImage",
     {"d imagenes", "t imagenes/foto.jpg esto no es una imagen"},
     {"-dir", "imagenes"},
     0,
     "Procesando: foto.jpg\n  Error: error al decodificar imagen: image: unknown format\n" +
         kCount0,
     "",
     {},
     {"imagenes/foto.base64"}},
    {"ContentDecidesFormat",
     {"d imagenes", "f imagenes/dibujo.jpg cli/logo.png", "f imagenes/foto.png cli/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: dibujo.jpg\n  ✓ Generado: dibujo.base64\n"
     "Procesando: foto.png\n  ✓ Generado: foto.base64\n"
     "\n2 imágenes procesadas correctamente\n",
     "",
     {{"imagenes/dibujo.base64", "^iVBORw0KGgo"}, {"imagenes/foto.base64", "^/9j/2w"}}},
    {"CollidingOutputsEndWithTheLast",
     {"d imagenes", "f imagenes/foto.jpeg cli/foto.jpg", "f imagenes/foto.jpg cli/foto.jpg",
      "f imagenes/foto.png cli/logo.png"},
     {"-dir", "imagenes"},
     0,
     "Procesando: foto.jpeg\n  ✓ Generado: foto.base64\n"
     "Procesando: foto.jpg\n  ✓ Generado: foto.base64\n"
     "Procesando: foto.png\n  ✓ Generado: foto.base64\n"
     "\n3 imágenes procesadas correctamente\n",
     "",
     {{"imagenes/foto.base64", "^iVBORw0KGgo"}}},
    {"ReadOnlyOutputKeepsItsContent",
     {"d imagenes", "f imagenes/foto.jpg cli/foto.jpg", "t imagenes/foto.base64 viejo",
      "r imagenes/foto.base64", "f imagenes/logo.png cli/logo.png"},
     {"-dir", "imagenes"},
     0,
     "Procesando: foto.jpg\n  Error: error al guardar archivo: open imagenes/foto.base64: "
     "permission denied\n"
     "Procesando: logo.png\n  ✓ Generado: logo.base64\n" +
         kCount1,
     "",
     {{"imagenes/foto.base64", "viejo"}, {"imagenes/logo.base64", "^iVBORw0KGgo"}}},
    {"FolderAtOutputPath",
     {"d imagenes/foto.base64", "f imagenes/foto.jpg cli/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: foto.jpg\n  Error: error al guardar archivo: open imagenes/foto.base64: "
     "is a directory\n" +
         kCount0,
     ""},
    {"LinkToFolderIsSelectedAndFails",
     {"d imagenes/viejas", "l imagenes/x.jpg viejas"},
     {"-dir", "imagenes"},
     0,
     "Procesando: x.jpg\n  Error: error al decodificar imagen: read imagenes/x.jpg: "
     "is a directory\n" +
         kCount0,
     ""},
    {"LinkAtOutputPathIsReplacedNotFollowed",
     {"d imagenes", "t lejos.txt intacto", "l imagenes/foto.base64 ../lejos.txt",
      "f imagenes/foto.jpg cli/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: foto.jpg\n  ✓ Generado: foto.base64\n" + kCount1,
     "",
     {{"lejos.txt", "intacto"}, {"imagenes/foto.base64", "^/9j/2w"}}},
    {"UpperCaseExtensionIsKept",
     {"d imagenes", "f imagenes/FOTO.JPG cli/foto.jpg"},
     {"-dir", "imagenes", "-ts"},
     0,
     "Procesando: FOTO.JPG\n  ✓ Generado: FOTO.JPG.b64.ts\n" + kCount1,
     "",
     {{"imagenes/FOTO.JPG.b64.ts", "^export const FOTO = \"data:image/jpeg;base64,/9j/2w"}}},
    {"CurrentFolder",
     {"f foto.jpg cli/foto.jpg"},
     {"-dir", "."},
     0,
     "Procesando: foto.jpg\n  ✓ Generado: foto.base64\n" + kCount1,
     "",
     {{"foto.base64", "^/9j/2w"}}},
    {"HostileNamesAreTakenByteForByte",
     {"d imagenes", "f imagenes/%s%n%x.jpg cli/foto.jpg", "f imagenes/--help.png cli/logo.png",
      "f imagenes/a\\b.jpg cli/foto.jpg", "f imagenes/l\nm.jpg cli/foto.jpg",
      "f imagenes/q\"'.jpg cli/foto.jpg", "f imagenes/\xff\xfe.jpg cli/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: %s%n%x.jpg\n  ✓ Generado: %s%n%x.base64\n"
     "Procesando: --help.png\n  ✓ Generado: --help.base64\n"
     "Procesando: a\\b.jpg\n  ✓ Generado: a\\b.base64\n"
     "Procesando: l\nm.jpg\n  ✓ Generado: l\nm.base64\n"
     "Procesando: q\"'.jpg\n  ✓ Generado: q\"'.base64\n"
     "Procesando: \xff\xfe.jpg\n  ✓ Generado: \xff\xfe.base64\n"
     "\n6 imágenes procesadas correctamente\n",
     "",
     {{"imagenes/%s%n%x.base64", "^/9j/2w"},
      {"imagenes/--help.base64", "^iVBORw0KGgo"},
      {"imagenes/a\\b.base64", "^/9j/2w"},
      {"imagenes/l\nm.base64", "^/9j/2w"},
      {"imagenes/q\"'.base64", "^/9j/2w"},
      {"imagenes/\xff\xfe.base64", "^/9j/2w"}},
     {"imagenes/b.base64", "b.base64", "m.base64"}},
    {"HostileNamesGiveSafeExportNames",
     {"d imagenes", "f imagenes/l\nm.jpg cli/foto.jpg", "f imagenes/q\"'.jpg cli/foto.jpg",
      "f imagenes/\xff\xfe.jpg cli/foto.jpg"},
     {"-dir", "imagenes", "-ts"},
     0,
     "Procesando: l\nm.jpg\n  ✓ Generado: l\nm.b64.ts\n"
     "Procesando: q\"'.jpg\n  ✓ Generado: q\"'.b64.ts\n"
     "Procesando: \xff\xfe.jpg\n  ✓ Generado: \xff\xfe.b64.ts\n"
     "\n3 imágenes procesadas correctamente\n",
     "",
     {{"imagenes/l\nm.b64.ts", "^export const l_m = \"data:image/jpeg;base64,/9j/2w"},
      {"imagenes/q\"'.b64.ts", "^export const q__ = \"data:image/jpeg;base64,/9j/2w"},
      {"imagenes/\xff\xfe.b64.ts", "^export const __ = \"data:image/jpeg;base64,/9j/2w"}}},
    {"NameOf255BytesHasNoRoomForItsOutput",
     {"d imagenes", "f imagenes/" + kStem251 + ".jpg cli/foto.jpg",
      "f imagenes/z.png cli/logo.png"},
     {"-dir", "imagenes"},
     0,
     "Procesando: " + kStem251 + ".jpg\n  Error: error al guardar archivo: open imagenes/" +
         kStem251 +
         ".base64: file name too long\n"
         "Procesando: z.png\n  ✓ Generado: z.base64\n" +
         kCount1,
     "",
     {{"imagenes/z.base64", "^iVBORw0KGgo"}}},
    {"OutputNameOf255Bytes",
     {"d imagenes", "f imagenes/" + kStem248 + ".jpeg cli/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: " + kStem248 + ".jpeg\n  ✓ Generado: " + kStem248 + ".base64\n" + kCount1,
     "",
     {{"imagenes/" + kStem248 + ".base64", "^/9j/2w"}}},
    {"LinkedImageIsReadButItsOutputStaysInTheFolder",
     {"d fuera", "f fuera/foto.jpg cli/foto.jpg", "d imagenes",
      "l imagenes/x.jpg ../fuera/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: x.jpg\n  ✓ Generado: x.base64\n" + kCount1,
     "",
     {{"imagenes/x.base64", "^/9j/2w"}},
     {"fuera/foto.base64", "fuera/x.base64"}},
    {"DanglingLinkAtOutputPathCreatesNothingOutside",
     {"d imagenes", "l imagenes/foto.base64 ../creado.txt", "f imagenes/foto.jpg cli/foto.jpg"},
     {"-dir", "imagenes"},
     0,
     "Procesando: foto.jpg\n  ✓ Generado: foto.base64\n" + kCount1,
     "",
     {{"imagenes/foto.base64", "^/9j/2w"}},
     {"creado.txt"}},
    {"DamagedImagesFailOneByOne",
     {"d imagenes", "f imagenes/cortada.jpg cli/cortada.jpg",
      "f imagenes/crc_roto.png cli/crc_roto.png", "f imagenes/enorme.png cli/enorme.png",
      "f imagenes/logo.png cli/logo.png"},
     {"-dir", "imagenes"},
     0,
     "Procesando: cortada.jpg\n  Error: error al decodificar imagen: invalid JPEG format: "
     "Corrupt JPEG data: premature end of data segment\n"
     "Procesando: crc_roto.png\n  Error: error al decodificar imagen: png: invalid format: "
     "invalid chunk checksum\n"
     "Procesando: enorme.png\n  Error: error al decodificar imagen: image: too large to decode: "
     "100000x100000 pixels, more than 268402689\n"
     "Procesando: logo.png\n  ✓ Generado: logo.base64\n" +
         kCount1,
     "",
     {{"imagenes/logo.base64", "^iVBORw0KGgo"}},
     {"imagenes/cortada.base64", "imagenes/crc_roto.base64", "imagenes/enorme.base64"}},
    {"DamagedImagesAreLeftOutOfTheModule",
     {"d imagenes", "f imagenes/cortada.jpg cli/cortada.jpg",
      "f imagenes/crc_roto.png cli/crc_roto.png", "f imagenes/enorme.png cli/enorme.png",
      "f imagenes/logo.png cli/logo.png"},
     {"-dir", "imagenes", "-tsgrouparray"},
     0,
     "Procesando: cortada.jpg\n  Error: error al decodificar imagen: invalid JPEG format: "
     "Corrupt JPEG data: premature end of data segment\n"
     "Procesando: crc_roto.png\n  Error: error al decodificar imagen: png: invalid format: "
     "invalid chunk checksum\n"
     "Procesando: enorme.png\n  Error: error al decodificar imagen: image: too large to decode: "
     "100000x100000 pixels, more than 268402689\n"
     "Procesando: logo.png\n  ✓ Añadido: logo\n"
     "\n✓ Archivo generado: imagenes.b64.ts\n1 imágenes procesadas correctamente\n",
     "",
     {{"imagenes/imagenes.b64.ts",
       "^// Imágenes generadas automáticamente\n\nexport const images: Record<string, string> = {\n"
       "  logo: \"data:image/jpeg;base64,iVBORw0KGgo"}}},
    {"EmptyCanvasFailsAtEncoding",
     {"d imagenes", "f imagenes/logo.png cli/logo.png"},
     {"-dir", "imagenes", "-height", "-5"},
     0,
     "Procesando: logo.png\n  Error: error al codificar imagen: png: invalid format: "
     "invalid image size: 0x0\n" +
         kCount0,
     ""},
};

class CliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliTest, OutputsStatusAndFiles) {
  const CliCase& c = GetParam();
  ScratchFolder root;
  setUp(root, c.setUp);
  const CliOutcome outcome = runCli(root.path(), c.args);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  for (const auto& [path, expected] : c.files) {
    const std::string content = readFile(root / path);
    if (expected.starts_with("^")) {
      EXPECT_TRUE(content.starts_with(expected.substr(1))) << path << ": " << content.substr(0, 60);
    } else {
      EXPECT_EQ(content, expected) << path;
    }
  }
  for (const std::string& path : c.absent) EXPECT_FALSE(fs::exists(root / path)) << path;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".imgb64-"), std::string::npos)
        << "temporary file left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliWrite, FailedWriteKeepsThePreviousContentAndLeavesNoTemporaryFile) {
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/ancha.jpg cli/ancha.jpg", "t imagenes/ancha.base64 viejo"});
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes"}, {.fileSizeLimit = 512});
  EXPECT_EQ(outcome.out,
            "Procesando: ancha.jpg\n  Error: error al guardar archivo: write imagenes/ancha.base64: "
            "file too large\n" +
                kCount0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(readFile(root / "imagenes/ancha.base64"), "viejo");
  EXPECT_EQ(listNames(root / "imagenes"), (std::vector<std::string>{"ancha.base64", "ancha.jpg"}));
}

TEST(CliConsole, AClosedOutputPipeDoesNotEndTheRun) {
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/a.jpg cli/foto.jpg", "f imagenes/b.png cli/logo.png"});
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes"}, {.closedStdout = true});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(listNames(root / "imagenes"),
            (std::vector<std::string>{"a.base64", "a.jpg", "b.base64", "b.png"}));
}

TEST(CliWrite, ExistingFileKeepsItsModeAndNewFileFollowsTheUmask) {
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/foto.jpg cli/foto.jpg", "f imagenes/logo.png cli/logo.png",
               "t imagenes/foto.base64 viejo"});
  fs::permissions(root / "imagenes/foto.base64", fs::perms::owner_read | fs::perms::owner_write);
  const mode_t previous = ::umask(022);
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes"});
  ::umask(previous);
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(fs::status(root / "imagenes/foto.base64").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(root / "imagenes/logo.base64").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

#if defined(__SANITIZE_ADDRESS__)
#define IMGB64_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMGB64_ADDRESS_SANITIZER 1
#endif
#endif

// The outputs a run left in `folder`, by name.
std::map<std::string, std::string> outputsIn(const fs::path& folder) {
  std::map<std::string, std::string> outputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".base64") {
      outputs[entry.path().filename().string()] = readFile(entry.path());
    }
  }
  return outputs;
}

// Pictures followed by 520 MiB that nobody decodes (holes of sparse files,
// read as zeros): each conversion holds its whole input, more than half the
// run's memory budget. Under an address space of 1 GiB, which holds one such
// input but not two, a run on two processors converts both, one after the
// other, as a one-by-one run does: every input is counted in the budget before
// it is read. Were the inputs read outside the budget, both workers would read
// at once and the second allocation would fail.
TEST(CliMemory, LargeInputsConvertUnderAnAddressSpaceLimitAsOneByOne) {
#ifdef IMGB64_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory: "
                  "a sanitized tool cannot run under an address-space limit";
#endif
  if (allowedProcessors() < 2) GTEST_SKIP() << "two processors are needed for two workers";
  constexpr uintmax_t kInputBytes = uintmax_t{520} << 20;
  constexpr long kAddressSpace = long{1} << 30;
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/a.png cli/logo.png", "f imagenes/b.jpg cli/foto.jpg"});
  for (const char* name : {"a.png", "b.jpg"}) {
    fs::resize_file(root / ("imagenes/" + std::string(name)), kInputBytes);
  }
  const fs::path folder = root / "imagenes";
  const CliOutcome oneByOne = runCli(root.path(), {"-dir", "imagenes"},
                                     {.addressSpaceLimit = kAddressSpace, .processors = 1});
  ASSERT_EQ(oneByOne.out,
            "Procesando: a.png\n  ✓ Generado: a.base64\n"
            "Procesando: b.jpg\n  ✓ Generado: b.base64\n"
            "\n2 imágenes procesadas correctamente\n");
  const std::map<std::string, std::string> expected = outputsIn(folder);
  for (const auto& [name, content] : expected) fs::remove(folder / name);
  const CliOutcome parallel = runCli(root.path(), {"-dir", "imagenes"},
                                     {.addressSpaceLimit = kAddressSpace, .processors = 2});
  EXPECT_EQ(parallel.status, 0);
  EXPECT_EQ(parallel.err, "");
  EXPECT_EQ(parallel.out, oneByOne.out);
  EXPECT_EQ(outputsIn(folder), expected);
}

}  // namespace
}  // namespace imgb64::testing
