// A low open-file limit on the built tool. POSIX-only: the limit is an rlimit
// of the process, which the fake system has no counterpart for.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/mixed_folder.h"

namespace imgb64::testing {
namespace {

namespace fs = std::filesystem;

void writeMixedFolder(const fs::path& folder) {
  fs::create_directories(folder);
  for (const FolderEntry& entry : mixedFolder()) {
    if (entry.linkTarget.empty()) {
      writeFile(folder / entry.name, entry.content);
    } else {
      fs::create_symlink(entry.linkTarget, folder / entry.name);
    }
  }
}

std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

// A low open-file limit fails no image that a one-by-one run converts, on
// every road, with the workers the machine has.
TEST(PerImageRun, AnOpenFileLimitFailsNoImage) {
  for (const char* mode : {"", "-ts", "-tsgroup"}) {
    std::string outs[2];
    std::map<std::string, std::string> files[2];
    for (const long limit : {-1L, 20L}) {
      ScratchFolder root;
      writeMixedFolder(root / "imagenes");
      std::vector<std::string> args = {"-dir", "imagenes"};
      if (*mode != 0) args.push_back(mode);
      const CliOutcome outcome = runCli(root.path(), args, CliLimits{.openFileLimit = limit});
      EXPECT_EQ(outcome.status, 0) << mode << " limit " << limit;
      outs[limit > 0] = outcome.out;
      files[limit > 0] = contents(root / "imagenes");
    }
    EXPECT_EQ(outs[1], outs[0]) << mode;
    EXPECT_EQ(files[1], files[0]) << mode;
    EXPECT_EQ(outs[0].find("too many open files"), std::string::npos) << mode;
  }
}

}  // namespace
}  // namespace imgb64::testing
