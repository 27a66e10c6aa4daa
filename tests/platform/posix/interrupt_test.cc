/*
 * Checks that a process ended by a signal first removes its unfinished temporary files and still
 * dies by that signal. Each scenario runs in a forked child, since the signal ends the process and
 * handlers are process-wide; the parent then judges by the wait status and by the files left in a
 * scratch folder. Within a child, the handlers are installed first, then files are registered
 * through PendingTemporary, and the signal is raised last.
 */
#include "platform/posix/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "support/cli_runner.h"
#include "support/files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::ScratchFolder;
using imgb64::testing::writeFile;

// Runs `body` in a child process, which then exits with status 0, and returns
// the child's wait status.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  // The child leaves through _exit, which skips the exit handlers and buffered output it inherited
  // from the test runner. A failed ASSERT inside `body` only returns from it, so the child then
  // ends with status 0 and the parent has to notice that from the status.
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Whether `number` has its default action in a new process: a sanitizer's
// runtime takes some faults for itself, and those stay its own.
bool byDefault(int number) {
  struct sigaction current {};
  ::sigaction(number, nullptr, &current);
  // With SA_SIGINFO set, the handler is held in sa_sigaction, which may share storage with
  // sa_handler, so the flag is tested before sa_handler is read.
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

TEST(InterruptCleanup, RemovesTheFileInProgressAndEndsByTheSameSignal) {
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                         SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR,
                         SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGABRT, SIGSEGV, SIGBUS};
  for (const int number : signals) {
    if (!byDefault(number)) continue;
    // A new folder for each signal, so that a file left by one round cannot affect the next.
    ScratchFolder root;
    const std::string temporary = (root / ".imgb64-1-0.tmp").string();
    const int status = inChild([&] {
      // Several of these signals, such as SIGQUIT and SIGSEGV, dump core by default; a limit of 0
      // keeps core files from being written.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      removeTemporariesOnInterrupt();
      PendingTemporary pending(temporary);
      ASSERT_GE(pending.create([&] { return ::creat(temporary.c_str(), 0644); }), 0);
      ::raise(number);
    });
    // Death by the signal is asked for, not an exit code that stands for it: only then can a
    // parent process tell that the program was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(number);
    EXPECT_EQ(WTERMSIG(status), number) << strsignal(number);
    EXPECT_FALSE(fs::exists(temporary)) << strsignal(number);
  }
}

TEST(InterruptCleanup, WorkersLeaveTheSignalsFromOutsideToTheMainThread) {
  const int status = inChild([] {
    removeTemporariesOnInterrupt();
    sigset_t blocked;
    // A signal mask belongs to a thread, so it is read inside the worker itself, and the join
    // makes `blocked` ready for the main thread.
    std::thread([&] {
      blockInterruptsInWorker();
      ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    }).join();
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
      // The exit status names the signal that failed: SIGTERM is 15, so it would give 25. The
      // added 10 also keeps it apart from the 0 of success.
      if (sigismember(&blocked, number) != 1) ::_exit(10 + number);
    }
    // These faults arise in the thread that causes them. If one were blocked there, the kernel
    // would end the process without running the handler, and the temporary files would stay.
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      if (sigismember(&blocked, number) != 0) ::_exit(10 + number);
    }
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A signal comes while another thread is creating a temporary file: the
// handler waits for that creation to end, removes the file, and from then on
// no thread may create one.
TEST(InterruptCleanup, AFileBeingCreatedMeanwhileIsRemovedAndNoneComesAfter) {
  ScratchFolder root;
  // Made before the fork so that the child can report through it even though it dies by a signal.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const int status = inChild([&] {
    removeTemporariesOnInterrupt();
    std::atomic<bool> creating{false};
    std::atomic<bool> refused{false};
    std::thread creator([&] {
      blockInterruptsInWorker();
      const std::string path = (root / ".imgb64-1-0.tmp").string();
      PendingTemporary pending(path);
      pending.create([&] {
        const int fd = ::creat(path.c_str(), 0644);
        // Set once the file exists but before create() returns, so the main thread raises SIGTERM
        // in the middle of a creation. The wait below lasts at most 500 times 10 ms, about 5
        // seconds.
        creating = true;
        // Holds the handler here until the other worker has been refused.
        for (int i = 0; i < 500 && !refused; ++i) ::usleep(10000);
        return fd;
      });
      // The thread must not return: that would end `pending`, and the file would no longer count
      // as in progress. The signal ends the process instead.
      for (;;) ::pause();
    });
    std::thread late([&] {
      blockInterruptsInWorker();
      // Keeps every registration alive, so that files created before the signal are still pending
      // when the handler runs. Numbering starts at 1 because the creator uses 0.
      std::vector<std::unique_ptr<PendingTemporary>> created;
      for (int i = 1; !refused; ++i) {
        const std::string path = (root / (".imgb64-1-" + std::to_string(i) + ".tmp")).string();
        created.push_back(std::make_unique<PendingTemporary>(path));
        // Creations succeed until the handler has begun; from then on create() fails with EINTR,
        // which is the refusal the test waits for.
        if (created.back()->create([&] { return ::creat(path.c_str(), 0644); }) < 0 &&
            errno == EINTR) {
          (void)!::write(report[1], "r", 1);
          // Set only after the byte is written: it lets the creator finish, after which the
          // handler may end the process at once.
          refused = true;
        }
        ::usleep(1000);
      }
      for (;;) ::pause();
    });
    while (!creating) ::usleep(1000);
    ::raise(SIGTERM);
  });
  ::close(report[1]);
  char answer = 0;
  // The child is already dead and the parent's write end closed, so without a byte this read
  // returns 0 instead of blocking.
  EXPECT_EQ(::read(report[0], &answer, 1), 1) << "no creation was refused";
  ::close(report[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // An empty folder covers the creator's file and all those made by the other worker.
  EXPECT_EQ(imgb64::testing::listNames(root.path()), std::vector<std::string>{});
}

TEST(InterruptCleanup, ASignalHandledBySomeoneElseStaysTheirs) {
  const int status = inChild([] {
    struct sigaction own {};
    // The status 42 can only come from this handler: the default action would show as death by a
    // signal, and an ignored signal as status 0.
    own.sa_handler = [](int) { ::_exit(42); };
    ::sigaction(SIGUSR1, &own, nullptr);
    removeTemporariesOnInterrupt();
    ::raise(SIGUSR1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
}

TEST(InterruptCleanup, LeavesAFileWhoseWriteHasEnded) {
  ScratchFolder root;
  const std::string finished = (root / ".imgb64-1-0.tmp").string();
  const std::string inProgress = (root / ".imgb64-1-1.tmp").string();
  const int status = inChild([&] {
    removeTemporariesOnInterrupt();
    { const PendingTemporary ended(finished); }
    const PendingTemporary pending(inProgress);
    // Both files are written after `ended` is gone and exist when the signal comes; they differ
    // only in whether their registration is still alive.
    writeFile(finished, "entero");
    writeFile(inProgress, "a medio escribir");
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(finished));
  EXPECT_FALSE(fs::exists(inProgress));
}

// A program can inherit an ignored signal from whoever starts it, as under nohup, and installing a
// handler would undo that choice. Here raise() simply returns, the child exits with 0, and the
// file outlives even the end of `pending`.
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
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(temporary));
}

}  // namespace
}  // namespace imgb64::platform
