// The stored ZIP writer and its CRC-32.
#include "model/zip_writer.h"

#include <array>
#include <immintrin.h>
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

// The running CRC register over bytes, eight at a time through the tables.
uint32_t crcTables(uint32_t c, const unsigned char* p, size_t n) {
  static const CrcTables tables;  // thread-safe initialisation on first use
  const auto& t = tables.t;
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t lo = c ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c;
}

// The same register advanced over a multiple of 16 bytes (at least 32) with
// carry-less multiplication: each 16-byte block is folded onto the next, and
// the last 128 bits are reduced to 32 (Barrett reduction). Constants are
// powers of x modulo the polynomial, bit-reflected like the CRC itself.
__attribute__((target("pclmul,sse2"))) uint32_t crcFolded(uint32_t c, const unsigned char* p, size_t n) {
  const __m128i fold16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i fold64to32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, ~0, 0, ~0);

  __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(static_cast<int>(c)));
  for (p += 16, n -= 16; n >= 16; p += 16, n -= 16) {
    const __m128i lo = _mm_clmulepi64_si128(x, fold16, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, fold16, 0x11);
    x = _mm_xor_si128(_mm_xor_si128(lo, hi), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // 128 bits to 64.
  __m128i t = _mm_clmulepi64_si128(x, fold16, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
  // 64 bits to 32.
  t = _mm_srli_si128(x, 4);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, low32), fold64to32, 0x00);
  x = _mm_xor_si128(x, t);
  // Barrett reduction to the 32-bit register.
  t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

bool haveClmul() {
  static const bool have = __builtin_cpu_supports("pclmul");
  return have;
}

}  // namespace

uint32_t crc32(std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  uint32_t c = 0xFFFFFFFFu;
  if (n >= 64 && haveClmul()) {
    const size_t blocks = n & ~size_t{15};
    c = crcFolded(c, p, blocks);
    p += blocks;
    n -= blocks;
  }
  return crcTables(c, p, n) ^ 0xFFFFFFFFu;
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
