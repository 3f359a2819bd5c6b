#include "shell_fixture.h"

#include "win/commands.h"
#include "win/document.h"
#include "win/recent_documents.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using wintest::fileText;
using wintest::namesIn;
using wintest::ShellTest;

TEST_F(ShellTest, TitleShowsTheStemAndAStarForUnsavedChanges) {
  start();
  EXPECT_EQ(title(), "Untitled - Norvale");
  nvtest::rectangleSketch(*editor);
  editor->dirty = true;
  win::App::host.historyChanged();
  EXPECT_EQ(title(), "*Untitled - Norvale");
  win::App::documentPath = "/tmp/v1.2/bracket.final.norvale";
  win::updateTitle();
  EXPECT_EQ(title(), "*bracket.final - Norvale");
}

TEST_F(ShellTest, SaveAndOpenRoundTrip) {
  start();
  nvtest::box(*editor);
  editor->hiddenSketches.insert(1);
  editor->dirty = true;
  chosenPath = folder.filePath("plate.norvale");
  EXPECT_TRUE(win::saveDocument(false));
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].initialName, "Untitled.norvale");
  EXPECT_EQ(fileRequests[0].defaultExtension, "norvale");
  EXPECT_EQ(title(), "plate - Norvale");
  EXPECT_EQ(editor->path, "plate");
  EXPECT_FALSE(editor->dirty);
  const std::string saved = fileText(chosenPath);
  EXPECT_EQ(saved, nv::saveModel(editor->model, editor->hiddenBodies, editor->hiddenSketches));

  // Save again goes to the same file without asking.
  EXPECT_TRUE(win::saveDocument(false));
  EXPECT_EQ(fileRequests.size(), 1u);

  win::newDocument();
  EXPECT_EQ(title(), "Untitled - Norvale");
  EXPECT_TRUE(editor->model.features.empty());
  EXPECT_TRUE(editor->path.empty());

  EXPECT_TRUE(win::openDocument(chosenPath));
  EXPECT_EQ(title(), "plate - Norvale");
  EXPECT_EQ(editor->model.features.size(), 2u);
  EXPECT_EQ(editor->hiddenSketches, std::set<int>{1});
  EXPECT_TRUE(messages.empty());

  // Save As offers the stem with only its last extension dropped.
  win::App::documentPath = folder.filePath("bracket.final.norvale");
  chosenPath.clear();
  EXPECT_FALSE(win::saveDocument(true));
  EXPECT_EQ(fileRequests.back().initialName, "bracket.final.norvale");
}

TEST_F(ShellTest, ARejectedFileShowsItsMessageAndKeepsTheTitle) {
  start();
  const QString good = writeModelFile("good.norvale");
  ASSERT_TRUE(win::openDocument(good));
  const QString bad = folder.filePath("bad.norvale");
  ASSERT_TRUE(nv::writeFileAtomic(win::narrow(bad), "[1, 2]"));
  EXPECT_FALSE(win::openDocument(bad));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "The file is not a Norvale model.");
  EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(title(), "good - Norvale");
  EXPECT_EQ(win::App::documentPath, good);

  const QString missing = folder.filePath("missing.norvale");
  EXPECT_FALSE(win::openDocument(missing));
  EXPECT_EQ(messages.back().text, "Could not read " + missing + ".");
  EXPECT_EQ(title(), "good - Norvale");
}

TEST_F(ShellTest, AFailedSaveWarnsAndKeepsTheOldFileAndTheStar) {
  start();
  const QString path = writeModelFile("part.norvale");
  ASSERT_TRUE(win::openDocument(path));
  const std::string before = fileText(path);
  editor->model.deleteFeature(4);
  editor->dirty = true;
  win::updateTitle();
  // The temporary file beside the target cannot be made: every descriptor
  // the process may have is taken (the lowest free one is the limit).
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit usual = limit;
  limit.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  const bool saved = win::saveDocument(false);
  // The prompt before closing is then cancelled too.
  answer = QMessageBox::Yes;
  const bool discarded = win::confirmDiscard();
  setrlimit(RLIMIT_NOFILE, &usual);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(discarded);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, "Could not save " + path + ".");
  EXPECT_EQ(messages[2].text, "Could not save " + path + ".");
  EXPECT_EQ(title(), "*part - Norvale");
  EXPECT_TRUE(editor->dirty);
  EXPECT_EQ(fileText(path), before);
}

// Beyond the file-size limit a save fails as on a full disk (the program
// ignores SIGXFSZ from its start, as this test does): the old file stays,
// the temporary one goes.
TEST_F(ShellTest, ASaveBeyondTheFileSizeLimitWarnsAndKeepsTheOldFile) {
  start();
  const QString path = writeModelFile("part.norvale");
  ASSERT_TRUE(win::openDocument(path));
  const std::string before = fileText(path);
  const std::string names = namesIn(folder.path());
  editor->dirty = true;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = before.size() / 2;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool saved = win::saveDocument(false);
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Could not save " + path + ".");
  EXPECT_EQ(fileText(path), before);
  EXPECT_EQ(namesIn(folder.path()), names);
  EXPECT_TRUE(editor->dirty);
}

// The address space the process holds now, in bytes.
rlim_t addressSpace() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
  return 0;
}

// An address-space limit a little above what the process holds, for the
// life of the object: larger allocations are refused as on a machine out of
// memory.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(rlim_t room) {
    getrlimit(RLIMIT_AS, &old_);
    const rlim_t held = addressSpace();
    rlimit cap = old_;
    cap.rlim_cur = held + room;
    capped_ = held > 0 && setrlimit(RLIMIT_AS, &cap) == 0;
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &old_); }
  bool capped() const { return capped_; }

 private:
  rlimit old_{};
  bool capped_ = false;
};

// A save whose model text does not fit in memory fails like a full disk: it
// warns, and the program keeps the unsaved changes and the old file. So
// does the save prompt's Yes, and the close, New or Open that asked for it
// is cancelled.
TEST_F(ShellTest, ASaveThatRunsOutOfMemoryWarnsAndKeepsTheWork) {
  start();
  const QString path = writeModelFile("part.norvale");
  ASSERT_TRUE(win::openDocument(path));
  const std::string before = fileText(path);
  const std::string names = namesIn(folder.path());
  // Hidden ids enough that writing the model text needs far more memory than
  // the limit leaves (an entry of some 100 bytes per id).
  for (int id = 1000; id < 501000; ++id) editor->hiddenBodies.insert(id);
  editor->dirty = true;
  win::updateTitle();
  answer = QMessageBox::Yes;
  bool saved = true, discarded = true, closed = true;
  {
    AddressSpaceCap cap(16 << 20);
    ASSERT_TRUE(cap.capped());
    saved = win::saveDocument(false);
    discarded = win::confirmDiscard();
    closed = win::App::mainWindow->close();
    win::newDocument();
    win::openDocumentDialog();
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(discarded);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(win::App::mainWindow->isVisible());
  EXPECT_TRUE(fileRequests.empty());
  ASSERT_EQ(messages.size(), 9u);
  for (size_t i = 0; i < messages.size(); ++i) {
    const bool prompt = i % 2 == 1;
    EXPECT_EQ(messages[i].text, prompt ? "Save changes to part?" : "Could not save " + path + ".") << i;
    EXPECT_EQ(messages[i].icon, prompt ? QMessageBox::Warning : QMessageBox::Critical) << i;
  }
  EXPECT_EQ(editor->model.features.size(), 4u);
  EXPECT_EQ(editor->hiddenBodies.size(), 500000u);
  EXPECT_TRUE(editor->dirty);
  EXPECT_EQ(title(), "*part - Norvale");
  EXPECT_EQ(fileText(path), before);
  EXPECT_EQ(namesIn(folder.path()), names);

  // With the memory back, the same save goes through.
  EXPECT_TRUE(win::saveDocument(false));
  EXPECT_EQ(fileText(path), nv::saveModel(editor->model, editor->hiddenBodies, editor->hiddenSketches));
}

// An open whose file does not fit in memory says so in words, not with the
// name of the exception, and keeps the document.
TEST_F(ShellTest, AnOpenThatRunsOutOfMemorySaysSoAndKeepsTheDocument) {
  start();
  std::set<int> hidden;
  for (int id = 1000; id < 1001000; ++id) hidden.insert(id);
  const QString path = writeModelFile("huge.norvale", hidden);
  bool opened = true;
  {
    AddressSpaceCap cap(16 << 20);
    ASSERT_TRUE(cap.capped());
    opened = win::openDocument(path);
  }
  EXPECT_FALSE(opened);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Could not read " + path + ". There is not enough memory to open it.");
  EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(title(), "Untitled - Norvale");
  EXPECT_TRUE(editor->model.features.empty());
}

// A model opened through a symbolic link is saved into the file the link
// leads to, in that file's folder; the link stays and names the document.
TEST_F(ShellTest, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink) {
  start();
  ASSERT_TRUE(QDir(folder.path()).mkdir("models"));
  ASSERT_TRUE(QDir(folder.path()).mkdir("desk"));
  const QString real = writeModelFile("models/bracket.norvale");
  const QString link = folder.filePath("desk/part.norvale");
  ASSERT_TRUE(QFile::link("../models/bracket.norvale", link));
  ASSERT_TRUE(win::openDocument(link));
  EXPECT_EQ(title(), "part - Norvale");
  editor->model.deleteFeature(4);
  editor->dirty = true;
  EXPECT_TRUE(win::saveDocument(false));
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
  EXPECT_EQ(fileText(real), nv::saveModel(editor->model, editor->hiddenBodies, editor->hiddenSketches));
  EXPECT_EQ(title(), "part - Norvale");
  EXPECT_EQ(win::App::documentPath, link);
  EXPECT_EQ(namesIn(folder.filePath("models")), "bracket.norvale");
  EXPECT_EQ(namesIn(folder.filePath("desk")), "part.norvale");
  EXPECT_TRUE(messages.empty());
}

// Opening a pipe, a device or a folder, directly or through a link, says
// why at once (a pipe would block the window for good) and changes nothing.
TEST_F(ShellTest, OpeningWhatIsNotAFileSaysWhyAndChangesNothing) {
  start();
  const QString good = writeModelFile("good.norvale");
  ASSERT_TRUE(win::openDocument(good));
  const QString fifo = folder.filePath("pipe.norvale");
  ASSERT_EQ(mkfifo(win::narrow(fifo).c_str(), 0600), 0);
  const QString linkToFifo = folder.filePath("linked.norvale");
  ASSERT_TRUE(QFile::link(fifo, linkToFifo));
  for (const QString& path : {fifo, linkToFifo, QString("/dev/zero"), folder.path()}) {
    SCOPED_TRACE(path.toStdString());
    messages.clear();
    EXPECT_FALSE(win::openDocument(path));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Could not read " + path + ". It is a folder, a pipe or a device, not a file.");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(title(), "good - Norvale");
    EXPECT_EQ(win::App::documentPath, good);
    EXPECT_EQ(editor->model.features.size(), 4u);
  }
}

// A file larger than any model, dropped on the window or chosen in the open
// dialog after the user let the change go, is refused with a reason, and the
// window keeps its model with the unsaved change (reading it took all
// memory, and the change with it). The file says by its size that it is too
// large, so nothing is read; files whose size is wrong (one that never ends,
// one that grows) are the file reader's own tests.
TEST_F(ShellTest, AFileLargerThanAnyModelIsRefusedAndTheChangeKept) {
  start();
  const QString good = writeModelFile("good.norvale");
  ASSERT_TRUE(win::openDocument(good));
  editor->model.deleteFeature(4);
  editor->dirty = true;
  win::updateTitle();
  const QString huge = folder.filePath("huge.norvale");
  ASSERT_TRUE(QFile(huge).open(QIODevice::WriteOnly));
  ASSERT_EQ(truncate(win::narrow(huge).c_str(), static_cast<off_t>(nv::kLargestReadFile + 1)), 0);
  answer = QMessageBox::No;
  for (const bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "dropped" : "chosen");
    messages.clear();
    if (dropped) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(huge)});
      QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(win::App::mainWindow, &enter);
      QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(win::App::mainWindow, &drop);
    } else {
      chosenPath = huge;
      win::openDocumentDialog();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, wintest::kPatience))
        << messages.size() << " messages";
    EXPECT_EQ(messages[0].text, "Save changes to good?");
    EXPECT_EQ(messages[1].text, "Could not read " + huge + ". It is larger than 1 GiB, far more than any model holds.");
    EXPECT_EQ(messages[1].icon, QMessageBox::Critical);
    EXPECT_EQ(title(), "*good - Norvale");
    EXPECT_EQ(win::App::documentPath, good);
    EXPECT_TRUE(editor->dirty);
    EXPECT_EQ(editor->model.features.size(), 3u);
  }
}

TEST_F(ShellTest, SavePromptOnlyForChangedModelsWithSteps) {
  start();
  editor->dirty = true;  // for example after undoing every step
  EXPECT_TRUE(win::confirmDiscard());
  EXPECT_TRUE(messages.empty());
  nvtest::rectangleSketch(*editor);
  answer = QMessageBox::No;
  EXPECT_TRUE(win::confirmDiscard());
  EXPECT_EQ(messages.size(), 1u);
  answer = QMessageBox::Cancel;
  win::newDocument();
  EXPECT_EQ(editor->model.features.size(), 1u);
}

TEST_F(ShellTest, DialogInitialNameIsCutTo1039Characters) {
  start();
  win::fileDialog(false, QString(1040, 'n'), "All files (*)", "norvale");
  EXPECT_EQ(fileRequests.back().initialName.size(), 1039);
}

TEST_F(ShellTest, StartedWithAFileOpensItAndFramesIt) {
  const QString path = writeModelFile("hinge.v2.norvale");
  start({"norvale", path});
  EXPECT_EQ(title(), "hinge.v2 - Norvale");
  EXPECT_EQ(editor->model.features.size(), 4u);
  EXPECT_LT(editor->view.distance, 300);
}

TEST_F(ShellTest, OpenedFilesJoinTheDesktopRecentList) {
  start();
  const QString list = folder.filePath("data/recently-used.xbel");
  ASSERT_TRUE(QDir().mkpath(folder.filePath("data")));
  const std::string foreign =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
      "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
      "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <bookmark href=\"file:///tmp/letter.txt\" added=\"2024-01-01T00:00:00Z\"/>\n</xbel>\n";
  ASSERT_TRUE(nv::writeFileAtomic(win::narrow(list), foreign));
  const QString path = writeModelFile("gear wheel.norvale");
  ASSERT_TRUE(win::openDocument(path));
  ASSERT_TRUE(win::openDocument(path));
  const QString text = QString::fromStdString(fileText(list));
  EXPECT_TRUE(text.contains("file:///tmp/letter.txt"));
  EXPECT_EQ(text.count("gear%20wheel.norvale"), 1) << text.toStdString();
  EXPECT_TRUE(text.contains("name=\"Norvale\""));

  // A list that cannot be parsed is left as it was.
  ASSERT_TRUE(nv::writeFileAtomic(win::narrow(list), "<xbel><bookmark"));
  win::addRecentDocument(path);
  EXPECT_EQ(fileText(list), "<xbel><bookmark");
}

}  // namespace
