// Runs the built imgb64 binary (POSIX) in a scratch folder and captures what it
// does: its standard output and error bytes and its exit status.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/fixtures.h"

namespace imgb64::testing {

struct CliOutcome {
  std::string out;
  std::string err;
  int status = -1;
};

struct CliLimits {
  long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes; -1 for none
  long openFileLimit = -1;      // RLIMIT_NOFILE; -1 for none
  bool closedStdout = false;    // standard output is a pipe whose reader has gone
  long addressSpaceLimit = -1;  // RLIMIT_AS in bytes; -1 for none
  int processors = 0;           // how many of the allowed processors it may run on; 0 for all
};

// How many processors this process may run on.
inline int allowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Restricts this process to the first `count` of the processors it may run on.
inline void keepProcessors(int count) {
  cpu_set_t allowed, kept;
  CPU_ZERO(&allowed);
  CPU_ZERO(&kept);
  if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&kept) < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &kept);
  }
  ::sched_setaffinity(0, sizeof(kept), &kept);
}

// Runs imgb64 with argv[0] "imgb64" and the given arguments in `folder`.
inline CliOutcome runCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
                         CliLimits limits = {}) {
  const std::filesystem::path outPath = folder / ".cli-stdout";
  const std::filesystem::path errPath = folder / ".cli-stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(120);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(121);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    int pipeEnds[2];
    if (limits.closedStdout && ::pipe(pipeEnds) == 0) {
      ::close(pipeEnds[0]);
      ::dup2(pipeEnds[1], STDOUT_FILENO);
    }
    if (limits.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                         static_cast<rlim_t>(limits.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.openFileLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(limits.openFileLimit),
                         static_cast<rlim_t>(limits.openFileLimit)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limits.addressSpaceLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(limits.addressSpaceLimit),
                         static_cast<rlim_t>(limits.addressSpaceLimit)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (limits.processors > 0) keepProcessors(limits.processors);
    std::vector<char*> argv;
    std::string name = "imgb64";
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(IMGB64_BINARY, argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  CliOutcome outcome;
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return outcome;
}

}  // namespace imgb64::testing
