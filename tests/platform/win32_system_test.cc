/*
 * Checks the native System on real files: reading a file whole, failing to open what is no file,
 * and hinting at a file's size and first bytes. Paths go in as UTF-8, and failures are compared by
 * their full text, which joins the operation, the path and the system's message.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os_error.h"
#include "platform/system.h"
#include "support/files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::ScratchFolder;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;

TEST(Win32Input, ReadsWholeFilesUnderUtf8Names) {
  ScratchFolder root;
  // Large enough that a reader which stops after a small first block would come out short; the
  // empty file checks that zero bytes are a success.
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

TEST(Win32Input, AMissingFileOrAFolderFailsAtOpen) {
  ScratchFolder root;
  // An image's name on a folder: the open must fail for what the entry is, whatever its extension
  // says.
  fs::create_directory(root / "x.jpg");
  const std::unique_ptr<System> system = makeNativeSystem();
  const std::string missing = utf8Of(root / "nada.jpg");
  Result<std::unique_ptr<InputFile>> none = system->openInput(missing);
  ASSERT_FALSE(none.ok());
  // The text repeats the UTF-8 path exactly as it was passed in.
  EXPECT_EQ(none.error().text(),
            "open " + missing + ": " + describeSystemError(ERROR_FILE_NOT_FOUND));
  const std::string folder = utf8Of(root / "x.jpg");
  Result<std::unique_ptr<InputFile>> opened = system->openInput(folder);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text(),
            "open " + folder + ": " + describeSystemError(ERROR_ACCESS_DENIED));
}

TEST(Win32HeadHint, GivesAFileSizeAndFirstBytesAndNothingForAnythingElse) {
  ScratchFolder root;
  // 10 digits and 12335 x are 12345 bytes, so the size tells of the whole file though ten bytes
  // are asked for.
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
    // No error comes back from a hint: a folder and a missing path look the same as an empty file,
    // with size 0 and no bytes.
    const FileHead head = system->headHint(utf8Of(root / name), 10);
    EXPECT_EQ(head.size, size) << name;
    EXPECT_EQ(std::string(head.bytes.begin(), head.bytes.end()), bytes) << name;
  }
}

}  // namespace
}  // namespace imgb64::platform
