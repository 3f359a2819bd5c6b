#include "update/update_feed.h"

#include "model/json.h"
#include "update/fetch_url.h"

#include <cstdlib>
#include <exception>

namespace nv {
namespace {

// Each platform reads its own feed, so one key may sign several platforms' files.
constexpr const char* kBuiltInFeed = "https://updates.norvale.example/norvale/linux-x86_64.json";

size_t utf16Units(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte starts one character
    if (c >= 0xF0) ++units;           // beyond the BMP: a surrogate pair
  }
  return units;
}

const JsonValue* numberMember(const JsonValue& object, const char* key) {
  auto it = object.members.find(key);
  return it != object.members.end() && it->second.kind == kJsonNumber ? &it->second : nullptr;
}

// Truncated toward zero; false when the number is not finite or its whole
// part does not fit, so no conversion can overflow.
bool wholeInt(const JsonValue* value, int& out) {
  if (!value || !(value->num > -2147483649.0 && value->num < 2147483648.0)) return false;
  out = static_cast<int>(value->num);
  return true;
}

bool wholeCount(const JsonValue* value, std::uint64_t& out) {
  if (!value || !(value->num > -1.0 && value->num < 18446744073709551616.0)) return false;
  out = static_cast<std::uint64_t>(value->num);
  return true;
}

}  // namespace

std::string feedAddress() {
  const char* env = std::getenv("NORVALE_FEED");
  if (env) {
    const size_t units = utf16Units(env);
    if (units >= 1 && units <= 2047) return env;
  }
  return kBuiltInFeed;
}

void readUpdateFeed(const std::string& text, UpdateResult& result) {
  try {
    const JsonValue feed = parseJson(text);
    result.version = getString(feed, "version", "");
    result.url = getString(feed, "url", "");
    result.edSignature = getString(feed, "edSignature", "");
    result.notes = getString(feed, "notes", "");
    if (!wholeInt(numberMember(feed, "build"), result.build)) result.build = 0;
    if (!wholeCount(numberMember(feed, "length"), result.length)) result.length = 0;
  } catch (const std::exception&) {
    result.status = kUpdateFailed;
    result.error = "the update list could not be read";
    return;
  }
  if (result.build > kNorvaleBuild && !result.url.empty()) result.status = kUpdateAvailable;
}

std::unique_ptr<UpdateResult> updateFeedThread(bool manual, const std::string& address) {
  auto result = std::make_unique<UpdateResult>();
  result->manual = manual;
  std::string body;
  if (!fetchUrl(address, body, result->error, FetchLimits{kFeedMaxBytes})) {
    result->status = kUpdateFailed;
    return result;
  }
  readUpdateFeed(body, *result);
  return result;
}

}  // namespace nv
