// "%.9g" for floats without printf: the common magnitudes are rounded with
// exact integer arithmetic, the rest go through std::to_chars.
#include "model/float_text.h"

#include <charconv>
#include <cmath>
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

// The value m * 2^e times 10^s, rounded to the nearest integer, ties to
// even (as printf rounds under the default rounding mode). With m below 2^24
// and s at most 12 the product fits in 64 bits, and so does the result for
// every magnitude handled here.
uint64_t scaledRound(uint32_t m, int e, int s) {
  const uint64_t num = uint64_t{m} * kPow10[s];
  if (e >= 0) return num << e;
  const int shift = -e;
  const uint64_t q = num >> shift;
  const uint64_t r = num & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return q + (r > half || (r == half && (q & 1)));
}

// Two decimal digits per table entry, "00" to "99".
struct DigitPairs {
  char text[200];
  DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
const DigitPairs kPairs;

}  // namespace

char* formatFloat9(char* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  const uint32_t biased = (bits >> 23) & 0xFF;
  // Zero, subnormals, infinities and NaN are rare: leave them to the library.
  if (biased == 0 || biased == 0xFF) return slowPath(out, v);
  const uint32_t m = (bits & 0x7FFFFF) | 0x800000;
  const int e = static_cast<int>(biased) - 150;  // |v| = m * 2^e
  // %g writes fixed notation for decimal exponents -4..8; only those are
  // done here. With 2^b <= |v| < 2^(b+1), the decimal exponent is
  // floor(b log10 2) or one more; the rounded digits tell which.
  const int b = static_cast<int>(biased) - 127;
  int x = static_cast<int>(std::floor(b * 0.30102999566398120));
  if (x < -4 || x > 8) return slowPath(out, v);
  uint64_t q = scaledRound(m, e, 8 - x);
  if (q > kPow10[9] && x < 8) {
    q = scaledRound(m, e, 8 - ++x);
  } else if (q < kPow10[8] && x > -4) {
    q = scaledRound(m, e, 8 - --x);
  }
  if (q == kPow10[9]) {
    // Rounding carried into a tenth digit (9.999999999 becomes 10.0000000).
    q = kPow10[8];
    ++x;
  }
  if (x < -4 || x > 8 || q < kPow10[8] || q >= kPow10[9]) return slowPath(out, v);

  char digits[9];
  uint32_t rest = static_cast<uint32_t>(q);
  for (int i = 7; i >= 1; i -= 2) {
    std::memcpy(digits + i, kPairs.text + 2 * (rest % 100), 2);
    rest /= 100;
  }
  digits[0] = static_cast<char>('0' + rest);
  int last = 8;  // the last digit kept once trailing zeros go
  while (last > 0 && digits[last] == '0' && last > x) --last;
  if (bits >> 31) *out++ = '-';
  if (x >= 0) {
    std::memcpy(out, digits, x + 1);
    out += x + 1;
    if (last > x) {
      *out++ = '.';
      std::memcpy(out, digits + x + 1, last - x);
      out += last - x;
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > x; --i) *out++ = '0';
    std::memcpy(out, digits, last + 1);
    out += last + 1;
  }
  return out;
}

}  // namespace nv
