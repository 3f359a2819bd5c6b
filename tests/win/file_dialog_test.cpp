#include "shell_fixture.h"

#include "win/commands.h"
#include "win/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using wintest::ShellTest;

const char* const modelFilter = "Norvale model (*.norvale);;All files (*)";

TEST_F(ShellTest, ChoosersStartInTheDocumentsFolderElseTheLastOneUsedElseHome) {
  start();
  const QString documents = folder.filePath("documents");
  const QString exports = folder.filePath("exports");
  ASSERT_TRUE(QDir().mkpath(documents) && QDir().mkpath(exports));

  EXPECT_EQ(win::startFolder(), QDir::homePath()) << "nothing chosen yet, untitled";
  // Takes the path of a file and stores only its folder; the file itself need not exist.
  win::rememberFolder(exports + "/plate.3mf");
  EXPECT_EQ(settings().value("LastFolder").toString(), exports);
  EXPECT_EQ(win::startFolder(), exports) << "untitled";
  // No such file is written: only the folder part of the document's path counts here.
  win::App::documentPath = documents + "/bracket.norvale";
  EXPECT_EQ(win::startFolder(), documents);

  // A folder that has gone since is no place to start.
  ASSERT_TRUE(QDir(documents).removeRecursively());
  EXPECT_EQ(win::startFolder(), exports);
  ASSERT_TRUE(QDir(exports).removeRecursively());
  EXPECT_EQ(win::startFolder(), QDir::homePath());
}

// Runs `answer` on the real file chooser as soon as it shows while `ask`
// runs. Message boxes stay with the test.
void withRealChooser(const std::function<void()>& ask, std::function<void(QFileDialog&)> answer) {
  // Kept before restoreDialogs() puts the real dialogs back, so that a message box is still
  // recorded by the fixture and does not wait for a click.
  const auto showMessage = win::dialogs().showMessage;
  win::restoreDialogs();
  win::dialogs().showMessage = showMessage;
  bool answered = false;
  std::function<void()> whenShown = [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      answered = true;
      answer(*dialog);
    } else {
      // No chooser is up yet, so look again on the next pass of the event loop. Once ask() has
      // opened the modal dialog, its own loop runs these timers.
      QTimer::singleShot(0, whenShown);
    }
  };
  QTimer::singleShot(0, whenShown);
  ask();
  EXPECT_TRUE(answered) << "no chooser was shown";
}

QString chosenWithRealChooser(const win::FileRequest& request, std::function<void(QFileDialog&)> answer) {
  QString chosen;
  withRealChooser([&] { chosen = win::dialogs().chooseFile(request); }, std::move(answer));
  return chosen;
}

TEST_F(ShellTest, RealChooserOpensInTheLastFolderAndRemembersTheChosenOne) {
  start();
  const QString first = folder.filePath("first");
  const QString second = folder.filePath("second");
  ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
  const QString part = writeModelFile("second/part.norvale");
  settings().setValue("LastFolder", first);
  // Writes the value out at once, so that another QSettings object on the same store can read it.
  settings().sync();
  const win::FileRequest openModel{false, "", modelFilter, "norvale"};

  QString shownFolder;
  EXPECT_EQ(chosenWithRealChooser(openModel, [&](QFileDialog& dialog) {
              shownFolder = dialog.directory().absolutePath();
              dialog.reject();
            }),
            "");
  EXPECT_EQ(shownFolder, first);
  EXPECT_EQ(settings().value("LastFolder").toString(), first) << "a cancelled chooser changes nothing";

  EXPECT_EQ(chosenWithRealChooser(openModel, [&](QFileDialog& dialog) {
              dialog.selectFile(part);
              // accept() is protected in QFileDialog, but it is a slot and can be invoked by name.
              // The chosen file lies in another folder than the one shown, so the setting has to
              // move from first to second.
              QMetaObject::invokeMethod(&dialog, "accept");
            }),
            part);
  EXPECT_EQ(settings().value("LastFolder").toString(), second);
}

// A model opened from the command line (as a file manager starts the
// program), with no folder remembered: every chooser starts beside it, and
// an export offers its name there.
TEST_F(ShellTest, EveryChooserStartsInTheFolderOfAModelOpenedAtStartUp) {
  const QString models = folder.filePath("models");
  ASSERT_TRUE(QDir().mkpath(models));
  start({"norvale", writeModelFile("models/plate.norvale")});
  ASSERT_EQ(title(), "plate - Norvale");
  const struct {
    int command;
    const char* name;
    QString offered;
  } cases[] = {
      {101, "Open", ""},
      {103, "Save As", models + "/plate.norvale"},
      {104, "Export 3MF", models + "/plate.3mf"},
      {105, "Export STL", models + "/plate.stl"},
  };
  for (const auto& c : cases) {
    QString shownFolder;
    QStringList offered;
    withRealChooser([&] { win::onCommand(c.command); },
                    [&](QFileDialog& dialog) {
                      shownFolder = dialog.directory().absolutePath();
                      offered = dialog.selectedFiles();
                      // Cancelling ends the command before it writes a file or remembers a folder,
                      // so every case finds the same state as the first.
                      dialog.reject();
                    });
    EXPECT_EQ(shownFolder.toStdString(), models.toStdString()) << c.name;
    // Open has no name to offer, so only its folder is compared. For the others value(0) gives an
    // empty string, not a crash, if the dialog selected nothing.
    if (!c.offered.isEmpty()) {
      EXPECT_EQ(offered.value(0).toStdString(), c.offered.toStdString()) << c.name;
    }
  }
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
  EXPECT_FALSE(settings().contains("LastFolder")) << "nothing was chosen";
}

}  // namespace
