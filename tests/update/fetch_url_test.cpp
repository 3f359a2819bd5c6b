/*
 * Runs nv::fetchUrl against canned replies from a loopback server and checks its result, its error
 * text and what it leaves in the caller's body. Tests that need a server share a fixture whose
 * fetch() resets body and error before each call, so several fetches in one test do not see each
 * other's results. The state of the body tells how far a failed fetch got: untouched when an
 * address is refused, empty or partly filled when it failed later. The failures that differ just
 * by reply are rows of one table at the end.
 */
#include "update/fetch_url.h"

#include "local_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using nvtest::Reply;

// A body still equal to this shows that fetchUrl never wrote to it, which an empty string could
// not tell from a cleared one.
const std::string kUntouched = "<untouched>";

// A loopback port nothing listens on.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one and getsockname reads it back. The socket never
  // listens and is closed, so a connection to that port is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Refused before any connection is tried, so none of these leave the machine.
TEST(FetchUrl, RefusesAddressesOutsideHttpsAndLoopbackHttp) {
  for (const char* address : {"", "not an address", "127.0.0.1/feed.json", "ftp://127.0.0.1/feed.json",
                              "file:///etc/passwd", "gopher://127.0.0.1/", "http://example.com/feed.json",
                              "http://127.0.0.1@example.com/feed.json", "http://127.0.0.1.example.com/feed.json"}) {
    std::string body = kUntouched;
    std::string error;
    EXPECT_FALSE(nv::fetchUrl(address, body, error, {})) << address;
    EXPECT_EQ(error, "bad address") << address;
    EXPECT_EQ(body, kUntouched) << address;
  }
}

TEST(FetchUrl, ReportsNoConnectionWithTheLibcurlCode) {
  std::string body = kUntouched;
  std::string error;
  EXPECT_FALSE(nv::fetchUrl("http://127.0.0.1:" + std::to_string(closedPort()) + "/feed.json", body, error, {}));
  // 7 is libcurl's code for a failed connect. The address itself was accepted, so the body has
  // been cleared by now.
  EXPECT_EQ(error, "no connection (error 7)");
  EXPECT_EQ(body, "");
}

class FetchFromServer : public ::testing::Test {
 protected:
  bool fetch(const std::string& path, const nv::FetchLimits& limits = {}) {
    body = kUntouched;
    error.clear();
    return nv::fetchUrl(server.url(path), body, error, limits);
  }
  // GoogleTest builds a new fixture for each test, so replies and the request count start afresh.
  nvtest::LocalServer server;
  std::string body;
  std::string error;
};

TEST_F(FetchFromServer, ReturnsTheWholeBodyUpToTheCapThroughLoopbackRedirects) {
  // The explicit length keeps the zero byte; without it the string would end after "pro".
  const std::string bytes("pro\0gram\xFF", 9);
  server.serve("/file", {200, bytes});
  server.serve("/moved", nvtest::redirectTo(server.url("/file")));
  server.serve("/relative", nvtest::redirectTo("/file"));
  server.serve("/by-name", nvtest::redirectTo("http://localhost:" + std::to_string(server.port()) + "/file"));
  for (const char* path : {"/file", "/moved", "/relative", "/by-name"}) {
    // The cap equals the body's 9 bytes, so a body exactly at the limit must pass.
    EXPECT_TRUE(fetch(path, {bytes.size()})) << path << ": " << error;
    EXPECT_EQ(body, bytes) << path;
  }
}

TEST_F(FetchFromServer, FollowsTenRedirectsButNotEleven) {
  server.serve("/hop0", {200, "arrived"});
  for (int i = 1; i <= 11; ++i) {
    // /hopN needs N redirects to reach /hop0, so /hop10 is the last that may arrive.
    server.serve("/hop" + std::to_string(i), nvtest::redirectTo("/hop" + std::to_string(i - 1)));
  }
  EXPECT_TRUE(fetch("/hop10")) << error;
  EXPECT_EQ(body, "arrived");
  EXPECT_FALSE(fetch("/hop11"));
  // 47 is libcurl's code for too many redirects.
  EXPECT_EQ(error, "no connection (error 47)");
}

// A build with the release key speaks https alone: plain http to this
// machine is refused before any request is sent.
TEST_F(FetchFromServer, PlainHttpToThisMachineOnlyInTestBuilds) {
  server.serve("/file", {200, "local"});
  nv::FetchLimits release;
  release.allowLoopbackHttp = false;
  EXPECT_FALSE(fetch("/file", release));
  EXPECT_EQ(error, "bad address");
  EXPECT_EQ(body, kUntouched);
  EXPECT_EQ(server.requests(), 0);
  EXPECT_TRUE(fetch("/file")) << error;
  EXPECT_EQ(server.requests(), 1);
}

// A server that keeps sending a byte now and then never trips the low-speed
// limit; the overall deadline ends it. Here it cannot reach the average the
// limits ask for however the machine is loaded, so the deadline decides.
TEST_F(FetchFromServer, ATrickleEndsAtTheOverallDeadline) {
  server.serve("/trickle", {200, "x", Reply::kTrickle});
  nv::FetchLimits limits;
  // Equal to the length the trickle declares, so the size cap does not refuse it first.
  limits.maxBytes = 1u << 20;
  // The server waits 10 ms after each byte, at most about 100 bytes a second, while this asks for
  // 1 MiB a second.
  limits.minAverageBytesPerSecond = 1u << 20;
  limits.graceMilliseconds = 200;
  EXPECT_FALSE(fetch("/trickle", limits));
  EXPECT_EQ(error, "download interrupted");
  EXPECT_LT(body.size(), 1u << 20);
}

struct FailureCase {
  const char* name;
  Reply reply;
  const char* error;
  const char* body;  // what the caller's body holds afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name rather than the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FetchFailure : public FetchFromServer, public ::testing::WithParamInterface<FailureCase> {};

// Each stalling case ends after the one-second low-speed limit set here.
TEST_P(FetchFailure, EndsWithItsText) {
  server.serve("/path", GetParam().reply);
  // The 100 is the size cap, which the two over-the-cap rows pass by a single byte.
  EXPECT_FALSE(fetch("/path", {100, 5, 1}));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(body, GetParam().body);
}

const std::string kHundred(100, 'b');

// ShortBody declares 9 + 10 = 19 bytes and sends 9, which stay in the body; StallInBody sends half
// of "ab", so "a" stays. A stall before the headers gives libcurl's timeout code 28. The lambda
// turns each row's name into the test's name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Replies, FetchFailure,
    ::testing::Values(
        FailureCase{"NotFound", {404, "no such file"}, "the server answered 404", ""},
        FailureCase{"ServerError", {500, "oops"}, "the server answered 500", ""},
        FailureCase{"RedirectWithoutLocation", {302, "nowhere"}, "the server answered 302", ""},
        FailureCase{"RedirectToFile", nvtest::redirectTo("file:///etc/passwd"), "bad address", "<untouched>"},
        FailureCase{"RedirectToFtp", nvtest::redirectTo("ftp://127.0.0.1/norvale"), "bad address", "<untouched>"},
        FailureCase{"RedirectToPlainHttpElsewhere", nvtest::redirectTo("http://example.com/norvale"), "bad address",
                    "<untouched>"},
        FailureCase{"ShortBody", {200, "forty-two", Reply::kShort}, "download interrupted", "forty-two"},
        FailureCase{"OverTheCapDeclared", {200, kHundred + "b"}, "the download was too large (over 100 bytes)", ""},
        FailureCase{"OverTheCapUndeclared",
                    {200, kHundred + "b", Reply::kNoLength},
                    "the download was too large (over 100 bytes)",
                    ""},
        FailureCase{"StallBeforeAnswer", {200, "late", Reply::kStallBeforeHeaders}, "no connection (error 28)", ""},
        FailureCase{"StallInBody", {200, "ab", Reply::kStallInBody}, "download interrupted", "a"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
