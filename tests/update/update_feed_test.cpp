/*
 * Tests how the updater finds its feed, reads it and decides whether an update is on offer. The
 * tables drive nv::readUpdateFeed with feed texts and nv::feedAddress with values of NORVALE_FEED;
 * the last test runs nv::updateFeedThread, which fetches and decides in one call, against a local
 * server. Builds 5 and 6 in the feed texts stand for the running build and a newer one, so they
 * depend on nv::kNorvaleBuild.
 */
#include "update/update_feed.h"

#include "update/fetch_url.h"

#include "local_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct FeedCase {
  const char* name;
  const char* text;
  int status;
  // The build as read, even when no update is offered: build 6 without a url gives 6 here with
  // kUpdateNone.
  int build;
  // 0 when the feed's length is missing, not a number, negative, not finite or too large for 64
  // bits.
  std::uint64_t length;
};

void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class FeedDecision : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedDecision, ReadsBuildAndLengthAndDecides) {
  const FeedCase& c = GetParam();
  nv::UpdateResult result;
  nv::readUpdateFeed(c.text, result);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.build, c.build);
  EXPECT_EQ(result.length, c.length);
  EXPECT_EQ(result.error, c.status == nv::kUpdateFailed ? "the update list could not be read" : "");
}

// Text that does not parse is a failure, while an array or a build written as text parses and
// simply offers nothing. Fractions are cut, so 6.9 gives 6. The reader takes inf and nan as
// numbers, and those must not reach an integer conversion, which is undefined for values out of
// range. LargestLength is 2^64 - 2048, the largest double below 2^64; 2e19 lies above it and gives
// 0.
INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedDecision,
    ::testing::Values(
        FeedCase{"SameBuild", R"({"build": 5, "url": "https://h/n"})", nv::kUpdateNone, 5, 0},
        FeedCase{"NewerWithUrl", R"({"build": 6, "url": "https://h/n", "length": 4096})", nv::kUpdateAvailable, 6,
                 4096},
        FeedCase{"NewerWithoutUrl", R"({"build": 6})", nv::kUpdateNone, 6, 0},
        FeedCase{"NewerWithEmptyUrl", R"({"build": 6, "url": ""})", nv::kUpdateNone, 6, 0},
        FeedCase{"BuildAsText", R"({"build": "6", "url": "https://h/n", "length": "9"})", nv::kUpdateNone, 0, 0},
        FeedCase{"NotJson", "<html>503</html>", nv::kUpdateFailed, 0, 0},
        FeedCase{"Truncated", R"({"build": 6, "url": "https://h/n")", nv::kUpdateFailed, 0, 0},
        FeedCase{"NotAnObject", R"([6, "https://h/n"])", nv::kUpdateNone, 0, 0},
        FeedCase{"FractionsTruncate", R"({"build": 6.9, "url": "u", "length": 12.7})", nv::kUpdateAvailable, 6, 12},
        FeedCase{"BuildBeyondInt", R"({"build": 1e300, "url": "u"})", nv::kUpdateNone, 0, 0},
        FeedCase{"BuildNotFinite", R"({"build": inf, "url": "u"})", nv::kUpdateNone, 0, 0},
        FeedCase{"NegativeLength", R"({"build": 6, "url": "u", "length": -5})", nv::kUpdateAvailable, 6, 0},
        FeedCase{"InfiniteLength", R"({"build": 6, "url": "u", "length": 1e999})", nv::kUpdateAvailable, 6, 0},
        FeedCase{"NaNLength", R"({"build": 6, "url": "u", "length": nan})", nv::kUpdateAvailable, 6, 0},
        FeedCase{"LengthBeyondU64", R"({"build": 6, "url": "u", "length": 2e19})", nv::kUpdateAvailable, 6, 0},
        FeedCase{"LargestLength", R"({"build": 6, "url": "u", "length": 18446744073709549568})", nv::kUpdateAvailable,
                 6, 18446744073709549568ull}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

TEST(Feed, TakesTheTextsAndIgnoresOtherKeys) {
  nv::UpdateResult result;
  nv::readUpdateFeed(R"({"version": "0.4.0", "build": 7, "url": "https://h/norvale", "edSignature": "c2ln",
                         "notes": "Faster fillets.", "channel": "beta", "length": 10})",
                     result);
  EXPECT_EQ(result.status, nv::kUpdateAvailable);
  EXPECT_EQ(result.version, "0.4.0");
  EXPECT_EQ(result.url, "https://h/norvale");
  // The signature stays the Base64 text from the feed; it is not decoded at this stage.
  EXPECT_EQ(result.edSignature, "c2ln");
  EXPECT_EQ(result.notes, "Faster fillets.");
}

struct AddressCase {
  const char* name;
  std::string value;
  // True when the value must come back unchanged, false when the built-in address must take its
  // place.
  bool used;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class FeedAddress : public ::testing::TestWithParam<AddressCase> {
 protected:
  // The environment belongs to the whole process, so a value left set would reach the tests that
  // run later.
  void TearDown() override { ::unsetenv("NORVALE_FEED"); }
};

// The limit counts UTF-16 units, not bytes: a three-byte character is one
// unit, a four-byte one two.
TEST_P(FeedAddress, TakesTheVariableOnlyWithinItsLimit) {
  ::setenv("NORVALE_FEED", GetParam().value.c_str(), 1);
  // The variable changes from case to case within one process, so it has to be read again on each
  // call.
  const std::string address = nv::feedAddress();
  if (GetParam().used) {
    EXPECT_EQ(address, GetParam().value);
  } else {
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    EXPECT_EQ(address.substr(address.find('/', 8)), "/norvale/linux-x86_64.json");
  }
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The longest value taken is 2047 units. The three-byte character repeated 2047 times is 6141
// bytes and still fits, while 1024 four-byte characters make 2048 units and do not.
INSTANTIATE_TEST_SUITE_P(Values, FeedAddress,
                         ::testing::Values(AddressCase{"Local", "http://127.0.0.1:8123/feed.json", true},
                                           AddressCase{"Empty", "", false},
                                           AddressCase{"LongestAllowed", repeat("a", 2047), true},
                                           AddressCase{"OneTooLong", repeat("a", 2048), false},
                                           AddressCase{"ThreeByteCharacters", repeat("\xE2\x82\xAC", 2047), true},
                                           AddressCase{"SurrogatePairs", repeat("\xF0\x9F\x98\x80", 1024), false}),
                         [](const ::testing::TestParamInfo<AddressCase>& info) {
                           // GoogleTest builds the test's name from this, so case names must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(FeedAddressUnset, IsTheBuiltInAddress) {
  ::unsetenv("NORVALE_FEED");
  const std::string address = nv::feedAddress();
  EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
}

// The feed check as the worker thread runs it, against a local server.
TEST(FeedThread, FetchesDecidesAndKeepsTheManualFlag) {
  nvtest::LocalServer server;
  server.serve("/new.json", {200, R"({"version": "0.4.0", "build": 6, "url": "https://h/n"})"});
  // The text around the filler takes this body 13 bytes over the limit. It is valid JSON, so its
  // refusal comes from the size and not from the parser.
  server.serve("/huge.json", {200, R"({"notes": ")" + std::string(nv::kFeedMaxBytes, 'x') + R"("})"});

  auto found = nv::updateFeedThread(true, server.url("/new.json"));
  EXPECT_EQ(found->status, nv::kUpdateAvailable);
  EXPECT_EQ(found->version, "0.4.0");
  EXPECT_TRUE(found->manual);

  // Nothing is served at this path, so the server answers 404; the manual flag must come through a
  // failure too.
  auto missing = nv::updateFeedThread(false, server.url("/gone.json"));
  EXPECT_EQ(missing->status, nv::kUpdateFailed);
  EXPECT_EQ(missing->error, "the server answered 404");
  EXPECT_FALSE(missing->manual);

  auto huge = nv::updateFeedThread(false, server.url("/huge.json"));
  EXPECT_EQ(huge->status, nv::kUpdateFailed);
  EXPECT_EQ(huge->error, "the download was too large (over 1048576 bytes)");
}

}  // namespace
