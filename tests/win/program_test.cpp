// The built program, started as a user or a script starts it, on the
// virtual display.
#include "program_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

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
  bool waitForTitle(const QString& title, int patience = wintest::kPatience) {
    const QString quoted = "\"" + title + "\"";
    bool ended = false;
    const bool seen = QTest::qWaitFor(
        [&] {
          if (program.state() == QProcess::NotRunning) return ended = true;
          for (const QString& line : run("xwininfo", {"-root", "-tree"}).split('\n')) {
            if (!line.contains(quoted + ":")) continue;
            const QString id = line.trimmed().section(' ', 0, 0);
            const QString pid = run("xprop", {"-id", id, "_NET_WM_PID"}).section('=', 1).trimmed();
            if (pid == QString::number(program.processId())) return true;
          }
          return false;
        },
        patience);
    return seen && !ended;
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

// Started with a pipe or a device in place of a model, the program says why
// at once instead of waiting for good on a read that never ends, and goes on
// with its untitled document.
TEST_F(ProgramTest, StartedWithWhatIsNotAFileItSaysWhyAndStaysOpen) {
  const QString fifo = folder.filePath("pipe.norvale");
  ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
  for (const QString& path : {fifo, QString("/dev/zero")}) {
    SCOPED_TRACE(path.toStdString());
    launch({path}, folder.filePath("shot.png"));
    // The error box, over the main window.
    EXPECT_TRUE(waitForTitle("Norvale"));
    EXPECT_TRUE(waitForTitle("Untitled - Norvale"));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(wintest::kPatience);
  }
}

// A desktop list of recent files turned off by a link to /dev/null stays
// off when the program opens a model.
TEST_F(ProgramTest, ARecentListTurnedOffByALinkStaysOff) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  nvtest::boxWithCylinder(editor);
  const QString model = folder.filePath("bracket.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), nv::saveModel(editor.model, {}, {})));
  const QString list = folder.filePath("data/recently-used.xbel");
  ASSERT_TRUE(QDir().mkpath(folder.filePath("data")));
  ASSERT_TRUE(QFile::link("/dev/null", list));
  // The picture is taken after the open has finished, recording included.
  const QString snapshot = folder.filePath("shot.png");
  launch({model}, snapshot);
  EXPECT_TRUE(waitForTitle("bracket - Norvale"));
  ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
  const QFileInfo info(list);
  EXPECT_TRUE(info.isSymLink());
  EXPECT_EQ(info.symLinkTarget(), "/dev/null");
  EXPECT_FALSE(QFile::exists(list + ".tmp"));
}

// The most address space the process has held so far, in bytes; 0 when unknown.
qint64 peakAddressSpace(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmPeak:")) return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}

// Opening a file that needs far more memory than an address-space limit
// leaves: the open fails whole, and the program stays, shows why and keeps
// its untitled document. The limit is what the program held to start and
// draw a small model, plus a margin: 128 MB, less than the file's text (about
// 220 MB), fails the read; 512 MB fails the rebuild of 200,000 sketch steps,
// which needs several times that. One malloc arena for all threads keeps the
// start-up's address space the same however many threads the drawing starts
// (each arena reserves 64 MB), so the limit leaves the same room on any machine.
TEST_F(ProgramTest, AnOpenThatRunsOutOfMemoryShowsWhyAndKeepsTheDocument) {
  const QString small = folder.filePath("small.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(small.toStdString(),
                                  nv::saveModel(3, {nvtest::rectSketch(1, 0, 0, 40, 30)}, {}, {})));
  const QString snapshot = folder.filePath("small.png");
  QProcessEnvironment environment = runEnvironment();
  environment.insert("MALLOC_ARENA_MAX", "1");
  environment.insert("NORVALE_SCENE", "no-such-scene");
  environment.insert("NORVALE_SNAPSHOT", snapshot);
  program.setProcessEnvironment(environment);
  program.start(NV_PROGRAM, {small});
  ASSERT_TRUE(program.waitForStarted(wintest::kPatience));
  ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
  const qint64 started = peakAddressSpace(program.processId());
  ASSERT_GT(started, 0);
  program.kill();
  program.waitForFinished(wintest::kPatience);

  std::vector<nv::Feature> steps;
  for (int id = 1; id <= 200000; ++id) steps.push_back(nvtest::rectSketch(id, id % 100, id / 100, 5, 5));
  const QString big = folder.filePath("big.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(big.toStdString(), nv::saveModel(200001, steps, {}, {})));
  steps.clear();

  environment.remove("NORVALE_SCENE");
  environment.remove("NORVALE_SNAPSHOT");
  program.setProcessEnvironment(environment);
  for (const qint64 margin : {128, 512}) {
    SCOPED_TRACE(margin);
    program.start("prlimit", {"--as=" + QString::number(started + (margin << 20)), NV_PROGRAM, big});
    ASSERT_TRUE(program.waitForStarted(wintest::kPatience));
    // The error box, over the main window that kept its title.
    EXPECT_TRUE(waitForTitle("Norvale", 5 * wintest::kPatience));
    EXPECT_TRUE(waitForTitle("Untitled - Norvale"));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(wintest::kPatience);
  }
}

}  // namespace
