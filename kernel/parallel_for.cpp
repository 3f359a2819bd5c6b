#include "kernel/parallel_for.h"

#include "heap/refusals.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace nk {

void parallelFor(int count, unsigned threads, const std::function<void(int)>& body) {
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex failureLock;
  std::exception_ptr failure;
  // Each thread takes the next item not yet taken until none is left. The
  // items are the calling thread's work: what memory they are refused is
  // charged to its account, and served as it is served.
  heap::Account* const caller = heap::currentAccount();
  const auto work = [&] {
    const heap::ChargeRefusalsTo charge(caller);
    try {
      for (int i = next++; i < count && !failed; i = next++) body(i);
    } catch (...) {
      failed = true;
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };

  std::vector<std::thread> workers;
  const unsigned others = std::min<unsigned>(std::max(threads, 1u), static_cast<unsigned>(std::max(count, 1))) - 1;
  try {
    workers.reserve(others);
    // What a start takes stays with the C library for later threads: never
    // from the reserve, which the call must leave whole.
    const heap::StartingThreads starting;
    while (workers.size() < others) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // A thread that cannot be started: the items go to those running.
  } catch (const std::bad_alloc&) {
    // No memory to start one: the same.
  }
  work();
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace nk
