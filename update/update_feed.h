// The update feed: where it is, how it is read, and the check that fetches it.
#pragma once

#include "update/update_result.h"

#include <memory>
#include <string>

namespace nv {

// The feed address: NORVALE_FEED when it holds 1 to 2047 UTF-16 units,
// otherwise the built-in https address.
std::string feedAddress();

// Reads the feed text into `result` and decides: available when its "build"
// is above kNorvaleBuild and its "url" is not empty, otherwise none. A text
// that is not JSON fails with "the update list could not be read". Keys that
// are missing or of another JSON kind keep their defaults; a "build" or
// "length" that is not a finite number within its field's range counts as
// missing, a fractional one is truncated.
void readUpdateFeed(const std::string& text, UpdateResult& result);

// One check, run on a worker thread: fetches the feed at `address` and hands
// back a new record (available, none or failed) with `manual` copied in.
std::unique_ptr<UpdateResult> updateFeedThread(bool manual, const std::string& address);

}  // namespace nv
