#include "update/program_trial.h"

#include "update/program_marker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace nv {
namespace {

using Clock = std::chrono::steady_clock;

// More output than a marker line has is not a marker line.
constexpr size_t kMaxOutput = 4096;

// How often an exit is looked for once the output has ended.
constexpr std::chrono::milliseconds kExitPoll{5};

class SpawnSetup {
 public:
  // Standard input from /dev/null, output to `output`, nothing else open;
  // every signal at its default and unblocked; a process group of its own.
  explicit SpawnSetup(int output) {
    ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    if (!ok_) return;
    attributesMade_ = posix_spawnattr_init(&attributes_) == 0;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ok_ = attributesMade_ && posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
          posix_spawn_file_actions_adddup2(&actions_, output, 1) == 0 &&
          posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
          posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0 &&
          posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
          posix_spawnattr_setsigdefault(&attributes_, &all) == 0 && posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
          posix_spawnattr_setflags(&attributes_,
                                   POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (attributesMade_) posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  // The started program's id, or 0 when it could not be started.
  pid_t spawn(const std::string& path, Clock::time_point deadline) {
    if (!ok_) return 0;
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(kMarkerArgument), nullptr};
    char* const environment[] = {nullptr};
    for (;;) {
      pid_t child = 0;
      const int failed = posix_spawn(&child, path.c_str(), &actions_, &attributes_, argv, environment);
      if (failed == 0) return child;
      // Another thread's child may briefly hold a descriptor of the file
      // just written until it starts its own program.
      if (failed != ETXTBSY || Clock::now() >= deadline) return 0;
      std::this_thread::sleep_for(kExitPoll);
    }
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool attributesMade_ = false;
  bool ok_ = false;
};

int millisecondsUntil(Clock::time_point deadline, std::chrono::milliseconds most) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), most).count());
}

// A launcher may start the program with SIGCHLD ignored, or with
// SA_NOCLDWAIT, and both are inherited: the system then reaps each child as
// it ends, so its exit status can never be read and a wait for it lasts
// until the time limit. The default action (children wait to be reaped, the
// signal itself is dropped) is put back for the whole process; nothing in
// the program relies on children being reaped unasked.
void makeChildrenWaitable() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  if (current.sa_handler == SIG_IGN) current.sa_handler = SIG_DFL;
  current.sa_flags &= ~SA_NOCLDWAIT;
  ::sigaction(SIGCHLD, &current, nullptr);
}

// Whether `child` has exited; it stays a zombie, so that its id still names
// its process group.
bool hasExited(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// Reads the child's output from `output` until it ends and the child has
// exited, or until `deadline` or kMaxOutput. True when both ended in time.
bool collect(int output, pid_t child, Clock::time_point deadline, std::string& printed) {
  bool outputOpen = true;
  for (;;) {
    if (!outputOpen && hasExited(child)) return true;
    if (Clock::now() >= deadline) return false;
    if (!outputOpen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(millisecondsUntil(deadline, kExitPoll)));
      continue;
    }
    pollfd ready{output, POLLIN, 0};
    const int polled = ::poll(&ready, 1, millisecondsUntil(deadline, std::chrono::milliseconds(1000)));
    if (polled < 0 && errno != EINTR) return false;
    if (polled <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(output, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      outputOpen = false;
      continue;
    }
    printed.append(buffer, static_cast<size_t>(got));
    if (printed.size() > kMaxOutput) return false;
  }
}

}  // namespace

bool startsAndPrints(const std::string& path, const std::string& expected, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  makeChildrenWaitable();
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return false;
  pid_t child = 0;
  {
    SpawnSetup setup(output[1]);
    child = setup.spawn(path, deadline);
  }
  ::close(output[1]);
  if (child == 0) {
    ::close(output[0]);
    return false;
  }
  std::string printed;
  const bool ended = collect(output[0], child, deadline, printed);
  ::close(output[0]);
  // The child's id names its group until it is reaped: nothing it started
  // in its group outlives the trial, and a child that did not end in time
  // ends now, also one that moved to another group (setpgid), which the
  // signal to its own group no longer reaches.
  ::kill(-child, SIGKILL);
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && printed == expected;
}

}  // namespace nv
