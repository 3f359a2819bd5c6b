// The second half of an update: download the program file the feed names,
// accept it only at the promised size and with a valid signature, and put it
// in place of the running program file.
#pragma once

#include "update/fetch_url.h"
#include "update/update_key.h"
#include "update/update_result.h"

#include <string>

namespace nv {

// The tests of downloaded `bytes`, in this order: the size against the
// record's "length" (0: any size), the signature against its "edSignature"
// with the Base64 `publicKey`, then the program marker inside the signed
// bytes (checkProgramMarker), since the feed's "build" is not signed.
// Empty when all pass, else the failure text.
std::string checkDownload(const std::string& bytes, const UpdateResult& result, const std::string& publicKey);

// Run on a worker thread with the record of an available update: fetches
// `url` within `limits`, its cap lowered to the smaller of `length` and
// kProgramMaxBytes, checks it and installs those same bytes over
// `programPath`. Sets `status` to installed, or to failed with `error`.
// Nothing is written before the checks pass.
void updateDownloadThread(UpdateResult& result, const std::string& programPath,
                          const std::string& publicKey = kUpdatePublicKey, FetchLimits limits = {});

}  // namespace nv
