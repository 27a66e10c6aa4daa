// Ordered work on POSIX threads: where the system gives no thread (a process
// limit, RLIMIT_NPROC, in a child forked to run as another user, which neither
// Windows nor a fake system can stand in for), and the signals its workers
// block.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "app/work/ordered_work.h"
#include "platform/system.h"

namespace imgb64::app {
namespace {

// A process that may start no thread at all (here an ordinary user's at a
// limit of one process) still runs every item, in order, on the calling thread.
TEST(OrderedWork, WithoutThreadsTheCallingThreadDoesTheWork) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the child as another user";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(2);
    }
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<size_t> consumed;
    bool elsewhere = false;
    const auto produce = [&](size_t i) {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      return i;
    };
    const auto consume = [&](size_t i, size_t&&) { consumed.push_back(i); };
    runOrdered<size_t>(20, 4, 8, produce, consume);
    std::vector<size_t> inOrder(20);
    std::iota(inOrder.begin(), inOrder.end(), size_t{0});
    ::_exit(consumed == inOrder && !elsewhere ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the run ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The signals that end the process are handled on the calling thread, which
// commits the writes: every worker blocks them before it takes up an item.
TEST(OrderedWork, WorkersBlockTheSignalsThatEndTheProcess) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::unique_ptr<platform::System> system = platform::makeNativeSystem();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onWorkers{0};
    std::atomic<bool> unblocked{false};
    const auto produce = [&](size_t i) {
      // Slow items, so that the run starts its workers.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (std::this_thread::get_id() == caller) return i;
      ++onWorkers;
      sigset_t blocked;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
      for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&blocked, number) != 1) unblocked = true;
      }
      return i;
    };
    const auto consume = [](size_t, size_t&&) {};
    runOrdered<size_t>(24, 4, 8, produce, consume);
    ::_exit(onWorkers == 0 ? 2 : unblocked ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the run ended by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 2) << "no item was produced on a worker";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a worker left an ending signal unblocked";
}

}  // namespace
}  // namespace imgb64::app
