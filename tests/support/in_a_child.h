// A test case run in a child process under a limit of CPU time, so that a
// case that never ends fails its test rather than holding up the run.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace nvtest {

// The exit code of a child that ran out of its CPU time.
constexpr int kRanOutOfTime = 128 + SIGXCPU;

// Runs `body` in a child process allowed `cpuSeconds` of CPU time; the
// child's exit code (body's result), or 128 + the signal that ended it.
// CPU time rather than time on the clock: a busy machine slows the case
// down but does not make it fail.
inline int inAChild(int cpuSeconds, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &limit);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace nvtest
