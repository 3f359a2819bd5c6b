// The JSON writer: one fixed layout, two spaces per level, one member or
// element per line, object members in key order.
#include "model/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace nv {
namespace {

// The text being written: a cursor into a string grown ahead of it, so each
// piece is one copy and no piece checks the string's capacity on its own.
// The string is cut to the written length when the writer ends.
class JsonOut {
 public:
  explicit JsonOut(std::string& out) : out_(out), used_(out.size()) {}
  ~JsonOut() { out_.resize(used_); }
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  // Room for `n` more bytes at the cursor; advance() past what was written.
  char* room(size_t n) {
    if (out_.size() - used_ < n) out_.resize(std::max(2 * out_.size(), used_ + n + 256));
    return &out_[used_];
  }
  void advance(const char* end) { used_ = static_cast<size_t>(end - out_.data()); }

  void put(const char* text, size_t n) {
    std::memcpy(room(n), text, n);
    used_ += n;
  }
  template <size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  void put(char c) { *room(1) = c, ++used_; }
  void spaces(size_t n) {
    std::memset(room(n), ' ', n);
    used_ += n;
  }

 private:
  std::string& out_;
  size_t used_;
};

// The digits of the shortest text that reads back to v (std::to_chars),
// laid out as printf's "%.*g" lays out that many digits. This is the text of
// the smallest %g precision that reads back exactly, found in one pass.
// std::to_chars and std::from_chars never look at the locale, unlike printf
// and strtod, so a comma locale cannot change the text.
char* writeShortest(char* out, double v) {
  char sci[32];  // "-d.ddddddddddddddddde-308" at most
  const char* const end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* p = sci;
  if (*p == '-') *out++ = *p++;
  char digits[17];
  int count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  if (exponent < -4 || exponent >= count) {
    // Scientific: the text as it stands, which is %g's "e+XX" form too.
    const size_t n = static_cast<size_t>(end - (sci[0] == '-' ? sci + 1 : sci));
    std::memcpy(out, end - n, n);
    return out + n;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = exponent + 1; i < 0; ++i) *out++ = '0';
    std::memcpy(out, digits, static_cast<size_t>(count));
    return out + count;
  }
  std::memcpy(out, digits, static_cast<size_t>(exponent + 1));
  out += exponent + 1;
  if (count > exponent + 1) {
    *out++ = '.';
    std::memcpy(out, digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
    out += count - exponent - 1;
  }
  return out;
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

// Writes v at `out`, which has room for 32 bytes; returns the end.
char* writeNumber(char* out, double v) {
  if (!std::isfinite(v)) {
    // JSON has no form for these; null makes the reader fall back to the
    // key's default instead of a made-up number.
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    return std::to_chars(out, out + 32, v, std::chars_format::fixed, 0).ptr;
  }
  if (!isPowerOfTwo(v)) return writeShortest(out, v);
  // Below a power of two the next double is twice as close as above it, so
  // the shortest digits may lie above v while the %g rounding of as many
  // digits falls below and reads back as another number: %g then needs more
  // digits. No shorter precision can read back, so the search starts there.
  for (int p = shortestDigits(v);; ++p) {
    char* const end = std::to_chars(out, out + 32, v, std::chars_format::general, p).ptr;
    double back = 0;
    std::from_chars(out, end, back);
    if (back == v || p == 17) return end;
  }
}

void putString(JsonOut& out, const std::string& text) {
  // Every byte takes at most six ("\u001f"), plus the quotes.
  char* at = out.room(6 * text.size() + 2);
  *at++ = '"';
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *at++ = ch;
      continue;
    }
    *at++ = '\\';
    switch (c) {
      case '\t': *at++ = 't'; break;
      case '\n': *at++ = 'n'; break;
      case '\r': *at++ = 'r'; break;
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      default:
        std::memcpy(at, "u00", 3);
        at[3] = "0123456789abcdef"[c >> 4];
        at[4] = "0123456789abcdef"[c & 0xF];
        at += 5;
    }
  }
  *at++ = '"';
  out.advance(at);
}

void putValue(JsonOut& out, const JsonValue& value, unsigned depth) {
  const size_t indent = 2 * size_t{depth};
  switch (value.kind) {
    case kJsonBool:
      if (value.b) {
        out.put("true");
      } else {
        out.put("false");
      }
      return;
    case kJsonNumber:
      out.advance(writeNumber(out.room(32), value.num));
      return;
    case kJsonString:
      putString(out, value.str);
      return;
    case kJsonArray: {
      if (value.items.empty()) {
        out.put("[\n\n");
        out.spaces(indent);
        out.put(']');
        return;
      }
      out.put("[\n");
      for (size_t i = 0; i < value.items.size(); ++i) {
        out.spaces(indent + 2);
        putValue(out, value.items[i], depth + 1);
        if (i + 1 < value.items.size()) out.put(',');
        out.put('\n');
      }
      out.spaces(indent);
      out.put(']');
      return;
    }
    case kJsonObject: {
      if (value.members.empty()) {
        out.put("{\n\n");
        out.spaces(indent);
        out.put('}');
        return;
      }
      out.put("{\n");
      size_t left = value.members.size();
      for (const auto& [key, member] : value.members) {
        out.spaces(indent + 2);
        putString(out, key);
        out.put(" : ");
        putValue(out, member, depth + 1);
        if (--left) out.put(',');
        out.put('\n');
      }
      out.spaces(indent);
      out.put('}');
      return;
    }
    default:
      out.put("null");
  }
}

// About the length of the value's text at `depth`, for one reservation up
// front instead of a string that grows (and moves) as it is written:
// numbers at their longest, strings as if they needed no escape.
size_t estimate(const JsonValue& value, unsigned depth) {
  size_t n = 8 + 2 * size_t{depth};
  if (value.kind == kJsonNumber) return n + 24;
  if (value.kind == kJsonString) return n + value.str.size();
  for (const JsonValue& item : value.items) n += estimate(item, depth + 1);
  for (const auto& [key, member] : value.members) n += key.size() + 5 + estimate(member, depth + 1);
  return n;
}

}  // namespace

void writeJsonString(std::string& out, const std::string& text) {
  JsonOut o(out);
  putString(o, text);
}

void writeJsonValue(const JsonValue& value, std::string& out, unsigned depth) {
  JsonOut o(out);
  putValue(o, value, depth);
}

std::string writeJson(const JsonValue& value) {
  std::string out;
  out.reserve(estimate(value, 0));
  writeJsonValue(value, out, 0);
  return out;
}

}  // namespace nv
