// The 3-D view: the program's one OpenGL context. It paints the editor's
// scene, turns mouse, wheel and keys into editor events, moves the camera
// with the middle button and the wheel, shows the tool's cursor and the
// inference tip, and reads its own pixels for the snapshot.
#pragma once

#include "editor/key_event.h"
#include "editor/tool.h"

#include <QCursor>
#include <QOpenGLWidget>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

class ViewWindow : public QOpenGLWidget {
 public:
  // Object name "NorvaleView"; a compatibility context with 24 depth bits and 4 samples.
  explicit ViewWindow(QWidget* parent);

  // Forgets a press or drag in progress: the button's release, when it
  // comes, reaches the editor as nothing, and moves are hovers again.
  void forgetDrags();

 protected:
  void paintGL() override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Tab stays in the view, as every other key does.
  bool focusNextPrevChild(bool next) override;

 private:
  // Click count of a left press at `point` (device pixels) at `time` (ms).
  int countClick(QPoint point, std::uint64_t time);
  // A lost button grab (a menu or another window took the mouse) ends the drag
  // without telling the editor.
  void dropLostDrags(Qt::MouseButtons held);

  bool middleDragging = false;
  QPoint dragLast;
  bool leftButtonDown = false;
  QPoint lastClick;
  std::uint64_t lastClickTime = 0;
  int clickCount = 0;
};

// The editor's mouse record for a point in the view's device pixels: logical
// pixels from the bottom left.
nv::MouseEvent mouseEventFromPoint(const QWidget& view, QPointF point, int clicks,
                                   Qt::KeyboardModifiers modifiers);

// The editor hovers again where the pointer now is, as if it had just moved
// there, or learns that it is outside the view: after a popup menu took the
// pointer, so that nothing stays lit from before the menu.
void rehoverView();

// Memory ran out in the middle of an event: whatever the user was doing in
// the view ends, the tool starting over with nothing committed
// (nv::Editor::abandonInput) and the view's press or drag forgotten. Nothing
// is redrawn here.
void abandonViewGesture();

// What a key pressed in the view means to the editor: Backspace, Return,
// Escape, the arrows and Delete as commands (Ctrl set while Ctrl or Alt is
// held), anything else as the key's whole text without control characters,
// so characters beyond the BMP and those typed with AltGr arrive whole.
// Nothing for Ctrl or Alt chords and keys without text.
std::optional<nv::KeyEvent> editorKeyEvent(const QKeyEvent& event);

// The camera's zoom factor for a wheel turn: 1.18 to the power (-delta / 120).
double wheelZoomFactor(int delta);

// Gives the editor's view the view window's size in logical pixels (at least
// 1 x 1) and the DPI scale. Done on every resize, so clicks and zooming to
// the extents are right before the first frame.
void setViewSize();

// Draws the editor's scene into the view's frame buffer; nothing without a
// context or an editor.
void renderView();
// Keyboard focus back to the 3-D view, after a panel's button or field.
void focusView();

// A fresh frame of the view, top row first, each pixel blue, green, red,
// alpha (255); also shown on screen. False without a context or with an
// empty view.
bool readViewPixels(std::vector<std::uint8_t>& pixels, int& width, int& height);

// Shows the inference tip with `text` (UTF-8) at the screen point, without
// taking the focus; hideTip hides it.
void showTip(const std::string& text, QPoint screenPoint);
void hideTip();

// The cursor for the active tool: the tool's badge cursor, "not allowed" or the arrow.
QCursor toolCursor();
// The view takes the cursor of toolCursor when it changed.
void updateCursor();
// Drops the tool cursors made so far (before the application goes).
void forgetToolCursors();

// The small frameless window of the inference tip; the mouse passes through it.
class TipWindow : public QWidget {
 public:
  explicit TipWindow(QWidget* owner);
  QString shownText;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace win
