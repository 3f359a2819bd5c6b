#include "support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> made{0};
std::atomic<bool> armed{false};
std::atomic<bool> onlyOne{false};
std::atomic<long> left{0};
std::atomic<bool> refused{false};

void* allocate(std::size_t size) {
  made.fetch_add(1, std::memory_order_relaxed);
  if (armed.load(std::memory_order_relaxed)) {
    const long before = left.fetch_sub(1, std::memory_order_relaxed);
    if (before == 0 || (before < 0 && !onlyOne.load(std::memory_order_relaxed))) {
      refused.store(true, std::memory_order_relaxed);
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace nvtest {

FailingAllocations::FailingAllocations(long allowed, Refused which) {
  refused = false;
  onlyOne = which == kOnlyThatOne;
  left = allowed;
  armed = true;
}

FailingAllocations::~FailingAllocations() { armed = false; }

bool FailingAllocations::failed() const { return refused; }

bool runsOutOfMemory(long allowed, FailingAllocations::Refused refused, const std::function<void()>& operation) {
  const FailingAllocations limit(allowed, refused);
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

long allocationCount() { return made; }

}  // namespace nvtest
