#include "win/main_window.h"

#include "win/app.h"
#include "win/dpi.h"
#include "win/document.h"
#include "win/menus.h"
#include "win/program_icon.h"
#include "win/status_bar.h"
#include "win/timeline.h"
#include "win/toolbar.h"
#include "win/updates.h"
#include "win/view_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace win {

namespace {

// The main window's client area: lays out the panes when resized and shows
// its grey background in the gaps between them.
class ClientArea : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent*) override { layoutMainWindow(); }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 200, 200)); }
};

// 720 x 480 logical pixels, but no more than the screen's work area leaves
// beside the window manager's frame: on a small screen at a large scale the
// whole window stays on the screen, its panes keeping their sizes and the
// view taking what is left.
void applyMinimumSize(QWidget& window, const QRect& area, const QMargins& frame) {
  window.setMinimumSize(std::min(scaled(720), area.width() - frame.left() - frame.right()),
                        std::min(scaled(480), area.height() - frame.top() - frame.bottom()));
}

// The window manager's frame around the window; none before it is framed.
QMargins frameOf(const QWidget& window) {
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

}  // namespace

MainWindow::MainWindow() {
  App::mainWindow = this;
  setObjectName("NorvaleMain");
  setWindowTitle("Untitled - Norvale");
  setWindowIcon(programIcon());
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAcceptDrops(true);
  createUiFonts();
  buildMenuBar(*menuBar());
  auto* client = new ClientArea(this);
  client->setObjectName("NorvaleClient");
  setCentralWidget(client);
  App::toolbar = createToolbar(client);
  App::view = new ViewWindow(client);
  App::timeline = createTimeline(client);
  App::statusBar = createStatusBar(client);
  App::tip = new TipWindow(this);
  applyMinimumSize(*this, QGuiApplication::primaryScreen()->availableGeometry(), QMargins());
}

MainWindow::~MainWindow() {
  App::mainWindow = nullptr;
  App::toolbar = nullptr;
  App::view = nullptr;
  App::timeline = nullptr;
  App::statusBar = nullptr;
  App::valueBox = nullptr;
  App::tip = nullptr;
  App::form = nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (confirmDiscard()) {
    event->accept();
  } else {
    // A restart that was asked for waits for the next request, not the next close.
    restartOnExit = false;
    event->ignore();
  }
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    if (App::view) App::view->setFocus();
  } else {
    hideTip();
  }
}

void MainWindow::placeOnScreen() {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QMargins frame = frameOf(*this);
  // The minimum first: a window is never made smaller than it.
  applyMinimumSize(*this, area, frame);
  const int width = std::min(area.width() - frame.left() - frame.right(), scaled(1180));
  const int height = std::min(area.height() - frame.top() - frame.bottom(), scaled(760));
  resize(width, height);
  // A window's position is its frame's.
  const int frameWidth = width + frame.left() + frame.right();
  const int frameHeight = height + frame.top() + frame.bottom();
  move(area.left() + (area.width() - frameWidth) / 2, area.top() + (area.height() - frameHeight) / 2);
  placedWithoutFrame_ = frame.isNull();
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // The window manager moves the window into its frame as it maps it; a
  // window it maximised keeps the size it was given.
  if (placedWithoutFrame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && windowHandle() &&
      !windowHandle()->frameMargins().isNull())
    placeOnScreen();
  if (event->type() == QEvent::ScreenChangeInternal) {
    createUiFonts();
    if (App::valueBox) App::valueBox->setFont(App::font);
    applyMinimumSize(*this, screen()->availableGeometry(), frameOf(*this));
    layoutMainWindow();
  }
  return handled;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = firstDroppedFile(event->mimeData()->urls());
  event->acceptProposedAction();
  if (path.isEmpty()) return;
  // Asked after the drop has finished, so the dragging program is not kept waiting.
  QMetaObject::invokeMethod(
      this, [path] { if (confirmDiscard()) openDocument(path); }, Qt::QueuedConnection);
}

QString firstDroppedFile(const QList<QUrl>& urls) {
  for (const QUrl& url : urls)
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

void createUiFonts() {
  QFont font = QApplication::font();
  font.setPixelSize(scaled(12));
  App::font = font;
  font.setPixelSize(scaled(13));
  font.setWeight(QFont::Bold);
  App::boldFont = font;
}

void layoutMainWindow() {
  if (!App::mainWindow || !App::mainWindow->centralWidget()) return;
  const QSize client = App::mainWindow->centralWidget()->size();
  const int w = client.width();
  const int h = client.height();
  const int g = std::max(1, static_cast<int>(std::lroundf(dpiScale())));
  const int t = scaled(40);
  const int l = scaled(36);
  const int s = scaled(28);
  const int v = std::max(1, h - t - l - s - 3 * g);
  if (App::toolbar) App::toolbar->setGeometry(0, 0, w, t);
  if (App::view) App::view->setGeometry(0, t + g, w, v);
  if (App::timeline) App::timeline->setGeometry(0, t + g + v + g, w, l);
  if (App::statusBar) App::statusBar->setGeometry(0, h - s, w, s);
}

}  // namespace win
