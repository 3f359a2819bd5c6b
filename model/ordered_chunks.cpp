// The ordered piece pipeline of the large export writers.
#include "model/ordered_chunks.h"

#include "model/zip_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace nv {

char* PieceText::room(size_t bytes) {
  if (bytes > capacity_ - size_) {
    // Grown at least twofold, so a piece appended bit by bit is copied a few times only.
    const size_t capacity = std::max(size_ + bytes, 2 * capacity_);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

void PieceText::append(std::string_view text) {
  char* at = room(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  setEnd(at + text.size());
}

std::thread OrderedChunks::startThread(std::function<void()> work) { return std::thread(std::move(work)); }

OrderedChunks::OrderedChunks(unsigned workers, size_t buffers, size_t bufferBytes, Consume consume,
                             const StartThread& start)
    : consume_(std::move(consume)), buffers_(buffers < 1 ? 1 : buffers), bufferBytes_(bufferBytes) {
  // Room for every buffer up front: giving one back, which may happen while
  // an exception passes, must not allocate.
  spare_.reserve(buffers_);
  // Threads left running would end the program when their std::thread
  // objects go; a refused start stops and joins the ones already running.
  try {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.push_back(start([this] { work(); }));
  } catch (...) {
    stop();
    throw;
  }
}

OrderedChunks::~OrderedChunks() { stop(); }

void OrderedChunks::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void OrderedChunks::run(Piece& piece) {
  try {
    piece.format(piece.text);
    piece.crc = crc32(piece.text.view());
  } catch (...) {
    piece.error = std::current_exception();
  }
  piece.format = nullptr;  // lets go of what the piece held on to
}

void OrderedChunks::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stop_ || taken_ < pieces_.size(); });
    if (stop_) return;
    Piece& piece = pieces_[taken_++];  // deque elements stay put while others come and go
    lock.unlock();
    run(piece);
    lock.lock();
    piece.done = true;
    if (&piece == &pieces_.front()) done_.notify_one();  // only the first is waited for
  }
}

void OrderedChunks::consumeFirst(std::unique_lock<std::mutex>& lock) {
  // A first piece no worker has started yet is formatted here rather than
  // waited for: on a busy machine the workers may be slow to wake.
  if (taken_ == 0) {
    Piece& first = pieces_.front();
    ++taken_;
    lock.unlock();
    run(first);
    lock.lock();
    first.done = true;
  }
  done_.wait(lock, [this] { return pieces_.front().done; });
  Piece piece = std::move(pieces_.front());
  pieces_.pop_front();
  --taken_;
  lock.unlock();
  // The buffer goes back however the piece ends, so the count of buffers
  // made stays the count held.
  struct ReturnBuffer {
    OrderedChunks& chunks;
    PieceText& text;
    std::unique_lock<std::mutex>& lock;
    ~ReturnBuffer() {
      text.clear();
      lock.lock();
      chunks.spare_.push_back(std::move(text));
    }
  } returnBuffer{*this, piece.text, lock};
  if (piece.error) std::rethrow_exception(piece.error);
  consume_(piece.text.view(), piece.crc);
}

void OrderedChunks::add(Format format) {
  Piece piece;
  piece.format = std::move(format);
  std::unique_lock<std::mutex> lock(mutex_);
  while (spare_.empty() && made_ >= buffers_) consumeFirst(lock);
  if (spare_.empty()) {
    piece.text.room(bufferBytes_);
    ++made_;
  } else {
    piece.text = std::move(spare_.back());
    spare_.pop_back();
    // A piece that outgrew its buffer does not keep the larger one.
    if (piece.text.capacity() > bufferBytes_) {
      piece.text = PieceText();
      piece.text.room(bufferBytes_);
    }
  }
  pieces_.push_back(std::move(piece));
  if (workers_.empty()) {
    consumeFirst(lock);  // formats it here
    return;
  }
  ready_.notify_one();
}

void OrderedChunks::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!pieces_.empty()) consumeFirst(lock);
}

}  // namespace nv
