// The built program, started as a user or a script starts it, on the
// virtual display.
#include "program_run.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class ProgramTest : public wintest::ProgramRun {
 protected:
  void launch(const QStringList& arguments, const QString& snapshot) {
    QProcessEnvironment environment = runEnvironment();
    environment.insert("NORVALE_SCENE", "no-such-scene");
    environment.insert("NORVALE_SNAPSHOT", snapshot);
    program.setProcessEnvironment(environment);
    program.start(NV_PROGRAM, arguments);
    ASSERT_TRUE(program.waitForStarted(wintest::kPatience));
  }

  // Waits until the program shows a window with this title (other tests may
  // have windows of the same title on the display).
  bool waitForTitle(const QString& title) {
    const QString quoted = "\"" + title + "\"";
    return QTest::qWaitFor(
        [&] {
          for (const QString& line : run("xwininfo", {"-root", "-tree"}).split('\n')) {
            if (!line.contains(quoted + ":")) continue;
            const QString id = line.trimmed().section(' ', 0, 0);
            const QString pid = run("xprop", {"-id", id, "_NET_WM_PID"}).section('=', 1).trimmed();
            if (pid == QString::number(program.processId())) return true;
          }
          return false;
        },
        wintest::kPatience);
  }

  static QString run(const QString& command, const QStringList& arguments) {
    QProcess process;
    process.start(command, arguments);
    process.waitForFinished(wintest::kPatience);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  bool waitForLog(const std::string& part) {
    return QTest::qWaitFor([&] { return log().find(part) != std::string::npos; }, wintest::kPatience);
  }
};

TEST_F(ProgramTest, StartedWithAModelItShowsItAndSavesItsPicture) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  nvtest::boxWithCylinder(editor);
  const QString model = folder.filePath("bracket.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), nv::saveModel(editor.model, {}, {})));
  // Kept in the build folder for a person to look at.
  const QString snapshot = QString(NV_BUILD_DIR) + "/norvale_window.png";
  QFile::remove(snapshot);

  launch({model}, snapshot);
  EXPECT_TRUE(waitForTitle("bracket - Norvale"));
  ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
  EXPECT_EQ(log(), "Norvale 0.3.2 (build 5)\nsnapshot " + snapshot.toStdString() + "\n");

  const QImage picture = wintest::windowPicture(snapshot);
  ASSERT_FALSE(picture.isNull());
  std::set<QRgb> colours;
  for (int y = 45; y < picture.height() - 70; y += 3)
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 50u);
  // An unknown scene leaves the program open.
  EXPECT_FALSE(program.waitForFinished(500));
}

TEST_F(ProgramTest, APictureThatCannotBeSavedEndsTheRunWithOne) {
  const QString snapshot = folder.filePath("no/such/folder/shot.png");
  launch({}, snapshot);
  EXPECT_TRUE(waitForTitle("Untitled - Norvale"));
  ASSERT_TRUE(program.waitForFinished(wintest::kPatience));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_EQ(log(), "Norvale 0.3.2 (build 5)\nsnapshot failed: " + snapshot.toStdString() + "\n");
}

// Under a file-size limit smaller than the window's picture, writing the
// picture fails as on a full disk: the program reports it and ends normally
// (not by SIGXFSZ), and leaves no temporary file.
TEST_F(ProgramTest, AWriteBeyondTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  const QString snapshot = folder.filePath("shot.png");
  QProcessEnvironment environment = runEnvironment();
  environment.insert("NORVALE_SCENE", "no-such-scene");
  environment.insert("NORVALE_SNAPSHOT", snapshot);
  program.setProcessEnvironment(environment);
  program.start("prlimit", {"--fsize=4096", NV_PROGRAM});
  ASSERT_TRUE(program.waitForStarted(wintest::kPatience));
  ASSERT_TRUE(program.waitForFinished(2 * wintest::kPatience));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_EQ(log(), "Norvale 0.3.2 (build 5)\nsnapshot failed: " + snapshot.toStdString() + "\n");
  EXPECT_FALSE(QFile::exists(snapshot));
  EXPECT_FALSE(QFile::exists(snapshot + ".tmp"));
}

}  // namespace
