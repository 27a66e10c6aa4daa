// Ordered work where the system gives no thread. POSIX-only: no thread can be
// had because of a process limit (RLIMIT_NPROC) in a child forked to run as
// another user, which neither Windows nor a fake system can stand in for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <numeric>
#include <thread>
#include <vector>

#include "app/ordered_work.h"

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

}  // namespace
}  // namespace imgb64::app
