#include "support/failing_allocations.h"

#include "heap/program_heap.h"
#include "heap/refusals.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace {

using nvtest::FailingAllocations;

// What the replaced allocators do with an allocation of the chosen kind.
enum Mode {
  kOff,
  kArmed,           // a guard lives: `left` more, then refuse
  kSweeping,        // refuseEachInTurn: fork at each chosen, the copy refuses it
  kCounting,        // in the copy that counts the sweep's allocations first
  kRefusedInACopy,  // in such a copy, after the refusal
};

// Everything the allocators touch is atomic or fixed in size, and they
// allocate nothing themselves: the C library calls malloc from any thread,
// and from within itself.
std::atomic<long> made[2] = {0, 0};
std::atomic<int> mode{kOff};
std::atomic<int> chosenKind{FailingAllocations::kOperatorNew};
std::atomic<bool> onlyOne{false};
std::atomic<long> left{0};
std::atomic<bool> refused{false};

// The sweep, on the one thread that runs it (and in its copies).
thread_local bool sweepThread = false;
thread_local bool forking = false;
nvtest::RefusalSweep* sweep = nullptr;
long position = 0;  // the sweep's allocations so far
// The allocations refused, in order, when not every one is: `sample` up to
// `sampleEnd`, then every one from `tailFrom` on.
const long* sample = nullptr;
const long* sampleEnd = nullptr;
long tailFrom = 0;
char firstWrong[1024];
int reportTo = -1;  // in a copy: where its outcome goes

void refuseThisOne() { refused.store(true, std::memory_order_relaxed); }

// The outcome of one copy: whether std::bad_alloc left the operation, then
// what was wrong, if anything. Read to the end, then the copy is reaped.
void collect(int from, pid_t copy, long allocation) {
  char report[sizeof firstWrong];
  char rest[256];  // past what the report may hold: read, so the copy ends
  size_t length = 0;
  for (;;) {
    const bool full = length == sizeof report - 1;
    const ssize_t got = read(from, full ? rest : report + length, full ? sizeof rest : sizeof report - 1 - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!full) length += got;
  }
  report[length] = '\0';
  close(from);
  int status = 0;
  while (waitpid(copy, &status, 0) < 0 && errno == EINTR) {
  }
  const char* wrong = report + 1;
  char how[64] = "";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || length == 0) {
    if (WIFSIGNALED(status)) {
      std::snprintf(how, sizeof how, "ended by signal %d", WTERMSIG(status));
    } else {
      std::snprintf(how, sizeof how, "ended without an outcome");
    }
    wrong = how;
  } else if (report[0] == 'B') {
    ++sweep->outOfMemory;
  }
  if (*wrong && sweep->wrong++ == 0) {
    std::snprintf(firstWrong, sizeof firstWrong, "allocation %ld refused: %.960s", allocation, wrong);
  }
}

// Copies whose outcome is still to come, oldest first: two run beside this
// process, which goes on meanwhile.
struct Pending {
  pid_t copy;
  int from;
  long allocation;
};
constexpr int kInFlight = 2;
Pending pending[kInFlight];
int inFlight = 0;

void collectOldest() {
  collect(pending[0].from, pending[0].copy, pending[0].allocation);
  std::memmove(pending, pending + 1, sizeof(Pending) * --inFlight);
}

// Whether the sweep refuses its allocation at `at`.
bool chosen(long at) {
  if (!sample) return true;
  while (sample != sampleEnd && *sample < at) ++sample;
  return (sample != sampleEnd && *sample == at) || at >= tailFrom;
}

// At an allocation of the sweep: a copy of the process refuses it and runs
// on; this process grants it and goes on.
bool forkAndRefuse() {
  const long allocation = position++;
  if (!chosen(allocation)) return false;
  forking = true;  // pipe, fork and the rest may allocate: not one of the sweep's
  if (inFlight == kInFlight) collectOldest();
  ++sweep->tried;
  int pipeEnds[2];
  const pid_t copy = pipe2(pipeEnds, O_CLOEXEC) == 0 ? fork() : -1;
  if (copy == 0) {
    close(pipeEnds[0]);
    reportTo = pipeEnds[1];
    mode = kRefusedInACopy;
    forking = false;
    refuseThisOne();
    return true;
  }
  if (copy < 0) {
    if (sweep->wrong++ == 0) std::snprintf(firstWrong, sizeof firstWrong, "could not fork: %s", std::strerror(errno));
  } else {
    close(pipeEnds[1]);
    pending[inFlight++] = {copy, pipeEnds[0], allocation};
  }
  forking = false;
  return false;
}

// Counts one allocation of `kind`; true when it is to be refused.
bool refuse(FailingAllocations::Kind kind) {
  made[kind].fetch_add(1, std::memory_order_relaxed);
  const int now = mode.load(std::memory_order_relaxed);
  if (now == kOff || chosenKind.load(std::memory_order_relaxed) != kind) return false;
  switch (now) {
    case kArmed: {
      const long before = left.fetch_sub(1, std::memory_order_relaxed);
      if (before == 0 || (before < 0 && !onlyOne.load(std::memory_order_relaxed))) {
        refuseThisOne();
        return true;
      }
      return false;
    }
    case kSweeping:
      return sweepThread && !forking && forkAndRefuse();
    case kCounting:
      if (sweepThread) ++position;
      return false;
    case kRefusedInACopy:
      if (onlyOne.load(std::memory_order_relaxed)) return false;
      refuseThisOne();
      return true;
  }
  return false;
}

// operator new, plain or aligned (an alignment of 0: plain).
void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (refuse(FailingAllocations::kOperatorNew)) {
    heap::countRefusal();  // as the C library's refusal under it would be
    throw std::bad_alloc();
  }
  size = size ? size : 1;
  // From the C library's heap, past the malloc family below, so that no
  // allocation counts as both kinds; a sanitizer's heap is its own malloc.
#ifdef NV_SANITIZER_HEAP
  if (void* p = alignment ? memalign(alignment, size) : std::malloc(size)) return p;
#else
  if (void* p = alignment ? heap::countedMemalign(alignment, size) : heap::countedMalloc(size)) return p;
#endif
  throw std::bad_alloc();
}

void writeAll(int to, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(to, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += put;
  }
}

// How many allocations of the sweep's kind `operation` makes on this
// thread, counted in a copy of the process so that this one is left as it
// was; -1 when the copy could not say.
long countInACopy(const std::function<void()>& operation) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t copy = fork();
  if (copy == 0) {
    close(ends[0]);
    position = 0;
    sweepThread = true;
    mode = kCounting;
    try {
      operation();
    } catch (...) {
    }
    mode = kOff;
    const long counted = position;
    _exit(write(ends[1], &counted, sizeof counted) == sizeof counted ? 0 : 1);
  }
  close(ends[1]);
  long counted = -1;
  if (copy > 0) {
    ssize_t got;
    while ((got = read(ends[0], &counted, sizeof counted)) < 0 && errno == EINTR) {
    }
    if (got != sizeof counted) counted = -1;
    int status = 0;
    while (waitpid(copy, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) counted = -1;
  }
  close(ends[0]);
  return counted;
}

// The allocations a sampled sweep of `count` refuses besides the first and
// the last: one drawn at random from each of `stretches` equal stretches
// between them, from a fixed seed so that every run refuses the same.
std::vector<long> chooseSample(long count, long stretches) {
  std::vector<long> chosen{0};
  std::mt19937_64 draw(20261218);
  const long inner = count - 2;  // the allocations between the first and the last
  for (long k = 0; k < stretches && inner > 0; ++k) {
    const long from = 1 + inner * k / stretches, to = 1 + inner * (k + 1) / stretches;
    if (to > from) chosen.push_back(from + static_cast<long>(draw() % static_cast<unsigned long>(to - from)));
  }
  return chosen;
}

bool exhaustive() {
  const char* value = std::getenv("NORVALE_EXHAUSTIVE_OOM");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#ifndef NV_SANITIZER_HEAP
// These take the place of the program heap's forwarders, and answer a
// refusal as those answer one of the C library. A size of zero is no
// allocation here (realloc then frees), neither counted nor refused. The
// heap's aligned_alloc and posix_memalign come through memalign here.
extern "C" {

void* malloc(std::size_t size) noexcept {
  if (size > 0 && refuse(FailingAllocations::kMallocFamily)) return heap::refusedMalloc(size);
  return heap::countedMalloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  if (count > 0 && size > 0 && refuse(FailingAllocations::kMallocFamily)) return heap::refusedCalloc(count, size);
  return heap::countedCalloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  if (size > 0 && refuse(FailingAllocations::kMallocFamily)) return heap::refusedRealloc(block, size);
  return heap::countedRealloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  if (size > 0 && refuse(FailingAllocations::kMallocFamily)) return heap::refusedMemalign(alignment, size);
  return heap::countedMemalign(alignment, size);
}

}  // extern "C"
#endif

namespace nvtest {

FailingAllocations::FailingAllocations(long allowed, Refused which, Kind kind) {
  refused = false;
  onlyOne = which == kOnlyThatOne;
  left = allowed;
  chosenKind = kind;
  mode = kArmed;
}

FailingAllocations::~FailingAllocations() { mode = kOff; }

bool FailingAllocations::failed() const { return refused; }

bool runsOutOfMemory(long allowed, FailingAllocations::Refused refused, const std::function<void()>& operation,
                     FailingAllocations::Kind kind) {
  const FailingAllocations limit(allowed, refused, kind);
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

long allocationCount(FailingAllocations::Kind kind) { return made[kind]; }

RefusalSweep refuseEachInTurn(FailingAllocations::Refused which, FailingAllocations::Kind kind,
                              const std::function<void()>& operation,
                              const std::function<std::string(bool outOfMemory)>& check, long stretches) {
  RefusalSweep result;
  onlyOne = which == FailingAllocations::kOnlyThatOne;
  chosenKind = kind;
  std::vector<long> chosen;
  if (!exhaustive()) {
    const long count = countInACopy(operation);
    if (count < 0) {
      result.wrong = 1;
      result.firstWrong = "the copy that counts the allocations did not say how many";
      return result;
    }
    chosen = chooseSample(count, stretches);
    sample = chosen.data();
    sampleEnd = chosen.data() + chosen.size();
    tailFrom = count - 1;  // the last, and any past it where this run makes more
  }
  sweep = &result;
  position = 0;
  sweepThread = true;
  mode = kSweeping;
  bool outOfMemory = false;
  std::string threw;
  try {
    operation();
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::exception& e) {
    threw = std::string("threw ") + e.what();
  } catch (...) {
    threw = "threw something else";
  }
  const bool inACopy = mode == kRefusedInACopy;
  mode = kOff;
  sweepThread = false;
  sample = sampleEnd = nullptr;
  result.made = position;
  if (!inACopy) {
    while (inFlight > 0) collectOldest();
  }
  sweep = nullptr;
  std::string wrong = threw;
  if (wrong.empty()) {
    try {
      wrong = check(outOfMemory);
    } catch (...) {
      wrong = "the check threw";
    }
  }
  if (inACopy) {
    // The copy's outcome goes to the process that made it, and the copy
    // ends before anything else of the test program runs in it.
    writeAll(reportTo, (outOfMemory ? "B" : "N") + wrong);
    _exit(0);
  }
  if (result.wrong > 0) result.firstWrong = firstWrong;
  if (!wrong.empty()) {
    ++result.wrong;
    result.firstWrong = "with memory to spare: " + wrong;
  }
  return result;
}

}  // namespace nvtest
