// The built-in scenarios run as a script starts them: the built program on
// the virtual display with NORVALE_SCENE, NORVALE_LOG and NORVALE_SNAPSHOT.
// The pictures of the finished scenes stay in the build folder for a person
// to look at.
#include "program_run.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kStartLine = "Norvale 0.3.2 (build 5)";

class ScenarioProgramTest : public wintest::ProgramRun {
 protected:
  // Starts the program on `scene`; an empty snapshot path sets none.
  void launch(const std::string& scene, const QString& snapshot = {}) {
    QProcessEnvironment environment = runEnvironment();
    environment.insert("NORVALE_SCENE", QString::fromStdString(scene));
    if (snapshot.isEmpty()) {
      environment.remove("NORVALE_SNAPSHOT");
    } else {
      environment.insert("NORVALE_SNAPSHOT", snapshot);
    }
    program.setProcessEnvironment(environment);
    program.start(NV_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(wintest::kPatience));
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(log());
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  // Waits until the log holds a line equal to `line`.
  bool waitForLine(const std::string& line) {
    return QTest::qWaitFor(
        [&] {
          const std::vector<std::string> lines = logLines();
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        2 * wintest::kPatience);
  }

  // Waits for the end of a run and answers its exit code; -1 when it did not end.
  int exitCode() {
    if (!program.waitForFinished(2 * wintest::kPatience) || program.exitStatus() != QProcess::NormalExit) return -1;
    return program.exitCode();
  }

  // The program still runs a while after the point where a finished scene exits.
  bool staysOpen() {
    return !program.waitForFinished(1500) && program.state() == QProcess::Running;
  }
};

// The share of the view area's pixels that are neutral greys as the model's
// faces are drawn (the background is a blue gradient).
double modelShare(const QImage& picture) {
  int grey = 0;
  int all = 0;
  for (int y = 45; y < picture.height() - 70; y += 3) {
    for (int x = 0; x < picture.width(); x += 3) {
      const QRgb pixel = picture.pixel(x, y);
      const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
      grey += std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 100 && r < 240;
      ++all;
    }
  }
  return all ? static_cast<double>(grey) / all : 0;
}

TEST_F(ScenarioProgramTest, ScriptedScenesEndAllOkWithTheirPicture) {
  for (const std::string scene : {"tools", "test", "fit"}) {
    SCOPED_TRACE(scene);
    const QString snapshot =
        QString(NV_BUILD_DIR) + "/scene_" + QString::fromStdString(scene) + ".png";
    QFile::remove(snapshot);
    QFile::remove(logPath());

    launch(scene, snapshot);
    EXPECT_EQ(exitCode(), 0);
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), kStartLine);
    EXPECT_EQ(lines[lines.size() - 2], "ALL OK");
    EXPECT_EQ(lines.back(), "snapshot " + snapshot.toStdString());
    for (size_t i = 1; i + 2 < lines.size(); ++i)
      EXPECT_EQ(lines[i].substr(0, 5), "ok   ") << lines[i];

    const QImage picture = wintest::windowPicture(snapshot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(modelShare(picture), 0.02);
  }
}

TEST_F(ScenarioProgramTest, PointerScenesLogTheirSixChecksAndExit) {
  for (const std::string scene : {"pointer-flat", "pointer-round"}) {
    SCOPED_TRACE(scene);
    QFile::remove(logPath());
    launch(scene);
    EXPECT_EQ(exitCode(), 0);
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.front(), kStartLine);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 5), "ok   ") << lines[i];
    EXPECT_EQ(lines.back(), "ok   U, click front top edge, type 3, Return: fillet");
  }
}

TEST_F(ScenarioProgramTest, DemoRunsTheModelScriptAndStaysOpen) {
  launch("demo");
  ASSERT_TRUE(waitForLine("ALL OK"));
  EXPECT_TRUE(staysOpen());
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines.front(), kStartLine);
  EXPECT_EQ(lines[1], "ok   sketch splits into ring and disc (2 regions)");
  EXPECT_EQ(lines.back(), "ALL OK");
}

TEST_F(ScenarioProgramTest, AnUnknownSceneLogsTheStartLineAndStaysOpen) {
  launch("Test");
  ASSERT_TRUE(waitForLine(kStartLine));
  EXPECT_TRUE(staysOpen());
  EXPECT_EQ(logLines(), std::vector<std::string>{kStartLine});
}

}  // namespace
