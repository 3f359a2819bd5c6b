// The JSON writer: one fixed layout, two spaces per level, one member or
// element per line, object members in key order.
#include "model/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace nv {
namespace {

// std::to_chars and std::from_chars never look at the locale, unlike printf
// and strtod, so a comma locale cannot change the text.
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
  // The shortest %g precision that reads back to the identical double.
  for (int p = 1; p <= 16; ++p) {
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, p);
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (back == v) {
      out.append(buf, res.ptr);
      return;
    }
  }
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
  out.append(buf, res.ptr);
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
  const std::string indent(2 * depth, ' ');
  const std::string childIndent(2 * (depth + 1), ' ');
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
        out += "[\n\n" + indent + "]";
        return;
      }
      out += "[\n";
      for (size_t i = 0; i < value.items.size(); ++i) {
        out += childIndent;
        writeJsonValue(value.items[i], out, depth + 1);
        out += i + 1 < value.items.size() ? ",\n" : "\n";
      }
      out += indent + "]";
      return;
    }
    case kJsonObject: {
      if (value.members.empty()) {
        out += "{\n\n" + indent + "}";
        return;
      }
      out += "{\n";
      size_t left = value.members.size();
      for (const auto& [key, member] : value.members) {
        out += childIndent;
        writeJsonString(out, key);
        out += " : ";
        writeJsonValue(member, out, depth + 1);
        out += --left ? ",\n" : "\n";
      }
      out += indent + "}";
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
