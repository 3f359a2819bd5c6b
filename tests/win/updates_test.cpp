// The updater inside the shell: the daily stamp in the settings file, and
// the questions and messages of a check the user asks for, against a local
// feed and a stand-in program file.
#include "shell_fixture.h"
#include "update/local_server.h"
#include "update/marked_program.h"
#include "update/program_folder.h"
#include "update/test_key.h"
#include "win/commands.h"
#include "win/host.h"

#include <QFile>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// The path the shell asks for when NORVALE_FEED points at the local server; SetUp and serveFeed
// must use the same one, or each check would miss the feed.
const char* const kFeedPath = "/norvale/linux-x86_64.json";
// Build 6 matches the "build": 6 that offerUpdate puts in the feed, and build 5 below matches the
// copy that counts as newest in the manual cases.
const std::string kNewProgram = nvtest::markedProgram(6);
// The running copy's own file, which an install replaces.
const std::string kOldProgram = nvtest::markedProgram(5);

class UpdatesTest : public wintest::ShellTest {
 protected:
  // The busy and restart flags are globals that outlive a test, so they are reset here. The
  // program path is read after ShellTest::SetUp, and the old program is then written there with
  // mode 0750, which expectInstalled later looks for on the new file.
  void SetUp() override {
    ShellTest::SetUp();
    nv::updateBusy = false;
    win::restartOnExit = false;
    qputenv("NORVALE_FEED", QByteArray::fromStdString(server.url(kFeedPath)));
    program = win::updateHost.programPath;
    nvtest::put(program, kOldProgram);
    ::chmod(program.c_str(), 0750);
  }

  void TearDown() override {
    // A check still under way would report into the next test.
    EXPECT_TRUE(QTest::qWaitFor([] { return !nv::updateBusy; }, wintest::kPatience));
    // The variable belongs to the whole process and would otherwise point later tests at a server
    // that is gone.
    qunsetenv("NORVALE_FEED");
    win::restartOnExit = false;
    ShellTest::TearDown();
  }

  void serveFeed(const std::string& feed) { server.serve(kFeedPath, {200, feed}); }

  // A feed offering 0.4.0 (build 6) at a file the server holds.
  void offerUpdate(const std::string& file, const std::string& signature, const std::string& notes = "") {
    // The stated length is taken from the file itself, so it fits what the server sends; only the
    // signature can disagree. The strings are pasted into the JSON unescaped, so notes must hold
    // no quotes or backslashes.
    server.serve("/norvale-0.4.0", {200, file});
    serveFeed(R"({"version": "0.4.0", "build": 6, "url": ")" + server.url("/norvale-0.4.0") +
              R"(", "edSignature": ")" + signature + R"(", "length": )" + std::to_string(file.size()) +
              R"(, "notes": ")" + notes + R"("})");
  }

  // Until `count` boxes have been shown and no check or download is under way.
  bool waitForMessages(size_t count) {
    // Both halves are needed: a box can be up while a download still runs, and a check can be idle
    // before it has begun. More boxes than `count` also pass, so a test that needs an exact number
    // asserts it afterwards.
    return QTest::qWaitFor([&] { return messages.size() >= count && !nv::updateBusy; }, wintest::kPatience);
  }

  // Keeps a missing stamp apart from a stored 0, which toLongLong also returns for text it can't
  // read.
  std::optional<qlonglong> stamp() {
    const QVariant value = settings().value("LastUpdateCheck");
    return value.isValid() ? std::optional<qlonglong>(value.toLongLong()) : std::nullopt;
  }

  // An install leaves the previous program under ".old", so neither that file nor a ".new" one may
  // exist when nothing was installed.
  void expectProgramUntouched() {
    EXPECT_EQ(nvtest::contents(program), kOldProgram);
    EXPECT_FALSE(nvtest::exists(program + ".new"));
    EXPECT_FALSE(nvtest::exists(program + ".old"));
  }

  // The new file must carry the old one's mode, 0750 from SetUp, and the old program must survive
  // as ".old".
  void expectInstalled() {
    EXPECT_EQ(nvtest::contents(program), kNewProgram);
    EXPECT_EQ(nvtest::permissions(program), 0750u);
    EXPECT_EQ(nvtest::contents(program + ".old"), kOldProgram);
    EXPECT_FALSE(nvtest::exists(program + ".new"));
  }

  nvtest::LocalServer server;
  std::string program;
};

struct StampCase {
  const char* name;
  // Seconds subtracted from the present: 3600 is an hour back, while -3600 gives now + 3600, a
  // stamp in the future.
  std::optional<qlonglong> ago;  // none: no stamp yet
  bool due;
};

// The timer that startUpdates arms is never fired in the loop, so the stamp read there was written
// before any check ran.
TEST_F(UpdatesTest, AnOrdinaryStartChecksOnceADayAndStampsFirst) {
  start();
  // The exact day boundary is the updater's own test; these cases leave the
  // clock room to tick.
  const qlonglong now = std::time(nullptr);
  const StampCase cases[] = {
      {"never checked", std::nullopt, true},
      {"stamp ahead of the clock", -3600, true},
      {"an hour ago", 3600, false},
      {"a day ago", 86400, true},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the stamp of the previous case; without this, "never checked" could find one left by
    // start().
    settings().remove("LastUpdateCheck");
    if (c.ago) settings().setValue("LastUpdateCheck", now - *c.ago);
    // Put back for every case, because startUpdates must remove the leftover whether or not a
    // check is due.
    nvtest::put(program + ".old", kOldProgram);
    const size_t before = win::timers.size();
    win::startUpdates();
    EXPECT_FALSE(nvtest::exists(program + ".old"));
    if (!c.due) {
      EXPECT_EQ(stamp(), now - *c.ago);
      EXPECT_EQ(win::timers.size(), before);
      continue;
    }
    // The clock may have ticked since `now` was read, so a later stamp passes. A missing one
    // becomes 0 and fails.
    EXPECT_GE(stamp().value_or(0), now);
    ASSERT_EQ(win::timers.size(), before + 1);
    // Drops the timer with the highest id, taken to be the one just armed, so that no check starts
    // and the next case counts from a clean map.
    win::timers.erase(win::timers.rbegin()->first);
  }
}

TEST_F(UpdatesTest, TheDailyCheckFailsSilently) {
  serveFeed("<html>maintenance</html>");
  start();
  // With no stamp the check is due, so startUpdates arms a timer.
  settings().remove("LastUpdateCheck");
  // Gives the message a value, so that finding it empty at the end means something.
  editor->flash("Fillet: pick an edge", 0);
  win::startUpdates();
  ASSERT_FALSE(win::timers.empty());
  // Fired by hand instead of waiting out its delay. The check is then under way, and its answer
  // comes in while the wait below runs the event loop.
  win::fireTimer(win::timers.rbegin()->first);
  EXPECT_TRUE(nv::updateBusy);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !nv::updateBusy; }, wintest::kPatience));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(editor->message, "");
}

// One server answer and the single box it must lead to.
struct ManualCase {
  const char* name;
  const char* feed;  // null: no feed on the server
  QMessageBox::Icon icon;
  const char* text;
};

TEST_F(UpdatesTest, AManualCheckAlwaysAnswersAndLeavesTheStampAlone) {
  start();
  // Read after start(), so a stamp written during start-up doesn't count as a change.
  const std::optional<qlonglong> stampBefore = stamp();
  // A build given as the text "6" isn't taken for the number 6, so that feed offers nothing even
  // though 6 is above 5.
  const ManualCase cases[] = {
      {"nothing newer", R"({"version": "0.3.2", "build": 5})", QMessageBox::Information,
       "You have the newest Norvale (0.3.2)."},
      {"build as text", R"({"build": "6", "url": "https://h/n"})", QMessageBox::Information,
       "You have the newest Norvale (0.3.2)."},
      {"not JSON", "<html>maintenance</html>", QMessageBox::Warning,
       "The update did not work: the update list could not be read."},
      {"no feed", nullptr, QMessageBox::Warning, "The update did not work: the server answered 404."},
  };
  for (const ManualCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the box of the previous case would satisfy the wait below at once.
    messages.clear();
    if (c.feed)
      serveFeed(c.feed);
    else
      server.serve(kFeedPath, {404, "gone"});
    win::onCommand(123);
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, c.icon);
    EXPECT_EQ(messages[0].caption, "Norvale Update");
    EXPECT_EQ(messages[0].text, c.text);
    EXPECT_EQ(messages[0].buttons, QMessageBox::Ok);
  }
  // A check by hand must not put off the next daily one.
  EXPECT_EQ(stamp(), stampBefore);
}

TEST_F(UpdatesTest, ADeclinedUpdateChangesNothingAndTheNextCheckRunsAtOnce) {
  start();
  answer = QMessageBox::No;
  offerUpdate(kNewProgram, nvtest::testSignature(kNewProgram));
  win::onCommand(123);
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(messages[0].icon, QMessageBox::Information);
  EXPECT_EQ(messages[0].caption, "Norvale Update");
  // Without notes the question follows the versions directly; the second offer below shows the
  // notes as a paragraph of their own in between.
  EXPECT_EQ(messages[0].text, "Norvale 0.4.0 is available. You have 0.3.2.\n\nDownload and install it now?");
  EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);

  offerUpdate(kNewProgram, nvtest::testSignature(kNewProgram), "Faster fillets.");
  win::onCommand(123);
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(messages[1].text,
            "Norvale 0.4.0 is available. You have 0.3.2.\n\nFaster fillets.\n\nDownload and install it now?");
  // Not busy: no download was started.
  expectProgramUntouched();
}

// The update an automatic check found: the download's failure is shown too.
TEST_F(UpdatesTest, ATamperedDownloadWarnsAndChangesNothing) {
  start();
  answer = QMessageBox::Yes;
  server.serve("/norvale-0.4.0", {200, kNewProgram});
  // Built by hand in place of a feed answer. The signature is a real one, but made over other
  // bytes than the server sends, so only the comparison with the downloaded file can reject it.
  auto found = std::make_unique<nv::UpdateResult>();
  found->status = nv::kUpdateAvailable;
  found->version = "0.4.0";
  found->build = 6;
  found->url = server.url("/norvale-0.4.0");
  found->edSignature = nvtest::testSignature("the reviewed file");
  // Set as it would be while a check runs, since no check was started here.
  nv::updateBusy = true;
  // Takes ownership of the result, asks the question and starts the download before it returns,
  // which is why the next lines can look without waiting.
  win::onUpdateResult(std::move(found));
  // The download's answer can only arrive through the event loop.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(editor->message, "Downloading Norvale 0.4.0\u2026");
  EXPECT_TRUE(nv::updateBusy);
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(messages[1].icon, QMessageBox::Warning);
  EXPECT_EQ(messages[1].text,
            "The update did not work: the download is not signed by Norvale's maker, so it was not installed.");
  // The "Downloading" text must not stay behind after a failure.
  EXPECT_EQ(editor->message, "");
  expectProgramUntouched();
}

// Runs a whole accepted update through three boxes in order: the offer, the restart question and
// the save prompt. The tests differ only in the answer to the last.
class InstalledUpdate : public UpdatesTest {
 protected:
  // Accepts the update and the restart, with the model changed so that the
  // close asks to save, and answers that question with `saveAnswer`.
  void installAndRestart(QMessageBox::StandardButton saveAnswer) {
    start();
    nvtest::box(*editor);
    editor->dirty = true;
    // Replaces the fixture's handler because the boxes need different answers: Yes to all but the
    // save prompt.
    win::dialogs().showMessage = [this, saveAnswer](QMessageBox::Icon icon, const QString& caption,
                                                    const QString& text, QMessageBox::StandardButtons buttons) {
      messages.push_back({icon, caption, text, buttons});
      // Copied while the question is up, since closing may change the message later.
      if (text.endsWith("Restart Norvale now?")) statusAtRestartQuestion = editor->message;
      if (!text.startsWith("Save changes")) return QMessageBox::Yes;
      // The restart must already be requested when the close asks to save; a cancel then has to
      // take it back.
      restartAskedAtPrompt = win::restartOnExit;
      return saveAnswer;
    };
    offerUpdate(kNewProgram, nvtest::testSignature(kNewProgram));
    win::onCommand(123);
    ASSERT_TRUE(QTest::qWaitFor([this] { return messages.size() == 3; }, wintest::kPatience));
    EXPECT_EQ(messages[1].icon, QMessageBox::Question);
    EXPECT_EQ(messages[1].text, "Norvale 0.4.0 is installed. Restart Norvale now?");
    EXPECT_EQ(messages[1].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(messages[2].text, "Save changes to Untitled?");
    EXPECT_TRUE(restartAskedAtPrompt);
    EXPECT_EQ(statusAtRestartQuestion, "Norvale 0.4.0 is installed. It starts the next time you open Norvale.");
    // The program is replaced before the restart question, so this holds whatever the save prompt
    // was answered.
    expectInstalled();
  }

  // Starts false, so a save prompt that never came fails the check as well.
  bool restartAskedAtPrompt = false;
  std::string statusAtRestartQuestion;
};

TEST_F(InstalledUpdate, CancellingTheSavePromptCancelsTheRestart) {
  installAndRestart(QMessageBox::Cancel);
  EXPECT_FALSE(win::restartOnExit);
  EXPECT_TRUE(win::App::mainWindow->isVisible());
}

TEST_F(InstalledUpdate, ClosingWithoutSavingKeepsTheRestart) {
  installAndRestart(QMessageBox::No);
  // Waits, because the window need not be hidden yet when the save prompt has been answered.
  EXPECT_TRUE(QTest::qWaitFor([] { return !win::App::mainWindow->isVisible(); }, wintest::kPatience));
  EXPECT_TRUE(win::restartOnExit);
}

}  // namespace
