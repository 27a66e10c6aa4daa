/*
 * Checks the native System on real files: probing a path, hinting at a file's head, reading it
 * whole, and reading it in place through InputBytes. A test makes its files in a scratch folder,
 * passes their paths in UTF-8 and compares bytes, sizes and error texts. openInput comes first,
 * and readAll or openBytes then works on the file it returned; headHint and probe take a path and
 * need no open file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/input_bytes.h"
#include "platform/os_error.h"
#include "platform/system.h"
#include "support/files.h"
#include "support/input_reads.h"
#include "support/win32_files.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::readFrom;

namespace fs = std::filesystem;
using imgb64::testing::createDeepFolder;
using imgb64::testing::ScratchFolder;
using imgb64::testing::ScratchFolderForAnyName;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;
using imgb64::testing::writeFileExtended;

TEST(Win32Input, ReadsWholeFilesUnderUtf8Names) {
  ScratchFolder root;
  // The large file and the empty one bracket the sizes: three million bytes must all arrive, and
  // zero bytes must be a success, not an error.
  const std::string content(3000000, 'x');
  writeFile(root / "ñandú.jpg", content);
  writeFile(root / "vacía.png", "");
  const std::unique_ptr<System> system = makeNativeSystem();
  for (const auto& [name, size] :
       {std::pair{"ñandú.jpg", content.size()}, std::pair{"vacía.png", size_t{0}}}) {
    Result<std::unique_ptr<InputFile>> file = system->openInput(utf8Of(root / name));
    ASSERT_TRUE(file.ok()) << file.error().text();
    Result<std::vector<uint8_t>> read = (*file)->readAll({});
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read->size(), size) << name;
  }
}

// A disk file is read where it lies, at any offset (ReadFile at an offset,
// which at the end of the file tells its end), its windows counted first; a
// file that has shrunk gives what it has, and one that has grown by the end
// of the decoding fails then.
TEST(Win32Input, AFileIsReadInPlaceAndItsGrowthToldWhenFinished) {
  ScratchFolder root;
  const fs::path path = root / "ñandú.jpg";
  std::string content(200000, 'x');
  // The marked bytes show that the offset is honoured: eight bytes from 149998 are two x, then
  // abcd from 150000, then two x.
  content.replace(150000, 4, "abcd");
  writeFile(path, content);
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput(utf8Of(path));
  ASSERT_TRUE(file.ok()) << file.error().text();
  // Collects each amount that openBytes announces to its callback. One entry of kInPlaceReadBytes
  // is expected, before a single byte is asked for and whatever the file's size.
  std::vector<size_t> taken;
  Result<std::unique_ptr<InputBytes>> bytes =
      (*file)->openBytes([&](size_t n) { taken.push_back(n); });
  ASSERT_TRUE(bytes.ok()) << bytes.error().text();
  EXPECT_EQ(taken, std::vector<size_t>{kInPlaceReadBytes});
  EXPECT_EQ((*bytes)->size(), 200000u);
  EXPECT_EQ(readFrom(**bytes, 149998, 8), "xxabcdxx");
  // Two bytes remain between 199998 and the end at 200000, so a request for eight gives two and is
  // no error.
  EXPECT_EQ(readFrom(**bytes, 199998, 8), "xx");
  EXPECT_TRUE((*bytes)->finish());
  // Cut by one byte while the input is still open, which works only if the input's handle lets
  // others write. From 199997 two bytes are left, size() gives 199999, and finish() accepts the
  // shorter file.
  fs::resize_file(path, 199999);
  EXPECT_EQ(readFrom(**bytes, 199997, 8), "xx");
  EXPECT_EQ((*bytes)->size(), 199999u);
  EXPECT_TRUE((*bytes)->finish());
  // Now 200001 bytes, one more than when the file was opened. The growth is reported by finish(),
  // so a caller that leaves finish() out would not learn of it.
  writeFile(path, content + "y");
  const Status grown = (*bytes)->finish();
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().text(), "read " + utf8Of(path) + ": file grew while being read");
}

// An empty file is read whole and held.
TEST(Win32Input, AnEmptyFileIsHeldWhole) {
  ScratchFolder root;
  writeFile(root / "vacía.png", "");
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput(utf8Of(root / "vacía.png"));
  ASSERT_TRUE(file.ok()) << file.error().text();
  std::vector<size_t> taken;
  Result<std::unique_ptr<InputBytes>> bytes =
      (*file)->openBytes([&](size_t n) { taken.push_back(n); });
  ASSERT_TRUE(bytes.ok()) << bytes.error().text();
  EXPECT_EQ((*bytes)->size(), 0u);
  // What is announced for an empty file must differ from the in-place amount, which shows that it
  // took the other way.
  EXPECT_NE(taken, std::vector<size_t>{kInPlaceReadBytes});
  EXPECT_TRUE((*bytes)->finish());
}

TEST(Win32Input, AMissingFileOrAFolderFailsAtOpen) {
  ScratchFolder root;
  // The folder is named like an image, so the failure has to come from what it is and not from its
  // name.
  fs::create_directory(root / "x.jpg");
  const std::unique_ptr<System> system = makeNativeSystem();
  const std::string missing = utf8Of(root / "nada.jpg");
  Result<std::unique_ptr<InputFile>> none = system->openInput(missing);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(),
            "open " + missing + ": " + describeSystemError(ERROR_FILE_NOT_FOUND));
  const std::string folder = utf8Of(root / "x.jpg");
  Result<std::unique_ptr<InputFile>> opened = system->openInput(folder);
  ASSERT_FALSE(opened.ok());
  // Windows answers ERROR_ACCESS_DENIED when a folder is opened as a plain file, and that code is
  // passed on in the text.
  EXPECT_EQ(opened.error().text(),
            "open " + folder + ": " + describeSystemError(ERROR_ACCESS_DENIED));
}

TEST(Win32HeadHint, GivesAFileSizeAndFirstBytesAndNothingForAnythingElse) {
  ScratchFolder root;
  // Ten digits and 12335 x make 12345 bytes. A hint of ten bytes gives exactly the digits, while
  // the size is still that of the whole file.
  writeFile(root / "ñandú.jpg", "0123456789" + std::string(12335, 'x'));
  writeFile(root / "corta.jpg", "0123");
  writeFile(root / "vacía.png", "");
  fs::create_directory(root / "viejas");
  const std::unique_ptr<System> system = makeNativeSystem();
  const struct {
    const char* name;
    uint64_t size;
    std::string bytes;
  } cases[] = {{"ñandú.jpg", 12345, "0123456789"}, {"corta.jpg", 4, "0123"},
               {"vacía.png", 0, ""},              {"viejas", 0, ""},
               {"nada.jpg", 0, ""}};
  for (const auto& [name, size, bytes] : cases) {
    // A file shorter than the ten bytes asked for gives what it has. An empty file, a folder and a
    // missing path all give size 0 and no bytes, so the hint alone cannot tell them apart.
    const FileHead head = system->headHint(utf8Of(root / name), 10);
    EXPECT_EQ(head.size, size) << name;
    EXPECT_EQ(std::string(head.bytes.begin(), head.bytes.end()), bytes) << name;
  }
}

// Names that the system would take for devices, and a path beyond the usual
// limit of 260 characters, are files like any other.
TEST(Win32Input, OpensFilesNamedLikeDevicesAndUnderLongPaths) {
  ScratchFolderForAnyName root;
  const fs::path deep = createDeepFolder(root.path());
  // An empty path is how the helper tells that it could not make the folder; without this check
  // the long path would go untested.
  ASSERT_FALSE(deep.empty());
  std::vector<fs::path> inputs = {deep / "foto.jpg"};
  for (const char* name : {"aux.png", "com1.jpg", "con.png", "nul.png", "lpt1.png", "prn.png"}) {
    inputs.push_back(root / name);
  }
  const std::unique_ptr<System> system = makeNativeSystem();
  for (const fs::path& input : inputs) {
    // Each content carries its own file name, so reading a device or the wrong file would show.
    const std::string content = "contenido de " + utf8Of(input.filename());
    ASSERT_TRUE(writeFileExtended(input, content));
    const std::string path = utf8Of(input);
    EXPECT_EQ(system->probe(path), PathProbe::kPresent) << path;
    // The contents are all shorter than 100 bytes, so the head must hold the whole file.
    const FileHead head = system->headHint(path, 100);
    EXPECT_EQ(std::string(head.bytes.begin(), head.bytes.end()), content) << path;
    Result<std::unique_ptr<InputFile>> file = system->openInput(path);
    ASSERT_TRUE(file.ok()) << file.error().text();
    Result<std::vector<uint8_t>> read = (*file)->readAll({});
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(std::string(read->begin(), read->end()), content) << path;
  }
}

}  // namespace
}  // namespace imgb64::platform
