// The automated update run of the real program, as a user's installed copy
// makes it: a copy of the program built with the test key, in a folder of its
// own, against a feed on this machine.
#include "program_run.h"
#include "update/local_server.h"
#include "update/program_folder.h"
#include "update/test_key.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kFeedPath = "/norvale/linux-x86_64.json";
const char* const kFilePath = "/norvale-0.4.0";

class UpdateRunTest : public wintest::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    if (HasFatalFailure()) return;
    programFile = win::narrow(folder.filePath("norvale"));
    ASSERT_TRUE(QFile::copy(NV_TESTKEY_PROGRAM, folder.filePath("norvale")));
    ::chmod(programFile.c_str(), 0750);
    original = nvtest::contents(programFile);
  }

  // Runs the program file with NORVALE_SCENE=update; its exit code, or -1
  // when it did not end by itself.
  int run() {
    QProcessEnvironment environment = runEnvironment();
    environment.insert("NORVALE_SCENE", "update");
    environment.insert("NORVALE_FEED", QString::fromStdString(server.url(kFeedPath)));
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    QFile::remove(logPath());
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(programFile), {});
    // A run that does not end is ended with the test.
    if (!program.waitForFinished(2 * wintest::kPatience)) return -1;
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  }

  std::string firstLine() const { return "update: running 0.3.2 (5), checking " + server.url(kFeedPath) + "\n"; }

  void serveFeed(const std::string& feed) { server.serve(kFeedPath, {200, feed}); }

  // A feed offering 0.4.0 (build 6) at `kFilePath`, of `length` bytes.
  void offer(const std::string& signature, size_t length) {
    serveFeed(R"({"version": "0.4.0", "build": 6, "url": ")" + server.url(kFilePath) + R"(", "edSignature": ")" +
              signature + R"(", "length": )" + std::to_string(length) + "}");
  }

  nvtest::LocalServer server;
  std::string programFile;
  std::string original;
};

TEST_F(UpdateRunTest, NothingNewerEndsWithTwoAndLeavesTheSettingsAlone) {
  serveFeed(R"({"version": "0.3.2", "build": 5, "url": "https://updates.invalid/n"})");
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(log(), firstLine() + "update: none\n");
  EXPECT_FALSE(QDir(folder.filePath("config")).exists("Norvale/Norvale.ini"));
}

struct RefusedCase {
  const char* name;
  enum { kNoFeed, kOtherBytesSigned, kSignature63Bytes, kOneByteShort } fault;
  const char* error;
};

TEST_F(UpdateRunTest, ARefusedUpdateEndsWithOneAndChangesNothing) {
  const std::string newProgram = original + "\nnorvale 0.4.0\n";
  const std::string signature = nvtest::testSignature(newProgram);
  const std::string shortError = "the download was incomplete (" + std::to_string(newProgram.size() - 1) + " of " +
                                 std::to_string(newProgram.size()) + " bytes)";
  const RefusedCase cases[] = {
      {"no feed", RefusedCase::kNoFeed, "the server answered 404"},
      {"other bytes signed", RefusedCase::kOtherBytesSigned,
       "the download is not signed by Norvale's maker, so it was not installed"},
      {"63-byte signature", RefusedCase::kSignature63Bytes,
       "the download is not signed by Norvale's maker, so it was not installed"},
      {"one byte short", RefusedCase::kOneByteShort, shortError.c_str()},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve(kFilePath, {200, c.fault == RefusedCase::kOneByteShort ? newProgram.substr(1) : newProgram});
    if (c.fault == RefusedCase::kNoFeed) server.serve(kFeedPath, {404, "gone"});
    if (c.fault == RefusedCase::kOtherBytesSigned) offer(nvtest::testSignature(original), newProgram.size());
    if (c.fault == RefusedCase::kSignature63Bytes)
      offer(nvtest::base64Encode(nvtest::testSignatureBytes(newProgram).substr(0, 63)), newProgram.size());
    if (c.fault == RefusedCase::kOneByteShort) offer(signature, newProgram.size());
    EXPECT_EQ(run(), 1);
    const std::string found = c.fault == RefusedCase::kNoFeed ? "" : "update: found 0.4.0 (6)\n";
    EXPECT_EQ(log(), firstLine() + found + "update: error " + c.error + "\n");
    EXPECT_TRUE(nvtest::contents(programFile) == original);
    EXPECT_EQ(nvtest::permissions(programFile), 0750u);
    EXPECT_FALSE(nvtest::exists(programFile + ".new"));
    EXPECT_FALSE(nvtest::exists(programFile + ".old"));
  }
}

TEST_F(UpdateRunTest, ASignedUpdateIsInstalledAndStarts) {
  // The program with bytes after its end still runs, so it stands in for 0.4.0.
  const std::string newProgram = original + "\nnorvale 0.4.0\n";
  server.serve(kFilePath, {200, newProgram});
  offer(nvtest::testSignature(newProgram), newProgram.size());
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(log(), firstLine() + "update: found 0.4.0 (6)\nupdate: installed 0.4.0\n");
  EXPECT_TRUE(nvtest::contents(programFile) == newProgram);
  EXPECT_EQ(nvtest::permissions(programFile), 0750u);
  EXPECT_TRUE(nvtest::contents(programFile + ".old") == original);
  EXPECT_FALSE(nvtest::exists(programFile + ".new"));

  // The new program file starts and makes its own check.
  serveFeed(R"({"version": "0.4.0", "build": 6})");
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(log(), firstLine() + "update: none\n");
}

}  // namespace
