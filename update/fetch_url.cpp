// fetchUrl over libcurl's easy interface. Redirects are followed here, not by
// libcurl, so that every hop passes the same address rule as the first.
#include "update/fetch_url.h"

#include "update/update_result.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

namespace nv {
namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

bool isLoopbackHost(const std::string& host) {
  if (strcasecmp(host.c_str(), "localhost") == 0 || host == "[::1]") return true;
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// The address as libcurl will fetch it when the updater may fetch it at all:
// https to any host, plain http only to this machine and only when allowed.
// Empty otherwise.
std::string allowedUrl(const char* address, bool allowLoopbackHttp) {
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK) return {};
  const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
  const bool allowed = strcasecmp(scheme.c_str(), "https") == 0 ||
                       (allowLoopbackHttp && strcasecmp(scheme.c_str(), "http") == 0 &&
                        isLoopbackHost(urlPart(url.get(), CURLUPART_HOST)));
  return allowed ? urlPart(url.get(), CURLUPART_URL) : std::string();
}

// The body of one response, refused past `cap` bytes, and the clock of the
// whole fetch for its overall deadline.
struct BodySink {
  std::string bytes;
  std::uint64_t cap = 0;
  bool overCap = false;
  std::chrono::steady_clock::time_point start;
  std::uint64_t minAverageBytesPerSecond = 0;
  long graceMilliseconds = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (n > sink->cap - sink->bytes.size()) {
    sink->overCap = true;
    return 0;
  }
  try {
    sink->bytes.append(data, n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return n;
}

// Ends the transfer once the grace has passed and the fetch has averaged
// less than the minimum rate since it began.
int keepWithinDeadline(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* sink = static_cast<const BodySink*>(user);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sink->start).count();
  if (elapsed <= sink->graceMilliseconds) return 0;
  const long double needed = static_cast<long double>(sink->minAverageBytesPerSecond) * elapsed / 1000;
  return static_cast<long double>(sink->bytes.size()) < needed ? 1 : 0;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string noConnection(long code) { return "no connection (error " + std::to_string(code) + ")"; }

void setLimits(CURL* easy, const FetchLimits& limits, BodySink& sink) {
  static const std::string userAgent = std::string("Norvale/") + kNorvaleVersion;
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Plain http is only allowed to this machine, so it must not go out
  // through a proxy named in the environment.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  const std::uint64_t declaredCap = std::min<std::uint64_t>(limits.maxBytes, INT64_MAX);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(declaredCap));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, keepWithinDeadline);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &sink);
  sink.cap = limits.maxBytes;
  sink.minAverageBytesPerSecond = limits.minAverageBytesPerSecond;
  sink.graceMilliseconds = limits.graceMilliseconds;
  sink.start = std::chrono::steady_clock::now();
}

// The outcome of the last hop: a status of 0 means no answer came at all.
bool finish(CURLcode code, long status, BodySink& sink, const FetchLimits& limits, std::string& body,
            std::string& error) {
  if (code != CURLE_OK && status == 0) {
    error = noConnection(code);
  } else if (status != 200) {
    error = "the server answered " + std::to_string(status);
  } else if (sink.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    error = "the download was too large (over " + std::to_string(limits.maxBytes) + " bytes)";
  } else if (code != CURLE_OK) {
    error = "download interrupted";
    body = std::move(sink.bytes);
    return false;
  } else {
    body = std::move(sink.bytes);
    return true;
  }
  body.clear();
  return false;
}

}  // namespace

bool fetchUrl(const std::string& address, std::string& body, std::string& error, const FetchLimits& limits) {
  std::string url = allowedUrl(address.c_str(), limits.allowLoopbackHttp);
  if (url.empty()) {
    error = "bad address";
    return false;
  }
  initCurlOnce();
  EasyHandle easy(curl_easy_init());
  if (!easy) {
    error = noConnection(CURLE_FAILED_INIT);
    body.clear();
    return false;
  }
  BodySink sink;
  setLimits(easy.get(), limits, sink);
  for (int redirects = 0;; ++redirects) {
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    sink.bytes.clear();
    sink.overCap = false;
    const CURLcode code = curl_easy_perform(easy.get());
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    char* next = nullptr;
    const bool redirected = code == CURLE_OK && status >= 300 && status < 400 &&
                            curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next;
    if (!redirected) return finish(code, status, sink, limits, body, error);
    if (redirects == kMaxRedirects) {
      error = noConnection(CURLE_TOO_MANY_REDIRECTS);
      body.clear();
      return false;
    }
    url = allowedUrl(next, limits.allowLoopbackHttp);
    if (url.empty()) {
      error = "bad address";
      return false;
    }
  }
}

}  // namespace nv
