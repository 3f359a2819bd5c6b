// Start-up: Open CASCADE's own signal handlers turn a fault inside its
// algorithms into a Standard_Failure, which the guard of the running entry
// point (OCC_CATCH_SIGNALS in guarded and quietly) reports as that call's
// failure. Open CASCADE's parallel loops are kept to the calling thread.
//
// Once memory has run out under an address-space limit, the main thread's
// stack cannot grow either: a call that reaches deeper than the stack had
// been faults on its own stack, where no handler can run. So the stack is
// made deep enough for any call before memory can run out, the fault
// handlers run on a stack of their own, and a fault where the stack could
// not grow counts as an allocation refused, so that the call ends as one
// that ran out of memory.
#include "kernel/nk.h"
#include "kernel/occt_loops.h"

#include "heap/refusals.h"

#include <OSD.hxx>

#include <alloca.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// The main thread's stack made ready before any kernel call: deeper than
// any call of the kernel reaches (a first cut of a fresh process reaches
// some hundreds of kilobytes; a fillet's deepest, well under this).
constexpr std::size_t kStackMadeReady = std::size_t(4) << 20;
// What the fault handlers run on: Open CASCADE's formats its message and
// allocates the failure it raises.
constexpr std::size_t kSignalStack = std::size_t(256) << 10;
constexpr std::size_t kPage = 4096;

// The main thread's stack, from the lowest address its limit lets it grow
// to, to its top.
std::uintptr_t stackFloor = 0;
std::uintptr_t stackTop = 0;

struct sigaction occtOnSegv;

// Where the stack could not grow, memory ran out: the call that faulted is
// charged a refusal before Open CASCADE's handler turns the fault into its
// failure.
void onSegv(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code == SEGV_MAPERR && at >= stackFloor && at < stackTop) heap::countRefusal();
  if (occtOnSegv.sa_flags & SA_SIGINFO) {
    occtOnSegv.sa_sigaction(signal, info, context);
  } else if (occtOnSegv.sa_handler != SIG_DFL && occtOnSegv.sa_handler != SIG_IGN) {
    occtOnSegv.sa_handler(signal);
  } else {
    // No handler: the fault ends the program, as it would have.
    std::signal(signal, SIG_DFL);
  }
}

void findTheMainStack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
    stackFloor = reinterpret_cast<std::uintptr_t>(lowest);
    stackTop = stackFloor + size;
  }
  pthread_attr_destroy(&attributes);
}

// The address space the process may still take: unlimited, or what an
// address-space limit leaves.
std::size_t addressSpaceLeft() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::size_t pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const std::size_t held = pages * kPage;
  return limit.rlim_cur > held ? limit.rlim_cur - held : 0;
}

// Takes `depth` bytes of stack below the caller and touches the lowest:
// the system grows the stack's mapping down to it at once, without the
// pages between, which come as they are used. The lowest address.
__attribute__((noinline)) std::uintptr_t touchStack(std::size_t depth) {
  auto* bytes = static_cast<volatile char*>(alloca(depth));
  bytes[0] = 0;
  return reinterpret_cast<std::uintptr_t>(bytes);
}

// Grows the main thread's stack now, while memory is there, as deep as the
// kernel needs and its limit allows (leaving a margin for what start-up
// runs below). Its room in the address space is taken for good; pages the
// compiler touched on the way (probing a large frame) go back at once.
void makeTheStackReady() {
  if (stackTop == 0) return;
  char here;
  const auto at = reinterpret_cast<std::uintptr_t>(&here);
  constexpr std::size_t kMargin = 256 << 10;
  if (at < stackFloor + 2 * kMargin) return;
  const std::size_t left = addressSpaceLeft();
  const std::size_t depth =
      std::min({kStackMadeReady, at - stackFloor - 2 * kMargin, left > 2 * kMargin ? left - 2 * kMargin : 0});
  if (depth < kPage) return;
  const std::uintptr_t lowest = touchStack(depth);
  const std::uintptr_t from = (lowest + kPage - 1) / kPage * kPage;
  const std::uintptr_t to = (at - kMargin) / kPage * kPage;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void giveTheHandlersAStack() {
  void* room = ::mmap(nullptr, kSignalStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = room;
  stack.ss_size = kSignalStack;
  if (sigaltstack(&stack, nullptr) != 0) ::munmap(room, kSignalStack);
}

}  // namespace

void nk_init(void) {
  findTheMainStack();
  makeTheStackReady();
  giveTheHandlersAStack();
  // Open CASCADE takes over the terminal's signals too, and its interrupt
  // handler only raises a flag; these keep their usual meaning, so an
  // interrupt still ends the program.
  const int kept[] = {SIGHUP, SIGINT, SIGQUIT};
  struct sigaction before[std::size(kept)];
  for (size_t i = 0; i < std::size(kept); ++i) sigaction(kept[i], nullptr, &before[i]);
  // Floating-point traps stay off: callers rely on quiet NaN and infinity.
  OSD::SetSignal(OSD_SignalMode_Set, Standard_False);
  for (size_t i = 0; i < std::size(kept); ++i) sigaction(kept[i], &before[i], nullptr);
  // Open CASCADE's fault handlers run on the handlers' own stack.
  for (const int fault : {SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction action;
    if (sigaction(fault, nullptr, &action) != 0) continue;
    action.sa_flags |= SA_ONSTACK;
    sigaction(fault, &action, nullptr);
  }
  struct sigaction installed;
  if (sigaction(SIGSEGV, nullptr, &installed) == 0 && installed.sa_sigaction != onSegv) {
    occtOnSegv = installed;
    struct sigaction action = occtOnSegv;
    action.sa_sigaction = onSegv;
    action.sa_flags |= SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
  }
  nk::keepOcctLoopsOnTheCallingThread();
}
