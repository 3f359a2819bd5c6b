// The stored ZIP writer and its CRC-32.
#include "model/zip_writer.h"

#include <array>
#include <stdexcept>

namespace nv {
namespace {

// Eight tables of 256 entries: table 0 is the classic byte-at-a-time table,
// table k advances a byte's contribution by k further zero bytes, so eight
// bytes are folded per step with the same result as the byte-wise loop.
struct CrcTables {
  std::array<std::array<uint32_t, 256>, 8> t;
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
  }
};

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

constexpr uint32_t kDosDate = 0x0021;  // 1980-01-01
constexpr uint32_t kVersion = 20;

}  // namespace

uint32_t crc32(std::string_view bytes) {
  static const CrcTables tables;  // thread-safe initialisation on first use
  const auto& t = tables.t;
  uint32_t c = 0xFFFFFFFFu;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t lo = c ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string zipStored(const std::vector<ZipEntry>& entries) {
  // The whole layout is measured before anything is written: an archive past
  // the limits of the format would be read back wrong by every reader.
  if (entries.size() > kZipMaxEntries) {
    throw std::runtime_error("The package has too many parts for a ZIP file (more than " +
                             std::to_string(kZipMaxEntries) + ").");
  }
  uint64_t total = 22;
  for (const auto& [name, data] : entries) {
    if (name.size() > 0xFFFF) throw std::runtime_error("A part name is too long for a ZIP file.");
    total += 30 + 46 + 2 * uint64_t{name.size()} + data.size();
  }
  if (total > kZipMaxBytes) {
    throw std::runtime_error("The package is too large for a ZIP file (4 GiB or more).");
  }

  std::string out;
  out.reserve(total);
  std::string dir;
  for (const auto& [name, data] : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = crc32(data);
    const uint32_t size = static_cast<uint32_t>(data.size());
    const uint32_t nameLen = static_cast<uint32_t>(name.size());

    out += "PK\x03\x04";
    put16(out, kVersion);
    put16(out, 0);  // flags
    put16(out, 0);  // stored
    put16(out, 0);  // time
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, nameLen);
    put16(out, 0);  // extra
    out += name;
    out.append(data.data(), data.size());

    dir += "PK\x01\x02";
    put16(dir, kVersion);  // made by, host 0
    put16(dir, kVersion);  // needed
    put16(dir, 0);
    put16(dir, 0);
    put16(dir, 0);
    put16(dir, kDosDate);
    put32(dir, crc);
    put32(dir, size);
    put32(dir, size);
    put16(dir, nameLen);
    put16(dir, 0);  // extra
    put16(dir, 0);  // comment
    put16(dir, 0);  // disk
    put16(dir, 0);  // internal attributes
    put32(dir, 0);  // external attributes
    put32(dir, offset);
    dir += name;
  }
  const uint32_t dirOffset = static_cast<uint32_t>(out.size());
  out += dir;
  out += "PK\x05\x06";
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(dir.size()));
  put32(out, dirOffset);
  put16(out, 0);
  return out;
}

}  // namespace nv
