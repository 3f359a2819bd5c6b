// The program's heap: the C library's allocator behind a malloc family that
// counts what it refuses (refusals.h) and serves refusals during a kernel
// call from a reserve.
//
// A program that links nv_heap gets the process's malloc, calloc, realloc,
// free, aligned_alloc, posix_memalign, memalign, valloc and pvalloc defined
// as forwarders to the C library's own allocator; the heap stays the C
// library's, so its statistics and tuning need no forwarder. A call of the
// family that comes back without memory for a size above zero is a
// refusal: charged to the calling thread's account, and then served from
// the reserve while that account has a kernel call open (address space
// only, until used; 64 MiB). The call runs to its end, where the refusal
// makes it give up as a whole, and what it took from the reserve goes back
// as it is freed; what outlives the call stays where it is, the reserve
// whole around it (refusals.h). Only a call that needs more than the whole
// reserve after memory ran out meets a refusal itself.
//
// The forwarders are weak, so a program may define the family itself (the
// tests' refusing allocator does), forwarding through the calls below.
// Where a sanitizer's runtime owns the malloc family, nothing is replaced
// and only countRefusal counts.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NV_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NV_SANITIZER_HEAP 1
#endif
#endif

namespace heap {

// The C library's own allocator. A null answer for a size above zero (for
// calloc, a count and a size both above zero) is a refusal: counted, and
// then answered as below. realloc also takes blocks of the reserve.
void* countedMalloc(std::size_t size) noexcept;
void* countedCalloc(std::size_t count, std::size_t size) noexcept;
void* countedRealloc(void* block, std::size_t size) noexcept;
void* countedMemalign(std::size_t alignment, std::size_t size) noexcept;

// What a refused allocation answers, after counting it: a block of the
// reserve while a kernel call of the thread's account runs, else null
// (realloc then leaves `block` as it was). For a program's own allocator
// that refuses.
void* refusedMalloc(std::size_t size) noexcept;
void* refusedCalloc(std::size_t count, std::size_t size) noexcept;
void* refusedRealloc(void* block, std::size_t size) noexcept;
void* refusedMemalign(std::size_t alignment, std::size_t size) noexcept;

}  // namespace heap
