#include "update/update_check.h"

#include "local_server.h"
#include "program_folder.h"
#include "test_key.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace {

struct DueCase {
  std::int64_t last;
  bool due;
};

TEST(DailyRule, ChecksOncePerDay) {
  const std::int64_t now = 1700000000;
  const DueCase cases[] = {
      {0, true},             // never checked
      {now - 86399, false},  // a second short of a day
      {now - 86400, true},   // a day ago
      {now, false},          // just now
      {now + 3600, true},    // the clock went back
  };
  for (const DueCase& c : cases) EXPECT_EQ(nv::updateCheckDue(now, c.last), c.due) << c.last;
}

// Stands in for the shell's posted message: records arrive here from the
// worker threads and are taken on the test's thread, the "UI thread".
class Mailbox {
 public:
  void post(std::unique_ptr<nv::UpdateResult> result) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(result));
    arrived_.notify_one();
  }
  std::unique_ptr<nv::UpdateResult> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(60), [this] { return !results_.empty(); });
    if (results_.empty()) return nullptr;
    auto result = std::move(results_.front());
    results_.pop_front();
    return result;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::unique_ptr<nv::UpdateResult>> results_;
};

class AutomatedRun : public nvtest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    nv::updateBusy = false;
    nv::updateTestMode = false;
    ::setenv("NORVALE_FEED", server.url("/norvale/linux-x86_64.json").c_str(), 1);
    host.programPath = program;
    host.logLine = [this](const std::string& line) { log.push_back(line); };
    host.post = [box = mailbox](std::unique_ptr<nv::UpdateResult> result) { box->post(std::move(result)); };
  }
  void TearDown() override {
    ::unsetenv("NORVALE_FEED");
    ProgramFolder::TearDown();
  }

  void serveFeed(const std::string& feed) { server.serve("/norvale/linux-x86_64.json", {200, feed}); }

  // Hands every posted record to the automated run's handler until the run
  // ends, as the shell's event loop would; the exit code, or -1 when a record
  // does not arrive.
  int runToEnd() {
    for (;;) {
      auto result = mailbox->take();
      if (!result) return -1;
      if (auto code = nv::onUpdateTestResult(std::move(result), host)) return *code;
    }
  }

  std::string firstLine() const {
    return "update: running 0.3.2 (5), checking " + server.url("/norvale/linux-x86_64.json");
  }

  nvtest::LocalServer server;
  std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
  nv::UpdateHost host;
  std::vector<std::string> log;
};

TEST_F(AutomatedRun, NothingNewerEndsWithTwo) {
  serveFeed(R"({"version": "0.3.2", "build": 5, "url": "https://h/n"})");
  nv::runUpdateTest(host);
  EXPECT_TRUE(nv::updateTestMode);
  EXPECT_EQ(runToEnd(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{firstLine(), "update: none"}));
  EXPECT_FALSE(nv::updateBusy);
}

TEST_F(AutomatedRun, FeedErrorsEndWithOne) {
  struct Case {
    const char* feed;  // null: the feed is missing
    const char* line;
  };
  for (const Case& c : {Case{nullptr, "update: error the server answered 404"},
                        Case{"<html>maintenance</html>", "update: error the update list could not be read"}}) {
    log.clear();
    if (c.feed) serveFeed(c.feed);
    nv::runUpdateTest(host);
    EXPECT_EQ(runToEnd(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{firstLine(), c.line}));
  }
}

// Whatever key this build carries, a file signed over other bytes fails, and
// the program file is left as it was.
TEST_F(AutomatedRun, FoundUpdateWithABadSignatureEndsWithOneAndChangesNothing) {
  const std::string file = "#!/bin/sh\necho tampered\n";
  server.serve("/norvale-0.4.0", {200, file});
  serveFeed(R"({"version": "0.4.0", "build": 6, "url": ")" + server.url("/norvale-0.4.0") + R"(", "edSignature": ")" +
            nvtest::testSignature("the reviewed file") + R"(", "length": )" + std::to_string(file.size()) + "}");
  nv::runUpdateTest(host);
  EXPECT_EQ(runToEnd(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{
                     firstLine(), "update: found 0.4.0 (6)",
                     "update: error the download is not signed by Norvale's maker, so it was not installed"}));
  expectUntouched();
}

TEST_F(AutomatedRun, SecondCheckWhileBusyDoesNothing) {
  serveFeed(R"({"build": 5})");
  nv::updateTestMode = true;
  nv::checkForUpdates(true, host);
  nv::checkForUpdates(true, host);
  EXPECT_EQ(log, std::vector<std::string>{firstLine()});
  auto result = mailbox->take();
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->manual);
  EXPECT_EQ(nv::onUpdateTestResult(std::move(result), host), 2);
  // Once the result is handled the next check runs at once.
  nv::checkForUpdates(false, host);
  EXPECT_EQ(runToEnd(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{firstLine(), "update: none", firstLine(), "update: none"}));
}

}  // namespace
