// Fast text of single-precision coordinates and of indices for the export
// writers.
#pragma once

#include <cstdint>
#include <cstring>

namespace nv {

// Writes `v` widened to double exactly as printf "%.9g" does in the "C"
// locale (nine significant digits, trailing zeros removed) at `out`, which
// must have room for 24 bytes (those past the text may be overwritten);
// returns the end of the text. Never looks at the locale.
char* formatFloat9(char* out, float v);

namespace textdetail {
// The eight decimal digits of n < 10^8, one per byte from the first digit in
// the lowest byte, as numbers 0..9: the word is split into two halves of
// four digits, each of those into two of two, and those into single digits,
// every division by multiplying with a reciprocal exact in its range.
inline uint64_t eightDigits(uint32_t n) {
  uint64_t w = (n / 10000) | (uint64_t{n % 10000} << 32);
  const uint64_t hundreds = ((w * 10486) >> 20) & 0x0000007F0000007Full;
  w = hundreds | ((w - hundreds * 100) << 16);
  const uint64_t tens = ((w * 103) >> 10) & 0x000F000F000F000Full;
  return tens | ((w - tens * 10) << 8);
}

constexpr uint64_t kZeros = 0x3030303030303030ull;  // eight '0'
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digit words are stored low byte first");
char* longIndex(char* out, uint32_t v);
}  // namespace textdetail

// Writes `v` in decimal at `out`, which must have room for 10 bytes (those
// past the text may be overwritten); returns the end of the text. Inline, as
// the writers call it for every corner of every triangle.
inline char* formatIndex(char* out, uint32_t v) {
  if (v >= 100000000) return textdetail::longIndex(out, v);
  const uint64_t digits = textdetail::eightDigits(v);
  // Leading zeros are the low zero bytes; zero itself keeps one digit.
  const int lead = digits == 0 ? 7 : __builtin_ctzll(digits) / 8;
  const uint64_t ascii = (digits + textdetail::kZeros) >> (8 * lead);
  std::memcpy(out, &ascii, 8);
  return out + 8 - lead;
}

}  // namespace nv
