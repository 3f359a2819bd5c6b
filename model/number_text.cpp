#include "model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace nv {

namespace {

// The C locale's character classes, spelled out so that neither the process
// locale nor bytes above 127 (typed UTF-8) change what they answer.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Fixed-point text with `decimals` digits, cut to `limit` characters the way
// a buffer of limit + 1 bytes would cut it.
std::string fixed(double value, int decimals, size_t limit) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                              decimals);
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Whole numbers are written in full up to this many characters.
constexpr size_t kWholeLimit = 31;

// The shortest text that reads back as `value`, in exponent form with no
// '+' and no leading zeros in the exponent ("1e33", "-2.5e305").
std::string shortestExponent(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  size_t digits = e + 1;
  if (digits < text.size() && text[digits] == '+') text.erase(digits, 1);
  if (digits < text.size() && text[digits] == '-') ++digits;
  while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  return text;
}

// strtod in the C locale, so that a comma locale does not stop "0.5" being read.
bool readWhole(const std::string& text, double& value) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  value = strtod_l(begin, &end, cLocale);
  return end == begin + text.size();
}

bool endsWith(const std::string& s, const char* suffix) {
  std::string tail(suffix);
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string formatNumber(double value) {
  // From 2^43 on, doubles lie more than a thousandth apart, so rounding to
  // thousandths would give back the value itself; scaling by 1000 to round
  // could instead move it, or overflow.
  constexpr double kNoThousandths = 8796093022208.0;  // 2^43
  const double rounded =
      std::fabs(value) >= kNoThousandths ? value : std::round(value * 1000.0) / 1000.0;
  if (std::isinf(rounded) || (std::isfinite(rounded) && rounded == std::trunc(rounded))) {
    const std::string whole = fixed(rounded + 0.0, 0, kWholeLimit + 1);  // + 0.0 turns -0 into 0
    return whole.size() <= kWholeLimit ? whole : shortestExponent(rounded);
  }
  std::string text = fixed(rounded, 3, 47);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

std::string formatLength(double value) { return formatNumber(value) + " mm"; }

std::string trimSpace(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isSpace(text[first])) ++first;
  while (last > first && isSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::optional<double> parseLength(const std::string& text) {
  std::string s = trimSpace(text);
  for (char& c : s) c = toLower(c);
  if (s.empty()) return std::nullopt;

  struct Unit {
    const char* suffix;
    double factor;
  };
  static const Unit units[] = {{"mm", 1},  {"cm", 10},     {"m", 1000},    {"in", 25.4},
                               {"\"", 25.4}, {"ft", 304.8}, {"'", 304.8}};
  double factor = 1;
  std::string number = s;
  for (const Unit& unit : units) {
    if (endsWith(s, unit.suffix)) {
      factor = unit.factor;
      number = trimSpace(s.substr(0, s.size() - std::char_traits<char>::length(unit.suffix)));
      if (number.empty()) return std::nullopt;
      break;
    }
  }

  double result = 0;
  double value = 0;
  if (readWhole(number, value)) {
    result = factor * value;
  } else {
    size_t slash = number.find('/');
    if (slash == std::string::npos || number.find('/', slash + 1) != std::string::npos) {
      return std::nullopt;
    }
    double numerator = 0;
    double denominator = 0;
    if (!readWhole(trimSpace(number.substr(0, slash)), numerator) ||
        !readWhole(trimSpace(number.substr(slash + 1)), denominator) || denominator == 0) {
      return std::nullopt;
    }
    result = factor * (numerator / denominator);
  }
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

std::optional<std::vector<double>> parseLengthList(const std::string& text) {
  std::vector<double> values;
  std::string part;
  auto take = [&]() -> bool {
    if (part.empty()) return true;
    auto value = parseLength(part);
    part.clear();
    if (!value) return false;
    values.push_back(*value);
    return true;
  };
  for (char c : text) {
    if (c == ',' || c == ';' || c == 'x') {
      if (!take()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!take() || values.empty()) return std::nullopt;
  return values;
}

}  // namespace nv
