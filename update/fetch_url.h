// One HTTP GET for the updater, with the limits that make it safe to point at
// the network: https only (plain http only to this machine, for tests), the
// same rule for every redirect, time-outs and a cap on the body.
#pragma once

#include <cstdint>
#include <string>

namespace nv {

constexpr std::uint64_t kFeedMaxBytes = 1u << 20;     // the update feed
constexpr std::uint64_t kProgramMaxBytes = 1u << 30;  // a program file whose size the feed leaves open
constexpr int kMaxRedirects = 10;

struct FetchLimits {
  std::uint64_t maxBytes = kFeedMaxBytes;
  long connectTimeoutSeconds = 30;
  // A transfer that moves less than one byte a second for this long ends.
  long lowSpeedSeconds = 30;
};

// Fetches `address`. True with the whole response body in `body`; false with
// one of these texts in `error`:
//   "bad address"                      the address, or a redirect's, is not
//                                      https (or http to a loopback host);
//                                      `body` is left as it was
//   "no connection (error N)"          libcurl's code N before an answer came
//                                      (also more than kMaxRedirects redirects)
//   "the server answered N"            any status but 200; `body` is emptied
//   "download interrupted"             the body broke off; `body` keeps what came
//   "the download was too large (over N bytes)"   the body passed maxBytes
// Certificates are always checked. Safe to call from several threads at once.
bool fetchUrl(const std::string& address, std::string& body, std::string& error, const FetchLimits& limits);

}  // namespace nv
