#include "update/base64.h"

#include <cstdint>

namespace nv {
namespace {

// The six-bit value of a Base64 character, or -1 for a byte to skip.
int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64Decode(const std::string& text) {
  std::string out;
  std::uint32_t bits = 0;
  int waiting = 0;
  for (unsigned char c : text) {
    const int v = sextet(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    waiting += 6;
    if (waiting >= 8) {
      waiting -= 8;
      out.push_back(static_cast<char>((bits >> waiting) & 0xFF));
    }
  }
  return out;
}

}  // namespace nv
