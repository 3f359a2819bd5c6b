// The built program, started as a user or a script starts it, on the
// virtual display.
#include "program_run.h"
#include "run_command.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using wintest::namesIn;

class ProgramTest : public wintest::ProgramRun {
 protected:
  // With `oneMallocArena`, every thread allocates from one arena, so the
  // program's address space does not vary with the drawing's threads (each
  // arena reserves 64 MB) and an address-space limit leaves the same room on
  // any machine.
  // With an address-space limit above 0, the program starts under it.
  void launch(const QStringList& arguments, const QString& snapshot, bool oneMallocArena = false,
              qint64 addressSpaceLimit = 0) {
    QProcessEnvironment environment = runEnvironment();
    // The file dialogs remember their folder in the user's settings: here
    // the test's own.
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    if (oneMallocArena) environment.insert("MALLOC_ARENA_MAX", "1");
    environment.insert("NORVALE_SCENE", "no-such-scene");
    environment.insert("NORVALE_SNAPSHOT", snapshot);
    program.setProcessEnvironment(environment);
    if (addressSpaceLimit > 0) {
      program.start("prlimit", QStringList{"--as=" + QString::number(addressSpaceLimit), NV_PROGRAM} + arguments);
    } else {
      program.start(NV_PROGRAM, arguments);
    }
    ASSERT_TRUE(program.waitForStarted(wintest::kPatience));
  }

  // A model file of the box with a cylinder on top, bracket.norvale in the
  // test's folder; its path.
  QString writeBracket() {
    nvtest::FakeHost host;
    nv::Editor editor(host);
    nvtest::boxWithCylinder(editor);
    const QString model = folder.filePath("bracket.norvale");
    EXPECT_TRUE(nv::writeFileAtomic(model.toStdString(), nv::saveModel(editor.model, {}, {})));
    return model;
  }

  // Opens `model`, whose sketch fills the middle of the view, in the
  // program, with the snapshot beside it as <stem>.png, and hides the sketch:
  // an unsaved change. The main window's X id; empty when it did not come.
  QString openWithAnUnsavedChange(const QString& model, bool oneMallocArena = false) {
    const QString stem = QFileInfo(model).completeBaseName();
    const QString snapshot = folder.filePath(stem + ".png");
    launch({model}, snapshot, oneMallocArena);
    if (!waitForLog("snapshot " + snapshot.toStdString() + "\n")) return {};
    const QString window = waitForWindow(stem + " - Norvale");
    if (window.isEmpty() || !click(window, 590, 400) || !pressKeys(window, {"Control_L", "Shift_L", "h"}) ||
        !waitForTitle("*" + stem + " - Norvale"))
      return {};
    return window;
  }

  // A block with its 12 edges rounded, saved hidden, at `model`.
  static void writeRoundedBlock(const QString& model) {
    nvtest::FakeHost host;
    nv::Editor editor(host);
    nvtest::box(editor);
    const nv::Body& box = *editor.scene().bodies.at(2);
    std::vector<nv::ShapeRef> edges;
    for (int e = 0; e < box.edgeCount(); ++e) {
      nv::V3 middle;
      ASSERT_TRUE(box.edgeMidpoint(e, middle));
      edges.push_back({2, false, box.edgeName(e), middle, {}});
    }
    ASSERT_EQ(edges.size(), 12u);
    editor.model.addFeature(nvtest::blend(3, nv::kFillet, edges, 4));
    ASSERT_EQ(editor.scene().bodies.at(2)->faceCount(), 26);
    ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), nv::saveModel(editor.model, {2}, {})));
  }

  // Opens the rounded block of writeRoundedBlock in the program, with one
  // malloc arena, and shows it with Unhide All: an unsaved change. The main
  // window's X id; empty when it did not come.
  QString openRoundedBlockAndUnhideIt(const QString& model) {
    const QString stem = QFileInfo(model).completeBaseName();
    const QString snapshot = folder.filePath(stem + ".png");
    launch({model}, snapshot, true);
    if (!waitForLog("snapshot " + snapshot.toStdString() + "\n")) return {};
    const QString window = waitForWindow(stem + " - Norvale");
    if (window.isEmpty() || !pressKeys(window, {"Control_L", "Shift_L", "u"}) ||
        !waitForTitle("*" + stem + " - Norvale"))
      return {};
    return window;
  }

  // Waits until the program shows a window with this title (other tests may
  // have windows of the same title on the display); its X id, empty when
  // none came or the program ended.
  QString waitForWindow(const QString& title, int patience = wintest::kPatience) {
    QString window;
    const bool seen = QTest::qWaitFor(
        [&] {
          if (program.state() == QProcess::NotRunning) return true;
          window = windowTitled(title);
          return !window.isEmpty();
        },
        patience);
    return seen && program.state() != QProcess::NotRunning ? window : QString();
  }

  // The X id of the program's window with this title now, empty when it
  // shows none.
  QString windowTitled(const QString& title) {
    const QString quoted = "\"" + title + "\"";
    for (const QString& line : run("xwininfo", {"-root", "-tree"}).split('\n')) {
      if (!line.contains(quoted + ":")) continue;
      const QString id = line.trimmed().section(' ', 0, 0);
      const QString pid = run("xprop", {"-id", id, "_NET_WM_PID"}).section('=', 1).trimmed();
      if (pid == QString::number(program.processId())) return id;
    }
    return QString();
  }

  bool waitForTitle(const QString& title, int patience = wintest::kPatience) {
    return !waitForWindow(title, patience).isEmpty();
  }

  // Waits until the window is gone from the display.
  bool waitForGone(const QString& window) {
    return QTest::qWaitFor([&] { return !run("xwininfo", {"-root", "-tree"}).contains(" " + window + " "); },
                           wintest::kPatience);
  }

  // Input to a window as a user gives it, after giving it the keyboard
  // focus: a chord of keys (X key names), or a click at a point of it.
  static bool pressKeys(const QString& window, const QStringList& keys) {
    return xInput(window, QStringList{"keys"} + keys);
  }
  static bool click(const QString& window, int x, int y, int times = 1) {
    return xInput(window, {"click", QString::number(x), QString::number(y), QString::number(times)});
  }
  static bool xInput(const QString& window, const QStringList& input) {
    const QString helper = QFileInfo(__FILE__).dir().filePath("x_input.py");
    return QProcess::execute("python3", QStringList{helper, window} + input) == 0;
  }

  static QString run(const QString& command, const QStringList& arguments) {
    QProcess process;
    process.start(command, arguments);
    process.waitForFinished(wintest::kPatience);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  // Whether a message box shows `text`: its text, selected with three clicks
  // on its first line, reaches the display's selection.
  static bool showsText(const QString& box, const QString& text) {
    if (!click(box, 80, 20, 3)) return false;
    const bool shown = QTest::qWaitFor(
        [&] { return QApplication::clipboard()->text(QClipboard::Selection) == text; }, wintest::kPatience);
    if (!shown) ADD_FAILURE() << "the box shows " << QApplication::clipboard()->text(QClipboard::Selection).toStdString();
    return shown;
  }

  bool waitForLog(const std::string& part) {
    return QTest::qWaitFor([&] { return log().find(part) != std::string::npos; }, wintest::kPatience);
  }
};

TEST_F(ProgramTest, StartedWithAModelItShowsItAndSavesItsPicture) {
  const QString model = writeBracket();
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
  EXPECT_EQ(namesIn(folder.path()), "run.log");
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
  const QString model = writeBracket();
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
  EXPECT_EQ(namesIn(folder.filePath("data")), "recently-used.xbel");
}

// A model opened through a symbolic link and saved: the file the link leads
// to gets the new content, and the link stays a link (a save replaced it with
// a plain file and left the linked one as it was).
TEST_F(ProgramTest, ASaveThroughALinkWritesTheLinkedFile) {
  ASSERT_TRUE(QDir(folder.path()).mkpath("models"));
  ASSERT_TRUE(QDir(folder.path()).mkpath("desk"));
  const std::string saved = nv::saveModel(3, {nvtest::rectSketch(1, 0, 0, 40, 30)}, {}, {});
  const QString real = folder.filePath("models/bracket.norvale");
  // With a line feed at the end, which a save does not write.
  ASSERT_TRUE(nv::writeFileAtomic(real.toStdString(), saved + "\n"));
  const QString link = folder.filePath("desk/part.norvale");
  ASSERT_TRUE(QFile::link("../models/bracket.norvale", link));
  const QString snapshot = folder.filePath("shot.png");
  launch({link}, snapshot);
  ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
  const QString window = waitForWindow("part - Norvale");
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return wintest::fileText(real) == saved; }, wintest::kPatience));
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
  EXPECT_EQ(program.state(), QProcess::Running);
}

// The address space of a process, in bytes, from its status: "VmPeak" the
// most it has held so far, "VmSize" what it holds now; 0 when unknown.
qint64 addressSpace(qint64 pid, const QByteArray& figure) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(figure + ":"))
      return line.mid(figure.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}

// A model file as the program saved it, read back.
struct SavedModel {
  explicit SavedModel(const QString& path) {
    nv::loadModel(wintest::fileText(path), nextId, steps, &hiddenBodies, &hiddenSketches);
  }
  int nextId = 0;
  std::vector<nv::Feature> steps;
  std::set<int> hiddenBodies, hiddenSketches;
};

// Whether every thread of the process is asleep, waiting for something to
// do: it has finished what it was given.
bool allThreadsSleep(qint64 pid) {
  const QString tasks = QString("/proc/%1/task").arg(pid);
  const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (ids.isEmpty()) return false;
  for (const QString& id : ids) {
    QFile stat(tasks + "/" + id + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // The state follows the command name, which is in parentheses.
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0 || line.mid(close + 2, 1) != "S") return false;
  }
  return true;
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
  launch({small}, snapshot, true);
  QProcessEnvironment environment = program.processEnvironment();
  ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
  const qint64 started = addressSpace(program.processId(), "VmPeak");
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

// Saving a model whose text does not fit in the memory left fails like a
// full disk: the program shows why and stays, with its changes, and the file
// keeps its content (the save ended the program with std::bad_alloc). So
// does the save that New asks for, and New is then cancelled. The limit
// comes once the model is open, drawn and changed: what the program holds
// then plus 32 MB, far less than the model text of a million hidden ids
// needs (an entry of some 100 bytes per id). One malloc arena, as above.
TEST_F(ProgramTest, ASaveThatRunsOutOfMemoryShowsWhyAndKeepsTheWorkAndTheFile) {
  std::set<int> hidden;
  for (int id = 1000; id < 1001000; ++id) hidden.insert(id);
  // A line feed at the end, which a save would not write, tells the old file
  // from a new one.
  const std::string text = nv::saveModel(3, {nvtest::rectSketch(1, 0, 0, 40, 30)}, hidden, {}) + "\n";
  hidden.clear();
  const QString model = folder.filePath("big.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), text));
  const QString window = openWithAnUnsavedChange(model, true);
  ASSERT_FALSE(window.isEmpty()) << log();

  const QString pid = QString::number(program.processId());
  const qint64 held = addressSpace(program.processId(), "VmSize");
  ASSERT_GT(held, 0);
  ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=" + QString::number(held + (32 << 20)) + ":"}), 0);
  // Save: the error box, acknowledged.
  ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
  QString box = waitForWindow("Norvale");
  ASSERT_FALSE(box.isEmpty()) << "ended: " << (program.state() == QProcess::NotRunning) << ", exit code "
                              << program.exitCode() << "\n" << program.readAllStandardError().toStdString();
  ASSERT_TRUE(pressKeys(box, {"Return"}));
  ASSERT_TRUE(waitForGone(box));
  // New: the save prompt answered Yes, then the error box.
  ASSERT_TRUE(pressKeys(window, {"Control_L", "n"}));
  box = waitForWindow("Norvale");
  ASSERT_FALSE(box.isEmpty());
  ASSERT_TRUE(pressKeys(box, {"Return"}));
  ASSERT_TRUE(waitForGone(box));
  box = waitForWindow("Norvale");
  ASSERT_FALSE(box.isEmpty());
  ASSERT_TRUE(pressKeys(box, {"Return"}));
  ASSERT_TRUE(waitForGone(box));
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_EQ(wintest::fileText(model), text);
  EXPECT_EQ(namesIn(folder.path()), "big.norvale | big.png | data | run.log");

  // With the memory back, a save writes the model as it was changed: New
  // left it alone.
  ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=unlimited:"}), 0);
  ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return wintest::fileText(model) != text; }, wintest::kPatience));
  const SavedModel saved(model);
  EXPECT_EQ(saved.steps.size(), 1u);
  EXPECT_EQ(saved.hiddenBodies.size(), 1000000u);
  EXPECT_EQ(saved.hiddenSketches, std::set<int>{1});
}

// Started with a file larger than any model, the program says why and stays
// open with its untitled document, instead of reading until the memory is
// gone. The file says by its size that it is too large, so nothing is read
// (it is sparse: it takes no room on disk); files whose size is wrong (one
// that never ends, one that grows) are the file reader's own tests.
TEST_F(ProgramTest, StartedWithAFileLargerThanAnyModelItSaysWhyAndStaysOpen) {
  const QString huge = folder.filePath("huge.norvale");
  ASSERT_TRUE(QFile(huge).open(QIODevice::WriteOnly));
  ASSERT_EQ(truncate(huge.toUtf8().constData(), static_cast<off_t>(nv::kLargestReadFile + 1)), 0);
  launch({huge}, folder.filePath("shot.png"));
  // The error box, over the main window.
  const QString box = waitForWindow("Norvale");
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(showsText(box, "Could not read " + huge + ". It is larger than 1 GiB, far more than any model holds."));
  EXPECT_TRUE(waitForTitle("Untitled - Norvale"));
  EXPECT_EQ(program.state(), QProcess::Running);
}

// A model whose file name is as long as a folder allows (255 bytes) is saved
// and exported as 3MF and STL under names as long (the export offers the
// model's stem with the export's extension), with no failure and nothing
// left beside them: the temporary file of each write has a short name of
// its own.
TEST_F(ProgramTest, AModelWithTheLongestNameIsSavedAndExported) {
  const QString stem(251, 'n');
  nvtest::FakeHost host;
  nv::Editor editor(host);
  nvtest::boxWithCylinder(editor);
  // As the program writes it once it has loaded it.
  editor.load(nv::saveModel(editor.model, {}, {}));
  const std::string saved = nv::saveModel(editor.model, editor.hiddenBodies, editor.hiddenSketches);
  const QString model = folder.filePath(stem + ".nvm");
  // With a line feed at the end, which a save does not write.
  ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), saved + "\n"));
  const QString snapshot = folder.filePath("shot.png");
  launch({model}, snapshot);
  ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
  const QString window = waitForWindow(stem + " - Norvale");
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return wintest::fileText(model) != saved + "\n"; }, wintest::kPatience));
  EXPECT_EQ(wintest::fileText(model), saved);

  const struct {
    const char* extension;
    QStringList keys;
  } exports[] = {{".3mf", {"Control_L", "e"}}, {".stl", {"Control_L", "Shift_L", "e"}}};
  for (const auto& e : exports) {
    SCOPED_TRACE(e.extension);
    const QString target = folder.filePath(stem + e.extension);
    ASSERT_TRUE(pressKeys(window, e.keys));
    // The export's file dialog offers the name; Return takes it.
    const QString dialog = waitForWindow("Save As");
    ASSERT_FALSE(dialog.isEmpty());
    ASSERT_TRUE(pressKeys(dialog, {"Return"}));
    ASSERT_TRUE(waitForGone(dialog));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(target).size() > 84; }, wintest::kPatience));
  }
  EXPECT_EQ(wintest::fileText(folder.filePath(stem + ".3mf")).substr(0, 2), "PK");
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_EQ(namesIn(folder.path()), QStringList({"config", "data", stem + ".3mf", stem + ".nvm", stem + ".stl",
                                                 "run.log", "shot.png"}).join(" | ").toStdString());
}

// A file larger than any model chosen in the open dialog of a window with an
// unsaved change that the user let go: the program says why and keeps the
// model with its change, which a save then writes (the read took all memory
// and the change with it). The file says by its size that it is too large.
TEST_F(ProgramTest, AFileLargerThanAnyModelOpenedInTheWindowKeepsTheUnsavedChange) {
  // A line feed at the end, which a save would not write, tells the old file
  // from a new one.
  const std::string text = nv::saveModel(3, {nvtest::rectSketch(1, 0, 0, 40, 30)}, {}, {}) + "\n";
  const QString model = folder.filePath("plate.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), text));
  // The file beside the model that is no model at all, sparse.
  const QString huge = folder.filePath("huge.norvale");
  ASSERT_TRUE(QFile(huge).open(QIODevice::WriteOnly));
  ASSERT_EQ(truncate(huge.toUtf8().constData(), static_cast<off_t>(nv::kLargestReadFile + 1)), 0);
  const QString window = openWithAnUnsavedChange(model);
  ASSERT_FALSE(window.isEmpty()) << log();

  // Open: the save prompt answered No, then the dialog.
  ASSERT_TRUE(pressKeys(window, {"Control_L", "o"}));
  QString box = waitForWindow("Norvale");
  ASSERT_FALSE(box.isEmpty());
  ASSERT_TRUE(pressKeys(box, {"Alt_L", "n"}));
  const QString dialog = waitForWindow("Open");
  ASSERT_FALSE(dialog.isEmpty());
  // The file is picked from the folder's list (typing its name would have
  // the dialog offer completions): Shift+Tab moves from the name to the list,
  // "h" goes to the first entry starting with it, Return opens it.
  ASSERT_TRUE(pressKeys(dialog, {"Shift_L", "Tab"}));
  ASSERT_TRUE(pressKeys(dialog, {"h"}));
  ASSERT_TRUE(pressKeys(dialog, {"Return"}));
  ASSERT_TRUE(waitForGone(dialog));
  box = waitForWindow("Norvale");
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(showsText(box, "Could not read " + huge + ". It is larger than 1 GiB, far more than any model holds."));
  ASSERT_TRUE(pressKeys(box, {"Return"}));
  ASSERT_TRUE(waitForGone(box));
  EXPECT_TRUE(waitForTitle("*plate - Norvale"));
  EXPECT_EQ(program.state(), QProcess::Running);

  ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return wintest::fileText(model) != text; }, wintest::kPatience));
  const SavedModel saved(model);
  EXPECT_EQ(saved.steps.size(), 1u);
  EXPECT_EQ(saved.hiddenSketches, std::set<int>{1});
}

// Whether an exported file is whole: a binary STL as long as its triangle
// count says, a 3MF package ending in its zip directory's end record.
bool wholeExport(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (path.endsWith(".stl")) {
    if (bytes.size() < 84) return false;
    quint32 triangles = 0;
    memcpy(&triangles, bytes.constData() + 80, 4);
    return triangles > 0 && bytes.size() == 84 + 50 * qint64(triangles);
  }
  return bytes.size() > 22 && bytes.mid(bytes.size() - 22, 4) == QByteArray("PK\x05\x06", 4);
}

// An export that runs out of address space ends as a save does: the program
// shows "Could not write ..." (or writes the whole file), stays live and
// keeps its unsaved change, which a save writes once the memory is back.
// The limit comes with the export's dialog open, at what the program holds
// then: no room for the stack of another thread, so the mesher's threads
// cannot start, and the export must not wait for them. The model is a block
// with its 12 edges rounded, saved hidden; Unhide All is the unsaved change.
// One malloc arena, as above.
TEST_F(ProgramTest, AnExportThatRunsOutOfMemoryEndsAndKeepsTheWork) {
  const QString model = folder.filePath("block.norvale");
  writeRoundedBlock(model);
  const QString window = openRoundedBlockAndUnhideIt(model);
  ASSERT_FALSE(window.isEmpty()) << log();

  const QString pid = QString::number(program.processId());
  const struct {
    const char* name;
    QStringList keys;
  } exports[] = {{"block.3mf", {"Control_L", "e"}}, {"block.stl", {"Control_L", "Shift_L", "e"}}};
  for (const auto& format : exports) {
    SCOPED_TRACE(format.name);
    const QString target = folder.filePath(format.name);
    std::set<std::string> files = nvtest::namesIn(folder.path().toStdString());
    ASSERT_TRUE(pressKeys(window, format.keys));
    const QString dialog = waitForWindow("Save As");
    ASSERT_FALSE(dialog.isEmpty());
    // The limit comes once the dialog has drawn itself and listed its
    // folder: what is left to do under it is the export alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allThreadsSleep(program.processId()); }, wintest::kPatience));
    const qint64 held = addressSpace(program.processId(), "VmSize");
    ASSERT_GT(held, 0);
    ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=" + QString::number(held) + ":"}), 0);
    ASSERT_TRUE(pressKeys(dialog, {"Return"})) << program.readAllStandardError().toStdString();
    // The export ends: a warning box, or the file in its place.
    QString box;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          box = windowTitled("Norvale");
          return !box.isEmpty() || QFile::exists(target) || program.state() == QProcess::NotRunning;
        },
        5 * wintest::kPatience))
        << "no answer from the window";
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=unlimited:"}), 0);
    if (box.isEmpty()) {
      EXPECT_TRUE(wholeExport(target));
    } else {
      EXPECT_TRUE(showsText(box, "Could not write " + target));
      ASSERT_TRUE(pressKeys(box, {"Return"}));
      ASSERT_TRUE(waitForGone(box));
      EXPECT_FALSE(QFile::exists(target));
    }
    // No temporary file is left behind; the dialog remembers its folder in
    // the settings, under the test's folder.
    if (QFile::exists(target)) files.insert(format.name);
    files.insert("config");
    EXPECT_EQ(nvtest::namesIn(folder.path().toStdString()), files);
  }

  // With the memory back, a save writes the change.
  ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
  ASSERT_TRUE(waitForTitle("block - Norvale"));
  const SavedModel saved(model);
  EXPECT_EQ(saved.steps.size(), 3u);
  EXPECT_TRUE(saved.hiddenBodies.empty());
}

// Started under an address-space limit, from the lowest the program started
// under before it kept threads for Qt's painting (1.8 GiB) upward, the
// program opens a model, takes a Push/Pull (P, a click on the sketch's
// rectangle, 10, Return), saves it and exports it as 3MF. The threads it
// keeps, and the heap arenas and stacks they hold, left it less room than
// that: every start under 2.3 GiB ended.
TEST_F(ProgramTest, StartedUnderAnAddressSpaceLimitItModelsSavesAndExports) {
  for (const qint64 limit : {qint64(1843) << 20, qint64(2355) << 20}) {
    SCOPED_TRACE(limit >> 20);
    const std::string text = nv::saveModel(3, {nvtest::rectSketch(1, 0, 0, 40, 30)}, {}, {});
    const QString model = folder.filePath("plate.norvale");
    const QString target = folder.filePath("plate.3mf");
    QFile::remove(target);
    ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), text));
    const QString snapshot = folder.filePath("plate.png");
    QFile::remove(logPath());
    launch({model}, snapshot, false, limit);
    ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n"))
        << log() << program.readAllStandardError().toStdString();
    const QString window = waitForWindow("plate - Norvale");
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(pressKeys(window, {"p"}));
    ASSERT_TRUE(click(window, 590, 400));
    for (const char* key : {"1", "0", "Return"}) ASSERT_TRUE(pressKeys(window, {key}));
    ASSERT_TRUE(waitForTitle("*plate - Norvale")) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
    ASSERT_TRUE(waitForTitle("plate - Norvale"));
    const SavedModel saved(model);
    ASSERT_EQ(saved.steps.size(), 2u);
    EXPECT_EQ(saved.steps[1].kind, nv::kPushPull);
    EXPECT_EQ(saved.steps[1].distance, 10);

    ASSERT_TRUE(pressKeys(window, {"Control_L", "e"}));
    const QString dialog = waitForWindow("Save As");
    ASSERT_FALSE(dialog.isEmpty()) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(pressKeys(dialog, {"Return"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wholeExport(target); }, wintest::kPatience))
        << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(wintest::kPatience);
  }
}

// A file dialog opened while memory is short: Qt's painter shares large
// fills out to its thread pool and waited for good on a thread that could
// not start, and memory running out inside Qt's own drawing ended the
// program. The limit comes at what the program holds once it has drawn the
// changed model and sleeps, plus 0, 8 and 16 MB, and then Save As is
// asked for: whatever the window shows (the dialog, or the out-of-memory
// message) answers Escape while the limit holds, the change is still there,
// and once the memory is back a save writes it. (The old program froze once
// the pool's idle threads had ended, 30 s after their last fill; this one
// keeps them, so the test has nothing to wait for.) One malloc arena, as
// above.
TEST_F(ProgramTest, AFileDialogOpenedShortOfMemoryAnswersAndTheChangeIsSaved) {
  const QString model = folder.filePath("block.norvale");
  for (const qint64 margin : {0, 8, 16}) {
    SCOPED_TRACE(margin);
    writeRoundedBlock(model);
    const QString window = openRoundedBlockAndUnhideIt(model);
    ASSERT_FALSE(window.isEmpty()) << log();
    const QString pid = QString::number(program.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return allThreadsSleep(program.processId()); }, wintest::kPatience));
    const qint64 held = addressSpace(program.processId(), "VmSize");
    ASSERT_GT(held, 0);
    ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=" + QString::number(held + (margin << 20)) + ":"}), 0);
    ASSERT_TRUE(pressKeys(window, {"Control_L", "Shift_L", "s"}));
    QStringList shown;
    for (;;) {
      QString opened;
      // Whatever opens has drawn itself (or waits for good) once every
      // thread of the program sleeps. The first window is the one the keys
      // ask for, which the program may not have read yet while it sleeps;
      // a later one (the message after a dialog gave up) was asked for
      // before the last one went.
      const bool settled = QTest::qWaitFor(
          [&] {
            opened = windowTitled("Save As");
            if (opened.isEmpty()) opened = windowTitled("Norvale");
            if (program.state() == QProcess::NotRunning) return true;
            return (!opened.isEmpty() || !shown.isEmpty()) && allThreadsSleep(program.processId());
          },
          wintest::kPatience);
      ASSERT_TRUE(settled && program.state() == QProcess::Running)
          << program.readAllStandardError().toStdString();
      if (opened.isEmpty()) break;
      shown << opened;
      ASSERT_LT(shown.size(), 4) << "windows keep coming";
      ASSERT_TRUE(pressKeys(opened, {"Escape"}));
      ASSERT_TRUE(waitForGone(opened)) << "no answer from the window\n" << program.readAllStandardError().toStdString();
    }
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(windowTitled("*block - Norvale").isEmpty());

    ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=unlimited:"}), 0);
    ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
    ASSERT_TRUE(waitForTitle("block - Norvale"));
    const SavedModel saved(model);
    EXPECT_EQ(saved.steps.size(), 3u);
    EXPECT_TRUE(saved.hiddenBodies.empty());
    program.kill();
    program.waitForFinished(wintest::kPatience);
  }
}

}  // namespace

// A tool's drag in the view that runs out of memory: the address-space limit
// comes, at what the program holds then, once the drag has begun, and the
// drag goes on and ends under it. The window answers (it has not ended or
// frozen), says "There is not enough memory to finish this." once at most
// however many events failed, and with the memory back its save writes the
// model as it was or with the tool's change made whole, never half of it.
// In a second round of Push/Pull the limit comes again while a message is
// on screen, and the user moves over it and dismisses it under the limit. The preview
// of a drag is a kind of drawing the GL driver first meets then; Mesa's
// software driver ended the program when it had no room for the shader it
// compiles for it. A fresh program for each drag: each starts with what
// start-up left. One malloc arena, as above.
TEST_F(ProgramTest, ADragThatRunsOutOfMemoryEndsAndTheWindowAnswersAndSaves) {
  const std::string text = nv::saveModel(3, {nvtest::rectSketch(1, 0, 0, 40, 30)}, {}, {});
  const nv::Feature plate = nvtest::rectSketch(1, 0, 0, 40, 30);
  // Whether the saved steps hold the plate and nothing else, or the plate
  // and the tool's whole change.
  using Check = bool (*)(const std::vector<nv::Feature>&);
  const struct {
    const char* tool;
    const char* key;
    QPoint from, to;
    Check changed;
  } drags[] = {
      // Pulled up from the plate's face; the release is the second click.
      {"Push/Pull", "p", {590, 400}, {590, 300},
       [](const std::vector<nv::Feature>& steps) {
         return steps.size() == 2 && steps[1].kind == nv::kPushPull && steps[1].distance > 0 &&
                steps[1].profile && steps[1].profile->owner == 1;
       }},
      // A rectangle from corner to corner, on the ground beside the plate.
      {"Rectangle", "r", {300, 250}, {420, 330},
       [](const std::vector<nv::Feature>& steps) {
         int rectangles = 0;
         for (const nv::Feature& step : steps) {
           if (!step.sketch) return false;
           for (const nv::Shape2D& shape : step.sketch->shapes)
             rectangles += shape.kind == nv::kRectangle && shape.w != 0 && shape.h != 0;
         }
         return rectangles == 2;
       }},
      // The camera turns; the model has nothing to change.
      {"Orbit", "o", {590, 400}, {700, 460}, [](const std::vector<nv::Feature>&) { return false; }},
  };
  for (const bool limitOverTheMessage : {false, true}) {
    for (const auto& drag : drags) {
      // The second round costs a program's run: Push/Pull, whose commit
      // rebuilds the model, alone.
      if (limitOverTheMessage && &drag != &drags[0]) continue;
      SCOPED_TRACE(std::string(drag.tool) + (limitOverTheMessage ? ", limit over the message" : ""));
      const QString model = folder.filePath("plate.norvale");
      // A line feed at the end, which a save does not write, tells the old
      // file from a new one.
      ASSERT_TRUE(nv::writeFileAtomic(model.toStdString(), text + "\n"));
      const QString snapshot = folder.filePath("plate.png");
      QFile::remove(logPath());
      launch({model}, snapshot, true);
      ASSERT_TRUE(waitForLog("snapshot " + snapshot.toStdString() + "\n")) << log();
      const QString window = waitForWindow("plate - Norvale");
      ASSERT_FALSE(window.isEmpty());
      const QString pid = QString::number(program.processId());
      const auto limitAtWhatItHolds = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return allThreadsSleep(program.processId()); }, wintest::kPatience));
        const qint64 held = addressSpace(program.processId(), "VmSize");
        ASSERT_GT(held, 0);
        ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=" + QString::number(held) + ":"}), 0);
      };

      ASSERT_TRUE(pressKeys(window, {drag.key}));
      const auto at = [&](double share) {
        const QPoint p = drag.from + (drag.to - drag.from) * share;
        return QStringList{QString::number(p.x()), QString::number(p.y())};
      };
      ASSERT_TRUE(xInput(window, QStringList{"press"} + at(0)));
      ASSERT_TRUE(xInput(window, QStringList{"move"} + at(0.2)));
      limitAtWhatItHolds();
      for (const double share : {0.4, 0.6, 0.8}) ASSERT_TRUE(xInput(window, QStringList{"move"} + at(share)));
      ASSERT_TRUE(xInput(window, QStringList{"release"} + at(1)));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return program.state() == QProcess::NotRunning || allThreadsSleep(program.processId()); },
          wintest::kPatience));
      ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();

      // With the memory back, the window answers: the message, when memory
      // ran out, comes once; the user dismisses it (in the second round with
      // the limit back while it shows), and no other comes.
      ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=unlimited:"}), 0);
      ASSERT_TRUE(pressKeys(window, {"Escape"}));
      int messages = 0;
      for (;;) {
        QString box;
        const bool settled = QTest::qWaitFor(
            [&] {
              if (program.state() == QProcess::NotRunning) return true;
              box = windowTitled("Norvale");
              return allThreadsSleep(program.processId());
            },
            wintest::kPatience);
        ASSERT_TRUE(settled && program.state() == QProcess::Running)
            << program.readAllStandardError().toStdString();
        if (box.isEmpty()) break;
        ++messages;
        ASSERT_LT(messages, 3) << "messages keep coming";
        if (limitOverTheMessage) {
          limitAtWhatItHolds();
          ASSERT_TRUE(xInput(box, {"move", "20", "20"}));
          ASSERT_TRUE(pressKeys(box, {"Tab"}));
        }
        ASSERT_TRUE(pressKeys(box, {"Return"}));
        ASSERT_TRUE(waitForGone(box)) << "no answer from the window\n"
                                      << program.readAllStandardError().toStdString();
        ASSERT_EQ(QProcess::execute("prlimit", {"--pid", pid, "--as=unlimited:"}), 0);
      }
      EXPECT_LE(messages, 1);

      ASSERT_TRUE(pressKeys(window, {"Control_L", "s"}));
      ASSERT_TRUE(QTest::qWaitFor([&] { return wintest::fileText(model) != text + "\n"; }, wintest::kPatience));
      const SavedModel saved(model);
      const bool asItWas = saved.steps == std::vector<nv::Feature>{plate};
      EXPECT_TRUE(asItWas || drag.changed(saved.steps)) << wintest::fileText(model);
      EXPECT_EQ(program.state(), QProcess::Running);
      program.kill();
      program.waitForFinished(wintest::kPatience);
    }
  }
}
