// A small JSON value with a fixed pretty-printing writer and a lenient
// recursive-descent reader, shared by the model file and the update feed.
// Numbers are always read and written in the "C" locale, whatever the
// process locale says.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace nv {

enum JsonKind { kJsonNull = 0, kJsonBool = 1, kJsonNumber = 2, kJsonString = 3, kJsonArray = 4, kJsonObject = 5 };

// Every field is always present; the ones that do not belong to `kind` stay
// false, zero or empty, so callers may look up members of any value or walk
// the items of any value without testing its kind first.
struct JsonValue {
  int kind = kJsonNull;
  bool b = false;
  double num = 0;
  std::string str;                          // UTF-8 bytes, may hold any byte
  std::vector<JsonValue> items;             // array elements in order
  std::map<std::string, JsonValue> members; // object members by key, byte order
};

// The reader's position: the whole text, a byte offset into it and the
// nesting depth of the arrays and objects open at the offset.
struct JsonCursor {
  const std::string& text;
  size_t pos = 0;
  unsigned depth = 0;
};

// Arrays and objects nested deeper than this are refused as a syntax error,
// so a hostile file cannot exhaust the stack of the thread reading it.
constexpr unsigned kJsonMaxDepth = 256;

// ---- writer ----
// The whole text of a value at depth 0, without a final line feed.
std::string writeJson(const JsonValue& value);
// Appends the text of one value written at `depth` (two spaces per level).
// A number that is not finite has no JSON form and is written as null.
void writeJsonValue(const JsonValue& value, std::string& out, unsigned depth);
// Appends the quoted, escaped form of `text`.
void writeJsonString(std::string& out, const std::string& text);

// ---- reader ----
// One value from byte 0; anything but white space after it is an error.
// Throws std::runtime_error (see jsonError).
JsonValue parseJson(const std::string& text);
// One value at the cursor, white space before it included.
JsonValue parseJsonValue(JsonCursor& cursor);
// One quoted string exactly at the cursor; the cursor ends behind the quote.
std::string parseJsonString(JsonCursor& cursor);
// Throws std::runtime_error "The file is not a Norvale model (bad JSON near
// byte N)." with the cursor's offset.
[[noreturn]] void jsonError(const JsonCursor& cursor);

// The member's text when `object` has a string member `key`, else `fallback`.
std::string getString(const JsonValue& object, const std::string& key, const std::string& fallback);

}  // namespace nv
