// A figure of this process's /proc status, for the memory benchmarks.
#pragma once

#include <fstream>
#include <string>

namespace nvbench {

// The value of a field such as "VmRSS" or "VmHWM", in kB; -1 when absent.
inline long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

}  // namespace nvbench
