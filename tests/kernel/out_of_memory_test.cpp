// Memory running out inside the kernel is no failure of the call: it leaves
// as std::bad_alloc, with nothing stored, no handle used up and the last
// error as it was.
#include "kernel/fixtures.h"
#include "kernel/parallel_for.h"
#include "heap/program_heap.h"
#include "heap/refusals.h"
#include "support/failing_allocations.h"

#include <OSD_Parallel.hxx>
#include <OSD_ThreadPool.hxx>
#include <Standard_OutOfMemory.hxx>
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using nvtest::FailingAllocations;

// Open CASCADE's pool with `workers` worker threads, for one test, and with
// the calling thread alone again after it, as the kernel keeps it.
struct PoolWithWorkers {
  explicit PoolWithWorkers(int workers) { OSD_ThreadPool::DefaultPool()->Init(workers + 1); }
  ~PoolWithWorkers() { OSD_ThreadPool::DefaultPool()->Init(1); }
};

// Raises what `raise` throws, with the worker's number, from a parallel loop
// on Open CASCADE's own thread pool, on `workers` of its worker threads,
// each once.
void onWorkers(int workers, const std::function<void(int)>& raise) {
  const PoolWithWorkers pool(workers);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> raised{0};
  // The calling thread holds on to its first item until every worker has
  // raised, so the loop cannot end on the caller alone; a worker that
  // raised takes no further item.
  OSD_Parallel::For(0, 1000, [&](int) {
    if (std::this_thread::get_id() != caller) {
      const int worker = raised.fetch_add(1);
      if (worker < workers) raise(worker);
      return;
    }
    while (raised < workers) std::this_thread::yield();
  });
}

void onAWorker(const std::function<void()>& raise) {
  onWorkers(1, [&](int) { raise(); });
}

// An allocation of the malloc family that the C library refuses, which the
// code that asked for it comes through; inside a kernel call the reserve
// answers it.
void refusedAndCameThrough() {
  const FailingAllocations refuse(0, FailingAllocations::kOnlyThatOne, FailingAllocations::kMallocFamily);
  void* volatile block = std::malloc(64);  // volatile: no call the compiler may leave out
  std::free(block);
}

// What each kind of exception from inside an entry point or a query becomes.
TEST(KernelOutOfMemory, OnlyRunningOutOfMemoryLeavesTheHandlers) {
  const struct {
    const char* what;
    std::function<void()> raise;
    const char* lastError;  // null: leaves as std::bad_alloc
  } cases[] = {
      {"operator new", [] { throw std::bad_alloc(); }, nullptr},
      {"Open CASCADE's allocator", [] { throw Standard_OutOfMemory("no room"); }, nullptr},
      {"operator new on a worker of Open CASCADE's pool", [] { onAWorker([] { throw std::bad_alloc(); }); },
       nullptr},
      {"Open CASCADE's allocator on a worker", [] { onAWorker([] { throw Standard_OutOfMemory("no room"); }); },
       nullptr},
      {"Open CASCADE's allocator on two workers",
       [] { onWorkers(2, [](int) { throw Standard_OutOfMemory("no room"); }); }, nullptr},
      {"operator new on one worker, a failure on another",
       [] {
         onWorkers(2, [](int worker) {
           if (worker == 0) throw Standard_Failure("no face");
           throw std::bad_alloc();
         });
       },
       nullptr},
      {"an allocation refused, then reported as a failure",
       [] {
         refusedAndCameThrough();
         throw Standard_Failure("boolean failed");
       },
       nullptr},
      {"an allocation refused, and yet a result", [] { refusedAndCameThrough(); }, nullptr},
      {"an allocation refused on a thread of the call's own loop",
       [] {
         // The calling thread holds on to its item until the other thread
         // has run its own.
         const std::thread::id caller = std::this_thread::get_id();
         std::atomic<bool> refused{false};
         nk::parallelFor(2, 2, [&](int) {
           if (std::this_thread::get_id() != caller) {
             refusedAndCameThrough();
             refused = true;
           }
           while (!refused) std::this_thread::yield();
         });
       },
       nullptr},
      {"an Open CASCADE failure on a worker", [] { onAWorker([] { throw Standard_Failure("no face"); }); },
       "kernel: Standard_Failure: no face"},
      {"an Open CASCADE failure on two workers", [] { onWorkers(2, [](int) { throw Standard_Failure("no face"); }); },
       "kernel: Multiple exceptions:\nStandard_Failure: no face\nStandard_Failure: no face"},
      {"an Open CASCADE failure", [] { throw Standard_Failure("no face"); }, "kernel: no face"},
      {"anything else", [] { throw std::runtime_error("odd"); }, "kernel: unexpected failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!heap::countsRefusals() && std::string(c.what).find("refused") != std::string::npos) continue;
    nk::setLastError("before");
    auto body = [&]() -> int {
      c.raise();
      return 1;
    };
    if (c.lastError) {
      EXPECT_EQ(nk::guarded(0, body), 0);
      EXPECT_STREQ(nk_last_error(), c.lastError);
      nk::setLastError("before");
      EXPECT_EQ(nk::quietly(-1, body), -1);
    } else {
      EXPECT_THROW(nk::guarded(0, body), std::bad_alloc);
      EXPECT_THROW(nk::quietly(-1, body), std::bad_alloc);
      EXPECT_STREQ(nk_last_error(), "before");
    }
  }
}

// Every call of the malloc family that the C library refuses for a size
// above zero counts, whichever call it is; a size of zero, a realloc that
// frees and an alignment posix_memalign does not take are no refusal.
// Outside a kernel call, a refusal answers null.
TEST(KernelOutOfMemory, EveryRefusalOfTheMallocFamilyCounts) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  volatile size_t huge = SIZE_MAX / 4;  // more than any address space
  const struct {
    const char* what;
    std::function<void*()> call;
    unsigned long counted;
  } calls[] = {
      {"malloc", [&] { return std::malloc(huge); }, 1},
      {"calloc", [&] { return std::calloc(huge, 1); }, 1},
      {"calloc past the size of memory", [&] { return std::calloc(huge, 8); }, 1},
      {"realloc", [&] {
         void* block = std::malloc(8);
         void* moved = std::realloc(block, huge);
         std::free(moved ? moved : block);
         return moved;
       }, 1},
      {"aligned_alloc", [&] { return aligned_alloc(64, huge); }, 1},
      {"memalign", [&] { return memalign(64, huge); }, 1},
      {"valloc", [&] { return valloc(huge); }, 1},
      {"posix_memalign", [&] {
         void* block = nullptr;
         EXPECT_EQ(posix_memalign(&block, 64, huge), ENOMEM);
         return block;
       }, 1},
      {"posix_memalign of a bad alignment", [&] {
         void* block = nullptr;
         EXPECT_EQ(posix_memalign(&block, 24, 8), EINVAL);
         return block;
       }, 0},
      {"realloc to zero", [&] { return std::realloc(std::malloc(8), 0); }, 0},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    const unsigned long before = heap::refusals();
    EXPECT_EQ(c.call(), nullptr);
    EXPECT_EQ(heap::refusals() - before, c.counted);
  }
}

// Inside a kernel call, what the C library refuses comes from the reserve,
// zero-filled, and the call leaves as std::bad_alloc; once every block is
// back, the next call finds the whole reserve again.
TEST(KernelOutOfMemory, ACallRunsToItsEndOnTheReserve) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  constexpr size_t kBlock = 20u << 20;
  void* first = nullptr;
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    nk::setLastError("before");
    EXPECT_THROW(nk::guarded(0, [&] {
      const FailingAllocations refuse(0, FailingAllocations::kThatAndEveryLater, FailingAllocations::kMallocFamily);
      auto* block = static_cast<unsigned char*>(std::calloc(kBlock, 1));
      EXPECT_NE(block, nullptr);
      if (!block) return 1;
      if (call == 0) first = block;
      EXPECT_EQ(block, first);
      EXPECT_GE(malloc_usable_size(block), kBlock);
      EXPECT_TRUE(std::all_of(block, block + kBlock, [](unsigned char b) { return b == 0; }));
      std::memset(block, 0xab, kBlock);
      auto* moved = static_cast<unsigned char*>(std::realloc(block, 2 * kBlock));
      EXPECT_NE(moved, nullptr);
      if (!moved) return 1;
      EXPECT_TRUE(std::all_of(moved, moved + kBlock, [](unsigned char b) { return b == 0xab; }));
      std::free(moved);
      return 1;
    }), std::bad_alloc);
    EXPECT_STREQ(nk_last_error(), "before");
  }
}

// An extrusion, a copy and a mesh with memory refused at every allocation
// they make (that one only, or that and every later one): each throws
// std::bad_alloc, leaving the next handle and the last error as they were,
// or gives what it gives with memory to spare.
TEST(KernelOutOfMemory, ACallThatRunsOutOfMemoryStoresNothing) {
  const int base = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  const double up[3] = {0, 0, 5};
  const std::string top = nk_face_name(base, 5);
  const struct {
    const char* what;
    std::function<bool()> call;  // true when the call gave its result
  } calls[] = {
      {"extrude",
       [&] {
         const int h = nk_extrude(base, top.c_str(), up, "2", top.c_str());
         const bool whole = h != 0 && nk_volume(h) > 499.999 && nk_volume(h) < 500.001;
         nk_release(h);
         return whole;
       }},
      {"copy",
       [&] {
         const int h = nk_copy(base);
         const bool whole = h != 0 && nk_face_count(h) == 6;
         nk_release(h);
         return whole;
       }},
      {"mesh",
       [&] {
         nk_mesh_data* mesh = nk_mesh(base, 0.1, 0.5);
         const bool whole = mesh && mesh->triangleCount == 12;
         nk_mesh_free(mesh);
         return whole;
       }},
      {"mesh on several threads",
       [&] {
         nk_mesh_data* mesh = nk_mesh_parallel(base, 0.1, 0.5);
         const bool whole = mesh && mesh->triangleCount == 12;
         nk_mesh_free(mesh);
         return whole;
       }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    const long start = nvtest::allocationCount();
    ASSERT_TRUE(c.call());
    const long made = nvtest::allocationCount() - start;
    for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
      for (long allowed = 0; allowed <= made; ++allowed) {
        SCOPED_TRACE(allowed);
        nk::setLastError("before");
        const int next = nvtest::probeHandle() + 1;
        bool whole = false;
        const bool outOfMemory = nvtest::runsOutOfMemory(allowed, refused, [&] { whole = c.call(); });
        if (outOfMemory) {
          ASSERT_STREQ(nk_last_error(), "before");
          ASSERT_EQ(nvtest::probeHandle(), next);
        } else {
          ASSERT_TRUE(whole);
        }
      }
    }
  }
  nk_release(base);
}

}  // namespace

// A mesh, a cut and a fillet that give up with memory refused from some
// allocation of the malloc family on (as on a heap that ran out) finish on
// the reserve, and leave nothing of themselves in it: what they left on
// the stored shapes (a partial triangulation) is cleared, so the next call
// that runs out finds the whole reserve again; after each, the shapes still
// give what they gave with memory to spare.
TEST(KernelOutOfMemory, ACallThatGaveUpLeavesTheReserveWhole) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  const int pin = nvtest::storeCylinder(5, 5, 3, 20);
  std::vector<std::string> names;
  for (int i = 0; i < nk_edge_count(box); ++i) names.push_back(nk_edge_name(box, i));
  std::vector<const char*> edges;
  for (const std::string& name : names) edges.push_back(name.c_str());
  auto triangles = [](nk_mesh_data* mesh) {
    const int count = mesh ? mesh->triangleCount : -1;
    nk_mesh_free(mesh);
    return count;
  };
  auto volume = [](int h) {
    const double v = h ? nk_volume(h) : -1;
    nk_release(h);
    return v;
  };
  const struct {
    const char* what;
    std::function<double()> call;  // what it gave: the same with memory to spare
  } calls[] = {
      {"mesh", [&] { return double(triangles(nk_mesh(pin, 0.001, 0.05))); }},
      {"mesh on several threads", [&] { return double(triangles(nk_mesh_parallel(pin, 0.001, 0.05))); }},
      {"cut", [&] { return volume(nk_boolean(box, pin, 1)); }},
      {"fillet", [&] { return volume(nk_fillet(box, edges.data(), int(edges.size()), 1.0, "5")); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    const double spare = c.call();
    ASSERT_GT(spare, 0);
    const std::size_t kept = heap::reserveBytesKept();
    const long start = nvtest::allocationCount(FailingAllocations::kMallocFamily);
    ASSERT_EQ(c.call(), spare);
    const long made = nvtest::allocationCount(FailingAllocations::kMallocFamily) - start;
    for (long allowed = 0; allowed < made; allowed += std::max(1L, made / 24)) {
      SCOPED_TRACE(allowed);
      ASSERT_TRUE(nvtest::runsOutOfMemory(allowed, FailingAllocations::kThatAndEveryLater, [&] { c.call(); },
                                          FailingAllocations::kMallocFamily));
      ASSERT_EQ(heap::reserveBlocksInUse(), 0);
      // Also puts the shapes back as they were when the allocations were
      // counted: a mesh that gave up cleared its triangles, and the next
      // call would make a few allocations fewer.
      ASSERT_EQ(c.call(), spare);
      // Nothing of the call that gave up outlives it: a call that ran
      // before keeps nothing of the reserve.
      ASSERT_EQ(heap::reserveBytesKept(), kept);
    }
  }
  nk_release(pin);
  nk_release(box);
}

// A block taken from the reserve during a call and still held when the
// call ends (state made on first use) is kept where it is: nothing counts
// as taken, and the next call that runs out takes the space on either side
// of it; once given back, its space is the reserve's again.
TEST(KernelOutOfMemory, ABlockThatOutlivesItsCallIsKeptAndTheReserveIsWholeAroundIt) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  constexpr size_t kMiB = size_t(1) << 20;
  const size_t keptBefore = heap::reserveBytesKept();
  heap::openReserve();
  void* first = heap::refusedMalloc(kMiB);
  void* outlives = heap::refusedMalloc(100);
  std::free(first);
  heap::closeReserve();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(outlives, nullptr);
  EXPECT_EQ(heap::reserveBlocksInUse(), 0);
  EXPECT_GE(heap::reserveBytesKept(), keptBefore + 100);

  heap::openReserve();
  void* before = heap::refusedMalloc(kMiB);
  void* after = heap::refusedMalloc(60 * kMiB);
  EXPECT_EQ(heap::reserveBlocksInUse(), 2);
  heap::closeReserve();
  // Where nothing was kept before this test (run alone), the first block
  // is the reserve's start and the rest lies past the kept one.
  if (keptBefore == 0) {
    EXPECT_EQ(before, first);
    EXPECT_GT(after, outlives);
  }
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  std::free(after);
  std::free(before);
  std::free(outlives);
  EXPECT_EQ(heap::reserveBlocksInUse(), 0);
  EXPECT_EQ(heap::reserveBytesKept(), keptBefore);
  if (keptBefore == 0) {
    heap::openReserve();
    void* whole = heap::refusedMalloc(63 * kMiB);
    EXPECT_EQ(whole, first);
    std::free(whole);
    heap::closeReserve();
  }
}

// Around the start of threads, what is refused is counted, and answered
// null even inside a kernel call: the C library keeps a new thread's
// memory for later threads, past the call.
TEST(KernelOutOfMemory, AThreadStartTakesNothingFromTheReserve) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  heap::openReserve();
  const unsigned long before = heap::refusals();
  {
    const heap::StartingThreads starting;
    EXPECT_EQ(heap::refusedCalloc(4, 16), nullptr);
  }
  EXPECT_EQ(heap::refusals() - before, 1u);
  void* block = heap::refusedCalloc(4, 16);
  EXPECT_NE(block, nullptr);
  std::free(block);
  heap::closeReserve();
  EXPECT_EQ(heap::reserveBlocksInUse(), 0);
}

// A thread that asks malloc for 64 TiB over and over while it lives.
class GreedyThread {
 public:
  GreedyThread()
      : thread_([this] {
          volatile size_t huge = size_t(64) << 40;
          while (!stop_) {
            void* block = std::malloc(huge);
            if (!block) ++refused;
            std::free(block);
          }
        }) {}
  ~GreedyThread() {
    stop_ = true;
    thread_.join();
  }
  std::atomic<long> refused{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A thread of its own (an update download, say) whose huge requests the C
// library refuses fails no kernel call running meanwhile: fillets and
// meshes, serial and on several threads, each repeated until the other
// thread was refused during it, all give their result.
TEST(KernelOutOfMemory, RefusalsOnAnUnrelatedThreadFailNoCall) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  std::vector<std::string> names;
  for (int i = 0; i < nk_edge_count(box); ++i) names.push_back(nk_edge_name(box, i));
  std::vector<const char*> edges;
  for (const std::string& name : names) edges.push_back(name.c_str());

  const GreedyThread greedy;
  const struct {
    const char* what;
    std::function<bool()> call;  // true when it gave its result
  } calls[] = {
      {"fillet",
       [&] {
         const int h = nk_fillet(box, edges.data(), int(edges.size()), 1.0, "5");
         nk_release(h);
         return h != 0;
       }},
      {"mesh",
       [&] {
         nk_mesh_data* mesh = nk_mesh(box, 0.001, 0.05);
         nk_mesh_free(mesh);
         return mesh != nullptr;
       }},
      {"mesh on several threads",
       [&] {
         nk_mesh_data* mesh = nk_mesh_parallel(box, 0.001, 0.05);
         nk_mesh_free(mesh);
         return mesh != nullptr;
       }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    for (int overlapped = 0; overlapped < 10;) {
      const long before = greedy.refused;
      bool gave = false;
      ASSERT_NO_THROW(gave = c.call());
      ASSERT_TRUE(gave) << nk_last_error();
      if (greedy.refused != before) ++overlapped;
    }
  }
  nk_release(box);
}

// The tests' refusing allocator refuses each entry of the malloc family,
// the aligned ones too, and aligned operator new, as the C library's
// refusal would be: counted, and null, ENOMEM or std::bad_alloc outside a
// kernel call.
TEST(KernelOutOfMemory, TheRefusingAllocatorRefusesEveryEntry) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  struct alignas(64) Aligned {
    unsigned char bytes[64];
  };
  const struct {
    const char* what;
    FailingAllocations::Kind kind;
    std::function<bool()> refused;
  } entries[] = {
      {"malloc", FailingAllocations::kMallocFamily, [] { return std::malloc(8) == nullptr; }},
      {"calloc", FailingAllocations::kMallocFamily, [] { return std::calloc(1, 8) == nullptr; }},
      {"realloc", FailingAllocations::kMallocFamily, [] { return std::realloc(nullptr, 8) == nullptr; }},
      {"memalign", FailingAllocations::kMallocFamily, [] { return memalign(64, 8) == nullptr; }},
      {"aligned_alloc", FailingAllocations::kMallocFamily, [] { return aligned_alloc(64, 64) == nullptr; }},
      {"posix_memalign", FailingAllocations::kMallocFamily,
       [] {
         void* block = nullptr;
         return posix_memalign(&block, 64, 8) == ENOMEM && block == nullptr;
       }},
      {"operator new", FailingAllocations::kOperatorNew,
       [] {
         try {
           char* volatile block = new char;  // volatile: no pair the compiler may leave out
           delete block;
         } catch (const std::bad_alloc&) {
           return true;
         }
         return false;
       }},
      {"aligned operator new", FailingAllocations::kOperatorNew,
       [] {
         try {
           Aligned* volatile block = new Aligned;
           delete block;
         } catch (const std::bad_alloc&) {
           return true;
         }
         return false;
       }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.what);
    const unsigned long before = heap::refusals();
    bool refused = false;
    {
      const FailingAllocations refuse(0, FailingAllocations::kOnlyThatOne, e.kind);
      refused = e.refused();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(heap::refusals() - before, 1u);
  }
}

// A fork while another thread holds the reserve's lock (taking a block for
// a call running out of memory, or giving the last one back) leaves the
// child a reserve it can take from: each child takes a block and ends, or
// is ended by its alarm if the lock stayed held.
TEST(KernelOutOfMemory, AForkWhileTheReserveIsInUseLeavesItUsable) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  std::atomic<bool> stop{false};
  std::thread taker([&] {
    heap::openReserve();
    while (!stop) std::free(heap::refusedMalloc(1 << 16));
    heap::closeReserve();
  });
  int ended = 0;
  for (bool hung = false; ended < 20 && !hung; ++ended) {
    const pid_t copy = fork();
    if (copy == 0) {
      alarm(10);
      heap::openReserve();
      _exit(heap::refusedMalloc(64) ? 0 : 1);
    }
    ASSERT_GT(copy, 0);
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    hung = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  stop = true;
  taker.join();
  EXPECT_EQ(ended, 20);
}

// A sweep refuses the first and the last of an operation's allocations and
// a spread sample between them, each in a copy of its own; every one with
// NORVALE_EXHAUSTIVE_OOM=1.
TEST(KernelOutOfMemory, ASweepRefusesTheFirstTheLastAndASampleBetween) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  constexpr int kMade = 200;
  static void* blocks[kMade];
  static int refusedAt = -1;  // in a copy: the allocation refused
  auto operation = [] {
    for (int i = 0; i < kMade; ++i) {
      blocks[i] = std::malloc(8);
      if (!blocks[i]) {
        refusedAt = i;
        for (int k = 0; k < i; ++k) std::free(blocks[k]);
        throw std::bad_alloc();
      }
    }
    for (void* block : blocks) std::free(block);
  };
  // "Wrong" marks the copies that refused the first or the last.
  auto check = [](bool outOfMemory) -> std::string {
    if (outOfMemory != (refusedAt >= 0)) return "the outcome does not match the refusal";
    return refusedAt == 0 || refusedAt == kMade - 1 ? "an end" : "";
  };
  const char* const before = std::getenv("NORVALE_EXHAUSTIVE_OOM");
  const std::string kept = before ? before : "";
  for (const bool exhaustive : {false, true}) {
    SCOPED_TRACE(exhaustive ? "exhaustive" : "sampled");
    setenv("NORVALE_EXHAUSTIVE_OOM", exhaustive ? "1" : "0", 1);
    const nvtest::RefusalSweep sweep = nvtest::refuseEachInTurn(
        FailingAllocations::kOnlyThatOne, FailingAllocations::kMallocFamily, operation, check);
    EXPECT_EQ(sweep.made, kMade);
    EXPECT_EQ(sweep.tried, exhaustive ? kMade : 152);
    EXPECT_EQ(sweep.outOfMemory, sweep.tried);
    EXPECT_EQ(sweep.wrong, 2) << sweep.firstWrong;
  }
  if (before) {
    setenv("NORVALE_EXHAUSTIVE_OOM", kept.c_str(), 1);
  } else {
    unsetenv("NORVALE_EXHAUSTIVE_OOM");
  }
}
