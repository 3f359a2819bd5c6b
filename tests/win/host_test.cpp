/*
 * Checks the host through which the editor reaches the window system: redraw and status calls,
 * timers, context menus, the save dialog and warnings. Each timer takes its id from timerCounter
 * and waits in win::timers until fireTimer() runs it and takes it out. Popups, file choosers and
 * message boxes are answered by the fixture, which records what was asked and returns popupChoice
 * or chosenPath, so a test sets those before the call.
 */
#include "shell_fixture.h"

#include "win/host.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wintest::ShellTest;

// A plain TEST, without the shell fixture, since it needs a process in which no main window exists
// at this point.
TEST(HostWithoutWindowsTest, CallsBeforeTheWindowsExistDoNothing) {
  ASSERT_EQ(win::App::mainWindow, nullptr);
  win::WinHost& host = win::App::host;
  bool ran = false;
  host.redraw();
  host.statusChanged();
  host.historyChanged();
  host.toolChanged();
  host.cursorChanged();
  const size_t pending = win::timers.size();
  host.after(0, [&ran] { ran = true; });
  // A zero-delay timer would have gone off in this pass of the event loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  // The action was dropped, not kept for later, so it cannot run once windows appear.
  EXPECT_EQ(win::timers.size(), pending);
  // An editor builds against the host with no windows at all.
  nv::Editor editor(host);
  EXPECT_EQ(editor.activeIndex, 0);
}

TEST_F(ShellTest, EqualDelaysFireInIdOrderOnceEach) {
  start();
  std::vector<std::string> fired;
  // The counter holds the id that the next timer will get, so a, b and c become first, first + 1
  // and first + 2.
  const std::uint64_t first = win::timerCounter;
  win::App::host.after(0.05, [&] { fired.push_back("a"); });
  win::App::host.after(0.05, [&] { fired.push_back("b"); });
  win::App::host.after(0.01, [&] { fired.push_back("c"); });
  EXPECT_EQ(win::timerCounter, first + 3);
  EXPECT_EQ(win::timers.size(), 3u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() >= 3; }, wintest::kPatience));
  // c is due after 10 ms and comes first although it was set last; a and b share a delay of 50 ms,
  // so the lower id goes first.
  EXPECT_EQ(fired, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_TRUE(win::timers.empty());
}

TEST_F(ShellTest, AnActionMaySetATimerFromInsideItsRun) {
  start();
  int runs = 0;
  const std::uint64_t first = win::timerCounter;
  win::App::host.after(0.01, [&] {
    ++runs;
    // Adds to the pending timers while one of them is being run, so running an action must not
    // rely on that collection staying unchanged.
    win::App::host.after(0.01, [&] { ++runs; });
  });
  EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 2; }, wintest::kPatience));
  // Nothing left pending, so nothing runs a third time.
  EXPECT_TRUE(win::timers.empty());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(win::timerCounter, first + 2);
}

TEST_F(ShellTest, AnIdNotPendingIsIgnoredAndNothingRunsTwice) {
  start();
  int runs = 0;
  const std::uint64_t id = win::timerCounter;
  // Ten seconds is far longer than the test takes, so the action runs only through the direct
  // calls below.
  win::App::host.after(10, [&] { ++runs; });
  win::fireTimer(id);
  // The first call took the entry out, so the same id now finds nothing, just like an id that was
  // not handed out.
  win::fireTimer(id);
  win::fireTimer(id + 1000);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(win::timers.empty());
}

TEST_F(ShellTest, ContextMenuRunsTheChosenEntryFromItsOwnCopy) {
  start();
  std::vector<std::string> ran;
  // The choice is an index from zero, so 1 picks Delete; -1 below stands for a menu closed without
  // a choice.
  popupChoice = 1;
  win::App::host.showMenu({{"Hide", [&] { ran.push_back("hide"); }},
                           {"Delete", [&] { ran.push_back("delete"); }}});
  EXPECT_EQ(popupLabels, (QStringList{"Hide", "Delete"}));
  EXPECT_EQ(ran, std::vector<std::string>{"delete"});
  // The list passed in was a temporary and is gone by now, while the host's own copy still holds
  // both entries.
  ASSERT_EQ(win::popupItems.size(), 2u);

  popupChoice = -1;
  win::App::host.showMenu({});
  EXPECT_TRUE(popupLabels.isEmpty());
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(ShellTest, ExportSaveDialogOffersOneFilterForTheExtension) {
  start();
  chosenPath = folder.filePath("out.stl");
  EXPECT_EQ(win::App::host.askSavePath("bracket", "stl"), win::narrow(chosenPath));
  win::App::host.askSavePath("bracket", "3mf");
  win::App::host.askSavePath("bracket", "obj");
  ASSERT_EQ(fileRequests.size(), 3u);
  EXPECT_TRUE(fileRequests[0].save);
  EXPECT_EQ(fileRequests[0].initialName, "bracket");
  EXPECT_EQ(fileRequests[0].filter, "STL mesh (*.stl)");
  EXPECT_EQ(fileRequests[0].defaultExtension, "stl");
  EXPECT_EQ(fileRequests[1].filter, "3MF for slicers (*.3mf)");
  EXPECT_EQ(fileRequests[2].filter, "3MF for slicers (*.3mf) (*.obj)");
  // An empty path is what a cancelled chooser gives, and it reaches the caller as an empty string.
  chosenPath.clear();
  EXPECT_EQ(win::App::host.askSavePath("bracket", "stl"), "");
}

TEST_F(ShellTest, WarningIsAnOkBoxCaptionedNorvale) {
  start();
  win::App::host.warn("Nothing to export.");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
  EXPECT_EQ(messages[0].caption, "Norvale");
  EXPECT_EQ(messages[0].text, "Nothing to export.");
  EXPECT_EQ(messages[0].buttons, QMessageBox::Ok);
}

}  // namespace
