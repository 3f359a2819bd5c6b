/*
 * Checks the JSON writer against exact output text and the JSON reader against exact values,
 * decoded bytes and error offsets. Writer tests build value trees by hand from small constructors,
 * so they do not lean on the parser except to confirm that a written number reads back. Reader
 * failures are turned into strings by one helper and compared with the full message built by
 * another, so both the wording and the byte offset are held fixed. Number output is also compared
 * with a slow search for the shortest text, over random and boundary doubles.
 */
#include "model/json.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using nv::JsonValue;

// Sets the kind along with the value, since a default JsonValue is written as null.
JsonValue num(double v) {
  JsonValue j;
  j.kind = nv::kJsonNumber;
  j.num = v;
  return j;
}

JsonValue arr() {
  JsonValue j;
  j.kind = nv::kJsonArray;
  return j;
}

JsonValue obj() {
  JsonValue j;
  j.kind = nv::kJsonObject;
  return j;
}

// The offset counts bytes from zero, not characters or lines.
std::string badJson(size_t offset) {
  return "The file is not a Norvale model (bad JSON near byte " + std::to_string(offset) + ").";
}

// The error text of parsing `text`, or "" when it parses.
std::string parseError(const std::string& text) {
  // Only std::runtime_error becomes text; an exception of another type escapes and fails the
  // calling test.
  try {
    nv::parseJson(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(JsonWriter, LaysOutNestedValuesWithTwoSpacesPerLevel) {
  JsonValue root = obj();
  // Inserted as b then a, yet expected as a then b: output follows key order, not insertion order.
  // An empty container still gets its blank line.
  root.members["b"] = arr();
  root.members["a"] = num(1);
  EXPECT_EQ(nv::writeJson(root), "{\n  \"a\" : 1,\n  \"b\" : [\n\n  ]\n}");

  JsonValue list = arr();
  list.items.push_back(obj());
  list.items.push_back(num(2));
  list.items[0].members["k"] = JsonValue{};
  EXPECT_EQ(nv::writeJson(list), "[\n  {\n    \"k\" : null\n  },\n  2\n]");

  EXPECT_EQ(nv::writeJson(arr()), "[\n\n]");
  EXPECT_EQ(nv::writeJson(obj()), "{\n\n}");
}

TEST(JsonWriter, OrdersKeysByBytes) {
  JsonValue root = obj();
  root.members["b"] = num(1);
  root.members["B"] = num(2);
  root.members["a"] = num(3);
  EXPECT_EQ(nv::writeJson(root), "{\n  \"B\" : 2,\n  \"a\" : 3,\n  \"b\" : 1\n}");
}

TEST(JsonWriter, WritesNumbersThatReadBackExactly) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {3, "3"},
      {-3, "-3"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {1e15, "1e+15"},
      {999999999999999, "999999999999999"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e-7, "1e-07"},
      {123456.789, "123456.789"},
      {5e-324, "5e-324"},
      // No JSON form: null, which readers treat as "no value", never a made-up 0.
      {inf, "null"},
      {-inf, "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = nv::writeJson(num(c.value));
    EXPECT_EQ(text, c.text);
    // Non-finite values are skipped because their text, null, cannot give the number back. The
    // sign is compared separately, since -0.0 == 0.0 would hide a lost minus.
    if (std::isfinite(c.value)) {
      const JsonValue back = nv::parseJson(text);
      EXPECT_EQ(back.num, c.value);
      EXPECT_EQ(std::signbit(back.num), std::signbit(c.value));
    }
  }
}

// The text of the smallest "%.*g" precision that reads back exactly, found
// the slow way: every precision from 1 formatted and read back.
std::string smallestRoundTripG(double v) {
  // Whole numbers below 1e15 are written out in full. Without this branch 1000 would match at
  // precision 1 as "1e+03".
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[64];
  // 17 significant digits identify any finite double, so the loop finds a match for each one. 0.1
  // matches at precision 1, while 0.30000000000000004 still reads back as 0.3 at 16 and needs 17.
  // A rounded text too large for a double, such as "2e+308", leaves back at 0 and so does not
  // match.
  for (int p = 1; p <= 17; ++p) {
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, p);
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (back == v) return std::string(buf, res.ptr);
  }
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17).ptr);
}

TEST(JsonWriter, NumbersTakeTheSmallestPrecisionThatReadsBack) {
  std::vector<double> values;
  std::mt19937_64 random(9);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    // A whole number from -1000000 to 1000000. The cast to signed comes before the subtraction,
    // which would wrap around in unsigned arithmetic. Dividing by 1000 gives short decimals, by 3
    // mostly long ones, and the other factors reach into exponent notation.
    const double typed = static_cast<double>(static_cast<int64_t>(bits % 2000001) - 1000000);
    values.insert(values.end(), {typed / 1000, typed / 3, typed * 1e-9, typed * 1e12, typed / 7e300});
  }
  // Powers of two, where the next double below is twice as close as the one
  // above, and their neighbours.
  for (int e = -1074; e < 1024; e += 3) {
    const double p = std::ldexp(1.0, e);
    // At the last exponent, 1023, 3 * p overflows to infinity; the loop below skips it, as it does
    // random patterns that are infinite or NaN.
    values.insert(values.end(), {p, -p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 3 * p});
  }
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(nv::writeJson(num(v)), smallestRoundTripG(v)) << std::hexfloat << v;
  }
}

TEST(JsonWriter, EscapesControlBytesOnly) {
  std::string out;
  nv::writeJsonString(out, std::string("a\tb\nc\rd\"e\\f/g\x01h\x7f\xc3\xa9\b\f", 20) + std::string(1, '\0'));
  EXPECT_EQ(out, "\"a\\tb\\nc\\rd\\\"e\\\\f/g\\u0001h\x7f\xc3\xa9\\u0008\\u000c\\u0000\"");
}

TEST(JsonReader, ReportsTheByteWhereSyntaxFails) {
  // A malformed word or number is reported at its start ("tru" at 0), text that runs out at its
  // length ("[1,2" at 4), and a misplaced token where it stands, after any blanks.
  const struct {
    const char* text;
    size_t offset;
  } cases[] = {
      {"", 0},
      {"  \n\t", 4},
      {"[1,2", 4},
      {"[1,]", 3},
      {"tru", 0},
      {"{\"a\" 1}", 5},
      {"{\"a\":1 \"b\":2}", 7},
      {"{1:2}", 1},
      {"true" "x", 4},
      {"1 \n x", 4},
      {"\"abc", 4},
      {"\"ab\\", 4},
      {"\xEF\xBB\xBF{}", 0},  // a byte-order mark is not JSON
      {"-", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseError(c.text), badJson(c.offset));
  }
}

TEST(JsonReader, AcceptsWhatTheNumberReaderAccepts) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"+5", 5}, {".5", 0.5}, {"1.", 1}, {"007", 7}, {"0x10", 16}, {"-2.5e3", -2500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonValue v = nv::parseJson(c.text);
    EXPECT_EQ(v.kind, nv::kJsonNumber);
    EXPECT_EQ(v.num, c.value);
  }
  // These read as numbers although the writer turns such values into null. A literal too large for
  // a double becomes infinity, not an error.
  EXPECT_TRUE(std::isnan(nv::parseJson("nan").num));
  EXPECT_TRUE(std::isinf(nv::parseJson("-Infinity").num));
  EXPECT_TRUE(std::isinf(nv::parseJson("1e999").num));
}

TEST(JsonReader, ReadsStructureAndKeepsTheLastOfTwoEqualKeys) {
  const JsonValue v = nv::parseJson(" { \"a\" : [ true , false , null ] , \"k\":1, \"k\":2 } ");
  ASSERT_EQ(v.kind, nv::kJsonObject);
  ASSERT_EQ(v.members.size(), 2u);
  EXPECT_EQ(v.members.at("k").num, 2);
  const JsonValue& a = v.members.at("a");
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[0].kind, nv::kJsonBool);
  EXPECT_TRUE(a.items[0].b);
  EXPECT_EQ(a.items[1].kind, nv::kJsonBool);
  EXPECT_FALSE(a.items[1].b);
  EXPECT_EQ(a.items[2].kind, nv::kJsonNull);
  // Fields of other kinds stay empty, so readers may look without testing.
  EXPECT_TRUE(a.members.empty());
  EXPECT_EQ(a.num, 0);
  // The fallback covers both a member of the wrong kind, here an array, and a value that is not an
  // object at all.
  EXPECT_EQ(nv::getString(v, "a", "fallback"), "fallback");
  EXPECT_EQ(nv::getString(a, "a", "fallback"), "fallback");
  EXPECT_EQ(nv::getString(nv::parseJson("{\"s\":\"x\"}"), "s", "fallback"), "x");
}

TEST(JsonReader, DecodesEscapesIntoUtf8) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u00E9\u0041")", "\xC3\xA9" "A"},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\/\q\"\\\b\f\n\r\t")", "/q\"\\\b\f\n\r\t"},
      {R"("\u0000")", std::string(1, '\0')},
      // A surrogate without its partner has no UTF-8 form: U+FFFD stands in.
      {R"("\ud83dx")", "\xEF\xBF\xBDx"},
      {R"("\ude00")", "\xEF\xBF\xBD"},
      {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      // Raw bytes pass unchanged, valid UTF-8 or not.
      {"\"\xC3\xA9\xFF\x01\"", "\xC3\xA9\xFF\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nv::parseJson(c.text).str, c.bytes);
  }
}

TEST(JsonReader, CodePointEscapesTakeExactlyFourHexDigits) {
  const struct {
    const char* text;
    size_t offset;
  } cases[] = {
      {R"("\u12")", 3},     // fewer than four bytes left: the first of them
      {R"("\u+123")", 3},   // no sign
      {R"("\u-001")", 3},
      {R"("\u0x12")", 4},   // no prefix
      {R"("\u 123")", 3},
      {R"("\u12g4")", 5},
      {"\"\\u00", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseError(c.text), badJson(c.offset));
  }
}

TEST(JsonReader, RefusesNestingBeyondTheLimit) {
  const unsigned limit = nv::kJsonMaxDepth;
  const auto nested = [](unsigned depth, const std::string& open, const std::string& close) {
    std::string s;
    for (unsigned i = 0; i < depth; ++i) s += open;
    s += "1";
    for (unsigned i = 0; i < depth; ++i) s += close;
    return s;
  };
  EXPECT_EQ(parseError(nested(limit, "[", "]")), "");
  EXPECT_EQ(parseError(nested(limit, "{\"k\":", "}")), "");
  // The first bracket past the limit is the byte reported.
  EXPECT_EQ(parseError(nested(limit + 1, "[", "]")), badJson(limit));
  // Each opening {"k": is five bytes, so with a limit of 4 the fifth brace would be byte 20.
  EXPECT_EQ(parseError(nested(limit + 1, "{\"k\":", "}")), badJson(5 * limit));
  // Arrays and objects share one count: the outer bracket uses a level and a byte, so the last of
  // the objects is the one refused.
  EXPECT_EQ(parseError("[" + nested(limit, "{\"k\":", "}") + "]"), badJson(1 + 5 * (limit - 1)));
  // Depth is counted for open containers only: many siblings are fine.
  std::string wide = "[";
  // Each element closes both its brackets before the next begins, so the depth never passes three.
  for (int i = 0; i < 2000; ++i) wide += "[[]],";
  wide += "1]";
  EXPECT_EQ(parseError(wide), "");
}

TEST(JsonReader, HostileNestingFailsCleanlyOnAWorkerThread) {
  // The update check reads feeds on a worker thread; a deep document must be
  // refused there as anywhere else instead of overflowing the stack.
  const std::string deep(1000000, '[');
  std::string error;
  // The exception is caught inside the worker, as one leaving the thread function would end the
  // process. The join must come before error is read.
  std::thread worker([&] { error = parseError(deep); });
  worker.join();
  EXPECT_EQ(error, badJson(nv::kJsonMaxDepth));
}

}  // namespace
