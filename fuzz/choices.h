// The fuzzer's input read as a stream of small choices; past its end every
// choice is 0, so any input, however short, drives a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool more() const { return at_ < size_; }
  int pick(int n) { return n <= 0 ? 0 : next() % n; }
  bool flip() { return pick(2) == 1; }
  template <typename T, size_t N>
  const T& from(const T (&table)[N]) {
    return table[pick(static_cast<int>(N))];
  }
  // Up to `most` raw bytes, as many as the input still holds.
  std::string bytes(int most) {
    std::string text;
    for (int n = pick(most + 1); n > 0 && more(); --n) text.push_back(static_cast<char>(next()));
    return text;
  }

 private:
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
