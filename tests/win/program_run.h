// A run of the built program on the test's display, as a user or a script
// starts it: a temporary folder of its own for the log and the data home,
// and the process ended with the test.
#pragma once

#include "shell_fixture.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace wintest {

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
        << "running the program needs an X display (scripts/test starts one)";
    ASSERT_TRUE(folder.isValid());
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(kPatience);
    }
  }

  // What every run shares: the X platform, and the folder's data home and log.
  QProcessEnvironment runEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_DATA_HOME", folder.filePath("data"));
    environment.insert("NORVALE_LOG", logPath());
    return environment;
  }

  QString logPath() const { return folder.filePath("run.log"); }
  std::string log() const { return fileText(logPath()); }

  QTemporaryDir folder;
  QProcess program;
};

// A snapshot of the main window: an opaque picture of its client area below
// the menu bar, placed at 1180 x 760 on the 1920 x 1200 virtual screen.
inline QImage windowPicture(const QString& path) {
  const QImage picture(path);
  EXPECT_FALSE(picture.isNull()) << path.toStdString();
  EXPECT_FALSE(picture.hasAlphaChannel());
  EXPECT_EQ(picture.width(), 1180);
  EXPECT_GT(picture.height(), 700);
  EXPECT_LT(picture.height(), 760);
  return picture;
}

}  // namespace wintest
