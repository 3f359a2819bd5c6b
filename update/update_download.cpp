/*
 * Turns an available record into an installed program file or an error text. updateDownloadThread
 * holds the whole download in memory, so the bytes that checkDownload passes are the very ones
 * installed. result.error carries the outcome from stage to stage: a stage runs only when the one
 * before it succeeded, and an empty text at the end means installed.
 */
#include "update/update_download.h"

#include "update/base64.h"
#include "update/fetch_url.h"
#include "update/program_file.h"
#include "update/program_marker.h"

#include <sodium.h>

#include <algorithm>

namespace nv {
namespace {

bool signedBy(const std::string& bytes, const std::string& signatureText, const std::string& keyText) {
  const std::string signature = base64Decode(signatureText);
  const std::string key = base64Decode(keyText);
  // libsodium is given no length for the signature or the key and reads a fixed number of bytes
  // from each, so both sizes must be exact before the call.
  if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES) return false;
  // sodium_init gives 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

}  // namespace

std::string checkDownload(const std::string& bytes, const UpdateResult& result, const std::string& publicKey) {
  // Tested before the signature, so that a cut-off download is reported with its byte counts and
  // not as unsigned.
  if (result.length != 0 && result.length != bytes.size()) {
    return "the download was incomplete (" + std::to_string(bytes.size()) + " of " + std::to_string(result.length) +
           " bytes)";
  }
  if (!signedBy(bytes, result.edSignature, publicKey)) {
    return "the download is not signed by Norvale's maker, so it was not installed";
  }
  return checkProgramMarker(bytes);
}

void updateDownloadThread(UpdateResult& result, const std::string& programPath, const std::string& publicKey,
                          FetchLimits limits) {
  std::string bytes;
  // The feed is not signed: its "length" may lower the cap, never raise it.
  limits.maxBytes = result.length != 0 ? std::min(result.length, kProgramMaxBytes) : kProgramMaxBytes;
  if (fetchUrl(result.url, bytes, result.error, limits)) {
    result.error = checkDownload(bytes, result, publicKey);
    if (result.error.empty()) result.error = installProgramFile(programPath, bytes);
  }
  result.status = result.error.empty() ? kUpdateInstalled : kUpdateFailed;
}

}  // namespace nv
