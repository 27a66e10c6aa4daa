#include "platform/posix/files/atomic_write.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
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

// Who runs a replacement, and what the file it replaces is like.
struct OwnershipCase {
  const char* name;
  uid_t fileOwner;
  gid_t fileGroup;
  mode_t fileMode;
  uid_t runAs;  // root, or another user with the groups below
  gid_t runGroup;
  gid_t extraGroup;  // 0 for none
  bool replaced;
  uid_t newOwner;
  gid_t newGroup;
};

constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 65534;
constexpr uid_t kOther = 4321;

// Runs `body` in a child process once `become` has made it what the test
// needs; returns what the body answered, or "" when the child failed.
std::string inChild(const std::function<bool()>& become, const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    if (!become()) ::_exit(1);
    const std::string answer = body();
    (void)!::write(channel[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "";
}

// Runs `body` in a child process as `uid` with the given groups.
std::string runAs(uid_t uid, gid_t gid, gid_t extraGroup, const std::function<std::string()>& body) {
  return inChild(
      [&] {
        const gid_t groups[] = {gid, extraGroup};
        return ::setgroups(extraGroup != 0 ? 2 : 1, groups) == 0 &&
               ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
      },
      body);
}

std::string outcome(const Status& status) { return status ? "ok" : status.error().text(); }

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
    fs::permissions(root.path(), fs::perms::all);
    const fs::path path = root / "salida.base64";
    writeFile(path, "viejo");
    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0) << c.name;
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0) << c.name;
    const std::string answer = runAs(c.runAs, c.runGroup, c.extraGroup,
                                     [&] { return outcome(replaceFile(path.string(), "nuevo")); });
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.name;
    if (c.replaced) {
      EXPECT_EQ(answer, "ok") << c.name;
      EXPECT_EQ(readFile(path), "nuevo") << c.name;
      EXPECT_EQ(st.st_uid, c.newOwner) << c.name;
      EXPECT_EQ(st.st_gid, c.newGroup) << c.name;
    } else {
      EXPECT_EQ(answer, "open " + path.string() + ": permission denied") << c.name;
      EXPECT_EQ(readFile(path), "viejo") << c.name;
      EXPECT_EQ(st.st_uid, c.fileOwner) << c.name;
      EXPECT_EQ(st.st_gid, c.fileGroup) << c.name;
    }
    EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.name;
    EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"}) << c.name;
  }
}

// The right to replace a file is the effective user's, whatever the real one:
// root's own file is replaced by a process whose real user may not write it.
TEST(ReplaceFile, JudgesTheRightToWriteByTheEffectiveUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another real user";
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  writeFile(path, "viejo");
  ASSERT_EQ(::chown(path.c_str(), kRoot, kRoot), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const std::string answer =
      inChild([] { return ::setresuid(kUser, kRoot, static_cast<uid_t>(-1)) == 0; },
              [&] { return outcome(replaceFile(path.string(), "nuevo")); });
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(readFile(path), "nuevo");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

// What getfacl shows of the file at `path`: one entry a line, ids as numbers.
std::string accessListOf(const fs::path& path) {
  const std::string command =
      "getfacl --omit-header --numeric --no-effective --absolute-names '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "getfacl not started";
  std::string shown;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, n);
  return ::pclose(pipe) == 0 ? shown : "getfacl failed";
}

// Runs setfacl with `arguments` on `path`; whether it succeeded.
bool setAccessList(const std::string& arguments, const fs::path& path) {
  return std::system(("setfacl " + arguments + " '" + path.string() + "'").c_str()) == 0;
}

// Whether the file system of `folder` keeps access control lists.
bool keepsAccessLists(const fs::path& folder) {
  return ::getxattr(folder.c_str(), "system.posix_acl_access", nullptr, 0) >= 0 ||
         errno == ENODATA;
}

// A file whose list gives a user other than its owner the right to write, and
// the group only to read, which its mode (0660) alone would not tell.
constexpr const char* kWriterList = "-m u:1000:rw-,g::r--,m::rw-";
constexpr const char* kWriterListShown =
    "user::rw-\nuser:1000:rw-\ngroup::r--\nmask::rw-\nother::---\n\n";

// A folder whose default list gives user 1000 every right, which its new files
// take from it.
constexpr const char* kFolderDefault = "-d -m u:1000:rwx";

// The setfacl arguments of the scratch folder's default list and of the old
// file, "viejo", whose mode is 0600 before its list is set; nullptr for no
// default, or for no old file.
struct ListedFile {
  const char* folderDefault;
  const char* list;
};

// Gives `root` the default list of `listed`, and makes its old file at `path`.
::testing::AssertionResult makeListed(const ScratchFolder& root, const fs::path& path,
                                      const ListedFile& listed) {
  if (listed.folderDefault != nullptr && !setAccessList(listed.folderDefault, root.path())) {
    return ::testing::AssertionFailure() << "setfacl on the folder";
  }
  if (listed.list == nullptr) return ::testing::AssertionSuccess();
  writeFile(path, "viejo");
  if (::chmod(path.c_str(), 0600) != 0 || !setAccessList(listed.list, path)) {
    return ::testing::AssertionFailure() << "setfacl on the file";
  }
  return ::testing::AssertionSuccess();
}

// A replaced file keeps its access control list, or its lack of one, and the
// mode whose group bits are the list's mask; a new file takes the folder's
// default list.
TEST(ReplaceFile, KeepsTheAccessControlListOrItsLackOfOne) {
  ScratchFolder probe;
  if (!keepsAccessLists(probe.path())) GTEST_SKIP() << "no access control lists here";
  const struct {
    const char* name;
    ListedFile old;
    std::string shown;  // by getfacl, afterwards
    mode_t mode;
  } cases[] = {
      {"a user other than the owner may write", {nullptr, kWriterList}, kWriterListShown, 0660},
      {"a mask narrower than the group's entry",
       {nullptr, "-m u:1000:rwx,g::rw-,m::r--"},
       "user::rw-\nuser:1000:rwx\ngroup::rw-\nmask::r--\nother::---\n\n",
       0640},
      {"no list, in a folder whose default has one",
       {kFolderDefault, "-b"},
       "user::rw-\ngroup::---\nother::---\n\n",
       0600},
      {"a new file, in a folder whose default has one",
       {kFolderDefault, nullptr},
       "user::rw-\nuser:1000:rwx\ngroup::r-x\nmask::r--\nother::r--\n\n",
       0644},
  };
  for (const auto& c : cases) {
    ScratchFolder root;
    const fs::path path = root / "salida.base64";
    ASSERT_TRUE(makeListed(root, path, c.old)) << c.name;
    ASSERT_TRUE(replaceFile(path.string(), "nuevo").ok()) << c.name;
    EXPECT_EQ(readFile(path), "nuevo") << c.name;
    EXPECT_EQ(accessListOf(path), c.shown) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  }
}

// A user whom the list lets write another user's file replaces it, and the new
// file, the user's own, keeps the list.
TEST(ReplaceFile, AUserTheListLetsWriteReplacesTheFileAndItKeepsTheList) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  ScratchFolder root;
  if (!keepsAccessLists(root.path())) GTEST_SKIP() << "no access control lists here";
  fs::permissions(root.path(), fs::perms::all);
  const fs::path path = root / "salida.base64";
  writeFile(path, "viejo");
  ASSERT_EQ(::chown(path.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(setAccessList("-m u:65534:rw-,g::r--,m::rw-", path));
  const std::string answer =
      runAs(kUser, kUser, 0, [&] { return outcome(replaceFile(path.string(), "nuevo")); });
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(readFile(path), "nuevo");
  EXPECT_EQ(accessListOf(path), "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// Makes the system call `call` fail with `err` in this process from now on;
// whether it does.
bool failCall(long call, int err) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<uint32_t>(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return false;
  }
  return ::syscall(call, 0, 0, 0, 0, 0) == -1 && errno == err;
}

constexpr const char* kNoFilter = "no seccomp filter";

// The list of an old file that cannot be copied to the new one, as read or as
// given, refuses the replacement at "open" and leaves the file as it was: its
// rights would widen or narrow unseen. A file system that keeps no extended
// attributes has no list to copy.
TEST(ReplaceFile, RefusesAFileWhoseListCannotBeCopied) {
  ScratchFolder probe;
  if (!keepsAccessLists(probe.path())) GTEST_SKIP() << "no access control lists here";
  const struct {
    const char* name;
    ListedFile old;
    long call;
    int err;
    bool replaced;
  } cases[] = {
      {"its list cannot be read", {nullptr, kWriterList}, SYS_lgetxattr, EIO, false},
      {"its list cannot be given", {nullptr, kWriterList}, SYS_fsetxattr, EIO, false},
      {"the folder's default list cannot be taken away", {kFolderDefault, "-b"},
       SYS_fremovexattr, EIO, false},
      {"no extended attributes where the list is read", {nullptr, "-b"}, SYS_lgetxattr,
       EOPNOTSUPP, true},
      {"no extended attributes where the list is taken away", {nullptr, "-b"}, SYS_fremovexattr,
       EOPNOTSUPP, true},
  };
  for (const auto& c : cases) {
    ScratchFolder root;
    const fs::path path = root / "salida.base64";
    ASSERT_TRUE(makeListed(root, path, c.old)) << c.name;
    const std::string before = accessListOf(path);
    const auto failingReplace = [&] {
      if (!failCall(c.call, c.err)) return std::string(kNoFilter);
      return outcome(replaceFile(path.string(), "nuevo"));
    };
    const std::string answer = inChild([] { return true; }, failingReplace);
    if (answer == kNoFilter) GTEST_SKIP() << "system calls cannot be made to fail here";
    if (c.replaced) {
      EXPECT_EQ(answer, "ok") << c.name;
      EXPECT_EQ(readFile(path), "nuevo") << c.name;
    } else {
      EXPECT_EQ(answer, "open " + path.string() + ": input/output error") << c.name;
      EXPECT_EQ(readFile(path), "viejo") << c.name;
      EXPECT_EQ(accessListOf(path), before) << c.name;
    }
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
  ASSERT_EQ(inFolder.size(), 2u);
  const fs::path temporary = root / (inFolder[0] == "salida.base64" ? inFolder[1] : inFolder[0]);
  EXPECT_EQ(readFile(temporary), "nuevo contenido");
  ASSERT_TRUE(staged->commit().ok());
  EXPECT_EQ(readFile(path), "nuevo contenido");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

// The target is judged as it is at the commit, and before a failure of the
// staging: as a one-by-one run would meet it.
TEST(ReplaceFile, CommitChecksTheTargetAsItIsThen) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  std::unique_ptr<StagedFile> staged = stageReplacement(path.string(), "nuevo");
  writeFile(path, "puesto entretanto");
  fs::permissions(path, fs::perms::owner_read);
  const Status status = staged->commit();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "open " + path.string() + ": permission denied");
  EXPECT_EQ(readFile(path), "puesto entretanto");
  EXPECT_EQ(names(root.path()), std::vector<std::string>{"salida.base64"});
}

// The run part of a temporary name: ".imgb64-PID-BITS-" with 8 hex digits of
// BITS, or empty when the name has another shape. What follows is a count.
std::string runPart(const std::string& name) {
  const std::string pid = ".imgb64-" + std::to_string(::getpid()) + "-";
  const size_t bits = pid.size();
  const size_t count = bits + 9;
  if (name.size() <= count + 4 || name.compare(0, bits, pid) != 0 || name[count - 1] != '-' ||
      name.compare(name.size() - 4, 4, ".tmp") != 0) {
    return "";
  }
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (!std::all_of(name.begin() + bits, name.begin() + count - 1, isHex) ||
      !std::all_of(name.begin() + count, name.end() - 4, isDigit)) {
    return "";
  }
  return name.substr(0, count);
}

// The process ID and random bits drawn once per run, since process IDs repeat
// (under Node.js every run has the same), then a count.
TEST(ReplaceFile, TemporaryNameTellsTheRunApart) {
  ScratchFolder root;
  std::unique_ptr<StagedFile> first = stageReplacement((root / "una.base64").string(), "uno");
  std::unique_ptr<StagedFile> second = stageReplacement((root / "otra.base64").string(), "dos");
  const std::vector<std::string> inFolder = names(root.path());
  ASSERT_EQ(inFolder.size(), 2u);
  EXPECT_NE(runPart(inFolder[0]), "") << inFolder[0];
  EXPECT_EQ(runPart(inFolder[0]), runPart(inFolder[1])) << inFolder[1];
  EXPECT_NE(inFolder[0], inFolder[1]);
}

TEST(ReplaceFile, AStagedFileNeverCommittedLeavesNothing) {
  ScratchFolder root;
  const fs::path path = root / "salida.base64";
  { const std::unique_ptr<StagedFile> staged = stageReplacement(path.string(), "nuevo"); }
  EXPECT_EQ(names(root.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace imgb64::platform
