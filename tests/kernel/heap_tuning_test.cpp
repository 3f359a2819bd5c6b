// The tuned heap gives memory back when a document goes: blocks that a
// worker thread made (in its own heap arena) and this thread frees under the
// guard of a document command leave no resident pages behind.
#include "kernel/heap_tuning.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif
#else
constexpr bool kSanitizerHeap = false;
#endif

constexpr size_t kBlocks = 256;
constexpr size_t kBlockBytes = 32 << 10;  // 8 MiB in all

// How many bytes of the pages wholly inside the blocks are resident.
size_t residentBytes(const std::vector<void*>& blocks) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  size_t resident = 0;
  std::vector<unsigned char> pages(kBlockBytes / page + 1);
  for (void* block : blocks) {
    const auto at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (at + page - 1) / page * page, end = (at + kBlockBytes) / page * page;
    if (end <= first || ::mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) continue;
    for (size_t p = 0; p < (end - first) / page; ++p) resident += (pages[p] & 1) * page;
  }
  return resident;
}

// In a child process, since the tuning is the whole process's: the MiB of
// the worker's blocks that stay resident once they are freed.
int residentMibAfterFreeing(bool giveBack) {
  const pid_t child = ::fork();
  if (child == 0) {
    nk::tuneHeap();
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);  // the worker's arena holds the blocks alone
    std::thread([&] {
      for (size_t i = 0; i < kBlocks; ++i) {
        void* block = std::malloc(kBlockBytes);
        if (!block) ::_exit(100);
        std::memset(block, 1, kBlockBytes);
        blocks.push_back(block);
      }
    }).join();
    {
      nk::ReleaseFreeMemoryAtEnd release;
      if (giveBack) release.giveBackAsFreed();
      for (void* block : blocks) std::free(block);
    }
    ::_exit(static_cast<int>(std::min<size_t>(residentBytes(blocks) >> 20, 99)));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(HeapTuning, WhatAWorkerMadeGoesBackWhenADocumentIsDropped) {
  if (kSanitizerHeap) GTEST_SKIP() << "a sanitizer's runtime owns the heap and keeps freed blocks";
  // The blocks go from the worker's arena on top of its free top; the top
  // stays with the tuned threshold, which only a document drop lowers.
  EXPECT_EQ(0, residentMibAfterFreeing(true)) << "MiB of the worker's 8 freed MiB stayed resident";
}

}  // namespace
