// The main window under a real window manager (openbox, started with its
// own display by tests/win/wm_display.sh at a small screen size and a
// desktop font DPI set as the X resource Xft.dpi): the window manager's
// frame is part of what must fit the screen.
#include "shell_fixture.h"

#include "win/main_window.h"

#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The desktop's font DPI as the display's X resources give it; 0 when unset.
int xftDpi() {
  QProcess query;
  query.start("xrdb", {"-query"});
  if (!query.waitForFinished(wintest::kPatience)) return 0;
  const auto match = QRegularExpression(R"(^Xft\.dpi:\s*(\d+)\s*$)", QRegularExpression::MultilineOption)
                         .match(QString::fromLocal8Bit(query.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

std::string text(const QRect& r) {
  return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Starts the program at the display's DPI and checks that the whole frame,
// centred, fits the screen's available area, the window and its minimum
// size yielding to a small area, with every pane at its size and on the
// screen. Leaves a picture of the screen in the build folder.
using WindowManagerTest = wintest::ShellTest;

TEST_F(WindowManagerTest, WholeFrameFitsTheScreenAtTheDesktopsDpi) {
  const int dpi = xftDpi();
  ASSERT_GT(dpi, 0) << "the display has no Xft.dpi resource";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  start();
  QMainWindow* window = win::App::mainWindow;
  ASSERT_EQ(window->logicalDpiX(), dpi) << "Qt did not take the desktop's DPI";
  const float scale = win::dpiScale();
  // The window manager frames the window as it maps it.
  ASSERT_TRUE(QTest::qWaitFor([window] { return !window->windowHandle()->frameMargins().isNull(); },
                              wintest::kPatience))
      << "openbox never framed the window";
  const QMargins frame = window->windowHandle()->frameMargins();
  const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
  const QSize expected(std::min(room.width(), win::scaled(1180)), std::min(room.height(), win::scaled(760)));
  const auto placed = [&] {
    const QRect outer = window->frameGeometry();
    return window->size() == expected && area.contains(outer) &&
           std::abs(outer.center().x() - area.center().x()) <= 1 &&
           std::abs(outer.center().y() - area.center().y()) <= 1;
  };
  EXPECT_TRUE(QTest::qWaitFor(placed, wintest::kPatience))
      << "frame " << text(window->frameGeometry()) << " on " << text(area) << " at scale " << scale
      << ", client " << window->width() << "x" << window->height() << ", expected " << expected.width() << "x"
      << expected.height();
  EXPECT_EQ(window->minimumSize(),
            QSize(std::min(room.width(), win::scaled(720)), std::min(room.height(), win::scaled(480))));

  const struct {
    const char* name;
    QWidget* pane;
    int height;
  } panes[] = {
      {"menu bar", window->menuBar(), 0},
      {"toolbar", win::App::toolbar, win::scaled(40)},
      {"view", win::App::view, 0},
      {"timeline", win::App::timeline, win::scaled(36)},
      {"status bar", win::App::statusBar, win::scaled(28)},
  };
  for (const auto& p : panes) {
    const QRect onScreen(p.pane->mapToGlobal(QPoint(0, 0)), p.pane->size());
    EXPECT_TRUE(p.pane->isVisible() && area.contains(onScreen)) << p.name << " at " << text(onScreen);
    if (p.height) {
      EXPECT_EQ(p.pane->height(), p.height) << p.name;
    }
  }
  EXPECT_GE(win::App::view->height(), win::scaled(100)) << "the view keeps room to work in";

  window->repaint();
  const QString name = QString("%1/window_manager_%2x%3_scale%4.png")
                           .arg(NV_BUILD_DIR)
                           .arg(area.width())
                           .arg(area.height())
                           .arg(scale);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(name));
}

}  // namespace
