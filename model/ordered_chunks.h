// Text formatted in pieces on worker threads and handed on in order, so a
// large file's formatting uses several cores while its bytes are written.
// The pieces in flight share a fixed set of buffers, so the memory the
// pipeline holds is bounded whatever the file's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nv {

class OrderedChunks {
 public:
  // Appends one piece's text to its (empty) buffer.
  using Format = std::function<void(std::string&)>;
  // Takes the pieces in the order they were added: the text and its CRC-32.
  using Consume = std::function<void(const std::string& text, uint32_t crc)>;
  // Starts a thread running `work`; throws (std::system_error, std::bad_alloc)
  // when the system refuses, as std::thread does.
  using StartThread = std::function<std::thread(std::function<void()> work)>;

  // `workers` threads format the pieces; with none, each piece is formatted
  // and consumed on the caller's thread as it is added. At most `buffers`
  // pieces are formatted or waiting at any time, each in a buffer of
  // `bufferBytes` made on the caller's thread and reused; a piece should
  // write no more than that (one that does still comes out whole, in a
  // buffer grown for it). When a worker cannot be started, those already
  // started are stopped and joined and the failure passes on.
  OrderedChunks(unsigned workers, size_t buffers, size_t bufferBytes, Consume consume,
                const StartThread& start = startThread);
  // Stops the workers; pieces not yet consumed are dropped.
  ~OrderedChunks();
  OrderedChunks(const OrderedChunks&) = delete;
  OrderedChunks& operator=(const OrderedChunks&) = delete;

  // Queues a piece, first consuming finished ones on the caller's thread
  // while every buffer is in use; the caller formats the first piece itself
  // when no worker has started it. An exception from a piece's formatting or
  // from `consume` passes on from add or finish.
  void add(Format format);
  // Consumes every piece still queued, in order.
  void finish();

  // std::thread itself.
  static std::thread startThread(std::function<void()> work);

 private:
  struct Piece {
    Format format;
    std::string text;
    uint32_t crc = 0;
    bool done = false;
    std::exception_ptr error;
  };

  void work();
  void stop();
  static void run(Piece& piece);
  // Consumes the first piece once it is done, formatting it first when no
  // worker has started it; `lock` is released meanwhile.
  void consumeFirst(std::unique_lock<std::mutex>& lock);

  Consume consume_;
  size_t buffers_;
  size_t bufferBytes_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a piece was added, or stop
  std::condition_variable done_;   // a piece was formatted
  std::deque<Piece> pieces_;       // added and not yet consumed, in order
  size_t taken_ = 0;               // pieces of pieces_ started, from the front
  std::vector<std::string> spare_;  // buffers of consumed pieces
  size_t made_ = 0;                // buffers made so far
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace nv
