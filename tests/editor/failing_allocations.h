// Memory running out on demand, for the editor tests: this test program
// replaces the global operator new with one that, while a FailingAllocations
// guard lives, lets `allowed` more allocations through and then throws
// std::bad_alloc for every further one, as a process at its address-space
// limit meets it.
#pragma once

namespace nvtest {

class FailingAllocations {
 public:
  explicit FailingAllocations(long allowed);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Whether an allocation failed while the guard lived.
  bool failed() const;
};

// Allocations made so far by the whole program.
long allocationCount();

}  // namespace nvtest
