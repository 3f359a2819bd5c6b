// A ZIP archive with every entry stored uncompressed, and the ZIP checksum.
#pragma once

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

// The same archive built entry by entry in one buffer, so that a large entry
// can be written in place rather than built apart and copied in. Throws like
// zipStored as soon as the limits are passed.
class ZipBuilder {
 public:
  // `expectedBytes` only reserves room.
  explicit ZipBuilder(size_t expectedBytes = 0);
  // Adds an entry holding a copy of `data`.
  void add(const std::string& name, std::string_view data);
  // Starts an entry whose bytes the caller appends to the returned archive
  // buffer (and nothing else) until endEntry.
  std::string& beginEntry(const std::string& name);
  void endEntry();
  // Appends the central directory and the end record; returns the archive.
  std::string finish();

 private:
  void checkRoom(uint64_t moreBytes) const;

  std::string out_;
  std::string dir_;
  size_t entries_ = 0;
  size_t headerAt_ = 0;  // local header of the open entry
  std::string openName_;
};

// The CRC-32 of ZIP (reflected polynomial 0xEDB88320); 0 for no bytes.
uint32_t crc32(std::string_view bytes);

}  // namespace nv
