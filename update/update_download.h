// The second half of an update: download the program file the feed names,
// accept it only at the promised size and with a valid signature, and put it
// in place of the running program file.
#pragma once

#include "update/update_key.h"
#include "update/update_result.h"

#include <string>

namespace nv {

// The size and signature tests of downloaded `bytes` against the record's
// "length" (0: any size) and "edSignature", with the Base64 `publicKey`.
// Empty when both pass, else the failure text.
std::string checkDownload(const std::string& bytes, const UpdateResult& result, const std::string& publicKey);

// Run on a worker thread with the record of an available update: fetches
// `url` (capped at `length`, or kProgramMaxBytes when it is 0), checks it and
// installs those same bytes over `programPath`. Sets `status` to installed,
// or to failed with `error`. Nothing is written before the checks pass.
void updateDownloadThread(UpdateResult& result, const std::string& programPath,
                          const std::string& publicKey = kUpdatePublicKey);

}  // namespace nv
