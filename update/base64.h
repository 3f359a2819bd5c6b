// Lenient Base64 decoding for the update signature and key.
#pragma once

#include <string>

namespace nv {

// The bytes the standard-alphabet Base64 `text` encodes. Every byte outside
// the alphabet ("=", white space and line breaks included) is skipped, and
// bits left over at the end (fewer than eight) are dropped; nothing else is
// validated, so callers check the length of what comes back.
std::string base64Decode(const std::string& text);

}  // namespace nv
