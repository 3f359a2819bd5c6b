// Where a writer's bytes go: a string in memory or a file being written.
// Bytes are appended in order; a few already written (a count, a checksum,
// a size) may be patched in place once their value is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nv {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void append(const char* data, size_t size) = 0;
  // Overwrites bytes already appended, from `offset` on.
  virtual void patch(uint64_t offset, const char* data, size_t size) = 0;
  // The number of bytes appended so far.
  virtual uint64_t size() const = 0;
};

// Appends to a caller's string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void append(const char* data, size_t size) override { out_.append(data, size); }
  void patch(uint64_t offset, const char* data, size_t size) override {
    out_.replace(static_cast<size_t>(offset), size, data, size);
  }
  uint64_t size() const override { return out_.size(); }

 private:
  std::string& out_;
};

}  // namespace nv
