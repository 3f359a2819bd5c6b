// The ordered piece pipeline of the large export writers.
#include "model/ordered_chunks.h"

#include "model/zip_writer.h"

#include <system_error>
#include <utility>

namespace nv {

OrderedChunks::OrderedChunks(unsigned workers, size_t ahead, Consume consume)
    : consume_(std::move(consume)), ahead_(ahead < 1 ? 1 : ahead) {
  // Fewer threads than asked for (or none) when the system has no more to
  // give: the pieces are the same, only made more slowly.
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
}

OrderedChunks::~OrderedChunks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void OrderedChunks::run(Piece& piece) {
  try {
    piece.format(piece.text);
    piece.crc = crc32(piece.text);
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
    done_.notify_one();
  }
}

void OrderedChunks::consumeFirst(std::unique_lock<std::mutex>& lock) {
  done_.wait(lock, [this] { return pieces_.front().done; });
  Piece piece = std::move(pieces_.front());
  pieces_.pop_front();
  --taken_;
  lock.unlock();
  if (piece.error) std::rethrow_exception(piece.error);
  consume_(piece.text, piece.crc);
  piece.text.clear();
  lock.lock();
  spare_.push_back(std::move(piece.text));
}

void OrderedChunks::add(Format format) {
  Piece piece;
  piece.format = std::move(format);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!spare_.empty()) {
    piece.text = std::move(spare_.back());
    spare_.pop_back();
  }
  if (workers_.empty()) {
    lock.unlock();
    run(piece);
    piece.done = true;
    lock.lock();
    pieces_.push_back(std::move(piece));
    consumeFirst(lock);
    return;
  }
  while (pieces_.size() >= ahead_) consumeFirst(lock);
  pieces_.push_back(std::move(piece));
  ready_.notify_one();
}

void OrderedChunks::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!pieces_.empty()) consumeFirst(lock);
}

}  // namespace nv
