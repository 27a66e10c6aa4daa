/*
 * Checks how a Windows path is sorted into present, missing or unknown. One test hands bare error
 * codes to probeOutcome and needs no disk; the other asks probePath about real entries of a
 * scratch folder, with paths in UTF-8.
 */
#include "platform/win32/files/probe.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/win32_files.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::ScratchFolderForAnyName;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;
using imgb64::testing::writeFileExtended;

// An error such as ERROR_ACCESS_DENIED does not show that nothing is there, so it has to give
// kUnknown; kMissing would be a false answer.
TEST(Win32Probe, OnlyTheThreeNotFoundCodesMeanMissing) {
  const struct {
    DWORD code;
    PathProbe expected;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, PathProbe::kMissing}, {ERROR_PATH_NOT_FOUND, PathProbe::kMissing},
      {ERROR_BAD_NETPATH, PathProbe::kMissing},    {ERROR_ACCESS_DENIED, PathProbe::kUnknown},
      {ERROR_BAD_NET_NAME, PathProbe::kUnknown},   {ERROR_BAD_DEV_TYPE, PathProbe::kUnknown},
      {ERROR_INVALID_NAME, PathProbe::kUnknown},   {ERROR_NOT_READY, PathProbe::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(probeOutcome(c.code), c.expected) << c.code;
}

TEST(Win32Probe, FindsFoldersAndFilesAndTellsAMissingPath) {
  ScratchFolderForAnyName root;
  writeFile(root / "notas.txt", "x");
  // An ordinary Win32 path may take aux.png for the AUX device, so the file is made through the
  // extended helper, and the test stops if that fails.
  ASSERT_TRUE(writeFileExtended(root / "aux.png", "x"));
  const struct {
    std::string path;
    PathProbe expected;
  } cases[] = {
      {utf8Of(root.path()), PathProbe::kPresent},
      {utf8Of(root / "notas.txt"), PathProbe::kPresent},
      {utf8Of(root / "nada"), PathProbe::kMissing},
      {utf8Of(root / "nada" / "x"), PathProbe::kMissing},
      {utf8Of(root / "notas.txt" / "x"), PathProbe::kMissing},
      // Not the devices of these names.
      {utf8Of(root / "aux.png"), PathProbe::kPresent},
      {utf8Of(root / "con"), PathProbe::kMissing},
      {utf8Of(root / "nul.png"), PathProbe::kMissing},
      {utf8Of(root / "COM1.jpg"), PathProbe::kMissing},
  };
  // The path below notas.txt runs through a file as if it were a folder, and still counts as
  // missing.
  for (const auto& c : cases) EXPECT_EQ(probePath(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace imgb64::platform
