/*
 * Converts millimetre values to text and text back to millimetres, then compares both directions
 * with tables of expected results. A failing row streams its input into the message to show which
 * one broke. The readers return an optional, so a test asserts that it holds a value before
 * looking inside. The last test switches the locale of the whole process and has to put it back.
 */
#include "model/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using nv::formatLength;
using nv::formatNumber;
using nv::parseLength;
using nv::parseLengthList;

// Trailing zeros go after rounding: 19.9996 becomes 20.000 and then 20. A value that rounds to
// zero, like -0.0004, loses its sign too, while 0.0005 and -0.0005 both move away from zero.
TEST(FormatNumber, RoundsToThreeDecimalsWithoutTrailingZeros) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {24000, "24000"},    {2.5, "2.5"},         {0.1234, "0.123"},
      {28869.026644707676, "28869.027"},          {-0.0004, "0"},
      {-0.0, "0"},         {19.9996, "20"},      {0.0005, "0.001"},
      {-0.0005, "-0.001"}, {-12.25, "-12.25"},   {1e15, "1000000000000000"},
      {inf, "inf"},        {-inf, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// Whole numbers are written in full while 31 characters hold them, in the
// shortest exponent form beyond; either way the text reads back as the value.
TEST(FormatNumber, EveryLengthReadsBackAsTheValueShown) {
  const double largest = std::numeric_limits<double>::max();
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {-123456789, "-123456789"},
      {1e15, "1000000000000000"},
      {1e29, "99999999999999991433150857216"},
      {1e31, "9999999999999999635896294965248"},  // 31 characters
      {1e32, "1e32"},
      {-1e30, "-1e30"},  // the minus sign makes 32
      {1e33, "1e33"},
      {2e305, "2e305"},
      {-2.5e305, "-2.5e305"},
      {largest, "1.7976931348623157e308"},
      {8796093022208.001953125, "8796093022208.002"},  // 2^43 and a step
      {9007199254740994, "9007199254740994"},
      {123456789012.345, "123456789012.345"},
      {-0.001, "-0.001"},
  };
  // The text read back comes from formatLength, so the unit takes part in the round trip.
  // 8796093022208.001953125 survives being written as .002 because doubles there are 2^-9 =
  // 0.00195 apart and .002 lies nearest to the one it came from.
  for (const Case& c : cases) {
    const std::string text = formatNumber(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    const std::optional<double> back = parseLength(formatLength(c.value));
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, c.value) << text;
  }
  // Around 2^43 scaling by 1000 to round used to move some values by a step;
  // from there on no value has digits to round away.
  double value = 8796093022208.0;
  // Walks 2000 neighbouring doubles up from 2^43. Rounding to a thousandth moves a value by at
  // most 0.0005, less than half their spacing of 0.00195, so reading must find the very same
  // double.
  for (int k = 0; k < 2000; ++k, value = std::nextafter(value, 1e300)) {
    const std::optional<double> back = parseLength(formatNumber(value));
    ASSERT_TRUE(back) << value;
    EXPECT_EQ(*back, value) << formatNumber(value);
  }
}

TEST(FormatNumber, NotANumberIsNotWrittenAsANumber) {
  std::string text = formatNumber(std::nan(""));
  EXPECT_NE(text.find("nan"), std::string::npos);
}

TEST(FormatLength, AppendsMillimetres) { EXPECT_EQ(formatLength(12.5), "12.5 mm"); }

TEST(TrimSpace, RemovesOnlyTheSixCLocaleSpaces) {
  EXPECT_EQ(nv::trimSpace(" \t\n\v\f\r20 mm\r\n"), "20 mm");
  EXPECT_EQ(nv::trimSpace("   "), "");
  // A no-break space (UTF-8 C2 A0) is text, not space.
  EXPECT_EQ(nv::trimSpace("\xc2\xa0" "5"), "\xc2\xa0" "5");
}

// A bare number counts as millimetres, and a unit applies to the whole fraction: 1/2 in is 0.5 *
// 25.4 = 12.7. 1e-400, too small for a double, is accepted as 0.
TEST(ParseLength, AcceptsNumbersUnitsAndFractions) {
  struct Case {
    const char* text;
    double mm;
  } cases[] = {
      {"20", 20},     {" 20 ", 20},     {"20mm", 20},   {"20 MM", 20},    {"2cm", 20},
      {"2m", 2000},   {"1in", 25.4},    {"1\"", 25.4},  {"1ft", 304.8},   {"1'", 304.8},
      {"1/2 in", 12.7}, {"3/4", 0.75},  {"-10", -10},   {"1e2", 100},     {"+5", 5},
      {" 1 / 4 ", 0.25}, {"0.5", 0.5},  {"1e-400", 0},
  };
  for (const Case& c : cases) {
    auto value = parseLength(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_NEAR(*value, c.mm, 1e-12) << c.text;
  }
}

TEST(ParseLength, RejectsTextThatIsNoFiniteLength) {
  // The result must be finite as well as the number typed: 1e308 fits a double, but times 304.8
  // for feet, or divided by 1e-308, it overflows. A mixed number such as 1 1/2 is refused too.
  const char* cases[] = {"",    "mm",      "abc",      "5/0",     "1/2/3",  "1 1/2",
                         "km",  "   ",     "/2",       "2/",      "inf",    "-inf",
                         "nan", "infinity", "1e999",   "1e999mm", "1e308ft", "1e308/1e-308",
                         "20\xc2\xb5m" /* 20µm */,    "\xff" "5", "5 \xc2\xa0"};
  for (const char* text : cases) EXPECT_FALSE(parseLength(text).has_value()) << text;
}

// Empty parts are skipped, so ,,40, gives just 40. A part holding only a space is not empty and
// fails the whole list, and so does a list left without any value.
TEST(ParseLengthList, SplitsAtCommaSemicolonAndLowerCaseX) {
  struct Case {
    const char* text;
    std::vector<double> values;
  } cases[] = {
      {"40,30", {40, 30}}, {"40x30", {40, 30}}, {"40 x 30", {40, 30}}, {"40;30", {40, 30}},
      {",,40,", {40}},     {"1in,2cm;3", {25.4, 20, 3}},
  };
  for (const Case& c : cases) {
    auto values = parseLengthList(c.text);
    ASSERT_TRUE(values.has_value()) << c.text;
    EXPECT_EQ(*values, c.values) << c.text;
  }
  for (const char* text : {"40X30", "40, ", "", ",;x", "40,abc", "40,inf"}) {
    EXPECT_FALSE(parseLengthList(text).has_value()) << text;
  }
}

// A desktop toolkit sets LC_NUMERIC from the environment; a comma locale must
// change neither what is written nor what is read.
TEST(NumberText, IgnoresACommaDecimalLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string behind the pointer.
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8")) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
  }
  // The conversions finish before the locale is restored, and the checks come after: a failing
  // ASSERT returns from the test and would leave the comma locale to later ones. The fraction is
  // 1.5 / 3 = 0.5 cm, so 5 mm.
  std::string written = formatNumber(0.5);
  auto read = parseLength("0.5");
  auto fraction = parseLength("1.5/3 cm");
  auto list = parseLengthList("0.5;2.25");
  std::setlocale(LC_NUMERIC, saved.c_str());

  EXPECT_EQ(written, "0.5");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, 0.5);
  ASSERT_TRUE(fraction.has_value());
  EXPECT_DOUBLE_EQ(*fraction, 5);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (std::vector<double>{0.5, 2.25}));
}

}  // namespace
