/*
 * Exercises a queue that flushes file descriptors and hands back a future for each request,
 * holding 0 or an errno value. The tests cover separate outcomes under load, a destructor that
 * waits for pending work, and the choice between the calling thread and other threads. Each
 * descriptor stays open until its result is in, since a flush may still be using it on another
 * thread.
 */
#include "platform/posix/files/flush_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <vector>

#include "support/files.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::ScratchFolder;
using std::chrono::hours;
using std::chrono::microseconds;

// Every flush counts as slow, so that after the first one they go to threads.
constexpr microseconds kAllSlow{0};

// Linux lists one entry per thread under /proc/self/task, the calling thread included, so the
// count only has meaning against an earlier one.
size_t threadsOfThisProcess() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

TEST(FlushQueue, FlushesManyFilesAtOnceAndTellsEachOutcome) {
  ScratchFolder root;
  FlushQueue queue(4, kAllSlow);
  std::vector<int> fds;
  std::vector<std::future<int>> results;
  for (int i = 0; i < 20; ++i) {
    const std::string path = (root / "f").string() + std::to_string(i);
    fds.push_back(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_GE(fds.back(), 0);
    ASSERT_EQ(::write(fds.back(), "datos", 5), 5);
    results.push_back(queue.flush(fds.back()));
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::future<int> ofPipe = queue.flush(pipeFds[1]);
  // A pipe cannot be synced (EINVAL) and -1 is no open descriptor (EBADF); both are queued among
  // good files to show that a failure reaches its own future and no other.
  std::future<int> ofClosed = queue.flush(-1);
  for (std::future<int>& result : results) EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(ofPipe.get(), EINVAL);
  EXPECT_EQ(ofClosed.get(), EBADF);
  for (const int fd : fds) ::close(fd);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST(FlushQueue, EndsOnlyOnceEveryFlushAskedForIsDone) {
  ScratchFolder root;
  const std::string path = (root / "f").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  std::vector<std::future<int>> results;
  {
    // The inner block ends the queue before the checks, while the futures live on outside it.
    FlushQueue queue(2, kAllSlow);
    for (int i = 0; i < 50; ++i) results.push_back(queue.flush(fd));
  }
  for (std::future<int>& result : results) {
    // A wait of zero seconds only asks for the state, so a flush still running at this point would
    // fail the test instead of being waited for.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
  }
  ::close(fd);
}

// Flushes quicker than the queue's bound run in the caller and start no
// thread; once one has taken longer, the rest go to threads.
TEST(FlushQueue, QuickFlushesRunInTheCallerAndSlowOnesOnThreads) {
  ScratchFolder root;
  const std::string path = (root / "f").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Taken before either queue exists, so that threads started by a constructor would count too.
  const size_t before = threadsOfThisProcess();
  {
    FlushQueue quick(4, hours(1));
    for (int i = 0; i < 20; ++i) {
      std::future<int> result = quick.flush(fd);
      ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
      EXPECT_EQ(result.get(), 0);
    }
    EXPECT_EQ(threadsOfThisProcess(), before);
  }
  {
    FlushQueue slow(4, kAllSlow);
    std::vector<std::future<int>> results;
    for (int i = 0; i < 20; ++i) results.push_back(slow.flush(fd));
    // Counted while the queue is still in scope, because its threads need not outlive it.
    EXPECT_GT(threadsOfThisProcess(), before);
    for (std::future<int>& result : results) EXPECT_EQ(result.get(), 0);
  }
  ::close(fd);
}

}  // namespace
}  // namespace imgb64::platform
