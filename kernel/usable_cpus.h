// How many CPUs the process may keep busy at once, for sizing its worker
// threads: the machine's core count overstates it inside `taskset` or a
// container with a CPU limit, and threads beyond it only wait for one
// another.
#pragma once

#include <string>

namespace nk {

// The CPUs of the process's affinity mask, capped by the CPU bandwidth limit
// of its control group (below); at least 1.
unsigned usableCpus();

// The CPU bandwidth limit of the process's control groups, in whole CPUs
// rounded up: the least over cgroup v2's cpu.max and v1's cpu.cfs_quota_us /
// cpu.cfs_period_us of the process's own group and every group above it up
// to the hierarchy's mount. 0 when no limit is set or none can be read.
// `root` is prefixed to every path read (/proc/self/cgroup, /proc/self/
// mountinfo and the groups' files); the running system's is "".
unsigned cgroupCpuLimit(const std::string& root);

}  // namespace nk
