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

// The CRC-32 of ZIP (reflected polynomial 0xEDB88320); 0 for no bytes.
uint32_t crc32(std::string_view bytes);

}  // namespace nv
