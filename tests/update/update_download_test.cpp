/*
 * Tests what happens to a downloaded program between the server's reply and the installed file.
 * One table gives nv::checkDownload the bytes, the feed's length and signature, and a key; the
 * other runs nv::updateDownloadThread against a local server and then looks at the program folder.
 * In both, an empty error text means the file was accepted. The expected texts spell out builds 4
 * and 5, so they must change together with nv::kNorvaleBuild.
 */
#include "update/update_download.h"

#include "local_server.h"
#include "marked_program.h"
#include "program_folder.h"
#include "test_key.h"

#include <gtest/gtest.h>

namespace {

using nvtest::contents;
using nvtest::exists;

// Constants at namespace scope are initialised from top to bottom, so this one must stay above
// kForeignProgram, kGood, kRaw and kSize, which are computed from it.
const std::string kNewProgram = nvtest::markedProgram(nv::kNorvaleBuild + 1);
const std::string kOlderProgram = nvtest::markedProgram(nv::kNorvaleBuild - 1);
// Has the same newer build as kNewProgram, which leaves the machine as the only reason to refuse
// it.
const std::string kForeignProgram = nvtest::withMachine(kNewProgram, nvtest::kOtherMachine);
const std::string kScript = "#!/bin/sh\necho norvale 0.4.0\n";
const std::string kSignatureText = "the download is not signed by Norvale's maker, so it was not installed";

// Puts a line break and a space before the characters at 19, 39, 59 and so on. The 88 characters
// of a Base64 signature get four breaks, and the check must still accept the text.
std::string withBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) out += (i % 20 == 19 ? "\r\n " : "") + text.substr(i, 1);
  return out;
}

struct CheckCase {
  const char* name;
  // The size the feed claims; 0 turns the size test off.
  std::uint64_t length;
  std::string signature;
  std::string key;
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// otherwise a failing case is shown as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckDownload : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckDownload, TestsSizeThenSignatureThenMarker) {
  nv::UpdateResult result;
  result.length = GetParam().length;
  result.edSignature = GetParam().signature;
  EXPECT_EQ(nv::checkDownload(kNewProgram, result, GetParam().key), GetParam().error);
}

const std::string kGood = nvtest::testSignature(kNewProgram);
const std::string kRaw = nvtest::testSignatureBytes(kNewProgram);
const std::string kKey = nvtest::testPublicKey();
const std::uint64_t kSize = kNewProgram.size();

// OneByteShort has a good signature and is still refused for its size. The signature lengths tried
// are one byte either side of the 64 that Ed25519 uses. OtherKey has the full 32 bytes of a public
// key, so it fails by its value and not by its length.
INSTANTIATE_TEST_SUITE_P(
    Downloads, CheckDownload,
    ::testing::Values(
        CheckCase{"AnySizeWhenLengthIsZero", 0, kGood, kKey, ""}, CheckCase{"ExactLength", kSize, kGood, kKey, ""},
        CheckCase{"SignatureWithLineBreaks", kSize, withBreaks(kGood), kKey, ""},
        CheckCase{
            "OneByteShort", kSize + 1, kGood, kKey,
            "the download was incomplete (" + std::to_string(kSize) + " of " + std::to_string(kSize + 1) + " bytes)"},
        CheckCase{"OtherFilesSignature", 0, nvtest::testSignature(kNewProgram + " "), kKey, kSignatureText},
        CheckCase{"Signature63Bytes", 0, nvtest::base64Encode(kRaw.substr(0, 63)), kKey, kSignatureText},
        CheckCase{"Signature65Bytes", 0, nvtest::base64Encode(kRaw + "x"), kKey, kSignatureText},
        CheckCase{"NoSignature", 0, "", kKey, kSignatureText}, CheckCase{"NoKey", 0, kGood, "", kSignatureText},
        CheckCase{"OtherKey", 0, kGood, nvtest::base64Encode(std::string(32, '\x07')), kSignatureText},
        CheckCase{"UnsignedAndUnmarked", 0, nvtest::testSignature(kScript), kKey, kSignatureText}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The whole download stage against a local server, installing over a
// stand-in program file.
struct DownloadCase {
  const char* name;
  nvtest::Reply reply;
  std::uint64_t length;
  std::string signature;
  std::string error;  // empty: installed
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

// ProgramFolder is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DownloadThread : public nvtest::ProgramFolder, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadThread, InstallsOnlyAVerifiedFile) {
  nvtest::LocalServer server;
  server.serve("/norvale-0.4.0", GetParam().reply);
  nv::UpdateResult result;
  result.status = nv::kUpdateAvailable;
  result.url = server.url("/norvale-0.4.0");
  result.length = GetParam().length;
  result.edSignature = GetParam().signature;
  // Runs on the test's own thread, so the result is complete when the call returns. The key is an
  // argument, so the key built into the program plays no part.
  nv::updateDownloadThread(result, program, kKey);

  EXPECT_EQ(result.error, GetParam().error);
  if (GetParam().error.empty()) {
    EXPECT_EQ(result.status, nv::kUpdateInstalled);
    EXPECT_EQ(contents(program), kNewProgram);
    EXPECT_EQ(nvtest::permissions(program), 0750u);
    EXPECT_EQ(contents(program + ".old"), original);
    // The exact listing also catches a temporary file left behind by the install.
    EXPECT_EQ(nvtest::entries(folder), (std::vector<std::string>{"norvale", "norvale.old"}));
  } else {
    EXPECT_EQ(result.status, nv::kUpdateFailed);
    expectUntouched();
  }
}

// Each reply breaks one rule and keeps the others, so the error text shows which test refused it.
// OneByteShort signs exactly the kSize - 1 bytes it sends, and the older, foreign and unmarked
// files have a true length and signature. BrokenOff gives no length, so the broken transfer itself
// must be noticed.
INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadThread,
    ::testing::Values(
        DownloadCase{"Signed", {200, kNewProgram}, kSize, kGood, ""},
        DownloadCase{"SignedWithoutLength", {200, kNewProgram}, 0, kGood, ""},
        DownloadCase{"BadSignature", {200, kNewProgram}, kSize, nvtest::testSignature("other"), kSignatureText},
        DownloadCase{
            "Signature63Bytes", {200, kNewProgram}, kSize, nvtest::base64Encode(kRaw.substr(0, 63)), kSignatureText},
        DownloadCase{
            "OneByteShort",
            {200, kNewProgram.substr(1)},
            kSize,
            nvtest::testSignature(kNewProgram.substr(1)),
            "the download was incomplete (" + std::to_string(kSize - 1) + " of " + std::to_string(kSize) + " bytes)"},
        DownloadCase{"LongerThanLength",
                     {200, kNewProgram + "\n"},
                     kSize,
                     nvtest::testSignature(kNewProgram + "\n"),
                     "the download was too large (over " + std::to_string(kSize) + " bytes)"},
        DownloadCase{"BrokenOff", {200, kNewProgram, nvtest::Reply::kShort}, 0, kGood, "download interrupted"},
        // A feed's "length" never lifts the cap above 1 GiB; the server's
        // 2 GiB Content-Length is refused before any of it is kept.
        DownloadCase{"LengthOfAnExabyte",
                     {200, kNewProgram, nvtest::Reply::kOversized},
                     1000000000000000000u,
                     kGood,
                     "the download was too large (over 1073741824 bytes)"},
        DownloadCase{"OlderBuildSigned",
                     {200, kOlderProgram},
                     kOlderProgram.size(),
                     nvtest::testSignature(kOlderProgram),
                     "the download (build 4) is not newer than this Norvale (build 5), so it was not installed"},
        DownloadCase{"OtherMachineSigned",
                     {200, kForeignProgram},
                     kForeignProgram.size(),
                     nvtest::testSignature(kForeignProgram),
                     "the download is Norvale for another platform, so it was not installed"},
        DownloadCase{"UnmarkedSigned",
                     {200, kScript},
                     kScript.size(),
                     nvtest::testSignature(kScript),
                     "the download is not a Norvale program, so it was not installed"},
        DownloadCase{"NotFound", {404, "gone"}, kSize, kGood, "the server answered 404"}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

}  // namespace
