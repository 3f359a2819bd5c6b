// What the kernel asks of the program's heap: how many allocations it
// refused, charged to whom, and a reserve for kernel calls to finish on.
//
// Open CASCADE allocates through malloc and raises its own out-of-memory
// failure, which several of its algorithms catch like any other and report
// as an ordinary one ("boolean failed", "could not intersect"). What an
// operation reports cannot tell memory running out from a real failure;
// the refusals charged to it rising while it ran can.
//
// Refusals are charged to an account: each thread has its own, and a
// worker that runs part of another thread's operation charges that
// thread's account while it does (ChargeRefusalsTo). A thread of its own
// (an updater's download asking for more than any memory) charges its own
// account and never fails the operation of another.
//
// The program's heap (heap/program_heap.h) is a whole-program choice: a
// program links nv_heap on purpose. A program that does not still builds
// and runs, and its heap then counts nothing and keeps no reserve:
// countsRefusals() is false, and the kernel's own fallbacks of these
// calls (weak, so the program's heap replaces them) answer accordingly.
#pragma once

#include <cstddef>

namespace heap {

// Whether refusals of the malloc family are counted: false without the
// program's heap, and where a sanitizer's runtime owns the malloc family.
bool countsRefusals() noexcept;

// The refusals charged so far to the calling thread's account. Cheap
// enough to read around every kernel call.
unsigned long refusals() noexcept;

// Counts one refusal made by a program's own allocator (a refusing
// operator new of its own, which answers it with std::bad_alloc).
void countRefusal() noexcept;

// An account: the thread's own, or the one it charges for another.
struct Account;
Account* currentAccount() noexcept;

// Makes the calling thread charge `account` (null: its own) and answers
// the account it charged before.
Account* chargeRefusalsTo(Account* account) noexcept;

// While it lives, the calling thread charges `account`, and is served from
// the reserve while that account has a call open: for a worker, the
// account of the thread whose operation it runs.
class ChargeRefusalsTo {
 public:
  explicit ChargeRefusalsTo(Account* account) noexcept : before_(chargeRefusalsTo(account)) {}
  ~ChargeRefusalsTo() { chargeRefusalsTo(before_); }
  ChargeRefusalsTo(const ChargeRefusalsTo&) = delete;
  ChargeRefusalsTo& operator=(const ChargeRefusalsTo&) = delete;

 private:
  Account* before_;
};

// A kernel call on the calling thread's account begins or ends. While one
// is open, a refusal charged to that account is served from the reserve,
// so that the call comes to its end and gives up as a whole there (Open
// CASCADE does not come through a refusal everywhere: some of its
// destructors allocate, and a failure there ends the process).
void openReserve() noexcept;
void closeReserve() noexcept;

// While it lives, what the calling thread is refused is counted but not
// served from the reserve: around the start of threads. The C library
// keeps a new thread's own memory (its table of thread-local storage) with
// the thread's stack for the threads started after it, long after the call
// that started it; a thread that cannot have it is not started.
void startingThreads(bool starting) noexcept;
class StartingThreads {
 public:
  StartingThreads() noexcept { startingThreads(true); }
  ~StartingThreads() { startingThreads(false); }
  StartingThreads(const StartingThreads&) = delete;
  StartingThreads& operator=(const StartingThreads&) = delete;
};

// The blocks of the reserve taken and not yet given back: 0 when it is
// whole. Once no kernel call is open, none is: the blocks still taken then
// outlived the call that took them (state Open CASCADE makes on first use,
// made while memory had run out) and are kept where they are, the reserve
// whole around them.
long reserveBlocksInUse() noexcept;

// The bytes of the blocks kept so and not yet given back: the reserve is
// smaller by them.
std::size_t reserveBytesKept() noexcept;

}  // namespace heap
