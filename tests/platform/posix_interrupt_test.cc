/*
 * Checks what becomes of a half-written file when SIGINT, SIGTERM or SIGHUP reaches a process that
 * asked for its temporaries to be removed. Such a signal ends the process, so each scenario runs
 * in a forked child and leaves the test runner alive. The child sets up the handling, registers a
 * path, writes the file and raises the signal; the parent then judges by the wait status and by
 * the files left on disk.
 */
#include "platform/posix_interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/cli_runner.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::ScratchFolder;
using imgb64::testing::writeFile;

// Runs `body` in a child process, which then exits with status 0, and returns
// the child's wait status.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(InterruptCleanup, RemovesTheFileInProgressAndEndsByTheSameSignal) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchFolder root;
    const std::string temporary = (root / ".imgb64-1-0.tmp").string();
    const int status = inChild([&] {
      removeTemporariesOnInterrupt();
      // Registered before the file is written, so the file never exists on disk without the
      // handler knowing its path.
      const PendingTemporary pending(temporary);
      writeFile(temporary, "a medio escribir");
      ::raise(number);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(number);
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_FALSE(fs::exists(temporary)) << strsignal(number);
  }
}

TEST(InterruptCleanup, LeavesAFileWhoseWriteHasEnded) {
  ScratchFolder root;
  const std::string finished = (root / ".imgb64-1-0.tmp").string();
  const std::string inProgress = (root / ".imgb64-1-1.tmp").string();
  const int status = inChild([&] {
    removeTemporariesOnInterrupt();
    { const PendingTemporary ended(finished); }
    // The scope above has closed, so only this path is registered when the signal comes; the other
    // file must survive although it is written later.
    const PendingTemporary pending(inProgress);
    writeFile(finished, "entero");
    writeFile(inProgress, "a medio escribir");
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(finished));
  EXPECT_FALSE(fs::exists(inProgress));
}

TEST(InterruptCleanup, ASignalIgnoredAtStartStaysIgnored) {
  ScratchFolder root;
  const std::string temporary = (root / ".imgb64-1-0.tmp").string();
  const int status = inChild([&] {
    ::signal(SIGINT, SIG_IGN);
    removeTemporariesOnInterrupt();
    const PendingTemporary pending(temporary);
    writeFile(temporary, "a medio escribir");
    ::raise(SIGINT);
  });
  // An ignored signal lets the child run on to _exit(0), so it counts as exited, not as signaled.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(temporary));
}

}  // namespace
}  // namespace imgb64::platform
