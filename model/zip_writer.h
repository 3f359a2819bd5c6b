// A ZIP archive with every entry stored uncompressed, and the ZIP checksum.
#pragma once

#include "model/byte_sink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nv {

// One archive entry: its name and a view of its bytes (which must outlive the
// zipStored call).
using ZipEntry = std::pair<std::string, std::string_view>;

// The classic ZIP form has 16-bit entry counts and 32-bit sizes and offsets,
// with the all-ones values reserved to announce ZIP64 records.
constexpr size_t kZipMaxEntries = 0xFFFE;
constexpr uint64_t kZipMaxBytes = 0xFFFFFFFEu;

// The archive bytes: entries in list order, each stored (method 0) and dated
// 1980-01-01, then the central directory and the end record.
// Throws std::runtime_error with a user-facing text when the archive would
// have more than kZipMaxEntries entries or more than kZipMaxBytes bytes.
std::string zipStored(const std::vector<ZipEntry>& entries);

// The same archive written entry by entry into a sink, so that a large entry
// can be streamed in chunks rather than built apart first: each entry's
// checksum is taken chunk by chunk and its local header completed in place
// when it ends. Throws like zipStored as soon as the limits are passed.
class ZipWriter {
 public:
  explicit ZipWriter(ByteSink& sink) : sink_(sink) {}
  // Adds a whole entry.
  void add(const std::string& name, std::string_view data);
  // Starts an entry whose bytes follow through write until endEntry.
  void beginEntry(const std::string& name);
  void write(const char* data, size_t size);
  // The same for bytes whose CRC-32 the caller has already taken
  // (crc == crc32 of the bytes), as the pieces formatted on other threads are.
  void write(const char* data, size_t size, uint32_t crc);
  void endEntry();
  // Appends the central directory and the end record.
  void finish();

 private:
  void checkRoom(uint64_t moreBytes) const;

  ByteSink& sink_;
  std::string dir_;
  size_t entries_ = 0;
  uint64_t headerAt_ = 0;  // local header of the open entry
  uint64_t dataSize_ = 0;  // bytes of the open entry so far
  uint32_t crc_ = 0;       // running checksum register of the open entry
  std::string openName_;
};

// The CRC-32 of ZIP (reflected polynomial 0xEDB88320); 0 for no bytes.
uint32_t crc32(std::string_view bytes);

// The same checksum taken over bytes that come piece by piece: start from
// kCrc32Start, feed each piece in order, and finish.
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t crc32Update(uint32_t crc, std::string_view bytes);
inline uint32_t crc32Finish(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

// The CRC-32 of two byte runs one after the other, from the CRC-32 of each
// and the length of the second.
uint32_t crc32Combine(uint32_t first, uint32_t second, uint64_t secondSize);

}  // namespace nv
