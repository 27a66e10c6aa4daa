/*
 * Checks how an error code or a real path is sorted into present, missing or unknown. The codes go
 * straight to probeOutcome, and the paths of a scratch folder go to probePath in UTF-8.
 */
#include "platform/win32_probe.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/files.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::ScratchFolder;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;

// Codes such as ERROR_NOT_READY leave open whether the path exists, so they must not be taken for
// a missing one.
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
  ScratchFolder root;
  writeFile(root / "notas.txt", "x");
  const struct {
    std::string path;
    PathProbe expected;
  } cases[] = {
      {utf8Of(root.path()), PathProbe::kPresent},
      {utf8Of(root / "notas.txt"), PathProbe::kPresent},
      {utf8Of(root / "nada"), PathProbe::kMissing},
      {utf8Of(root / "nada" / "x"), PathProbe::kMissing},
      {utf8Of(root / "notas.txt" / "x"), PathProbe::kMissing},
  };
  // A missing last name, a missing parent and a file used as a parent all have to end as kMissing,
  // though Windows may report them with different codes.
  for (const auto& c : cases) EXPECT_EQ(probePath(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace imgb64::platform
