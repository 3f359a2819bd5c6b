#include "model/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string fast(float v) {
  char buf[32];
  return std::string(buf, nv::formatFloat9(buf, v));
}

std::string printf9(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

float fromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

uint32_t toBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

TEST(FloatText, MatchesPrintfNineDigits) {
  const float named[] = {0.1f, 10, -2.5f, 0, -0.0f, 1e-7f, 1e9f, 999999999.f, 123456.789f, 0.0001f,
                         9.99999975e-05f, 1e-45f, -1e-45f, 1.17549421e-38f, INFINITY, -INFINITY, NAN, 3.40282347e38f,
                         -3.40282347e38f, 1.17549435e-38f};
  for (float v : named) EXPECT_EQ(fast(v), printf9(v)) << printf9(v);
  EXPECT_EQ(fast(0.1f), "0.100000001");
  EXPECT_EQ(fast(10), "10");

  // Every float within a thousand steps of each power of ten, where the
  // exponent and the carry into a tenth digit are decided.
  for (int p = -6; p <= 10; ++p) {
    const uint32_t centre = toBits(static_cast<float>(std::pow(10.0, p)));
    for (uint32_t b = centre - 1000; b <= centre + 1000; ++b) {
      for (float v : {fromBits(b), -fromBits(b)}) ASSERT_EQ(fast(v), printf9(v)) << printf9(v);
    }
  }
  // A spread of bit patterns over the whole range, both signs.
  for (uint64_t b = 0; b < (uint64_t{1} << 32); b += 7919) {
    const float v = fromBits(static_cast<uint32_t>(b));
    if (std::isnan(v)) continue;
    ASSERT_EQ(fast(v), printf9(v)) << printf9(v);
  }
}

// Seeded random floats: any bit pattern, and significands of every binade
// around the magnitudes a model's coordinates have (1e-6 to 1e10), where
// the text is made digit by digit rather than by the library.
TEST(FloatText, MatchesPrintfOnRandomFloats) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<uint32_t> anyBits;
  std::uniform_int_distribution<uint32_t> modelExponent(107, 161);
  for (int i = 0; i < 1000000; ++i) {
    const float v = fromBits(anyBits(random));
    if (std::isnan(v)) continue;
    ASSERT_EQ(fast(v), printf9(v)) << printf9(v);
  }
  for (int i = 0; i < 2000000; ++i) {
    const uint32_t bits = (anyBits(random) & 0x807FFFFFu) | modelExponent(random) << 23;
    const float v = fromBits(bits);
    ASSERT_EQ(fast(v), printf9(v)) << printf9(v);
  }
}

// Indices of every length, around each power of ten and seeded at random,
// as std::to_chars writes them.
TEST(IndexText, MatchesToChars) {
  const auto check = [](uint32_t v) {
    char fastText[16], libraryText[16];
    const std::string fastDigits(fastText, nv::formatIndex(fastText, v));
    const std::string libraryDigits(libraryText, std::to_chars(libraryText, libraryText + 16, v).ptr);
    ASSERT_EQ(fastDigits, libraryDigits);
  };
  for (uint32_t v = 0; v < 100000; ++v) check(v);
  for (uint64_t p = 10; p <= 1000000000; p *= 10) {
    for (uint64_t v = p - 1000; v <= p + 1000; ++v) check(static_cast<uint32_t>(v));
  }
  check(0xFFFFFFFFu);
  std::mt19937 random(17);
  for (int i = 0; i < 1000000; ++i) check(static_cast<uint32_t>(random() >> (random() % 32)));
}

}  // namespace
