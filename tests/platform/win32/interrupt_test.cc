#include "platform/win32/interrupt.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::listNames;
using imgb64::testing::ScratchFolder;
using imgb64::testing::writeFile;

// Creates the file at `path` as a staged write does, open for writing and
// sharing only its removal.
HANDLE createTemporary(TemporaryRegistry& registry, const fs::path& path) {
  return registry.create(path.wstring(), [&path] {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  });
}

TEST(Win32TemporaryRegistry, TheHandlerRemovesEveryRegisteredFileAndPassesTheEventOn) {
  ScratchFolder root;
  TemporaryRegistry registry;
  const HANDLE closed = createTemporary(registry, root / ".imgb64-1-0.tmp");
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  CloseHandle(closed);
  // Still being written, as staged results are.
  const HANDLE open = createTemporary(registry, root / ".imgb64-1-1.tmp");
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  // Renamed into place, then released: the handler leaves it.
  const HANDLE renamed = createTemporary(registry, root / ".imgb64-1-2.tmp");
  ASSERT_NE(renamed, INVALID_HANDLE_VALUE);
  CloseHandle(renamed);
  fs::rename(root / ".imgb64-1-2.tmp", root / "salida.base64");
  registry.release((root / ".imgb64-1-2.tmp").wstring());
  // Made by someone else under a name that a failed creation tried.
  writeFile(root / ".imgb64-1-3.tmp", "ajeno");
  EXPECT_EQ(createTemporary(registry, root / ".imgb64-1-3.tmp"), INVALID_HANDLE_VALUE);

  EXPECT_FALSE(removeTemporariesAndPassOn(registry));
  CloseHandle(open);
  EXPECT_EQ(listNames(root.path()), (std::vector<std::string>{".imgb64-1-3.tmp", "salida.base64"}));
}

TEST(Win32TemporaryRegistry, CreatesNothingOnceTheFilesAreRemoved) {
  ScratchFolder root;
  TemporaryRegistry registry;
  registry.removeAll();
  bool called = false;
  const HANDLE file = registry.create((root / ".imgb64-1-0.tmp").wstring(), [&called] {
    called = true;
    return INVALID_HANDLE_VALUE;
  });
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_FALSE(called);
}

// The handler's thread comes while a worker is creating its file: it waits for
// the creation to end and then removes the file.
TEST(Win32TemporaryRegistry, AFileBeingCreatedWhenTheHandlerComesIsRemoved) {
  ScratchFolder root;
  TemporaryRegistry registry;
  const fs::path path = root / ".imgb64-1-0.tmp";
  const HANDLE creating = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE file = INVALID_HANDLE_VALUE;
  std::thread worker([&] {
    file = registry.create(path.wstring(), [&] {
      SetEvent(creating);
      Sleep(200);
      return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    });
  });
  WaitForSingleObject(creating, INFINITE);
  std::thread handler([&registry] { registry.removeAll(); });
  handler.join();
  worker.join();
  CloseHandle(creating);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(fs::exists(path));
}

// A file is being written in place when the handler comes: the handler waits
// for the write to end before it removes the files and lets the process end.
TEST(Win32TemporaryRegistry, TheHandlerWaitsWhileRemovalIsHeld) {
  ScratchFolder root;
  TemporaryRegistry registry;
  const fs::path path = root / ".imgb64-1-0.tmp";
  const HANDLE file = createTemporary(registry, path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  std::atomic<bool> removed{false};
  std::thread handler;
  {
    const std::unique_lock<std::mutex> held = registry.holdRemoval();
    handler = std::thread([&] {
      registry.removeAll();
      removed = true;
    });
    Sleep(200);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(fs::exists(path));
  }
  handler.join();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace imgb64::platform
