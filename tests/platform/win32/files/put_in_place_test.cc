/*
 * Checks how putInPlace moves a finished temporary file onto its target: by a POSIX rename, then a
 * classic one, or by writing over a target that is held open. SeenCalls stands between putInPlace
 * and the system, records opens, renames and flushes, and can make the POSIX rename or the flush
 * answer with a chosen code. Scene supplies the two files and Holder plays another program that
 * has the target open. Each test sets the answers before it calls put, then compares the recorded
 * calls, the result and what is left on disk.
 */
#include "platform/win32/files/put_in_place.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "support/files.h"
#include "support/win32_files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::extendedOf;
using imgb64::testing::listNames;
using imgb64::testing::readFile;
using imgb64::testing::ScratchFolder;
using imgb64::testing::utf8Of;
using imgb64::testing::writeFile;

// Compared whole with the flags of the recorded rename, so an additional flag fails the test as
// much as a lacking one.
constexpr DWORD kPosixReplace =
    FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
// Without FILE_SHARE_DELETE: a holder with this sharing lets others read and write the file, but
// not delete or rename it.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The system's calls, each seen with what it was given; the POSIX rename and
// the flush may be answered as another system would answer them.
class SeenCalls : public Win32FileCalls {
 public:
  struct Open {
    std::wstring path;
    DWORD access;
    DWORD share;
    DWORD flags;
    HANDLE handle;
  };
  struct Rename {
    HANDLE file;
    bool posix;
    DWORD flags;  // a POSIX rename's flags, a classic one's ReplaceIfExists

    // Whole lists of renames are compared at once, which checks their number and order too;
    // GoogleTest prints a mismatch through PrintTo.
    bool operator==(const Rename&) const = default;
    friend void PrintTo(const Rename& rename, std::ostream* out) {
      *out << (rename.posix ? "POSIX" : "classic") << " rename with " << rename.flags << " through "
           << rename.file;
    }
  };

  // What the POSIX rename answers, which wine cannot: ERROR_SUCCESS for a
  // Windows that has POSIX renames, where nobody holds the target, so that
  // the rename is made as the classic one; another code: it fails with that.
  DWORD posixAnswer = ERROR_SUCCESS;
  // The code with which every flush fails; none: the system's own answer.
  std::optional<DWORD> flushFailure;

  std::vector<Open> opens;
  std::vector<Rename> renames;
  std::vector<HANDLE> flushes;

  HANDLE openExisting(const std::wstring& path, DWORD access, DWORD share, DWORD flags) override {
    // The real open comes first because its handle is part of the record; a failed open is
    // recorded as well, with INVALID_HANDLE_VALUE.
    const HANDLE handle = Win32FileCalls::openExisting(path, access, share, flags);
    opens.push_back({path, access, share, flags, handle});
    return handle;
  }

  BOOL setInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info,
                      DWORD size) override {
    // The cast holds for the two rename kinds alone, so the fields are read only after a check of
    // the kind; other requests go on untouched.
    auto* rename = static_cast<FILE_RENAME_INFO*>(info);
    if (kind == FileRenameInfo) renames.push_back({file, false, rename->ReplaceIfExists});
    if (kind != kFileRenameInfoEx) return Win32FileCalls::setInformation(file, kind, info, size);
    // Recorded before the flags are overwritten below, so the test sees what putInPlace asked for.
    renames.push_back({file, true, rename->Flags});
    if (posixAnswer != ERROR_SUCCESS) {
      SetLastError(posixAnswer);
      return FALSE;
    }
    // Flags and ReplaceIfExists share the same bytes in FILE_RENAME_INFO. Clearing the four bytes
    // of Flags first leaves no POSIX bits behind; in the other order the clearing would wipe out
    // the TRUE.
    rename->Flags = 0;
    rename->ReplaceIfExists = TRUE;
    return Win32FileCalls::setInformation(file, FileRenameInfo, info, size);
  }

  BOOL flush(HANDLE file) override {
    flushes.push_back(file);
    // A simulated failure never reaches the system: it sets the last error and returns FALSE, as a
    // failing flush does.
    if (!flushFailure) return Win32FileCalls::flush(file);
    SetLastError(*flushFailure);
    return FALSE;
  }

  // The open that gave `handle`.
  std::optional<Open> openOf(HANDLE handle) const {
    // The system may give a closed handle's value out again; the earliest open with that value is
    // the one returned.
    for (const Open& open : opens) {
      if (open.handle == handle) return open;
    }
    return std::nullopt;
  }
};

// A program's handle on a file, open for reading with the given sharing.
class Holder {
 public:
  // The constructor does not report a failed open, so a test must check ok() before it relies on
  // the file being held.
  Holder(const fs::path& path, DWORD share)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Holder() { CloseHandle(handle_); }
  // The destructor closes the handle, so a copy would close it a second time.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  // What the holder reads from the start.
  std::string read() const {
    // Earlier reads move the file pointer. Going back to the start makes each call give the
    // present content of the very file that was opened, even if the name has since passed to
    // another file.
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    char buffer[100];
    DWORD count = 0;
    if (!ReadFile(handle_, buffer, sizeof(buffer), &count, nullptr)) return "(failed)";
    return std::string(buffer, count);
  }

 private:
  HANDLE handle_;
};

constexpr const char* kNew = "nuevo";
// Longer than kNew on purpose: if the target were written over without being cut to the new
// length, the end of this text would remain after "nuevo" and the comparison would fail.
constexpr const char* kOld = "un texto anterior mucho más largo";

// A temporary file with the new content beside a target with a longer one.
class Scene {
 public:
  Scene() {
    writeFile(temporary(), kNew);
    writeFile(target(), kOld);
  }

  fs::path temporary() const { return root_ / ".imgb64-1-0.tmp"; }
  fs::path target() const { return root_ / "salida.base64"; }
  const fs::path& folder() const { return root_.path(); }

  // The target is given twice: in extended wide form for the system calls, and in UTF-8 as the
  // name that error texts show.
  Result<Placement> put(SeenCalls& calls) const {
    return putInPlace(extendedOf(temporary()), extendedOf(target()), utf8Of(target()), calls);
  }

 private:
  ScratchFolder root_;
};

TEST(Win32PutInPlace, RenamesThroughAWriteThroughHandleOnTheTemporaryFile) {
  const struct {
    const char* system;
    DWORD posixAnswer;
    bool classic;  // whether the classic rename follows the POSIX one
  } cases[] = {
      {"POSIX renames", ERROR_SUCCESS, false},
      {"a Windows before 1607", ERROR_INVALID_PARAMETER, true},
      {"a file system without them", ERROR_NOT_SUPPORTED, true},
      {"a driver that does not know the request", ERROR_INVALID_FUNCTION, true},
  };
  for (const auto& c : cases) {
    Scene scene;
    SeenCalls calls;
    calls.posixAnswer = c.posixAnswer;
    const Result<Placement> placed = scene.put(calls);
    ASSERT_TRUE(placed.ok()) << c.system << ": " << placed.error().text();
    EXPECT_EQ(*placed, Placement::kRenamed) << c.system;
    EXPECT_EQ(readFile(scene.target()), kNew) << c.system;
    EXPECT_EQ(listNames(scene.folder()), std::vector<std::string>{"salida.base64"}) << c.system;

    ASSERT_FALSE(calls.renames.empty()) << c.system;
    // The handle's value cannot be known beforehand, so it is taken from the first rename. The
    // expected list then demands that a classic rename goes through the same handle.
    const HANDLE file = calls.renames.front().file;
    std::vector<SeenCalls::Rename> expected = {{file, true, kPosixReplace}};
    // For a classic rename the record holds ReplaceIfExists in its flags field, hence TRUE. With
    // ERROR_NOT_SUPPORTED, for example, the list is the POSIX rename and then this one.
    if (c.classic) expected.push_back({file, false, TRUE});
    EXPECT_EQ(calls.renames, expected) << c.system;
    const std::optional<SeenCalls::Open> open = calls.openOf(file);
    ASSERT_TRUE(open) << c.system;
    EXPECT_EQ(open->path, extendedOf(scene.temporary())) << c.system;
    EXPECT_NE(open->flags & FILE_FLAG_WRITE_THROUGH, 0u) << c.system;
    // Windows renames a file through a handle only if that handle was opened with DELETE access.
    EXPECT_NE(open->access & DELETE, 0u) << c.system;
  }
}

// Windows refuses the POSIX rename of a target whose holder does not let
// others delete it, and every system the classic rename of a target held open.
TEST(Win32PutInPlace, WritesOverATargetHeldOpenByAProgramThatLetsOthersWrite) {
  // Two sharings with three answers give six runs. The first two codes stand for a refused POSIX
  // rename; ERROR_NOT_SUPPORTED leads to the classic rename, which the real system refuses because
  // the target is open.
  for (const DWORD share : {kShareReadWrite, kShareReadWrite | FILE_SHARE_DELETE}) {
    for (const DWORD posixAnswer :
         {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_NOT_SUPPORTED}}) {
      Scene scene;
      // Declared after the scene, so it is destroyed first and its handle is closed before the
      // scratch folder goes.
      const Holder holder(scene.target(), share);
      ASSERT_TRUE(holder.ok());
      SeenCalls calls;
      calls.posixAnswer = posixAnswer;
      const Result<Placement> placed = scene.put(calls);
      ASSERT_TRUE(placed.ok()) << share << " " << posixAnswer << ": " << placed.error().text();
      EXPECT_EQ(*placed, Placement::kWrittenInPlace);
      // The holder reads through a handle opened before the call, so seeing the new text proves
      // that the same file was written and not replaced by another.
      EXPECT_EQ(holder.read(), kNew) << share << " " << posixAnswer;
      EXPECT_EQ(readFile(scene.target()), kNew) << share << " " << posixAnswer;
      // After writing in place the temporary file is still there with its content; removing it is
      // left to the caller.
      EXPECT_EQ(readFile(scene.temporary()), kNew) << share << " " << posixAnswer;

      // The first open is the temporary file for the rename, the second the target for writing.
      ASSERT_EQ(calls.opens.size(), 2u);
      const SeenCalls::Open& written = calls.opens.back();
      EXPECT_EQ(written.path, extendedOf(scene.target()));
      EXPECT_NE(written.access & GENERIC_WRITE, 0u);
      // The writer has to share at least what the holder shares.
      EXPECT_EQ(written.share & share, share);
      // One flush, on the target's handle, so that the new content is forced out before success is
      // reported.
      EXPECT_EQ(calls.flushes, std::vector<HANDLE>{written.handle}) << share << " " << posixAnswer;
    }
  }
}

TEST(Win32PutInPlace, FailuresTellWhetherTheTargetWasTouched) {
  // The defaults describe a target that exists, that nobody holds and whose POSIX rename is
  // denied; each case names just what differs. op and code are the operation and the error
  // expected in the text.
  struct Case {
    const char* what;
    bool targetExists = true;
    DWORD holderShare = 0;  // 0: no holder
    const char* otherName = nullptr;
    DWORD posixAnswer = ERROR_ACCESS_DENIED;
    std::optional<DWORD> flushFailure = {};
    std::string op;
    DWORD code = ERROR_ACCESS_DENIED;
  };
  // Writing over a file with a second name would change the content under both, so that case must
  // end with the rename's error though its holder allows writing. ERROR_WRITE_PROTECT does not
  // tell of a held target, so it is returned as it is.
  const Case cases[] = {
      {.what = "a holder that lets no one write",
       .holderShare = FILE_SHARE_READ,
       .op = "open",
       .code = ERROR_SHARING_VIOLATION},
      {.what = "a target with another name",
       .holderShare = kShareReadWrite,
       .otherName = "otro.base64",
       .op = "rename"},
      {.what = "no target", .targetExists = false, .op = "rename"},
      {.what = "another refusal",
       .posixAnswer = ERROR_WRITE_PROTECT,
       .op = "rename",
       .code = ERROR_WRITE_PROTECT},
      {.what = "a flush that fails",
       .holderShare = kShareReadWrite,
       .flushFailure = ERROR_DISK_FULL,
       .op = "write",
       .code = ERROR_DISK_FULL},
  };
  for (const auto& c : cases) {
    Scene scene;
    if (!c.targetExists) fs::remove(scene.target());
    if (c.otherName != nullptr) {
      // A hard link gives the same file a second name; it has to exist before putInPlace looks at
      // the target.
      ASSERT_TRUE(
          CreateHardLinkW((scene.folder() / c.otherName).c_str(), scene.target().c_str(), nullptr));
    }
    std::optional<Holder> holder;
    if (c.holderShare != 0) holder.emplace(scene.target(), c.holderShare);
    SeenCalls calls;
    calls.posixAnswer = c.posixAnswer;
    calls.flushFailure = c.flushFailure;
    const Result<Placement> placed = scene.put(calls);
    ASSERT_FALSE(placed.ok()) << c.what;
    EXPECT_EQ(placed.error().text(),
              c.op + " " + utf8Of(scene.target()) + ": " + describeSystemError(c.code))
        << c.what;
    if (!c.targetExists) {
      EXPECT_FALSE(fs::exists(scene.target())) << c.what;
    } else if (c.op != "write") {
      // Left out for "write": when the flush fails the new bytes have already gone into the
      // target, so its old content is no longer promised.
      EXPECT_EQ(readFile(scene.target()), kOld) << c.what;
    }
    if (c.otherName != nullptr) {
      EXPECT_EQ(readFile(scene.folder() / c.otherName), kOld) << c.what;
    }
    // Whatever failed, the new content survives in the temporary file, which matters most when the
    // target has been partly or wholly written.
    EXPECT_EQ(readFile(scene.temporary()), kNew) << c.what;
  }
}

}  // namespace
}  // namespace imgb64::platform
