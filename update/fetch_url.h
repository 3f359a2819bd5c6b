// One HTTP GET for the updater, with the limits that make it safe to point at
// the network: https only (plain http only to this machine, in test builds),
// the same rule for every redirect, time-outs, an overall deadline and a cap
// on the body.
#pragma once

#include "update/update_key.h"

#include <cstdint>
#include <string>

namespace nv {

constexpr std::uint64_t kFeedMaxBytes = 1u << 20;     // the update feed
constexpr std::uint64_t kProgramMaxBytes = 1u << 30;  // a program file, whatever "length" the feed claims
constexpr int kMaxRedirects = 10;

struct FetchLimits {
  std::uint64_t maxBytes = kFeedMaxBytes;
  long connectTimeoutSeconds = 30;
  // A transfer that moves less than one byte a second for this long ends.
  long lowSpeedSeconds = 30;
  // The overall deadline: once graceMilliseconds have passed, the whole
  // fetch (redirects included) must have averaged at least this many bytes a
  // second, so a server that trickles a few bytes a second cannot hold it
  // open; N bytes may take at most the longer of the grace and N / the rate.
  std::uint64_t minAverageBytesPerSecond = 8192;
  long graceMilliseconds = 60000;
  // Plain http to a loopback address, for tests against a local server:
  // only a build with the test key allows it.
  bool allowLoopbackHttp = kUpdateAllowsLoopbackHttp;
};

// Fetches `address`. True with the whole response body in `body`; false with
// one of these texts in `error`:
//   "bad address"                      the address, or a redirect's, is not
//                                      https (or, when allowed, http to a
//                                      loopback host); `body` is left as it was
//   "no connection (error N)"          libcurl's code N before an answer came
//                                      (also more than kMaxRedirects redirects)
//   "the server answered N"            any status but 200; `body` is emptied
//   "download interrupted"             the body broke off or came too slowly;
//                                      `body` keeps what came
//   "the download was too large (over N bytes)"   the body passed maxBytes
// Certificates are always checked. Safe to call from several threads at once.
bool fetchUrl(const std::string& address, std::string& body, std::string& error, const FetchLimits& limits);

}  // namespace nv
