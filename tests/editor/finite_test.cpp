/*
 * Holds nv::parseNumber to two rules: a text counts only if all of it reads as one finite number,
 * and the decimal mark stays a point whatever the C locale says.
 */
#include "editor/finite.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(ParseNumber, ReadsTheWholeTextAsOneFiniteNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Leading space passes but trailing space does not, and 1e999 is refused because it overflows a
  // double.
  const Case cases[] = {
      {"45", 45},
      {"-12.5", -12.5},
      {"2e3", 2000},
      {" 7", 7},
      {"", std::nullopt},
      {"7 ", std::nullopt},
      {"7°", std::nullopt},
      {"1,5", std::nullopt},
      {"abc", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NAN(1)", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(nv::parseNumber(c.text), c.value) << c.text;
}

TEST(ParseNumber, KeepsItsPointUnderACommaLocale) {
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(",")) {
      comma = true;
      break;
    }
  }
  // One of the listed locales may have been set without having a comma, so the locale is put back
  // before the skip ends the test.
  if (!comma) {
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  EXPECT_EQ(nv::parseNumber("0.5"), 0.5);
  EXPECT_EQ(nv::parseNumber("0,5"), std::nullopt);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
