// The JSON writer: one fixed layout, two spaces per level, one member or
// element per line, object members in key order.
#include "model/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace nv {
namespace {

// The digits of the shortest text that reads back to v (std::to_chars),
// laid out as printf's "%.*g" lays out that many digits. This is the text of
// the smallest %g precision that reads back exactly, found in one pass.
// std::to_chars and std::from_chars never look at the locale, unlike printf
// and strtod, so a comma locale cannot change the text.
void appendShortest(std::string& out, double v) {
  char sci[32];  // "-d.ddddddddddddddddde-308" at most
  const char* const end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* p = sci;
  if (*p == '-') out += *p++;
  char digits[17];
  int count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  const char* const exponentText = p;
  int exponent = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  if (exponent < -4 || exponent >= count) {
    // Scientific, as %g writes it: the same "e+XX" form.
    out.append(digits, 1);
    if (count > 1) {
      out += '.';
      out.append(digits + 1, static_cast<size_t>(count - 1));
    }
    out.append(exponentText, end);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<size_t>(count));
  } else {
    out.append(digits, static_cast<size_t>(exponent + 1));
    if (count > exponent + 1) {
      out += '.';
      out.append(digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
    }
  }
}

// The number of digits the shortest round trip of v takes.
int shortestDigits(double v) {
  char sci[32];
  const char* const end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  int count = 0;
  for (const char* p = sci; p != end && *p != 'e'; ++p) count += *p >= '0' && *p <= '9';
  return count;
}

bool isPowerOfTwo(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & ((uint64_t{1} << 52) - 1)) == 0;
}

void appendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    // JSON has no form for these; null makes the reader fall back to the
    // key's default instead of a made-up number.
    out += "null";
    return;
  }
  char buf[64];
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    out.append(buf, res.ptr);
    return;
  }
  if (!isPowerOfTwo(v)) {
    appendShortest(out, v);
    return;
  }
  // Below a power of two the next double is twice as close as above it, so
  // the shortest digits may lie above v while the %g rounding of as many
  // digits falls below and reads back as another number: %g then needs more
  // digits. No shorter precision can read back, so the search starts there.
  for (int p = shortestDigits(v); p <= 17; ++p) {
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, p);
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (back == v || p == 17) {
      out.append(buf, res.ptr);
      return;
    }
  }
}

}  // namespace

void writeJsonString(std::string& out, const std::string& text) {
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(text, run, std::string::npos);
  out += '"';
}

void writeJsonValue(const JsonValue& value, std::string& out, unsigned depth) {
  const size_t indent = 2 * size_t{depth};
  switch (value.kind) {
    case kJsonBool:
      out += value.b ? "true" : "false";
      return;
    case kJsonNumber:
      appendNumber(out, value.num);
      return;
    case kJsonString:
      writeJsonString(out, value.str);
      return;
    case kJsonArray: {
      if (value.items.empty()) {
        out += "[\n\n";
        out.append(indent, ' ');
        out += ']';
        return;
      }
      out += "[\n";
      for (size_t i = 0; i < value.items.size(); ++i) {
        out.append(indent + 2, ' ');
        writeJsonValue(value.items[i], out, depth + 1);
        out += i + 1 < value.items.size() ? ",\n" : "\n";
      }
      out.append(indent, ' ');
      out += ']';
      return;
    }
    case kJsonObject: {
      if (value.members.empty()) {
        out += "{\n\n";
        out.append(indent, ' ');
        out += '}';
        return;
      }
      out += "{\n";
      size_t left = value.members.size();
      for (const auto& [key, member] : value.members) {
        out.append(indent + 2, ' ');
        writeJsonString(out, key);
        out += " : ";
        writeJsonValue(member, out, depth + 1);
        out += --left ? ",\n" : "\n";
      }
      out.append(indent, ' ');
      out += '}';
      return;
    }
    default:
      out += "null";
  }
}

std::string writeJson(const JsonValue& value) {
  std::string out;
  writeJsonValue(value, out, 0);
  return out;
}

}  // namespace nv
