// The main window "NorvaleMain": the menu bar over a client area that holds
// four panes from top to bottom (toolbar, 3-D view, timeline, status bar)
// with thin grey gaps between them.
#pragma once

#include <QMainWindow>

namespace win {

class MainWindow : public QMainWindow {
 public:
  // Becomes App::mainWindow, makes the fonts, the menu bar and the panes
  // (each stored in App), and accepts dropped files. Titled "Untitled - Norvale",
  // with the program's icon; the tooltips of its panels show even while
  // another program's window is active.
  MainWindow();
  ~MainWindow() override;

  // Centres the window on the primary screen's available area at 1180 x 760
  // logical pixels at most, so that the whole frame, the window manager's
  // title bar and borders included, fits that area. Where the area is
  // smaller than the minimum size (720 x 480 logical pixels), the minimum
  // yields to it. The frame is known only once the window manager has
  // framed the shown window: until then it counts as none, and the window
  // places itself once more when it appears.
  void placeOnScreen();

 protected:
  // The save prompt decides; a cancelled prompt keeps the window and drops
  // a restart the updater was asked for.
  void closeEvent(QCloseEvent* event) override;
  // Focus to the view on activation; the tip hides on deactivation.
  void changeEvent(QEvent* event) override;
  // A move to a screen with another DPI re-creates the fonts and relays out.
  bool event(QEvent* event) override;
  // Files dragged over any pane arrive here: the panes take no drops of
  // their own, so Qt passes them up to the window.
  void dragEnterEvent(QDragEnterEvent* event) override;
  // Opens the first local file dropped, after the save prompt.
  void dropEvent(QDropEvent* event) override;

 private:
  // Placed before the window manager's frame was known.
  bool placedWithoutFrame_ = false;
};

// The normal (12 px) and bold (13 px) UI fonts at the current scale.
void createUiFonts();

// Places the panes in the client area: toolbar 40, timeline 36 and status
// bar 28 logical pixels high, the view between them taking the rest (at
// least 1 pixel), gaps of one logical pixel rounded (at least 1).
void layoutMainWindow();

// The first local file among dropped URLs; empty when there is none.
QString firstDroppedFile(const QList<QUrl>& urls);

}  // namespace win
