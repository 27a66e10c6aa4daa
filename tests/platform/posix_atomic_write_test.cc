/*
 * Tests replacing a file as a whole: the new content is staged in a temporary file beside the
 * target, and the commit then puts it under the target's name. The first tests go through
 * replaceFile, which does the whole job in one call; the last three call stageReplacement and
 * commit() apart, to look at the folder in between. Many of them compare the names left in the
 * scratch folder, so that a leftover temporary file makes them fail. The ownership test needs
 * root, since it makes files of other users and runs each replacement in a child process under the
 * identity its case asks for.
 */
#include "platform/posix_atomic_write.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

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
  // Group write is a bit that the common umask 022 takes away from new files, so the mode survives
  // only if it is carried over from the old file on purpose.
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
  // Root passes the kernel's permission checks, so when the tests run as root this refusal has to
  // come from looking at the mode bits.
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
  // The link is relative and resolves inside the scratch folder, so writing through it would
  // change otro.txt there.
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
  // The message names the path the caller gave, not that of a temporary file.
  EXPECT_EQ(status.error().text(), "open " + path + ": no such file or directory");
}

TEST(ReplaceFile, BareNameIsWrittenInTheCurrentFolder) {
  ScratchFolder root;
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  const Status status = replaceFile("salida.base64", "nuevo");
  // The current folder belongs to the whole process, so it is put back before any ASSERT can leave
  // the test early and before the scratch folder goes away.
  fs::current_path(previous);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(readFile(root / "salida.base64"), "nuevo");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

// Who runs a replacement, and what the file it replaces is like.
struct OwnershipCase {
  const char* name;
  uid_t fileOwner;
  gid_t fileGroup;
  mode_t fileMode;
  uid_t runAs;  // root, or another user with the groups below
  gid_t runGroup;
  gid_t extraGroup;  // 0 for none
  // When false, the file must keep its content, owner, group and mode, and newOwner and newGroup
  // are not looked at.
  bool replaced;
  uid_t newOwner;
  gid_t newGroup;
};

constexpr uid_t kRoot = 0;
// Neither this user nor kOther is root, so the kernel applies the file's mode and the limits on
// chown to them. The same numbers serve as group ids.
constexpr uid_t kUser = 65534;
constexpr uid_t kOther = 4321;

// Runs `body` in a child process as `uid` with the given groups; returns what
// the body wrote into the pipe it is given, or "" when the child failed.
std::string runAs(uid_t uid, gid_t gid, gid_t extraGroup, const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    // With extraGroup 0 only the first entry is passed on, so the child is not put into group 0 by
    // accident.
    const gid_t groups[] = {gid, extraGroup};
    // The order matters: setgroups and setresgid need privileges that are gone once setresuid has
    // given up root. Setting the real, effective and saved ids together leaves the child no way
    // back.
    if (::setgroups(extraGroup != 0 ? 2 : 1, groups) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(1);
    }
    // The child leaves through _exit, so the parent's exit handlers and buffered output are not
    // run a second time.
    const std::string answer = body();
    (void)!::write(channel[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  // The parent has closed its own write end, so read returns 0 once the child is gone. Reading
  // before waitpid also keeps a child with a long answer from blocking on a full pipe.
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit status decides: a child that could not change its identity exits with 1 and gives "",
  // which matches neither "ok" nor an error text.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "";
}

// The rights of the user who runs the tool: a file that user may not write is
// refused even though the folder would let it be renamed over, and a replaced
// file keeps its owner and group as far as the system lets the user give them.
TEST(ReplaceFile, HonoursTheRightsOfTheUserAndKeepsOwnership) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  const OwnershipCase cases[] = {
      {"another user's file, not writable by the user", kOther, kOther, 0644, kUser, kUser, 0,
       false, 0, 0},
      {"root's file, not writable by the user", kRoot, kRoot, 0644, kUser, kUser, 0, false, 0, 0},
      {"root replaces another user's file", kOther, kOther, 0640, kRoot, kRoot, 0, true, kOther,
       kOther},
      {"root replaces a file of another group", kRoot, kOther, 0664, kRoot, kRoot, 0, true, kRoot,
       kOther},
      {"a member of the file's group writes it", kOther, kOther, 0664, kUser, kUser, kOther, true,
       kUser, kOther},
      {"a file everyone may write", kOther, kOther, 0666, kUser, kUser, 0, true, kUser, kUser},
  };
  for (const OwnershipCase& c : cases) {
    ScratchFolder root;
    // Anyone may create and rename files in this folder, so a refusal can only be due to the
    // file's own owner and mode.
    fs::permissions(root.path(), fs::perms::all);
    const fs::path path = root / "salida.base64";
    writeFile(path, "viejo");
    // The owner is set before the mode because chown may clear mode bits such as setuid and
    // setgid.
    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0) << c.name;
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0) << c.name;
    // The lambda runs in the child after the fork, so its outcome comes back as text through the
    // pipe and not through captured variables.
    const std::string answer = runAs(c.runAs, c.runGroup, c.extraGroup, [&] {
      const Status status = replaceFile(path.string(), "nuevo");
      return status ? std::string("ok") : status.error().text();
    });
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.name;
    if (c.replaced) {
      EXPECT_EQ(answer, "ok") << c.name;
      EXPECT_EQ(readFile(path), "nuevo") << c.name;
      EXPECT_EQ(st.st_uid, c.newOwner) << c.name;
      // A user who is not root may give a file only to a group of their own. The member of group
      // 4321 therefore keeps that group, while the user without it ends up with 65534.
      EXPECT_EQ(st.st_gid, c.newGroup) << c.name;
    } else {
      EXPECT_EQ(answer, "open " + path.string() + ": permission denied") << c.name;
      EXPECT_EQ(readFile(path), "viejo") << c.name;
      EXPECT_EQ(st.st_uid, c.fileOwner) << c.name;
      EXPECT_EQ(st.st_gid, c.fileGroup) << c.name;
    }
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.name;
    EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"}) << c.name;
  }
}

// The flushes that make a replacement durable come in their place: the data
// before the rename.
TEST(ReplaceFile, StagedContentIsWholeOnDiskBeforeTheCommit) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  writeFile(path, "viejo");
  std::unique_ptr<StagedFile> staged = stageReplacement(path.string(), "nuevo contenido");
  EXPECT_EQ(readFile(path), "viejo");
  std::vector<std::string> inFolder = names(root.path());
  // Stops the test unless the folder holds the target and one temporary file, so the indexing
  // below stays in range.
  ASSERT_EQ(inFolder.size(), 2u);
  const fs::path temporary = root / (inFolder[0] == "salida.base64" ? inFolder[1] : inFolder[0]);
  EXPECT_EQ(readFile(temporary), "nuevo contenido");
  ASSERT_TRUE(staged->commit().ok());
  EXPECT_EQ(readFile(path), "nuevo contenido");
  // The staged object is still alive here, so the temporary name is gone because of the commit and
  // not because of the destructor.
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

// The target is judged as it is at the commit, and before a failure of the
// staging: as a one-by-one run would meet it.
TEST(ReplaceFile, CommitChecksTheTargetAsItIsThen) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  // The target does not exist yet; it appears, read-only, between the staging and the commit.
  std::unique_ptr<StagedFile> staged = stageReplacement(path.string(), "nuevo");
  writeFile(path, "puesto entretanto");
  fs::permissions(path, fs::perms::owner_read);
  const Status status = staged->commit();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "open " + path.string() + ": permission denied");
  EXPECT_EQ(readFile(path), "puesto entretanto");
  // The staged object has not been destroyed yet, so the failed commit itself must have removed
  // the temporary file.
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

TEST(ReplaceFile, AStagedFileNeverCommittedLeavesNothing) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  { const std::unique_ptr<StagedFile> staged = stageReplacement(path.string(), "nuevo"); }
  // The block above has destroyed the staged object, and its destructor has to delete the
  // temporary file.
  EXPECT_EQ(names(root.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace imgb64::platform
