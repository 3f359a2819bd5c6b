/*
 * Hosts the 3D view: an OpenGL widget that draws the editor's scene and passes mouse, wheel and
 * key input on to the editor, together with the tip window and the tool cursors. Mouse positions
 * go through mouseEventFromPoint, which turns widget coordinates into logical ones with y pointing
 * up; paintGL converts the tip's anchor the other way. Between events ViewWindow keeps the drag
 * flags, the last drag point and the click count. App::editor can be null during start-up and
 * shutdown, so the functions here test it before use.
 */
#include "win/view_window.h"

#include "editor/editor.h"
#include "win/app.h"
#include "win/dpi.h"
#include "win/icon_paint.h"
#include "win/low_memory.h"
#include "win/text.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleHints>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace win {

namespace {

// Drawn tool cursors by icon index. Pixmaps must not outlive the application object, as globals
// would, so shutDown empties this through forgetToolCursors.
std::map<int, QCursor> cursorCache;
// The cursor last chosen by updateCursor; empty before the first call and after forgetToolCursors.
std::optional<QCursor> currentCursor;

// Keys that reach the editor as commands rather than text.
struct KeyKind {
  int key;
  int kind;
};
// Keys with the same kind look alike to the editor: Backspace and Delete both give 3, Return and
// Enter both 2.
const KeyKind keyKinds[] = {
    {Qt::Key_Backspace, 3}, {Qt::Key_Return, 2}, {Qt::Key_Enter, 2}, {Qt::Key_Escape, 1},
    {Qt::Key_Left, 4},      {Qt::Key_Up, 6},     {Qt::Key_Right, 5}, {Qt::Key_Down, 7},
    {Qt::Key_Delete, 3},
};

// The arrow with the tool's icon on a badge, drawn at the cursor size.
QCursor makeToolCursor(int icon) {
  const int n = scaled(32);
  // The shapes below are given on a grid of 32 units and multiplied by u; a pixmap of 48 pixels
  // makes u 1.5.
  const double u = n / 32.0;
  QPixmap pixmap(n, n);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  const QPointF arrow[] = {{0.5, 0.5}, {0.5, 17}, {4.5, 13}, {7.3, 19.5},
                           {9.8, 18.4}, {7, 12.2}, {12.4, 12.2}};
  QPolygonF polygon;
  for (const QPointF& p : arrow) polygon << p * u;
  painter.setPen(QPen(Qt::black, u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.setBrush(Qt::white);
  painter.drawPolygon(polygon);

  QPainterPath badge;
  badge.addRoundedRect(QRectF(13 * u, 14 * u, 17 * u, 17 * u), 3.5 * u, 3.5 * u);
  // Only the pen changes: the white brush set for the arrow fills the badge too.
  painter.setPen(QPen(QColor(0, 0, 0, 128), u));
  painter.drawPath(badge);

  paintIcon(painter, icon, static_cast<float>(15 * u), static_cast<float>(16 * u), static_cast<float>(13 * u), Qt::black);
  // The painter has to let go of the pixmap before the cursor takes it.
  painter.end();
  // The hot spot is the top left corner, where the arrow's tip lies.
  return QCursor(pixmap, 0, 0);
}

}  // namespace

nv::MouseEvent mouseEventFromPoint(const QWidget& view, QPointF point, int clicks,
                                   Qt::KeyboardModifiers modifiers) {
  const float scale = dpiScale();
  nv::MouseEvent event;
  event.x = static_cast<float>(point.x()) / scale;
  // Qt counts y from the top, the editor from the bottom. In a view 600 high at scale 2, a point
  // at y 100 becomes (600 - 100) / 2 = 250.
  event.y = static_cast<float>(view.height() - point.y()) / scale;
  event.clicks = clicks;
  event.shift = modifiers & Qt::ShiftModifier;
  event.ctrl = modifiers & Qt::ControlModifier;
  return event;
}

std::optional<nv::KeyEvent> editorKeyEvent(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  // The table comes before the chord test, so these keys reach the editor even with Ctrl or Alt
  // held; either one sets the event's ctrl flag.
  for (const KeyKind& entry : keyKinds)
    if (entry.key == event.key()) return nv::KeyEvent{entry.kind, std::string(), shift, ctrl || alt};
  // Ctrl or Alt alone make chords, not text; both together are AltGr on
  // some keyboards and still type.
  if (ctrl != alt) return std::nullopt;
  QString text = event.text();
  // Drops control characters such as Tab's 9. A key that leaves no text, like Shift alone, makes
  // no event.
  text.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
  if (text.isEmpty()) return std::nullopt;
  return nv::KeyEvent{nv::KeyEvent::kText, narrow(text), shift, false};
}

// A notch of 120 gives 1 / 1.18, about 0.85, and one of -120 gives 1.18. Being a power, it makes
// opposite turns cancel out and two half notches equal a whole one.
double wheelZoomFactor(int delta) { return std::pow(1.18, -delta / 120.0); }

void setViewSize() {
  if (!App::view || !App::editor) return;
  const float scale = dpiScale();
  nv::View& view = App::editor->view;
  // The lower limit gives the editor a size of at least 1 by 1 even when the widget has collapsed.
  view.width = std::max(1.0, static_cast<double>(App::view->width() / scale));
  view.height = std::max(1.0, static_cast<double>(App::view->height() / scale));
  view.dpiScale = scale;
}

void focusView() {
  if (App::view) App::view->setFocus();
}

void renderView() {
  // The widget has no context until it is first initialised, and nothing can be drawn before that.
  if (!App::view || !App::editor || !App::view->context()) return;
  App::view->makeCurrent();
  // Set again for each frame, so the picture matches the present size and scale.
  setViewSize();
  App::editor->view.render();
}

bool readViewPixels(std::vector<std::uint8_t>& pixels, int& width, int& height) {
  if (!App::view) return false;
  width = App::view->width();
  height = App::view->height();
  if (width < 1 || height < 1) return false;
  const QImage frame = App::view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  // The copy below takes one frame pixel per widget pixel. A frame of another size, as with a
  // device pixel ratio other than 1, is refused; width and height have been written by then even
  // though the result is false.
  if (frame.isNull() || frame.width() != width || frame.height() != height) return false;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels.data() + row * static_cast<size_t>(y), frame.constScanLine(y), row);
  App::view->update();
  return true;
}

void showTip(const std::string& text, QPoint screenPoint) {
  TipWindow* tip = App::tip;
  if (!tip) return;
  const QString shown = widen(text);
  const QFontMetrics metrics(App::font);
  // paintGL comes here for each frame with a tip, so the tip is repainted only for a new text,
  // while its position is set every time.
  if (shown != tip->shownText) {
    tip->shownText = shown;
    tip->update();
  }
  tip->setGeometry(screenPoint.x(), screenPoint.y(), metrics.horizontalAdvance(shown) + scaled(10),
                   metrics.height() + scaled(4));
  tip->show();
}

void hideTip() {
  if (App::tip && App::tip->isVisible()) App::tip->hide();
}

QCursor toolCursor() {
  const nv::Editor* editor = App::editor;
  if (!editor || !editor->activeTool) return QCursor(Qt::ArrowCursor);
  if (editor->activeTool->cursor == 2) return QCursor(Qt::ForbiddenCursor);
  if (editor->activeTool->cursor != 1) return QCursor(Qt::ArrowCursor);
  const int icon = nv::toolInfo(editor->activeIndex).icon;
  // Cached by icon, so tools that share an icon share one cursor and it is drawn once.
  auto found = cursorCache.find(icon);
  if (found == cursorCache.end()) found = cursorCache.emplace(icon, makeToolCursor(icon)).first;
  return found->second;
}

void updateCursor() {
  const QCursor cursor = toolCursor();
  // This relies on the cache: copies of one cached cursor compare equal, whereas a newly drawn one
  // would differ each time and be set again.
  if (currentCursor && *currentCursor == cursor) return;
  currentCursor = cursor;
  if (App::view) App::view->setCursor(cursor);
}

void forgetToolCursors() {
  cursorCache.clear();
  currentCursor.reset();
}

ViewWindow::ViewWindow(QWidget* parent) : QOpenGLWidget(parent) {
  setObjectName("NorvaleView");
  // The format has to be in place before the widget is first shown, because its context is created
  // from it.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setSamples(4);
  setFormat(format);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is held, and the editor would get no
  // hover.
  setMouseTracking(true);
  // Takes over the cursor already recorded, since updateCursor would not set an unchanged one on a
  // new view.
  setCursor(currentCursor ? *currentCursor : toolCursor());
}

void ViewWindow::paintGL() {
  if (!App::editor) return;
  {
    const SetAsideRoom room;
    renderView();
  }
  std::string text;
  nv::V2 anchor;
  if (!App::editor->view.tipText(text, anchor)) {
    hideTip();
    return;
  }
  const float scale = dpiScale();
  // The reverse of mouseEventFromPoint, moved 12 logical pixels right and down. At scale 2 in a
  // view 600 high, an anchor y of 250 gives 600 - 500 + 24 = 124.
  const QPoint client(scaled(12) + static_cast<int>(anchor.x * scale),
                      scaled(12) + static_cast<int>(height() - anchor.y * scale));
  showTip(text, mapToGlobal(client));
}

void ViewWindow::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  setViewSize();
}

// Counts on past two: a third quick click nearby gives 3. Distance and time are measured from the
// previous click, not from the first of the series.
int ViewWindow::countClick(QPoint point, std::uint64_t time) {
  const QStyleHints* hints = QGuiApplication::styleHints();
  const int reach = hints->mouseDoubleClickDistance();
  const bool near = std::abs(point.x() - lastClick.x()) <= reach &&
                    std::abs(point.y() - lastClick.y()) <= reach;
  // Cut to 32 bits so that a timestamp that wraps around there still gives the true gap: from
  // 4294967290 to 10 is 16.
  const std::uint32_t elapsed = static_cast<std::uint32_t>(time - lastClickTime);
  const bool soon = elapsed <= static_cast<std::uint32_t>(hints->mouseDoubleClickInterval());
  clickCount = near && soon ? clickCount + 1 : 1;
  lastClickTime = time;
  lastClick = point;
  return clickCount;
}

// A release may go to another window and never arrive here. Comparing with the buttons actually
// held ends such a drag at the next move; this only clears flags and never starts a drag.
void ViewWindow::dropLostDrags(Qt::MouseButtons held) {
  if (!(held & Qt::LeftButton)) leftButtonDown = false;
  if (!(held & Qt::MiddleButton)) middleDragging = false;
}

void ViewWindow::forgetDrags() {
  leftButtonDown = false;
  middleDragging = false;
}

// Clears both the view's flags and the editor's input. With leftButtonDown false, the release that
// follows no longer reaches mouseUp.
void abandonViewGesture() {
  if (App::view) App::view->forgetDrags();
  if (App::editor) App::editor->abandonInput();
}

void ViewWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus();
    leftButtonDown = true;
    // Qt's default double-click handler calls mousePressEvent, so the second press is counted here
    // too.
    const int clicks = countClick(event->position().toPoint(), event->timestamp());
    if (nv::Editor* editor = App::editor)
      editor->mouseDown(mouseEventFromPoint(*this, event->position(), clicks, event->modifiers()));
  } else if (event->button() == Qt::MiddleButton) {
    setFocus();
    middleDragging = true;
    dragLast = event->position().toPoint();
  }
}

void ViewWindow::mouseReleaseEvent(QMouseEvent* event) {
  nv::Editor* editor = App::editor;
  if (event->button() == Qt::LeftButton && leftButtonDown) {
    leftButtonDown = false;
    if (editor)
      editor->mouseUp(mouseEventFromPoint(*this, event->position(), clickCount, event->modifiers()));
  } else if (event->button() == Qt::MiddleButton) {
    middleDragging = false;
  } else if (event->button() == Qt::RightButton && editor) {
    editor->rightClick(mouseEventFromPoint(*this, event->position(), 1, event->modifiers()));
  }
}

void ViewWindow::mouseMoveEvent(QMouseEvent* event) {
  nv::Editor* editor = App::editor;
  if (!editor) return;
  dropLostDrags(event->buttons());
  const QPoint point = event->position().toPoint();
  // The middle button goes first: with both held, the camera moves and the editor gets no
  // mouseDrag.
  if (middleDragging) {
    const float scale = dpiScale();
    const double dx = static_cast<float>(point.x() - dragLast.x()) / scale;
    // Subtracted the other way round from dx, so that moving up is positive as in the editor.
    // dragLast then advances, so each event passes on only its own step.
    const double dy = static_cast<float>(dragLast.y() - point.y()) / scale;
    dragLast = point;
    if (event->modifiers() & Qt::ShiftModifier)
      editor->view.pan(dx, dy);
    else
      editor->view.orbit(dx, dy);
  } else if (leftButtonDown) {
    editor->mouseDrag(mouseEventFromPoint(*this, event->position(), 1, event->modifiers()));
  } else {
    editor->mouseMove(mouseEventFromPoint(*this, event->position(), 1, event->modifiers()));
  }
}

// Gives the editor a hover position when the mouse itself has not moved and Qt therefore sends no
// event, using the present pointer position and modifier keys.
void rehoverView() {
  nv::Editor* editor = App::editor;
  if (!editor || !App::view) return;
  const QPoint point = App::view->mapFromGlobal(QCursor::pos());
  if (App::view->rect().contains(point)) {
    editor->mouseMove(
        mouseEventFromPoint(*App::view, point, 1, QGuiApplication::queryKeyboardModifiers()));
  } else {
    editor->mouseLeave();
  }
}

void ViewWindow::wheelEvent(QWheelEvent* event) {
  nv::Editor* editor = App::editor;
  const int delta = event->angleDelta().y();
  // A purely horizontal wheel turn has a y of 0 and does not zoom.
  if (!editor || delta == 0) return;
  editor->view.zoomAt(wheelZoomFactor(delta),
                      mouseEventFromPoint(*this, event->position(), 1, {}).point());
}

void ViewWindow::keyPressEvent(QKeyEvent* event) {
  if (!App::editor) return;
  if (const std::optional<nv::KeyEvent> key = editorKeyEvent(*event)) App::editor->keyDown(*key);
}

void ViewWindow::leaveEvent(QEvent* event) {
  QOpenGLWidget::leaveEvent(event);
  if (nv::Editor* editor = App::editor) editor->mouseLeave();
  hideTip();
}

// Refusing keeps Tab from moving the focus out of the view; the key goes to keyPressEvent instead,
// where editorKeyEvent drops its character.
bool ViewWindow::focusNextPrevChild(bool) { return false; }

TipWindow::TipWindow(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName("NorvaleTip");
  // Showing the tip must not take the keyboard focus from the view, where the user is working.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TipWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  // One pixel smaller, or the right and bottom lines would fall outside the window.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setFont(App::font);
  painter.drawText(rect().adjusted(scaled(4), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shownText);
}

}  // namespace win
