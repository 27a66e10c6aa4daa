/*
 * Checks how the entries of a folder are listed, and how attributes alone decide what counts as a
 * folder or a link. The listing tests build a scratch folder, pass its path as UTF-8 and compare
 * the whole result, so order, names and folder flags are checked together. The classification
 * tests call their functions with made-up attributes, which spares creating links and reparse
 * points on disk.
 */
#include "platform/win32/files/listing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/os_error.h"
#include "support/files.h"
#include "support/win32_files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::createDeepFolder;
using imgb64::testing::createFolderExtended;
using imgb64::testing::ScratchFolder;
using imgb64::testing::ScratchFolderForAnyName;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;
using imgb64::testing::writeFileExtended;

TEST(Win32Listing, SortsByteWiseWithUtf8Names) {
  ScratchFolder root;
  for (const char* name :
       {"foto2.jpg", "foto10.jpg", "a.jpg", "B.jpg", "ñandú.png", "Ünïcödé ✓.jpeg", ".oculto"}) {
    writeFile(root / name, "x");
  }
  fs::create_directory(root / "viejas");
  // Named like a picture, so the folder flag has to come from the attributes and not from the
  // extension.
  fs::create_directory(root / "x.jpg");
  Result<std::vector<DirEntry>> entries = listFolderEntries(utf8Of(root.path()));
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  // Bytes decide, not letters or numbers: "B" (42) comes before "a" (61), "foto10" before "foto2"
  // because "1" is less than "2", and the names that start with a non-ASCII letter come last, "Ü"
  // (C3 9C) before "ñ" (C3 B1).
  const std::vector<DirEntry> expected = {
      {".oculto", false},    {"B.jpg", false},          {"a.jpg", false},
      {"foto10.jpg", false}, {"foto2.jpg", false},      {"viejas", true},
      {"x.jpg", true},       {"Ünïcödé ✓.jpeg", false}, {"ñandú.png", false},
  };
  EXPECT_EQ(*entries, expected);
}

TEST(Win32Listing, AcceptsEitherSeparatorAndABareDrive) {
  ScratchFolder root;
  writeFile(root / "foto.jpg", "x");
  const std::vector<DirEntry> expected = {{"foto.jpg", false}};
  std::string forward = utf8Of(root.path());
  std::ranges::replace(forward, '\\', '/');
  for (const std::string& path : {utf8Of(root.path()) + "\\", forward, forward + "/"}) {
    Result<std::vector<DirEntry>> entries = listFolderEntries(path);
    ASSERT_TRUE(entries.ok()) << entries.error().text();
    EXPECT_EQ(*entries, expected) << path;
  }
  // "C:" is the current folder of drive C.
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  Result<std::vector<DirEntry>> entries = listFolderEntries(utf8Of(root.path()).substr(0, 2));
  // Given back before the ASSERT, which could leave the test with the whole process still in the
  // scratch folder.
  fs::current_path(previous);
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  EXPECT_EQ(*entries, expected);
}

TEST(Win32Listing, AFileFailsAtReaddirAndAMissingFolderAtOpen) {
  ScratchFolder root;
  writeFile(root / "notas.txt", "x");
  const std::string file = utf8Of(root / "notas.txt");
  // The path exists, so the failure is reported as one of reading the folder; a path that does not
  // exist fails a step earlier, at "open". The word at the start lets the two be told apart.
  Result<std::vector<DirEntry>> listed = listFolderEntries(file);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().text(),
            "readdir " + file + ": " + describeSystemError(ERROR_PATH_NOT_FOUND));
  const std::string missing = utf8Of(root / "nada");
  listed = listFolderEntries(missing);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().text(),
            "open " + missing + ": " + describeSystemError(ERROR_FILE_NOT_FOUND));
}

// A folder named like a device, and one whose path passes the usual limit of
// 260 characters, with entries named like devices.
TEST(Win32Listing, ListsFoldersNamedLikeDevicesAndUnderLongPaths) {
  ScratchFolderForAnyName root;
  const fs::path deep = createDeepFolder(root.path());
  ASSERT_FALSE(deep.empty());
  ASSERT_TRUE(createFolderExtended(root / "aux"));
  ASSERT_TRUE(createFolderExtended(root / "con"));
  // The same entries go into each folder, so one expected list serves for all three and neither
  // the folder's name nor its depth may change the result.
  for (const fs::path& folder : {root / "aux", root / "con", deep}) {
    // Created in an order other than the expected one, which leaves the sorting to the listing.
    for (const char* name : {"nul.png", "com1.jpg", "prn.png"}) {
      ASSERT_TRUE(writeFileExtended(folder / name, "x"));
    }
    ASSERT_TRUE(createFolderExtended(folder / "lpt1"));
    Result<std::vector<DirEntry>> entries = listFolderEntries(utf8Of(folder));
    ASSERT_TRUE(entries.ok()) << entries.error().text();
    const std::vector<DirEntry> expected = {
        {"com1.jpg", false}, {"lpt1", true}, {"nul.png", false}, {"prn.png", false}};
    EXPECT_EQ(*entries, expected) << utf8Of(folder);
  }
}

// The reparse bit outweighs the directory bit: a junction carries both and is still not a folder,
// so a walk that descends only into real folders cannot be led elsewhere or into a loop by one.
TEST(Win32Listing, AReparsePointIsNeverAFolder) {
  const struct {
    DWORD attributes;
    bool folder;
  } cases[] = {
      {FILE_ATTRIBUTE_DIRECTORY, true},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
      {FILE_ATTRIBUTE_REPARSE_POINT, false},
      {FILE_ATTRIBUTE_ARCHIVE, false},
      {FILE_ATTRIBUTE_NORMAL, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isRealFolder(c.attributes), c.folder) << c.attributes;
}

// Both the attribute and the tag must agree. A deduplicated file is a reparse point but holds its
// own content, so it is no link; and a symlink tag without the reparse attribute counts for
// nothing, as the tag has a meaning only with that bit.
TEST(Win32Listing, OnlySymbolicLinksAndJunctionsAreLinks) {
  const struct {
    DWORD attributes;
    DWORD tag;
    bool link;
  } cases[] = {
      {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, true},
      {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, false},
      {FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, false},
      {FILE_ATTRIBUTE_NORMAL, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLinkEntry(c.attributes, c.tag), c.link) << c.attributes << " " << c.tag;
  }
}

}  // namespace
}  // namespace imgb64::platform
