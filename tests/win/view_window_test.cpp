/*
 * Drives the view widget with Qt events and checks what reaches the editor, along with the view's
 * size, cursor, tip and rendered pixels. For mouse input, ViewTest starts the shell, puts an
 * InputSpy in a tool slot and sends events straight to the view; the editor passes them to the
 * spy, which logs each as a line of text. Delivery is synchronous, so a test can read the log
 * right after sending. The shell must be started before anything is sent, and a DPI override is
 * set before that. The key table needs no shell, as it calls the translation function directly.
 */
#include "shell_fixture.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using wintest::ShellTest;

// A tool that records the mouse events the editor hands it.
class InputSpy : public nv::Tool {
 public:
  using nv::Tool::Tool;
  // In order of arrival; tests clear it to leave out the events that only set the scene.
  std::vector<std::string> events;

  void mouseMove(const nv::MouseEvent& e) override { events.push_back("move " + text(e)); }
  void mouseDown(const nv::MouseEvent& e) override { events.push_back("down " + text(e)); }
  void mouseDrag(const nv::MouseEvent& e) override { events.push_back("drag " + text(e)); }
  void mouseUp(const nv::MouseEvent& e) override { events.push_back("up " + text(e)); }

 private:
  // Gives lines such as "down 100 200 x2 shift ctrl": rounded position, click count, then the
  // modifiers held. Rounding keeps small fractions from DPI scaling out of the comparison.
  static std::string text(const nv::MouseEvent& e) {
    return std::to_string(std::lround(e.x)) + " " + std::to_string(std::lround(e.y)) + " x" +
           std::to_string(e.clicks) + (e.shift ? " shift" : "") + (e.ctrl ? " ctrl" : "");
  }
};

class ViewTest : public ShellTest {
 protected:
  void startWithSpy() {
    start();
    auto tool = std::make_unique<InputSpy>(*editor);
    // The raw pointer is taken before ownership moves to the editor, and is good only as long as
    // slot 9 holds this tool.
    spy = tool.get();
    editor->tools[9] = std::move(tool);
    editor->setTool(9);
  }

  // A left press and release at `point` at time `ms`.
  void clickAt(QPoint point, ulong ms) {
    // As in real Qt events, the held buttons include the left one on the press but no longer on
    // the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, point, win::App::view->mapToGlobal(point), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      // Click counting goes by this time, so the result doesn't depend on how fast the test runs.
      event.setTimestamp(ms);
      QApplication::sendEvent(win::App::view, &event);
    }
  }

  // `button` is the one that changed, NoButton for a move, and `held` those down after the event.
  // Tests that count clicks pass `ms`; otherwise the time is 0.
  void send(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier, ulong ms = 0) {
    QMouseEvent event(type, point, win::App::view->mapToGlobal(point), button, held, modifiers);
    event.setTimestamp(ms);
    QApplication::sendEvent(win::App::view, &event);
  }

  InputSpy* spy = nullptr;
};

// At scale 1.5 the view of 600 by 300 pixels is 400 by 200 logical ones. Pixel (150, 0) on the top
// edge becomes x = 150 / 1.5 = 100 and y = 200, as y is measured upwards from the bottom.
TEST_F(ViewTest, PointsArriveInLogicalPixelsFromTheBottomLeft) {
  win::setDpiScaleOverride(1.5f);
  startWithSpy();
  win::App::view->setGeometry(0, 60, 600, 300);
  const nv::MouseEvent event =
      win::mouseEventFromPoint(*win::App::view, QPointF(150, 0), 1, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(event.x, 100);
  EXPECT_DOUBLE_EQ(event.y, 200);
  EXPECT_TRUE(event.shift);
  EXPECT_FALSE(event.ctrl);
  // The same point sent as an event must come out the same as from the direct call.
  send(QEvent::MouseMove, QPoint(150, 0), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(spy->events, std::vector<std::string>{"move 100 200 x1 ctrl"});
}

TEST_F(ViewTest, EveryResizeGivesTheEditorTheViewSize) {
  win::setDpiScaleOverride(1.5f);
  start();
  // Right after start-up, before anything asked for a frame.
  EXPECT_DOUBLE_EQ(editor->view.width, win::App::view->width() / 1.5f);
  EXPECT_DOUBLE_EQ(editor->view.dpiScale, 1.5);
  win::App::view->resize(301, 150);
  // Divided as float and then widened, as 301 / 1.5 isn't exact and a division in double would
  // give a slightly different number.
  EXPECT_DOUBLE_EQ(editor->view.width, static_cast<double>(301 / 1.5f));
  EXPECT_DOUBLE_EQ(editor->view.height, 100);
  win::App::view->resize(0, 0);
  // An empty view is reported as 1 by 1, so the editor gets no zero size.
  EXPECT_DOUBLE_EQ(editor->view.width, 1);
  EXPECT_DOUBLE_EQ(editor->view.height, 1);
}

TEST_F(ViewTest, TimedPressesCountClicks) {
  startWithSpy();
  // Read from Qt, because the interval is a setting of the desktop. The presses 100 ms apart count
  // as one series only if it is at least that long.
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  clickAt({100, 100}, 10000);
  clickAt({101, 100}, 10100);
  clickAt({100, 101}, 10200);
  // With an interval of 400 this press comes at 10601, 401 ms after the third, and counts as 1
  // again. The last comes 49 ms later, in time, but 60 pixels away, so it starts at 1 too.
  clickAt({100, 100}, 10200 + interval + 1);  // too late
  clickAt({160, 100}, 10200 + interval + 50);  // too far
  // One pixel lower on the screen is one less from the bottom, hence height - 101 for the third
  // click. That pixel doesn't break the series, and each release repeats the count of its press.
  EXPECT_EQ(spy->events, (std::vector<std::string>{
                             "down 100 " + std::to_string(win::App::view->height() - 100) + " x1",
                             "up 100 " + std::to_string(win::App::view->height() - 100) + " x1",
                             "down 101 " + std::to_string(win::App::view->height() - 100) + " x2",
                             "up 101 " + std::to_string(win::App::view->height() - 100) + " x2",
                             "down 100 " + std::to_string(win::App::view->height() - 101) + " x3",
                             "up 100 " + std::to_string(win::App::view->height() - 101) + " x3",
                             "down 100 " + std::to_string(win::App::view->height() - 100) + " x1",
                             "up 100 " + std::to_string(win::App::view->height() - 100) + " x1",
                             "down 160 " + std::to_string(win::App::view->height() - 100) + " x1",
                             "up 160 " + std::to_string(win::App::view->height() - 100) + " x1",
                         }));
}

TEST_F(ViewTest, LeftDragsMoveWithOneClickAndALostGrabSendsNoRelease) {
  startWithSpy();
  const int h = win::App::view->height();
  clickAt({10, 10}, 50000);
  spy->events.clear();
  // Comes 100 ms after the click at 50000 and at the same place, so it counts as 2.
  send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
       50100);  // the second press of a double click
  send(QEvent::MouseMove, {30, 10}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {40, 10}, Qt::LeftButton, Qt::NoButton);
  const std::string y = std::to_string(h - 10);
  // The drag reports one click although the press was the second; the release has the press's
  // count again.
  EXPECT_EQ(spy->events, (std::vector<std::string>{"down 10 " + y + " x2", "drag 30 " + y + " x1",
                                                   "up 40 " + y + " x2"}));
  spy->events.clear();
  send(QEvent::MouseButtonPress, {50, 10}, Qt::LeftButton, Qt::LeftButton);
  // A menu took the mouse: the next move comes with no button held.
  send(QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonRelease, {60, 10}, Qt::LeftButton, Qt::NoButton);
  // Only the press and the move are logged: the move without a button ends the drag as a plain
  // hover, and the release that follows is dropped.
  ASSERT_EQ(spy->events.size(), 2u);
  EXPECT_EQ(spy->events[1], "move 60 " + y + " x1");
}

// While a context menu is open the pointer is over the menu; when it closes
// the view hovers again where the pointer now is, so that nothing stays lit
// from before the menu, or learns that the pointer is outside.
TEST_F(ViewTest, AfterAContextMenuTheViewHoversWhereThePointerIs) {
  startWithSpy();
  const int h = win::App::view->height();
  QPoint pointerAfterMenu;
  int menus = 0;
  // Plays the open menu: it moves the pointer while the menu is up and returns -1 instead of an
  // entry's index. It refers to locals of this test, so it must not be called after the test ends.
  win::dialogs().choosePopupEntry = [&](const QStringList&) {
    ++menus;
    QCursor::setPos(win::App::view->mapToGlobal(pointerAfterMenu));
    return -1;
  };
  // The first point lies inside the view, the second 20 pixels left of it.
  for (const QPoint after : {QPoint(70, 40), QPoint(-20, 40)}) {
    pointerAfterMenu = after;
    // Gives the editor a hover point that would be stale once the menu closes.
    send(QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::NoButton);
    spy->events.clear();
    // The release of the right button is what opens the menu; no press is sent.
    send(QEvent::MouseButtonRelease, {30, 30}, Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(menus, after.x() < 0 ? 2 : 1);
    if (after.x() < 0) {
      EXPECT_TRUE(spy->events.empty());
      // Outside the view no move is sent, but the old hover point must still be forgotten.
      EXPECT_FALSE(editor->view.mousePoint);
    } else {
      EXPECT_EQ(spy->events, std::vector<std::string>{"move 70 " + std::to_string(h - 40) + " x1"});
      ASSERT_TRUE(editor->view.mousePoint);
      EXPECT_DOUBLE_EQ(editor->view.mousePoint->x, 70);
    }
  }
}

TEST_F(ViewTest, MiddleDragOrbitsOrPansAndTheWheelZooms) {
  start();
  const double azimuth = editor->view.azimuth;
  send(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
  // A sideways drag turns the view. The vertical one with Shift further down shifts the target
  // instead; the button stays down between them, so the mode follows the modifier of each move.
  send(QEvent::MouseMove, {140, 100}, Qt::NoButton, Qt::MiddleButton);
  EXPECT_NE(editor->view.azimuth, azimuth);
  // A copy, to compare with after the pan.
  const nv::V3 target = editor->view.target;
  send(QEvent::MouseMove, {140, 140}, Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
  EXPECT_NE(editor->view.target.z, target.z);
  send(QEvent::MouseButtonRelease, {140, 140}, Qt::MiddleButton, Qt::NoButton);

  const QPoint centre(win::App::view->width() / 2, win::App::view->height() / 2);
  const double distance = editor->view.distance;
  // A delta of 120 is one notch of an ordinary wheel, and turning it this way brings the camera
  // closer.
  QWheelEvent wheel(centre, win::App::view->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(win::App::view, &wheel);
  EXPECT_NEAR(editor->view.distance, distance / 1.18, 1e-9);
  EXPECT_DOUBLE_EQ(win::wheelZoomFactor(120), 1 / 1.18);
  // The factor is 1.18 to the power of -delta / 120, so fine steps add up to whole notches: 30
  // gives a quarter step inwards, and -240 two steps outwards, 1.18 * 1.18 = 1.3924.
  EXPECT_DOUBLE_EQ(win::wheelZoomFactor(30), std::pow(1.18, -0.25));
  EXPECT_DOUBLE_EQ(win::wheelZoomFactor(-240), 1.18 * 1.18);
}

TEST(ViewKeysTest, KeysBecomeEditorCommandsOrWholeText) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool arrives;
    // 0 stands for typed text; 1 to 7 are commands, which carry no text even where Qt supplies
    // some, such as "\r" for Return.
    int kind;
    std::string editorText;
    bool ctrl;
  };
  // Outside the 16-bit range, so QString holds it as two units; it must arrive as one UTF-8
  // sequence of four bytes, not as halves.
  const QString bolt = QString::fromUcs4(U"\U0001F529");
  // Alt sets `ctrl` on an arrow just as Ctrl does, while either of them alone with a typing key
  // yields no event. In the last case the control character is dropped from the text; its literal
  // is split because "\x01b" would be read as a single hex escape.
  const Case cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", true, 1, "", false},
      {Qt::Key_Return, Qt::NoModifier, "\r", true, 2, "", false},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", true, 2, "", false},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", true, 3, "", false},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", true, 3, "", false},
      {Qt::Key_Left, Qt::ControlModifier, "", true, 4, "", true},
      {Qt::Key_Right, Qt::AltModifier, "", true, 5, "", true},
      {Qt::Key_Up, Qt::NoModifier, "", true, 6, "", false},
      {Qt::Key_Down, Qt::NoModifier, "", true, 7, "", false},
      {Qt::Key_5, Qt::NoModifier, "5", true, 0, "5", false},
      {Qt::Key_Z, Qt::ShiftModifier, "Z", true, 0, "Z", false},
      {Qt::Key_Space, Qt::ControlModifier, " ", false, 0, "", false},
      {Qt::Key_E, Qt::AltModifier, "e", false, 0, "", false},
      {Qt::Key_Tab, Qt::NoModifier, "\t", false, 0, "", false},
      {Qt::Key_unknown, Qt::NoModifier, bolt, true, 0, "\xF0\x9F\x94\xA9", false},
      // AltGr as Ctrl+Alt still types.
      {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", true, 0, "@", false},
      {Qt::Key_unknown, Qt::NoModifier, "a\x01" "b", true, 0, "ab", false},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    const std::optional<nv::KeyEvent> key = win::editorKeyEvent(event);
    ASSERT_EQ(key.has_value(), c.arrives) << c.text.toStdString();
    // A key that isn't meant for the editor has nothing further to compare.
    if (!key) continue;
    EXPECT_EQ(key->kind, c.kind) << c.key;
    EXPECT_EQ(key->text, c.editorText) << c.key;
    EXPECT_EQ(key->ctrl, c.ctrl) << c.key;
  }
}

TEST_F(ViewTest, TypedKeysReachTheEditor) {
  start();
  win::App::view->setFocus();
  QTest::keyClicks(win::App::view, "12");
  EXPECT_EQ(editor->typedText, "12");
  QTest::keyClick(win::App::view, Qt::Key_Backspace);
  EXPECT_EQ(editor->typedText, "1");
  QTest::keyClick(win::App::view, Qt::Key_Escape);
  QTest::keyClick(win::App::view, Qt::Key_L);
  EXPECT_EQ(editor->activeIndex, 2);
  // Tab stays in the view.
  QTest::keyClick(win::App::view, Qt::Key_Tab);
  // Qt would normally use Tab to move the focus to another widget.
  EXPECT_TRUE(win::App::view->hasFocus());
}

TEST_F(ViewTest, CursorFollowsTheActiveTool) {
  start();
  // Choosing a tool updates the cursor by itself; writing the tool's field directly, as below,
  // needs a call to updateCursor.
  editor->setTool(2);
  // Qt reports this shape for a cursor made from a picture.
  EXPECT_EQ(win::App::view->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(win::App::view->cursor().pixmap().size(), QSize(32, 32));
  editor->activeTool->cursor = 2;
  win::updateCursor();
  EXPECT_EQ(win::App::view->cursor().shape(), Qt::ForbiddenCursor);
  editor->activeTool->cursor = 0;
  win::updateCursor();
  EXPECT_EQ(win::App::view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ViewTest, TipShowsItsTextAndHides) {
  start();
  win::showTip("Endpoint", QPoint(200, 150));
  ASSERT_TRUE(win::App::tip->isVisible());
  EXPECT_EQ(win::App::tip->shownText, "Endpoint");
  EXPECT_EQ(win::App::tip->pos(), QPoint(200, 150));
  // The tip is as wide as its text in the shell's font plus 10 scaled pixels.
  EXPECT_EQ(win::App::tip->width(),
            QFontMetrics(win::App::font).horizontalAdvance("Endpoint") + win::scaled(10));
  // Showing the tip must not take activation away from the window being worked in.
  EXPECT_FALSE(win::App::tip->isActiveWindow());
  win::hideTip();
  EXPECT_FALSE(win::App::tip->isVisible());
}

TEST_F(ViewTest, ReadViewPixelsGivesAFrameOfTheModel) {
  start({"norvale", writeModelFile("box.norvale")});
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(win::readViewPixels(pixels, width, height));
  EXPECT_EQ(width, win::App::view->width());
  EXPECT_EQ(height, win::App::view->height());
  // Four bytes for each pixel with no padding between rows: a view of 800 by 600 gives 1,920,000.
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height * 4));
  std::set<std::uint32_t> colours;
  bool opaque = true;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // Packs the first three bytes into one number, so that the set counts distinct colours; the
    // fourth is checked apart as opacity.
    colours.insert(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16);
    opaque = opaque && pixels[i + 3] == 255;
  }
  EXPECT_TRUE(opaque);
  // A frame that was merely cleared would have a single colour; the shaded model gives many.
  EXPECT_GT(colours.size(), 50u);
}

}  // namespace
