#include "update/update_download.h"

#include "update/base64.h"
#include "update/fetch_url.h"
#include "update/program_file.h"

#include <sodium.h>

namespace nv {
namespace {

bool signedBy(const std::string& bytes, const std::string& signatureText, const std::string& keyText) {
  const std::string signature = base64Decode(signatureText);
  const std::string key = base64Decode(keyText);
  if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES) return false;
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

}  // namespace

std::string checkDownload(const std::string& bytes, const UpdateResult& result, const std::string& publicKey) {
  if (result.length != 0 && result.length != bytes.size()) {
    return "the download was incomplete (" + std::to_string(bytes.size()) + " of " + std::to_string(result.length) +
           " bytes)";
  }
  if (!signedBy(bytes, result.edSignature, publicKey)) {
    return "the download is not signed by Norvale's maker, so it was not installed";
  }
  return {};
}

void updateDownloadThread(UpdateResult& result, const std::string& programPath, const std::string& publicKey) {
  std::string bytes;
  const FetchLimits limits{result.length != 0 ? result.length : kProgramMaxBytes};
  if (fetchUrl(result.url, bytes, result.error, limits)) {
    result.error = checkDownload(bytes, result, publicKey);
    if (result.error.empty()) result.error = installProgramFile(programPath, bytes);
  }
  result.status = result.error.empty() ? kUpdateInstalled : kUpdateFailed;
}

}  // namespace nv
