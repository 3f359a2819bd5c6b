#include "kernel/heap_tuning.h"

#include "kernel/usable_cpus.h"

#include <malloc.h>

#include <atomic>

namespace nk {
namespace {

// The trim threshold tuneHeap set; 0 while glibc's own is in force (glibc
// adjusts that one itself, which setting any value would end).
std::atomic<int> tunedTrimThreshold{0};

// glibc's default trim threshold.
constexpr int kDefaultTrimThreshold = 128 << 10;

}  // namespace

void tuneHeap() {
  constexpr int keptTop = 256 << 20;
  ::mallopt(M_ARENA_MAX, static_cast<int>(usableCpus()));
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
