#include "platform/posix_atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::readFile;
using imgb64::testing::ScratchFolder;
using imgb64::testing::writeFile;

std::vector<std::string> names(const fs::path& folder) { return imgb64::testing::listNames(folder); }

TEST(ReplaceFile, CreatesANewFileWithTheWholeContent) {
  ScratchFolder root;
  const std::string path = (root / "salida.base64").string();
  ASSERT_TRUE(replaceFile(path, "QUJD").ok());
  EXPECT_EQ(readFile(path), "QUJD");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

TEST(ReplaceFile, ReplacesAnExistingFileAndKeepsItsMode) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  writeFile(path, "un texto anterior mucho más largo");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  ASSERT_TRUE(replaceFile(path.string(), "nuevo").ok());
  EXPECT_EQ(readFile(path), "nuevo");
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
}

TEST(ReplaceFile, RefusesAReadOnlyFileEvenForRoot) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  writeFile(path, "viejo");
  fs::permissions(path, fs::perms::owner_read);
  const Status status = replaceFile(path.string(), "nuevo");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "open " + path.string() + ": permission denied");
  EXPECT_EQ(readFile(path), "viejo");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

TEST(ReplaceFile, RefusesAFolder) {
  ScratchFolder root;
  fs::create_directory(root / "salida.base64");
  const Status status = replaceFile((root / "salida.base64").string(), "nuevo");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "open " + (root / "salida.base64").string() + ": is a directory");
}

TEST(ReplaceFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  ScratchFolder root;
  writeFile(root / "otro.txt", "intacto");
  fs::create_symlink("otro.txt", root / "salida.base64");
  ASSERT_TRUE(replaceFile((root / "salida.base64").string(), "nuevo").ok());
  EXPECT_FALSE(fs::is_symlink(root / "salida.base64"));
  EXPECT_EQ(readFile(root / "salida.base64"), "nuevo");
  EXPECT_EQ(readFile(root / "otro.txt"), "intacto");
}

TEST(ReplaceFile, MissingFolderFailsAtOpen) {
  ScratchFolder root;
  const std::string path = (root / "no-hay/salida.base64").string();
  const Status status = replaceFile(path, "nuevo");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "open " + path + ": no such file or directory");
}

TEST(ReplaceFile, BareNameIsWrittenInTheCurrentFolder) {
  ScratchFolder root;
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  const Status status = replaceFile("salida.base64", "nuevo");
  fs::current_path(previous);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(readFile(root / "salida.base64"), "nuevo");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

}  // namespace
}  // namespace imgb64::platform
