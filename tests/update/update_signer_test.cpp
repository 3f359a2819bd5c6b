// The signing tool the end-to-end runs use must agree with the key the tests
// check against.
#include "update/update_download.h"
#include "update/update_key.h"

#include "marked_program.h"
#include "program_folder.h"
#include "run_command.h"
#include "test_key.h"

#include <gtest/gtest.h>

namespace {

// The signer's output; a signer that fails says "(failed)" after it.
std::string run(const std::string& arguments) { return nvtest::run(std::string(NV_UPDATE_SIGNER) + " " + arguments); }

using UpdateSigner = nvtest::ProgramFolder;

TEST_F(UpdateSigner, PrintsTheTestKeyAndSignaturesThatVerify) {
  EXPECT_EQ(run("key"), nvtest::testPublicKey() + "\n");
  EXPECT_EQ(nvtest::testPublicKey().size(), 44u);
  const std::string newer = nvtest::markedProgram(nv::kNorvaleBuild + 1);
  nvtest::put(program, newer);
  nv::UpdateResult result;
  result.edSignature = run("sign '" + program + "'");
  EXPECT_EQ(nv::checkDownload(newer, result, nvtest::testPublicKey()), "");
}

// The test programs, norvale_testkey among them, are built with the test
// key's public half written out in the build files; it must be this key.
TEST(TestKey, IsTheKeyTheTestProgramsCarry) { EXPECT_EQ(nv::kUpdatePublicKey, nvtest::testPublicKey()); }

}  // namespace
