// The C library heap tuned for the kernel's allocation pattern, and given
// back to the system once a heavy operation is over. Heap settings belong to
// the whole process: only a program's start sets them, never a library.
#pragma once

namespace nk {

// Open CASCADE's meshing and modelling allocate and free blocks of a few
// hundred kilobytes to a few megabytes at a high rate. With glibc's
// defaults many of them are mapped from the system, handed back and faulted
// in again each time, and the heap's free top is returned as soon as it is
// freed; meshing and the tools' live previews then take two to three times
// as long. Blocks up to 32 MiB come from the heap instead, and up to 256 MiB
// of free heap top is kept for reuse.
//
// glibc gives each new thread an arena of its own, up to eight per core,
// and each arena holds 64 MiB of address space for good: the threads of
// Qt's painting, of the GL driver and of the window system took over
// 1.7 GiB of it on an 8-CPU machine, room a program started under an
// address-space limit needs for its work. The arenas are as many as the
// CPUs the process may use, as many as the export's meshing threads, which
// then each find one free, and the other threads, asleep nearly always,
// share them; never more than 8 (448 MiB of address space beside the main
// heap's), which more threads share on a larger machine.
//
// Called once by a program's main before it starts any thread.
void tuneHeap();

// Hands the free memory of every heap arena back to the system. The tuned
// heap keeps what an operation freed for the next one, and the arenas of
// worker threads keep their free blocks as well; after an operation a user
// sees end (an open, an export, a new document) that would leave the
// process hundreds of megabytes larger than what it holds.
void releaseFreeMemory();

// Calls releaseFreeMemory when it goes. Declared first in an operation's
// body, it runs after everything else the operation held has been freed,
// also when the operation ends by an exception.
//
// releaseFreeMemory cannot reach the free top of a worker thread's arena:
// the C library gives that back only as a block next to it is freed while
// the top is over the trim threshold, which the tuned heap sets above any
// such arena's size. What the export's meshing workers made and left on the
// shapes (their triangulations) lies in those arenas and is freed when the
// document goes, on this thread; without more, the arenas would keep it
// resident. From giveBackAsFreed on, until this guard goes, the trim
// threshold is glibc's default again, so each arena's free top is given
// back as the document's blocks in it are freed. For the part of an
// operation that only frees (a heavy rebuild under it would fault its
// memory in again and again).
class ReleaseFreeMemoryAtEnd {
 public:
  ReleaseFreeMemoryAtEnd() = default;
  ~ReleaseFreeMemoryAtEnd();
  ReleaseFreeMemoryAtEnd(const ReleaseFreeMemoryAtEnd&) = delete;
  ReleaseFreeMemoryAtEnd& operator=(const ReleaseFreeMemoryAtEnd&) = delete;

  void giveBackAsFreed() noexcept;

 private:
  bool givingBack_ = false;
};

}  // namespace nk
