// Fuzz target for the update feed reader and the Base64 decoder behind the
// signature check: the input is a feed text as a server might send it. The
// reader decides one way or the other without crashing, its decision matches
// the fields it read, and the decoder gives exactly the whole bytes that the
// alphabet characters of a text carry.
#include "update/base64.h"
#include "update/update_download.h"
#include "update/update_feed.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A well-formed key of 32 zero bytes: no signature verifies with it.
constexpr const char* kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

[[noreturn]] void wrong(const char* what) {
  std::fprintf(stderr, "wrong result: %s\n", what);
  std::abort();
}

void checkDecode(const std::string& text) {
  size_t sextets = 0;
  for (char c : text) {
    if (c && std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c)) ++sextets;
  }
  if (nv::base64Decode(text).size() != sextets * 6 / 8) wrong("Base64 gives another number of bytes");
}

void checkFeed(const std::string& text) {
  nv::UpdateResult result;
  nv::readUpdateFeed(text, result);
  switch (result.status) {
    case nv::kUpdateAvailable:
      if (result.build <= nv::kNorvaleBuild || result.url.empty()) wrong("offered without a newer build and url");
      break;
    case nv::kUpdateNone:
      if (result.build > nv::kNorvaleBuild && !result.url.empty()) wrong("a newer build not offered");
      break;
    case nv::kUpdateFailed:
      if (result.error.empty()) wrong("failed without a reason");
      break;
    default:
      wrong("an unknown status");
  }
  checkDecode(result.edSignature);
  // The feed's length and signature against a small download.
  if (nv::checkDownload("program", result, kKey).empty()) wrong("a download passed with no valid signature");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkDecode(text);
  checkFeed(text);
  return 0;
}
