// The signing tool the end-to-end runs use must agree with the key the tests
// check against.
#include "update/update_download.h"
#include "update/update_key.h"

#include "program_folder.h"
#include "test_key.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string run(const std::string& arguments) {
  std::string out;
  FILE* pipe = ::popen((std::string(NV_UPDATE_SIGNER) + " " + arguments).c_str(), "r");
  if (!pipe) return out;
  char chunk[256];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

using UpdateSigner = nvtest::ProgramFolder;

TEST_F(UpdateSigner, PrintsTheTestKeyAndSignaturesThatVerify) {
  EXPECT_EQ(run("key"), nvtest::testPublicKey() + "\n");
  EXPECT_EQ(nvtest::testPublicKey().size(), 44u);
  nv::UpdateResult result;
  result.edSignature = run("sign '" + program + "'");
  EXPECT_EQ(nv::checkDownload(original, result, nvtest::testPublicKey()), "");
}

// The test programs, norvale_testkey among them, are built with the test
// key's public half written out in the build files; it must be this key.
TEST(TestKey, IsTheKeyTheTestProgramsCarry) { EXPECT_EQ(nv::kUpdatePublicKey, nvtest::testPublicKey()); }

}  // namespace
