// Memory running out on demand: a test program that links this replaces the
// global operator new with one that, while a FailingAllocations guard lives,
// lets `allowed` more allocations through and then throws std::bad_alloc,
// for that one allocation only or for every further one as a process at its
// address-space limit meets it.
#pragma once

#include <functional>

namespace nvtest {

class FailingAllocations {
 public:
  enum Refused { kOnlyThatOne, kThatAndEveryLater };

  explicit FailingAllocations(long allowed, Refused refused = kThatAndEveryLater);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Whether an allocation failed while the guard lived.
  bool failed() const;
};

// Runs `operation` while a guard lets `allowed` allocations through; whether
// std::bad_alloc left it.
bool runsOutOfMemory(long allowed, FailingAllocations::Refused refused, const std::function<void()>& operation);

// Allocations made so far by the whole program.
long allocationCount();

}  // namespace nvtest
