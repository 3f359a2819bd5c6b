// The main window under a real window manager (openbox, started with its
// own display by tests/win/wm_display.sh at a small screen size): the
// window manager's frame is part of what must fit the screen.
#include "shell_fixture.h"

#include "win/main_window.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

class WindowManagerTest : public wintest::ShellTest {
 protected:
  // Starts the program at `scale` and checks that the whole frame, centred,
  // fits the screen's available area, with the status bar at the bottom
  // fully on the screen. Leaves a picture of the screen in the build folder.
  void expectFrameFitsAt(float scale) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    win::setDpiScaleOverride(scale);
    if (win::scaled(720) > area.width() || win::scaled(480) > area.height())
      GTEST_SKIP() << "the smallest window at scale " << scale << " is larger than this screen";
    start();
    QMainWindow* window = win::App::mainWindow;
    // The window manager frames the window as it maps it.
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->windowHandle()->frameMargins().isNull(); }, wintest::kPatience))
        << "openbox never framed the window";
    const QMargins frame = window->windowHandle()->frameMargins();
    const QSize expected(std::min(area.width() - frame.left() - frame.right(), win::scaled(1180)),
                         std::min(area.height() - frame.top() - frame.bottom(), win::scaled(760)));
    const auto placed = [&] {
      const QRect outer = window->frameGeometry();
      return window->size() == expected && area.contains(outer) &&
             std::abs(outer.center().x() - area.center().x()) <= 1 &&
             std::abs(outer.center().y() - area.center().y()) <= 1;
    };
    EXPECT_TRUE(QTest::qWaitFor(placed, wintest::kPatience))
        << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
        << area.width() << "x" << area.height() << ", client " << window->width() << "x"
        << window->height();
    const QRect status(win::App::statusBar->mapToGlobal(QPoint(0, 0)), win::App::statusBar->size());
    EXPECT_TRUE(area.contains(status)) << "status bar bottom at " << status.bottom();

    window->repaint();
    const QString name = QString("%1/window_manager_%2x%3_scale%4.png")
                             .arg(NV_BUILD_DIR)
                             .arg(area.width())
                             .arg(area.height())
                             .arg(scale);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(name));
  }
};

TEST_F(WindowManagerTest, WholeFrameFitsTheScreenAtScaleOne) { expectFrameFitsAt(1); }

TEST_F(WindowManagerTest, WholeFrameFitsTheScreenAtScaleTwo) { expectFrameFitsAt(2); }

}  // namespace
