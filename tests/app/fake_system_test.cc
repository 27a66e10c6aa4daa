// The fake system keeps to the parts of the System contract that the tests of
// the runs rely on.
#include "support/fake_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"

namespace imgb64::testing {
namespace {

using platform::joinPath;

std::string readWhole(platform::InputFile& input) {
  const Result<std::vector<uint8_t>> bytes = input.readAll({});
  return bytes ? std::string(bytes->begin(), bytes->end()) : "failed: " + bytes.error().text();
}

TEST(FakeSystem, ListsByteWiseAndNeverTakesALinkForAFolder) {
  FakeSystem system;
  for (const char* name : {"foto2.jpg", "foto10.jpg", "a.jpg", "B.jpg", "ñandú.png"}) {
    system.addFile(joinPath("imagenes", name), "x");
  }
  system.addFolder(joinPath("imagenes", "viejas"));
  system.addLink(joinPath("imagenes", "enlace.jpg"), "viejas");
  const Result<std::vector<platform::DirEntry>> entries = system.listFolder("./imagenes/");
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  const std::vector<platform::DirEntry> expected = {
      {"B.jpg", false},     {"a.jpg", false}, {"enlace.jpg", false, true}, {"foto10.jpg", false},
      {"foto2.jpg", false}, {"viejas", true}, {"ñandú.png", false},
  };
  EXPECT_EQ(*entries, expected);
}

// An input read through a link reads what the link leads to when it is opened,
// and keeps that content whatever a commit puts in its place afterwards.
TEST(FakeSystem, AnOpenInputKeepsTheContentItWasOpenedWith) {
  FakeSystem system;
  const std::string target = joinPath("imagenes", "foto.base64");
  const std::string link = joinPath("imagenes", "enlace.png");
  system.addLink(link, "foto.base64");
  const Result<std::unique_ptr<platform::InputFile>> missing = system.openInput(link);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "open " + link + ": no such file or directory");
  ASSERT_TRUE(system.writeFileAtomic(target, "antes").ok());
  Result<std::unique_ptr<platform::InputFile>> input = system.openInput(link);
  ASSERT_TRUE(input.ok());
  ASSERT_TRUE(system.writeFileAtomic(target, "después").ok());
  EXPECT_EQ(readWhole(**input), "antes");
}

// A commit checks its target first: a folder there is refused whatever befell
// the staging; a link there is replaced, never written through.
TEST(FakeSystem, ACommitChecksTheTargetBeforeTellingOfTheStaging) {
  FakeSystem system;
  const std::string folder = joinPath("imagenes", "carpeta.base64");
  const std::string link = joinPath("imagenes", "enlace.base64");
  system.addFolder(folder);
  system.addFile(joinPath("imagenes", "otro.txt"), "otro");
  system.addLink(link, "otro.txt");
  system.failOn(FakeOp::kWrite, folder, "no space left on device");
  const Status refused = system.writeFileAtomic(folder, "x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "open " + folder + ": is a directory");
  ASSERT_TRUE(system.writeFileAtomic(link, "nuevo").ok());
  EXPECT_EQ(system.file(link), "nuevo");
  EXPECT_EQ(system.file(joinPath("imagenes", "otro.txt")), "otro");
  EXPECT_EQ(system.commits(), (std::vector<std::string>{folder, link}));
}

}  // namespace
}  // namespace imgb64::testing
