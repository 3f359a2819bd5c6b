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

[[noreturn]] void tooManyEntries() {
  throw std::runtime_error("The package has too many parts for a ZIP file (more than " +
                           std::to_string(kZipMaxEntries) + ").");
}

[[noreturn]] void tooLarge() { throw std::runtime_error("The package is too large for a ZIP file (4 GiB or more)."); }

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

__attribute__((target("sse2"))) inline __m128i load16(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x carried `k`'s distance ahead, onto the block that stands there.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The same register advanced over a multiple of 16 bytes (at least 64) with
// carry-less multiplication: four 16-byte lanes are folded 64 bytes ahead at
// a time, so the multiplications of the lanes overlap; the lanes are then
// folded into one, it takes the last blocks 16 bytes at a time, and its 128
// bits are reduced to 32 (Barrett reduction). Constants are powers of x
// modulo the polynomial (x^544 and x^480 for 64 bytes, x^160 and x^96 for 16),
// bit-reflected like the CRC itself.
__attribute__((target("pclmul,sse2"))) uint32_t crcFolded(uint32_t c, const unsigned char* p, size_t n) {
  const __m128i fold64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i fold16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i fold64to32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, ~0, 0, ~0);

  __m128i lane[4];
  for (int i = 0; i < 4; ++i) lane[i] = load16(p + 16 * i);
  lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(static_cast<int>(c)));
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    for (int i = 0; i < 4; ++i) lane[i] = fold(lane[i], fold64, load16(p + 16 * i));
  }
  __m128i x = fold(fold(fold(lane[0], fold16, lane[1]), fold16, lane[2]), fold16, lane[3]);
  for (; n >= 16; p += 16, n -= 16) x = fold(x, fold16, load16(p));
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

// a * b modulo the polynomial, both bit-reflected (bit 31 is x^0); a is not 0.
uint32_t multiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31;; m >>= 1) {
    if (a & m) {
      product ^= b;
      if ((a & (m - 1)) == 0) return product;
    }
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
}

bool haveClmul() {
  static const bool have = __builtin_cpu_supports("pclmul");
  return have;
}

}  // namespace

uint32_t crc32Update(uint32_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 64 && haveClmul()) {
    const size_t blocks = n & ~size_t{15};
    crc = crcFolded(crc, p, blocks);
    p += blocks;
    n -= blocks;
  }
  return crcTables(crc, p, n);
}

uint32_t crc32(std::string_view bytes) { return crc32Finish(crc32Update(kCrc32Start, bytes)); }

uint32_t crc32Combine(uint32_t first, uint32_t second, uint64_t secondSize) {
  // Appending n bytes multiplies the first run's checksum by x^(8n); the
  // power is found by squaring x^8.
  uint32_t shift = 1u << 31;   // x^0
  uint32_t square = 1u << 23;  // x^8
  for (uint64_t n = secondSize; n > 0; n >>= 1) {
    if (n & 1) shift = multiplyModP(square, shift);
    square = multiplyModP(square, square);
  }
  return multiplyModP(shift, first) ^ second;
}

// The archive must stay within the classic form: every size and offset below
// the ZIP64 markers. Checked before any byte of more data is read.
void ZipWriter::checkRoom(uint64_t moreBytes) const {
  if (sink_.size() + dir_.size() + moreBytes + 22 > kZipMaxBytes) tooLarge();
}

void ZipWriter::beginEntry(const std::string& name) {
  if (entries_ >= kZipMaxEntries) tooManyEntries();
  if (name.size() > 0xFFFF) throw std::runtime_error("A part name is too long for a ZIP file.");
  checkRoom(30 + 46 + 2 * uint64_t{name.size()});
  headerAt_ = sink_.size();
  openName_ = name;
  dataSize_ = 0;
  crc_ = kCrc32Start;
  std::string header = "PK\x03\x04";
  put16(header, kVersion);
  put16(header, 0);  // flags
  put16(header, 0);  // stored
  put16(header, 0);  // time
  put16(header, kDosDate);
  put32(header, 0);  // CRC-32, sizes: completed by endEntry
  put32(header, 0);
  put32(header, 0);
  put16(header, static_cast<uint32_t>(name.size()));
  put16(header, 0);  // extra
  header += name;
  sink_.append(header.data(), header.size());
}

void ZipWriter::write(const char* data, size_t size) {
  checkRoom(46 + openName_.size() + size);
  crc_ = crc32Update(crc_, std::string_view(data, size));
  sink_.append(data, size);
  dataSize_ += size;
}

void ZipWriter::write(const char* data, size_t size, uint32_t crc) {
  checkRoom(46 + openName_.size() + size);
  crc_ = crc32Finish(crc32Combine(crc32Finish(crc_), crc, size));
  sink_.append(data, size);
  dataSize_ += size;
}

void ZipWriter::endEntry() {
  checkRoom(46 + openName_.size());
  std::string sums;
  put32(sums, crc32Finish(crc_));
  put32(sums, static_cast<uint32_t>(dataSize_));
  put32(sums, static_cast<uint32_t>(dataSize_));
  sink_.patch(headerAt_ + 14, sums.data(), sums.size());

  dir_ += "PK\x01\x02";
  put16(dir_, kVersion);  // made by, host 0
  put16(dir_, kVersion);  // needed
  put16(dir_, 0);
  put16(dir_, 0);
  put16(dir_, 0);
  put16(dir_, kDosDate);
  dir_ += sums;
  put16(dir_, static_cast<uint32_t>(openName_.size()));
  put16(dir_, 0);  // extra
  put16(dir_, 0);  // comment
  put16(dir_, 0);  // disk
  put16(dir_, 0);  // internal attributes
  put32(dir_, 0);  // external attributes
  put32(dir_, static_cast<uint32_t>(headerAt_));
  dir_ += openName_;
  ++entries_;
}

void ZipWriter::add(const std::string& name, std::string_view data) {
  checkRoom(30 + 46 + 2 * uint64_t{name.size()} + data.size());
  beginEntry(name);
  write(data.data(), data.size());
  endEntry();
}

void ZipWriter::finish() {
  const uint32_t dirOffset = static_cast<uint32_t>(sink_.size());
  std::string end = dir_;
  end += "PK\x05\x06";
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<uint32_t>(entries_));
  put16(end, static_cast<uint32_t>(entries_));
  put32(end, static_cast<uint32_t>(dir_.size()));
  put32(end, dirOffset);
  put16(end, 0);
  sink_.append(end.data(), end.size());
}

std::string zipStored(const std::vector<ZipEntry>& entries) {
  // The whole layout is measured first: an archive past the limits of the
  // format would be read back wrong by every reader.
  if (entries.size() > kZipMaxEntries) tooManyEntries();
  uint64_t total = 22;
  for (const auto& [name, data] : entries) total += 30 + 46 + 2 * uint64_t{name.size()} + data.size();
  if (total > kZipMaxBytes) tooLarge();
  std::string out;
  out.reserve(static_cast<size_t>(total));
  StringSink sink(out);
  ZipWriter zip(sink);
  for (const auto& [name, data] : entries) zip.add(name, data);
  zip.finish();
  return out;
}

}  // namespace nv
