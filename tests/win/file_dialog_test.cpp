#include "shell_fixture.h"

#include "win/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using wintest::ShellTest;

const char* const modelFilter = "Norvale model (*.norvale);;All files (*)";

TEST_F(ShellTest, ChoosersStartInTheDocumentsFolderOrTheLastOneUsed) {
  start();
  const QString documents = folder.filePath("documents");
  const QString exports = folder.filePath("exports");
  ASSERT_TRUE(QDir().mkpath(documents) && QDir().mkpath(exports));
  const win::FileRequest saveModel{true, "bracket.norvale", modelFilter, "norvale"};
  const win::FileRequest openModel{false, "", modelFilter, "norvale"};
  const win::FileRequest exportMesh{true, "bracket.3mf", "3MF for slicers (*.3mf)", "3mf"};

  // Nothing chosen yet: the chooser's own default.
  EXPECT_EQ(win::startFolder(openModel), "");
  EXPECT_EQ(win::startFolder(saveModel), "");
  win::rememberFolder(exports + "/plate.3mf");
  EXPECT_EQ(settings().value("LastFolder").toString(), exports);
  EXPECT_EQ(win::startFolder(openModel), exports);
  EXPECT_EQ(win::startFolder(exportMesh), exports);
  EXPECT_EQ(win::startFolder(saveModel), exports) << "an untitled model";

  win::App::documentPath = documents + "/bracket.norvale";
  EXPECT_EQ(win::startFolder(saveModel), documents);
  EXPECT_EQ(win::startFolder(openModel), exports);
  EXPECT_EQ(win::startFolder(exportMesh), exports);

  // A folder that has gone since is no place to start.
  ASSERT_TRUE(QDir(exports).removeRecursively());
  EXPECT_EQ(win::startFolder(openModel), "");
}

// Runs `answer` on the real file chooser as soon as it shows, and returns
// what the chooser gave for `request`.
QString withRealChooser(const win::FileRequest& request, std::function<void(QFileDialog&)> answer) {
  win::restoreDialogs();
  std::function<void()> whenShown = [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
      answer(*dialog);
    else
      QTimer::singleShot(0, whenShown);
  };
  QTimer::singleShot(0, whenShown);
  return win::dialogs().chooseFile(request);
}

TEST_F(ShellTest, RealChooserOpensInTheLastFolderAndRemembersTheChosenOne) {
  start();
  const QString first = folder.filePath("first");
  const QString second = folder.filePath("second");
  ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
  const QString part = writeModelFile("second/part.norvale");
  settings().setValue("LastFolder", first);
  settings().sync();
  const win::FileRequest openModel{false, "", modelFilter, "norvale"};

  QString shownFolder;
  EXPECT_EQ(withRealChooser(openModel, [&](QFileDialog& dialog) {
              shownFolder = dialog.directory().absolutePath();
              dialog.reject();
            }),
            "");
  EXPECT_EQ(shownFolder, first);
  EXPECT_EQ(settings().value("LastFolder").toString(), first) << "a cancelled chooser changes nothing";

  EXPECT_EQ(withRealChooser(openModel, [&](QFileDialog& dialog) {
              dialog.selectFile(part);
              QMetaObject::invokeMethod(&dialog, "accept");
            }),
            part);
  EXPECT_EQ(settings().value("LastFolder").toString(), second);
}

}  // namespace
