#include "shell_fixture.h"

#include "win/self_test.h"

#include <QImage>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using wintest::fileText;
using wintest::ShellTest;

// Runs the application's event loop until something ends it; the loop's
// exit code, or -99 when nothing did within the tests' patience.
int runEventLoop() {
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
  limit.start(wintest::kPatience);
  return QApplication::exec();
}

// Distinct colours inside `area` of the picture.
size_t coloursIn(const QImage& picture, const QRect& area) {
  std::set<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) colours.insert(picture.pixel(x, y));
  return colours.size();
}

TEST_F(ShellTest, LogLinesAreAppendedToAnExistingLog) {
  win::logPath = win::narrow(folder.filePath("run.log"));
  ASSERT_TRUE(nv::writeFileAtomic(win::logPath, "earlier\n"));
  testing::internal::CaptureStdout();
  win::logLine("first");
  win::logLine("zweite \xC3\xBC");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nzweite \xC3\xBC\n");
  EXPECT_EQ(fileText(folder.filePath("run.log")), "earlier\nfirst\nzweite \xC3\xBC\n");
  // A log that cannot be written still leaves standard output.
  win::logPath = win::narrow(folder.filePath("no/such/folder/run.log"));
  testing::internal::CaptureStdout();
  win::logLine("still");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still\n");
}

TEST_F(ShellTest, SnapshotOfAModelledPartIsOpaqueAtTheClientSize) {
  start({"norvale", writeModelFile("bracket.norvale")});
  const QString path = QString(NV_BUILD_DIR) + "/shell_snapshot.png";
  QFile::remove(path);
  testing::internal::CaptureStdout();
  win::takeSnapshot(path, false, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "snapshot " + win::narrow(path) + "\n");
  const QImage picture(path);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), win::App::mainWindow->centralWidget()->size());
  EXPECT_FALSE(picture.hasAlphaChannel());
  const QRect view = win::App::view->geometry();
  EXPECT_GT(coloursIn(picture, view), 50u);
  // The gap below the toolbar shows the window's grey.
  EXPECT_EQ(picture.pixel(5, view.top() - 1), qRgb(200, 200, 200));
}

TEST_F(ShellTest, UnwritableSnapshotLogsTheFailureAndEndsTheRunWithOne) {
  start();
  win::logPath = win::narrow(folder.filePath("run.log"));
  const QString path = folder.filePath("missing/folder/shot.png");
  QTimer::singleShot(0, [path] { win::takeSnapshot(path, false, 0); });
  EXPECT_EQ(runEventLoop(), 1);
  EXPECT_EQ(fileText(folder.filePath("run.log")), "snapshot failed: " + win::narrow(path) + "\n");
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ShellTest, FinishedRunEndsWithTheResultAfterTheSnapshot) {
  start();
  const QString path = folder.filePath("shot.png");
  QTimer::singleShot(0, [path] { win::takeSnapshot(path, true, 3); });
  EXPECT_EQ(runEventLoop(), 1);
  QTimer::singleShot(0, [path] { win::takeSnapshot(path, true, 0); });
  EXPECT_EQ(runEventLoop(), 0);
  EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ShellTest, UnknownSceneLogsTheStartLineTakesTheSnapshotAndStaysOpen) {
  const QString log = folder.filePath("run.log");
  const QString shot = folder.filePath("shot.png");
  qputenv("NORVALE_LOG", log.toUtf8());
  qputenv("NORVALE_SCENE", "no-such-scene");
  qputenv("NORVALE_SNAPSHOT", shot.toUtf8());
  QElapsedTimer clock;
  clock.start();
  start();
  // The scene starts half a second after start-up, not before; a loaded
  // machine can only make it later.
  qint64 firstLine = -1;
  // Once the picture is logged, the test ends the loop itself a little later.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const std::string text = fileText(log);
    if (firstLine < 0 && !text.empty()) firstLine = clock.elapsed();
    if (text.find("snapshot") == std::string::npos) return;
    poll.stop();
    QTimer::singleShot(300, [] { QCoreApplication::exit(-98); });
  });
  poll.start(20);
  EXPECT_EQ(runEventLoop(), -98);
  EXPECT_GE(firstLine, 500);
  EXPECT_EQ(fileText(log), "Norvale 0.3.2 (build 5)\nsnapshot " + win::narrow(shot) + "\n");
  EXPECT_TRUE(QFile::exists(shot));
  EXPECT_EQ(QImage(shot).size(), win::App::mainWindow->centralWidget()->size());
}

}  // namespace
