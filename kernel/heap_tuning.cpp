#include "kernel/heap_tuning.h"

#include "kernel/usable_cpus.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace nk {
namespace {

// The trim threshold tuneHeap set; 0 while glibc's own is in force (glibc
// adjusts that one itself, which setting any value would end).
std::atomic<int> tunedTrimThreshold{0};

// glibc's default trim threshold.
constexpr int kDefaultTrimThreshold = 128 << 10;

// The most heap arenas, whatever the CPUs (heap_tuning.h).
constexpr unsigned kMostArenas = 8;

// Whether the environment limits the arenas itself (MALLOC_ARENA_MAX, or
// glibc's tunable of it): that limit stands.
bool arenasSetByTheEnvironment() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return std::getenv("MALLOC_ARENA_MAX") || (tunables && std::strstr(tunables, "arena_max"));
}

}  // namespace

void tuneHeap() {
  constexpr int keptTop = 256 << 20;
  if (!arenasSetByTheEnvironment()) ::mallopt(M_ARENA_MAX, static_cast<int>(std::min(usableCpus(), kMostArenas)));
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, keptTop);
  tunedTrimThreshold = keptTop;
}

void releaseFreeMemory() { ::malloc_trim(0); }

void ReleaseFreeMemoryAtEnd::giveBackAsFreed() noexcept {
  if (givingBack_ || tunedTrimThreshold == 0) return;
  ::mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
  givingBack_ = true;
}

ReleaseFreeMemoryAtEnd::~ReleaseFreeMemoryAtEnd() {
  if (givingBack_) ::mallopt(M_TRIM_THRESHOLD, tunedTrimThreshold);
  releaseFreeMemory();
}

}  // namespace nk
