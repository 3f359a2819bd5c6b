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
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace nv {

// A piece's text in a buffer that grows without setting the bytes it adds,
// so that a piece can be formatted straight into it with nothing cleared
// beforehand.
class PieceText {
 public:
  // Room for `bytes` more after the text, returned as where they begin; the
  // text keeps its length until setEnd. Throws std::bad_alloc.
  char* room(size_t bytes);
  // Ends the text at `end`, within the room made last.
  void setEnd(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void append(std::string_view text);
  void clear() { size_ = 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class OrderedChunks {
 public:
  // Appends one piece's text to its (empty) buffer.
  using Format = std::function<void(PieceText&)>;
  // Takes the pieces in the order they were added: the text and its CRC-32.
  using Consume = std::function<void(std::string_view text, uint32_t crc)>;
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
    PieceText text;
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
  std::vector<PieceText> spare_;   // buffers of consumed pieces
  size_t made_ = 0;                // buffers made so far
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace nv
