#include "kernel/heap_tuning.h"

#include <malloc.h>

namespace nk {

void tuneHeap() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void releaseFreeMemory() { ::malloc_trim(0); }

}  // namespace nk
