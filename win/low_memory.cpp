#include "win/low_memory.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <cstddef>
#include <memory>

#include <sys/mman.h>

namespace win {

namespace {

// Counted arrivals of the pool's tasks started at once: each waits until all
// have arrived, so no two of them can share a thread.
struct Gathering {
  explicit Gathering(int expected) : expected(expected) {}
  void arriveAndWait() {
    QMutexLocker lock(&mutex);
    if (++arrived == expected) everyone.wakeAll();
    // A thread that failed to start never arrives: the others go on after a
    // while rather than hold the pool.
    QDeadlineTimer deadline(10000);
    while (arrived < expected && everyone.wait(&mutex, deadline)) {
    }
  }
  const int expected;
  int arrived = 0;
  QMutex mutex;
  QWaitCondition everyone;
};

constexpr size_t kRoom = size_t{32} << 20;

// The stack of a kept painting thread: the fills it runs use a few tens of
// kilobytes; the C library's default of 8 MiB for each would hold address
// space for good.
constexpr unsigned kPaintingStack = 1u << 20;

// The room while it is set aside; null while it is handed back, or was
// never set aside (a test's own shell).
void* room = nullptr;
bool roomWanted = false;
int holders = 0;

void* reserveRoom() {
  void* at = ::mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

}  // namespace

void keepPaintingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  pool->setStackSize(kPaintingStack);
  const int count = pool->maxThreadCount();
  const auto gathering = std::make_shared<Gathering>(count);
  for (int k = 0; k < count; ++k) pool->start([gathering] { gathering->arriveAndWait(); });
}

void setRoomAside() {
  roomWanted = true;
  if (!room) room = reserveRoom();
}

SetAsideRoom::SetAsideRoom() {
  if (holders++ == 0 && room) {
    ::munmap(room, kRoom);
    room = nullptr;
  }
}

SetAsideRoom::~SetAsideRoom() {
  if (--holders == 0 && roomWanted && !room) room = reserveRoom();
}

}  // namespace win
