// Counting the CPUs the process may use: its affinity mask and its control
// groups' CPU bandwidth limits.
#include "kernel/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace nk {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Mount paths in mountinfo write a space, tab, newline or backslash as a
// backslash and three octal digits.
std::string unescapeMountPath(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    const std::string code = path.substr(i + 1, 3);
    if (path[i] == '\\' && code.size() == 3 && code.find_first_not_of("01234567") == std::string::npos) {
      out += static_cast<char>(std::stoi(code, nullptr, 8));
      i += 3;
    } else {
      out += path[i];
    }
  }
  return out;
}

// One cgroup hierarchy the process is in: where it is mounted, which of its
// groups the mount shows as its top, and the process's group in it.
struct Hierarchy {
  bool v2 = false;
  std::string mountRoot;   // the group shown at the mount point
  std::string mountPoint;
  std::string group;       // the process's group, from the hierarchy's top
};

// The mount of a cgroup hierarchy whose top holds `group`: cgroup2 for v2,
// else a v1 mount carrying the cpu controller.
bool findMount(const std::string& mountinfo, Hierarchy& h) {
  std::istringstream lines(mountinfo);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = split(line, ' ');
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (dash - f.begin() < 6 || f.end() - dash < 4) continue;
    const std::string& type = dash[1];
    if (h.v2 ? type != "cgroup2" : type != "cgroup" || !contains(split(dash[3], ','), "cpu")) continue;
    const std::string root = unescapeMountPath(f[3]);
    const bool under = root == "/" || h.group == root ||
                       (h.group.compare(0, root.size(), root) == 0 && h.group[root.size()] == '/');
    if (!under) continue;
    h.mountRoot = root;
    h.mountPoint = unescapeMountPath(f[4]);
    return true;
  }
  return false;
}

// Whole CPUs of a quota per period, rounded up; 0 for no limit.
unsigned cpusOf(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<unsigned>(std::min<long long>((quota + period - 1) / period, UINT32_MAX));
}

unsigned groupLimit(const std::string& dir, bool v2) {
  long long quota = 0, period = 0;
  if (v2) {
    std::istringstream(readText(dir + "/cpu.max")) >> quota >> period;  // "max" reads as no quota
  } else {
    std::istringstream(readText(dir + "/cpu.cfs_quota_us")) >> quota;
    std::istringstream(readText(dir + "/cpu.cfs_period_us")) >> period;
  }
  return cpusOf(quota, period);
}

// The least limit of the group and the groups above it within the mount.
unsigned hierarchyLimit(const std::string& root, const Hierarchy& h) {
  std::string relative = h.mountRoot == "/" ? h.group : h.group.substr(h.mountRoot.size());
  if (relative == "/") relative.clear();
  unsigned least = 0;
  for (;;) {
    const unsigned limit = groupLimit(root + h.mountPoint + relative, h.v2);
    if (limit && (!least || limit < least)) least = limit;
    if (relative.empty()) return least;
    relative.resize(relative.find_last_of('/'));
  }
}

unsigned affinityCpus() {
  for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    const bool read = ::sched_getaffinity(0, size, set) == 0;
    const int error = errno;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(count);
    if (error != EINVAL) break;  // EINVAL: the kernel's mask is larger
  }
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned cgroupCpuLimit(const std::string& root) {
  const std::string mountinfo = readText(root + "/proc/self/mountinfo");
  std::istringstream lines(readText(root + "/proc/self/cgroup"));
  std::string line;
  unsigned least = 0;
  while (std::getline(lines, line)) {
    // hierarchy-id:controllers:group; v2's single hierarchy is 0 with none listed.
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    Hierarchy h;
    h.v2 = line.compare(0, first, "0") == 0 && second == first + 1;
    if (!h.v2 && !contains(split(line.substr(first + 1, second - first - 1), ','), "cpu")) continue;
    h.group = line.substr(second + 1);
    if (h.group.empty() || h.group[0] != '/' || !findMount(mountinfo, h)) continue;
    const unsigned limit = hierarchyLimit(root, h);
    if (limit && (!least || limit < least)) least = limit;
  }
  return least;
}

unsigned usableCpus() {
  unsigned cpus = affinityCpus();
  const unsigned limit = cgroupCpuLimit("");
  if (limit && limit < cpus) cpus = limit;
  return std::max(cpus, 1u);
}

}  // namespace nk
