// A trial start of a downloaded program file, before it is put in place:
// the headers cannot tell everything the system's loader refuses (a loader
// or a library this machine lacks, a newer C library), so the file is run
// once and asked for its marker.
#pragma once

#include <chrono>
#include <string>

namespace nv {

// Time enough for the program to start and print its marker on a busy
// machine, and short enough that a hung file does not hold the install.
constexpr std::chrono::milliseconds kTrialTimeLimit{30000};

// Whether the program file at `path` starts here: it is run once, directly
// (no shell), as `path` kMarkerArgument, with an empty environment, standard
// input from /dev/null, standard error discarded, no other descriptors, the
// default signal actions and a process group of its own. True when, within
// `limit`, it exits with 0 having printed exactly `expected` (at most a few
// kilobytes are read). Whatever happens, the program (also when it left its
// group) and anything it started in its group are killed before this
// returns, and the program is reaped. When the process ignores SIGCHLD (or
// has SA_NOCLDWAIT), as a launcher may have left it, SIGCHLD gets its
// default action back for the whole process first, so that the program's
// exit can be waited for.
bool startsAndPrints(const std::string& path, const std::string& expected,
                     std::chrono::milliseconds limit = kTrialTimeLimit);

}  // namespace nv
