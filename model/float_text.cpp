// "%.9g" for floats without printf: the common magnitudes are rounded with
// exact integer arithmetic and their digits made eight at a time in one
// 64-bit word; the rest go through std::to_chars. Indices use the same words.
#include "model/float_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace nv {
namespace {

constexpr uint64_t kPow10[] = {1,          10,          100,          1000,          10000,
                               100000,     1000000,     10000000,     100000000,     1000000000,
                               10000000000, 100000000000, 1000000000000, 10000000000000};

char* slowPath(char* out, float v) {
  return std::to_chars(out, out + 24, static_cast<double>(v), std::chars_format::general, 9).ptr;
}

// %g writes fixed notation for decimal exponents -4..8; only those are done
// here.
constexpr int kLowestExponent = -4;
constexpr int kHighestExponent = 8;

// The decimal exponent of every float of one binary exponent: x when its
// significand (with the hidden bit, below 2^24) is below `carry`, x + 1 from
// there on, where the value reaches 10^(x + 1). A binade whose values lie
// wholly outside the handled exponents has x = kNone.
struct Binade {
  int x;
  uint32_t carry;
};
constexpr int kNone = 127;

// m * 2^e >= 10^p, exactly, for m below 2^24 and |e|, |p| small.
bool atLeastPowerOfTen(uint64_t m, int e, int p) {
  unsigned __int128 lhs = m, rhs = 1;
  if (e >= 0) lhs <<= e; else rhs <<= -e;
  for (int i = 0; i < p; ++i) rhs *= 10;
  for (int i = 0; i > p; --i) lhs *= 10;
  return lhs >= rhs;
}

struct BinadeTable {
  Binade binade[256];
  BinadeTable() {
    for (int biased = 0; biased < 256; ++biased) {
      binade[biased] = {kNone, 0};
      if (biased == 0 || biased == 255) continue;
      const int e = biased - 150;  // |v| = m * 2^e, 2^23 <= m < 2^24
      // Beyond these every value is above 10^9 or below 10^-5.
      if (e > 8 || e < -64) continue;
      // The exponent of the binade's smallest value, found exactly.
      int x = kLowestExponent - 1;
      if (!atLeastPowerOfTen(uint64_t{1} << 23, e, x)) continue;
      while (x <= kHighestExponent && atLeastPowerOfTen(uint64_t{1} << 23, e, x + 1)) ++x;
      if (x > kHighestExponent) continue;
      // The first significand that reaches 10^(x + 1), if any does.
      uint32_t lo = 1u << 23, hi = 1u << 24;
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (atLeastPowerOfTen(mid, e, x + 1)) hi = mid; else lo = mid + 1;
      }
      binade[biased] = {x, lo};
    }
  }
};
const BinadeTable kBinades;

// The value m * 2^e times 10^s, rounded to the nearest integer, ties to
// even (as printf rounds under the default rounding mode). With m below 2^24
// and s at most 12 the product fits in 64 bits, and so does the result for
// every magnitude handled here.
inline uint64_t scaledRound(uint32_t m, int e, int s) {
  const uint64_t num = uint64_t{m} * kPow10[s];
  if (e >= 0) return num << e;
  const int shift = -e;
  const uint64_t q = num >> shift;
  const uint64_t r = num & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return q + (r > half || (r == half && (q & 1)));
}

}  // namespace

char* formatFloat9(char* const text, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  text[0] = '-';
  char* out = text + (bits >> 31);
  if ((bits & 0x7FFFFFFF) == 0) {  // zero keeps its sign: "-0"
    *out = '0';
    return out + 1;
  }
  const uint32_t biased = (bits >> 23) & 0xFF;
  const Binade binade = kBinades.binade[biased];
  // Subnormals, infinities, NaN and magnitudes written in exponent form.
  if (binade.x == kNone) return slowPath(text, v);
  const uint32_t m = (bits & 0x7FFFFF) | 0x800000;
  const int e = static_cast<int>(biased) - 150;
  int x = binade.x + (m >= binade.carry);
  if (x < kLowestExponent || x > kHighestExponent) return slowPath(text, v);
  uint64_t q = scaledRound(m, e, kHighestExponent - x);
  if (q == kPow10[9]) {
    // Rounding carried into a tenth digit (9.999999999 becomes 10.0000000).
    if (x == kHighestExponent) return slowPath(text, v);
    q = kPow10[8];
    ++x;
  }

  // The nine digits: the first, then eight in one word, of which the
  // trailing zeros are the high zero bytes. The text is put together with
  // stores of whole words, some reaching past its end, all within the 24
  // bytes of room.
  const char first = static_cast<char>('0' + q / kPow10[8]);
  const uint64_t rest = textdetail::eightDigits(static_cast<uint32_t>(q % kPow10[8]));
  const int last = rest == 0 ? 0 : 8 - __builtin_clzll(rest) / 8;  // the last digit kept
  const uint64_t ascii = rest + textdetail::kZeros;
  if (x >= 0) {
    out[0] = first;
    std::memcpy(out + 1, &ascii, 8);
    if (last <= x) return out + x + 1;
    // The fraction's digits move one byte on for the point (x < 8 here).
    const uint64_t fraction = ascii >> (8 * x);
    std::memcpy(out + x + 2, &fraction, 8);
    out[x + 1] = '.';
    return out + last + 2;
  }
  std::memcpy(out, "0.000000", 8);
  out[1 - x] = first;
  std::memcpy(out + 2 - x, &ascii, 8);
  return out + 2 - x + last;
}

char* textdetail::longIndex(char* out, uint32_t v) { return std::to_chars(out, out + 10, v).ptr; }

}  // namespace nv
