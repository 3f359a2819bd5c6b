// Memory running out on demand: a test program that links this replaces the
// global operator new (plain and aligned) and the C library's malloc,
// calloc, realloc and memalign (which aligned_alloc and posix_memalign
// come through) with
// ones that, while a FailingAllocations guard lives, let `allowed` more
// allocations of one kind through and then refuse, for that one allocation
// only or for every further one as a process at its address-space limit
// meets it. A refused operator new throws std::bad_alloc; a refused malloc,
// calloc, realloc or memalign answers as the program's heap answers the C
// library's refusal (null, or a block of the reserve while a kernel call
// runs). Either way the program's heap counts the refusal, as it counts a
// real one.
#pragma once

#include <functional>
#include <string>

namespace nvtest {

class FailingAllocations {
 public:
  enum Refused { kOnlyThatOne, kThatAndEveryLater };
  // The allocations counted and refused: those of operator new, plain or
  // aligned (which here takes its memory from the C library directly), or
  // the calls of malloc, calloc, realloc, memalign, aligned_alloc and
  // posix_memalign of a size above zero, made by Open CASCADE, the C and
  // C++ libraries or anyone else.
  enum Kind { kOperatorNew, kMallocFamily };

  explicit FailingAllocations(long allowed, Refused refused = kThatAndEveryLater, Kind kind = kOperatorNew);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Whether an allocation was refused while the guard lived.
  bool failed() const;
};

// Runs `operation` while a guard lets `allowed` allocations of `kind`
// through; whether std::bad_alloc left it.
bool runsOutOfMemory(long allowed, FailingAllocations::Refused refused, const std::function<void()>& operation,
                     FailingAllocations::Kind kind = FailingAllocations::kOperatorNew);

// Allocations of `kind` made so far by the whole program.
long allocationCount(FailingAllocations::Kind kind = FailingAllocations::kOperatorNew);

// What refusing each allocation of an operation in turn left.
struct RefusalSweep {
  long made = 0;         // allocations of the kind the operation made
  long tried = 0;        // allocations refused, each in a process of its own
  long outOfMemory = 0;  // of those, the runs std::bad_alloc left
  long wrong = 0;        // runs whose check failed, or that did not end normally
  std::string firstWrong;  // the first of these: its allocation and what was wrong
};

// Runs `operation` once on this thread with memory to spare and, at each
// chosen allocation of `kind` it makes there (below), forks a copy of the
// process in which that allocation is refused (that one only, or that one
// and every later one) and the rest of `operation` runs, then `check`, told whether
// std::bad_alloc left it, with memory to spare again; `check` answers what
// is wrong with the outcome, or "" when nothing is. The copy ends there and
// nothing it does reaches this process. Each allocation costs one fork
// rather than one run of the operation up to it. `check` runs in this
// process as well, after the run with memory to spare, and its answer
// there is the first wrong one when not "".
//
// The allocations chosen: the first, the last, and one drawn from each of
// `stretches` equal stretches between them (a fixed seed: the same every
// run), as a copy of the process run first with memory to spare counts
// them; fewer stretches for an operation swept in many variants. With
// NORVALE_EXHAUSTIVE_OOM=1 in the environment, every one in turn.
RefusalSweep refuseEachInTurn(FailingAllocations::Refused refused, FailingAllocations::Kind kind,
                              const std::function<void()>& operation,
                              const std::function<std::string(bool outOfMemory)>& check, long stretches = 150);

}  // namespace nvtest
