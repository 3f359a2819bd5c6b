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

// The reserve: address space taken front to back, and made whole again
// once every block taken is back. Each block is preceded by a header the C
// library reads as that of a block of its own mapped apart (its second
// word, the size), so that malloc_usable_size answers for it; free and
// realloc hand reserve blocks back here and never to the C library. The
// first word says what the header is, and headers follow one another from
// the reserve's start, so the reserve can be walked.
//
// Some blocks outlive the call that took them: state Open CASCADE makes on
// first use (its statics, the mesher's and the Boolean's tables), made
// while memory had run out. Once no kernel call is open, those still taken
// are kept: they stay where they are, count no longer as taken, and the
// reserve is whole again around them, the space between them taken afresh
// by the next call that runs out. A kept block given back is space again
// once the reserve is next made whole.
constexpr std::size_t kReserveBytes = std::size_t(64) << 20;
constexpr std::size_t kHeader = 16;
constexpr std::size_t kMappedApart = 2;
constexpr std::size_t kPage = 4096;
alignas(kPage) unsigned char reserve[kReserveBytes];
std::atomic_flag reserveLock = ATOMIC_FLAG_INIT;

// What a header's first word holds.
enum HeaderState : std::size_t {
  kTaken = 1,  // a block a call holds
  kKept,       // a block that outlived its call
  kGivenBack,
  kFiller,  // the space before an aligned block, or before kept blocks
};

// A stretch of the reserve from the header of a kept block to the end of
// the last kept block after it with nothing taken or free between them.
struct Stretch {
  std::size_t from, to;
};
constexpr int kMostStretches = 256;

// Under the lock.
struct ReserveState {
  std::size_t next = 0;  // where the next header may go
  Stretch kept[kMostStretches] = {};
  int keptStretches = 0;
  int nextStretch = 0;  // the first kept stretch at or after `next`
  std::size_t used = 0;  // the end of the furthest block since the reserve was last whole
  long taken = 0;
  std::size_t keptBytes = 0;  // of the kept blocks, headers included
};
ReserveState state;
Stretch walked[kMostStretches];  // the kept stretches being found, under the lock

// Kernel calls open on any thread's account: blocks still taken once none
// is are kept.
std::atomic<int> callsOpenAnywhere{0};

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
std::size_t roundDown(std::size_t n, std::size_t step) { return n / step * step; }

bool inReserve(const void* block) {
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const auto first = reinterpret_cast<std::uintptr_t>(reserve);
  return at >= first && at < first + kReserveBytes;
}

std::size_t* headerAt(std::size_t offset) { return reinterpret_cast<std::size_t*>(reserve + offset); }
std::size_t spanAt(std::size_t offset) { return headerAt(offset)[1] & ~std::size_t(15); }

// Marks [from, to) as space no block uses, for the walk.
void fill(std::size_t from, std::size_t to) {
  if (to == from) return;
  headerAt(from)[0] = kFiller;
  headerAt(from)[1] = to - from;
}

// Gives the pages of [from, to) that no block touches back to the system.
void giveBack(std::size_t from, std::size_t to) {
  from = roundUp(from, kPage);
  to = roundDown(to, kPage);
  if (to > from) ::madvise(reserve + from, to - from, MADV_DONTNEED);
}

// Walks the headers from `from` to `to`, keeping the blocks still taken
// when `keepTaken`, and adds the kept ones to the stretches found.
void walk(std::size_t from, std::size_t to, bool keepTaken, int& found) {
  for (std::size_t at = from; at < to; at += spanAt(at)) {
    std::size_t& what = headerAt(at)[0];
    if (what == kTaken && keepTaken) {
      what = kKept;
      --state.taken;
      state.keptBytes += spanAt(at);
    }
    if (what != kKept) continue;
    const std::size_t end = at + spanAt(at);
    if (found > 0 && walked[found - 1].to == at) {
      walked[found - 1].to = end;
    } else if (found == kMostStretches) {
      walked[found - 1].to = end;  // what lies between is lost until those go
    } else {
      walked[found++] = {at, end};
    }
  }
}

// Makes the reserve whole: nothing is taken (or, with `keepTaken`, what is
// becomes kept), and the space around the kept blocks is free and gives
// its pages back.
void makeWhole(bool keepTaken) {
  int found = 0;
  walk(0, state.next, keepTaken, found);
  for (int k = state.nextStretch; k < state.keptStretches; ++k)
    walk(state.kept[k].from, state.kept[k].to, false, found);
  std::size_t free = 0;
  for (int k = 0; k < found; ++k) {
    giveBack(free, walked[k].from);
    state.kept[k] = walked[k];
    free = walked[k].to;
  }
  giveBack(free, state.used);
  state.keptStretches = found;
  state.nextStretch = 0;
  state.next = 0;
  state.used = free;
}

// Above zero while the thread starts threads (heap/refusals.h).
thread_local int threadStarts = 0;

void* fromReserve(std::size_t size, std::size_t alignment) {
  if (account().callsOpen.load(std::memory_order_relaxed) == 0 || threadStarts > 0) return nullptr;
  alignment = std::max(alignment, kHeader);
  if (size > kReserveBytes || alignment > kPage || (alignment & (alignment - 1)) != 0) return nullptr;
  size = roundUp(std::max<std::size_t>(size, 1), kHeader);
  const ReserveLock lock;
  for (;;) {
    const std::size_t start = roundUp(state.next + kHeader, alignment);
    const bool beforeKept = state.nextStretch < state.keptStretches;
    const std::size_t room = beforeKept ? state.kept[state.nextStretch].from : kReserveBytes;
    if (start <= room && room - start >= size) {
      fill(state.next, start - kHeader);
      std::size_t* header = headerAt(start - kHeader);
      header[0] = kTaken;
      header[1] = (size + kHeader) | kMappedApart;
      state.next = start + size;
      state.used = std::max(state.used, state.next);
      ++state.taken;
      return reserve + start;
    }
    if (!beforeKept) return nullptr;
    fill(state.next, room);
    state.next = state.kept[state.nextStretch++].to;
  }
}

void release(void* block) noexcept {
  if (!inReserve(block)) {
    __libc_free(block);
    return;
  }
  const ReserveLock lock;
  std::size_t* header = static_cast<std::size_t*>(block) - 2;
  std::size_t& what = header[0];
  if (what == kKept) {
    state.keptBytes -= header[1] & ~std::size_t(15);
  } else {
    --state.taken;
  }
  what = kGivenBack;
  if (state.taken == 0) makeWhole(false);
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

void openReserve() noexcept {
  callsOpenAnywhere.fetch_add(1, std::memory_order_relaxed);
  account().callsOpen.fetch_add(1, std::memory_order_relaxed);
}

void closeReserve() noexcept {
  account().callsOpen.fetch_sub(1, std::memory_order_relaxed);
  if (callsOpenAnywhere.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  const ReserveLock lock;
  if (state.taken > 0 && callsOpenAnywhere.load(std::memory_order_acquire) == 0) makeWhole(true);
}

void startingThreads(bool starting) noexcept { threadStarts += starting ? 1 : -1; }

long reserveBlocksInUse() noexcept {
  const ReserveLock lock;
  return state.taken;
}

std::size_t reserveBytesKept() noexcept {
  const ReserveLock lock;
  return state.keptBytes;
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
  void* block = fromReserve(bytes, kHeader);
  // The reserve's space is used again without going back to the system.
  if (block) std::memset(block, 0, bytes);
  return block;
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
