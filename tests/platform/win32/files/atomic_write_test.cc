/*
 * Checks that a file is replaced as a whole or not at all, on real files in scratch folders.
 * replaceFile does it in one call; stageReplacement and commit split it in two, which lets a test
 * change the target in between. A refusal must name the target after "open" and leave its content
 * as it was. Nearly every test also compares the full folder listing, since a temporary file left
 * beside the target would show up there and nowhere else.
 */
#include "platform/win32/files/atomic_write.h"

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
using imgb64::testing::createFolderExtended;
using imgb64::testing::listNames;
using imgb64::testing::readFile;
using imgb64::testing::readFileExtended;
using imgb64::testing::ScratchFolder;
using imgb64::testing::ScratchFolderForAnyName;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;

// Writes the whole set of attributes, not a single bit: clearing read-only also clears hidden and
// system.
void setReadOnly(const fs::path& path, bool readOnly) {
  SetFileAttributesW(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32ReplaceFile, WritesTheExactBytesUnderAUtf8Name) {
  ScratchFolder root;
  const std::string path = utf8Of(root / "salida_ñ_✓.b64.ts");
  ASSERT_TRUE(replaceFile(path, "export const a = \"QUJD\"\n\n").ok());
  EXPECT_EQ(readFile(root / "salida_ñ_✓.b64.ts"), "export const a = \"QUJD\"\n\n");
  EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida_ñ_✓.b64.ts"});
  EXPECT_EQ(GetFileAttributesW((root / "salida_ñ_✓.b64.ts").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(Win32ReplaceFile, ReplacesAnExistingFile) {
  ScratchFolder root;
  // The old text is longer than the new one, so a tail of it would remain if the file were
  // overwritten in place without being cut.
  writeFile(root / "salida.base64", "un texto anterior mucho más largo");
  ASSERT_TRUE(replaceFile(utf8Of(root / "salida.base64"), "nuevo").ok());
  EXPECT_EQ(readFile(root / "salida.base64"), "nuevo");
  EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"});
}

TEST(Win32ReplaceFile, RefusesAReadOnlyFileAndKeepsIt) {
  ScratchFolder root;
  const fs::path target = root / "salida.base64";
  writeFile(target, "viejo");
  setReadOnly(target, true);
  const Status status = replaceFile(utf8Of(target), "nuevo");
  // Undone before the first ASSERT, which leaves the test when it fails and would otherwise leave
  // a read-only file in the scratch folder.
  setReadOnly(target, false);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(),
            "open " + utf8Of(target) + ": " + describeSystemError(ERROR_ACCESS_DENIED));
  EXPECT_EQ(readFile(target), "viejo");
  EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"});
}

TEST(Win32ReplaceFile, RefusesAFolder) {
  ScratchFolder root;
  fs::create_directory(root / "salida.base64");
  const Status status = replaceFile(utf8Of(root / "salida.base64"), "nuevo");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "open " + utf8Of(root / "salida.base64") + ": is a directory");
  EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"});
}

TEST(Win32ReplaceFile, MissingFolderFailsAtOpen) {
  ScratchFolder root;
  const std::string path = utf8Of(root / "no-hay" / "salida.base64");
  // The parent folder is not created on the way, and the error names the path that was asked for,
  // not that of some temporary file.
  const Status status = replaceFile(path, "nuevo");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(),
            "open " + path + ": " + describeSystemError(ERROR_PATH_NOT_FOUND));
}

TEST(Win32ReplaceFile, BareAndDriveRelativeNamesAreWrittenInTheCurrentFolder) {
  ScratchFolder root;
  // The drive alone, such as "C:". Put before a name without a separator, as in "C:salida.b64.ts",
  // it means the current folder of that drive, not its root.
  const std::string drive = utf8Of(root.path()).substr(0, 2);
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  const Status bare = replaceFile("salida.base64", "uno");
  const Status driveRelative = replaceFile(drive + "salida.b64.ts", "dos");
  // The current folder belongs to the whole process, so it is given back before any ASSERT can
  // leave the test.
  fs::current_path(previous);
  ASSERT_TRUE(bare.ok()) << bare.error().text();
  ASSERT_TRUE(driveRelative.ok()) << driveRelative.error().text();
  EXPECT_EQ(readFile(root / "salida.base64"), "uno");
  EXPECT_EQ(readFile(root / "salida.b64.ts"), "dos");
  EXPECT_EQ(listNames(root.path()), (std::vector<std::string>{"salida.b64.ts", "salida.base64"}));
}

// The attributes are those of the target at the commit, whatever they were
// when the content was staged.
TEST(Win32ReplaceFile, KeepsTheHiddenAndSystemAttributesOfTheFileItReplaces) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_HIDDEN},
                                 DWORD{FILE_ATTRIBUTE_SYSTEM}, kKept}) {
    ScratchFolder root;
    const fs::path target = root / "salida.base64";
    writeFile(target, "viejo");
    // Staged while the target still has its first attributes; they change only afterwards, so
    // attributes copied at the staging would give the wrong result in the check below.
    const std::unique_ptr<StagedFile> staged = stageReplacement(utf8Of(target), "nuevo");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
    const Status status = staged->commit();
    ASSERT_TRUE(status.ok()) << status.error().text();
    EXPECT_EQ(readFile(target), "nuevo");
    // Only the hidden and system bits are compared, because the system may set others, such as
    // archive, by itself. FILE_ATTRIBUTE_NORMAL has neither bit, so that case expects 0 and shows
    // that none is added.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & kKept, attributes & kKept) << attributes;
    EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"});
  }
}

// A target that turned into one that may not be replaced after the staging is
// refused at the commit and left as it is.
TEST(Win32StagedFile, RefusesATargetThatBecameReadOnlyOrAFolder) {
  const struct {
    const char* what;
    void (*makeUnreplaceable)(const fs::path&);
    std::string description;
  } cases[] = {
      {"read-only", [](const fs::path& target) { setReadOnly(target, true); },
       describeSystemError(ERROR_ACCESS_DENIED)},
      {"folder",
       [](const fs::path& target) {
         fs::remove(target);
         fs::create_directory(target);
       },
       "is a directory"},
  };
  for (const auto& c : cases) {
    ScratchFolder root;
    const fs::path target = root / "salida.base64";
    writeFile(target, "viejo");
    const std::unique_ptr<StagedFile> staged = stageReplacement(utf8Of(target), "nuevo");
    // The staging has already accepted the target, so only a second look at the commit can notice
    // this change.
    c.makeUnreplaceable(target);
    const Status status = staged->commit();
    // Noted here because the two cases leave different things behind: the read-only case a file
    // whose old text can be compared, the other a folder with nothing to read.
    const bool wasFile = fs::is_regular_file(target);
    setReadOnly(target, false);
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.error().text(), "open " + utf8Of(target) + ": " + c.description) << c.what;
    if (wasFile) {
      EXPECT_EQ(readFile(target), "viejo") << c.what;
    }
    // The staged object is still alive at this point, so the failed commit itself must have left
    // no temporary file, without waiting for the destructor.
    EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"}) << c.what;
  }
}

// Editors, viewers, indexers and servers hold files open so.
TEST(Win32ReplaceFile, ReplacesAFileHeldOpenByAProgramThatLetsOthersWrite) {
  // Both modes share writing, but the first does not share deletion. Windows then refuses to
  // rename another file over the target, so a replacement that relied on the rename alone would
  // fail there.
  for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                            DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    ScratchFolder root;
    const fs::path target = root / "salida.base64";
    writeFile(target, "un texto anterior mucho más largo");
    const HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const Status status = replaceFile(utf8Of(target), "nuevo");
    // Closed before the checks: a failed ASSERT would leak the handle, and reading the file back
    // should not depend on what the holder shares.
    CloseHandle(holder);
    ASSERT_TRUE(status.ok()) << share << ": " << status.error().text();
    EXPECT_EQ(readFile(target), "nuevo") << share;
    EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"}) << share;
  }
}

TEST(Win32ReplaceFile, RefusesAFileHeldOpenByAProgramThatLetsNoOneElseWrite) {
  // Each of these modes lacks FILE_SHARE_WRITE. The last one shares deletion, so a rename could
  // get through; it must be refused all the same, with the sharing violation that opening for
  // writing gives.
  for (const DWORD share :
       {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_DELETE}}) {
    ScratchFolder root;
    const fs::path target = root / "salida.base64";
    writeFile(target, "viejo");
    const HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const Status status = replaceFile(utf8Of(target), "nuevo");
    CloseHandle(holder);
    ASSERT_FALSE(status.ok()) << share;
    EXPECT_EQ(status.error().text(),
              "open " + utf8Of(target) + ": " + describeSystemError(ERROR_SHARING_VIOLATION))
        << share;
    EXPECT_EQ(readFile(target), "viejo") << share;
    EXPECT_EQ(listNames(root.path()), std::vector<std::string>{"salida.base64"}) << share;
  }
}

// The file systems that Windows and wine use take names of up to 255 units.
TEST(Win32ReplaceFile, RefusesANameLongerThanTheFileSystemTakesAtOpen) {
  ScratchFolder root;
  // Exactly at the limit: 255 units pass, so a temporary name made by adding to the target's name
  // would be too long here and must not be used.
  const fs::path longest = root / std::string(255, 'm');
  // 251 letters and the 7 characters of ".base64" make 258 units, over the limit although the part
  // before the extension is not.
  const fs::path tooLong = root / (std::string(251, 'n') + ".base64");
  const Status refused = replaceFile(utf8Of(tooLong), "nuevo");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(),
            "open " + utf8Of(tooLong) + ": " + describeSystemError(ERROR_FILENAME_EXCED_RANGE));
  const Status written = replaceFile(utf8Of(longest), "QUJD");
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(readFile(longest), "QUJD");
  EXPECT_EQ(listNames(root.path()), std::vector<std::string>{std::string(255, 'm')});
}

// Such names would be devices, and the long path beyond the usual limit of 260
// characters, were the paths given to the system in their usual form.
TEST(Win32ReplaceFile, WritesFilesNamedLikeDevicesAndUnderLongPaths) {
  ScratchFolderForAnyName root;
  // Three nested folders of 120 characters add 363 with their separators, past 260 whatever the
  // length of the scratch path. Each single name stays below 255, so only the length of the whole
  // path is tested.
  const std::string element(120, 'l');
  fs::path deep = root.path();
  for (int level = 0; level < 3; ++level) {
    deep /= element;
    ASSERT_TRUE(createFolderExtended(deep));
  }
  const std::vector<std::string> names = {"PRN.base64", "aux.base64",  "com1.b64.ts",
                                          "con.base64", "lpt1.base64", "nul.base64"};
  std::vector<fs::path> targets = {deep / "foto.base64"};
  for (const std::string& name : names) targets.push_back(root / name);
  for (const fs::path& target : targets) {
    const Status status = replaceFile(utf8Of(target), "QUJD");
    ASSERT_TRUE(status.ok()) << status.error().text();
    // Read back through the extended form too, since the usual form would open the device or fail
    // on the length, and so say nothing about the file.
    EXPECT_EQ(readFileExtended(target), "QUJD") << utf8Of(target);
  }
  // The root holds the six files and the first of the nested folders; the file under the long path
  // lies deeper and does not appear in this listing.
  std::vector<std::string> expected = names;
  expected.push_back(element);
  std::ranges::sort(expected);
  EXPECT_EQ(listNames(root.path()), expected);
}

}  // namespace
}  // namespace imgb64::platform
