#include "heap/program_heap.h"

#include "heap/refusals.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

// The C library's allocator under its own names, which no interposed
// malloc replaces.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void* __libc_pvalloc(std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace heap {

// Lock-free and constant-initialised, like everything here: the C library
// and the loader allocate before any constructor of this program runs, on
// any thread, and the tests fork from inside an allocation.
struct Account {
  std::atomic<unsigned long> refused{0};
  std::atomic<int> callsOpen{0};
};
static_assert(std::atomic<unsigned long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

namespace {

thread_local Account ownAccount;
thread_local Account* charged = nullptr;  // another thread's, while working for it

Account& account() { return charged ? *charged : ownAccount; }

// The reserve: zero-filled address space, taken front to back and made
// whole again once every block taken is back. Each block is preceded by a
// header the C library reads as that of a block of its own mapped apart,
// so that malloc_usable_size answers for it; free and realloc hand reserve
// blocks back here and never to the C library.
constexpr std::size_t kReserveBytes = std::size_t(64) << 20;
constexpr std::size_t kHeader = 16;
constexpr std::size_t kMappedApart = 2;
alignas(4096) unsigned char reserve[kReserveBytes];
std::atomic_flag reserveLock = ATOMIC_FLAG_INIT;
std::size_t reserveUsed = 0;  // under the lock
long reserveBlocks = 0;       // under the lock

// The reserve is only taken after memory ran out, and briefly: a spin lock
// that allocates nothing is enough. A fork takes it first and both sides
// let it go, so that the child never finds it held by a thread it lacks,
// nor the reserve half updated.
void lockReserve() {
  while (reserveLock.test_and_set(std::memory_order_acquire)) {
  }
}
void unlockReserve() { reserveLock.clear(std::memory_order_release); }

class ReserveLock {
 public:
  ReserveLock() { lockReserve(); }
  ~ReserveLock() { unlockReserve(); }
};

__attribute__((constructor)) void holdTheReserveAcrossFork() {
  pthread_atfork(lockReserve, unlockReserve, unlockReserve);
}

std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

bool inReserve(const void* block) {
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const auto first = reinterpret_cast<std::uintptr_t>(reserve);
  return at >= first && at < first + kReserveBytes;
}

void* fromReserve(std::size_t size, std::size_t alignment) {
  if (account().callsOpen.load(std::memory_order_relaxed) == 0) return nullptr;
  alignment = std::max(alignment, kHeader);
  if (size > kReserveBytes || alignment > 4096 || (alignment & (alignment - 1)) != 0) return nullptr;
  size = roundUp(std::max<std::size_t>(size, 1), kHeader);
  const ReserveLock lock;
  const std::size_t start = roundUp(reserveUsed + kHeader, alignment);
  if (start > kReserveBytes || kReserveBytes - start < size) return nullptr;
  reserveUsed = start + size;
  ++reserveBlocks;
  auto* header = reinterpret_cast<std::size_t*>(reserve + start - kHeader);
  header[0] = 0;
  header[1] = (size + kHeader) | kMappedApart;
  return reserve + start;  // never used since the reserve was last whole: zero
}

void release(void* block) noexcept {
  if (!inReserve(block)) {
    __libc_free(block);
    return;
  }
  const ReserveLock lock;
  if (--reserveBlocks > 0) return;
  // Everything is back: the pages go back to the system, zero again.
  ::madvise(reserve, roundUp(reserveUsed, 4096), MADV_DONTNEED);
  reserveUsed = 0;
}

// Moves a block to `moved` (when there is one), keeping what fits.
void* moveBlock(void* block, void* moved, std::size_t size) {
  if (moved && block) {
    std::memcpy(moved, block, std::min(::malloc_usable_size(block), size));
    release(block);
  }
  return moved;
}

}  // namespace

#ifdef NV_SANITIZER_HEAP
bool countsRefusals() noexcept { return false; }
#else
bool countsRefusals() noexcept { return true; }
#endif

unsigned long refusals() noexcept { return account().refused.load(std::memory_order_relaxed); }

void countRefusal() noexcept { account().refused.fetch_add(1, std::memory_order_relaxed); }

Account* currentAccount() noexcept { return &account(); }

Account* chargeRefusalsTo(Account* to) noexcept {
  Account* const before = charged;
  charged = to;
  return before;
}

void openReserve() noexcept { account().callsOpen.fetch_add(1, std::memory_order_relaxed); }

void closeReserve() noexcept { account().callsOpen.fetch_sub(1, std::memory_order_relaxed); }

long reserveBlocksInUse() noexcept {
  const ReserveLock lock;
  return reserveBlocks;
}

void* countedMalloc(std::size_t size) noexcept {
  if (void* block = __libc_malloc(size)) return block;
  return size > 0 ? refusedMalloc(size) : nullptr;
}

void* countedCalloc(std::size_t count, std::size_t size) noexcept {
  if (void* block = __libc_calloc(count, size)) return block;
  return count > 0 && size > 0 ? refusedCalloc(count, size) : nullptr;
}

void* countedRealloc(void* block, std::size_t size) noexcept {
  if (inReserve(block)) {
    // Out of the reserve, into the C library's heap if it has room.
    if (size == 0) {
      release(block);
      return nullptr;
    }
    return moveBlock(block, countedMalloc(size), size);
  }
  if (void* moved = __libc_realloc(block, size)) return moved;
  // A size of zero frees the block and answers null: no refusal.
  return size > 0 ? refusedRealloc(block, size) : nullptr;
}

void* countedMemalign(std::size_t alignment, std::size_t size) noexcept {
  if (void* block = __libc_memalign(alignment, size)) return block;
  return size > 0 ? refusedMemalign(alignment, size) : nullptr;
}

void* refusedMalloc(std::size_t size) noexcept {
  countRefusal();
  return fromReserve(size, kHeader);
}

void* refusedCalloc(std::size_t count, std::size_t size) noexcept {
  countRefusal();
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  return fromReserve(bytes, kHeader);
}

void* refusedRealloc(void* block, std::size_t size) noexcept {
  countRefusal();
  return moveBlock(block, fromReserve(size, kHeader), size);
}

void* refusedMemalign(std::size_t alignment, std::size_t size) noexcept {
  countRefusal();
  return fromReserve(size, alignment);
}

}  // namespace heap

#ifndef NV_SANITIZER_HEAP

// The process's malloc family.
extern "C" {

__attribute__((weak)) void* malloc(std::size_t size) noexcept { return heap::countedMalloc(size); }

__attribute__((weak)) void* calloc(std::size_t count, std::size_t size) noexcept {
  return heap::countedCalloc(count, size);
}

__attribute__((weak)) void* realloc(void* block, std::size_t size) noexcept {
  return heap::countedRealloc(block, size);
}

__attribute__((weak)) void free(void* block) noexcept { heap::release(block); }

__attribute__((weak)) void* memalign(std::size_t alignment, std::size_t size) noexcept {
  return heap::countedMemalign(alignment, size);
}

// The C library's aligned_alloc is its memalign; so is the one here, and
// posix_memalign's, through whichever memalign the program has.
__attribute__((weak)) void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return memalign(alignment, size);
}

__attribute__((weak)) int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  // A power of two that is a multiple of the size of a pointer, as the C
  // library asks; anything else is no refusal of memory.
  if (alignment % sizeof(void*) != 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  const int before = errno;  // reported by the result alone
  void* block = memalign(alignment, size);
  errno = before;
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

__attribute__((weak)) void* valloc(std::size_t size) noexcept {
  if (void* block = __libc_valloc(size)) return block;
  return size > 0 ? heap::refusedMemalign(4096, size) : nullptr;
}

__attribute__((weak)) void* pvalloc(std::size_t size) noexcept {
  if (void* block = __libc_pvalloc(size)) return block;
  return size > 0 ? heap::refusedMemalign(4096, heap::roundUp(size, 4096)) : nullptr;
}

}  // extern "C"

#endif
