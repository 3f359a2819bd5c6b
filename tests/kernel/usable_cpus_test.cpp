// The CPUs the process may use: its affinity mask and its control groups'
// CPU bandwidth limits, read from a made-up file tree for the limits.
#include "kernel/usable_cpus.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// A root holding proc/self/{cgroup,mountinfo} and the groups' files.
class FakeRoot {
 public:
  // mkdtemp() writes the chosen name over the X's in place, so the pattern has to be a writable
  // array and not a pointer to a literal. root_ then holds its own copy after the array is gone.
  FakeRoot() {
    char pattern[] = "/tmp/nv_cpus_XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  ~FakeRoot() { std::filesystem::remove_all(root_); }
  void put(const std::string& path, const std::string& text) {
    // The paths begin with a slash, so they are appended as text. Joining two filesystem paths
    // with / would drop the root in front of an absolute one and write to the real /proc or /sys.
    const std::filesystem::path full = root_ + path;
    std::filesystem::create_directories(full.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // code under test opens the file.
    std::ofstream(full) << text;
  }
  const std::string& path() const { return root_; }

 private:
  std::string root_;
};

const char kHybridMounts[] =
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

TEST(UsableCpus, CgroupLimitIsTheLeastQuotaAboveTheProcessRoundedUp) {
  const struct {
    const char* name;
    const char* cgroup;
    const char* mountinfo;
    std::map<std::string, std::string> files;
    // Whole CPUs, with 0 for no limit: 150000 / 100000 is 1.5 and gives 2, 50000 / 100000 is 0.5
    // and gives 1.
    unsigned limit;
  } cases[] = {
      {"v2, the parent's limit is the lower", "0::/user/app\n",
       "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup/user/app/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/user/cpu.max", "150000 100000\n"}},
       2},
      {"v2 without a limit", "0::/user/app\n", "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup/user/app/cpu.max", "max 100000\n"}}, 0},
      {"v1 container whose mount shows its own group as the top", "4:cpu,cpuacct:/docker/abc\n",
       "33 32 0:30 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
       {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "50000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1 without a quota", "4:cpu,cpuacct:/\n", kHybridMounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
      {"hybrid: the lower of v1 and v2", "4:cpu,cpuacct:/job\n0::/job\n", kHybridMounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "400000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/unified/job/cpu.max", "300000 100000\n"}},
       3},
      {"a memory group's files are not a CPU limit", "5:memory:/job\n", kHybridMounts,
       {{"/sys/fs/cgroup/memory/job/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/memory/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"no control group files at all", "", "", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each case, removed at the end of the pass, keeps one case's group files from
    // setting the limit of the next.
    FakeRoot root;
    root.put("/proc/self/cgroup", c.cgroup);
    root.put("/proc/self/mountinfo", c.mountinfo);
    for (const auto& [path, text] : c.files) root.put(path, text);
    EXPECT_EQ(nk::cgroupCpuLimit(root.path()), c.limit);
  }
}

// What `taskset` gives the process is all it counts, not the machine's cores.
TEST(UsableCpus, FollowTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  // EXPECT and not ASSERT, because a failed ASSERT would return here and leave the thread pinned
  // to one CPU for the tests that follow.
  EXPECT_EQ(nk::usableCpus(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_GE(nk::usableCpus(), 1u);
  // Only an upper bound, since a control group limit on the test machine may bring the count below
  // the mask's.
  EXPECT_LE(nk::usableCpus(), static_cast<unsigned>(CPU_COUNT(&before)));
}

}  // namespace
