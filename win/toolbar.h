// The toolbar, the top panel of the main window: one icon button per tool
// in five groups with separators, Zoom Extents, and on the right Undo, Redo
// and Export 3MF. The active tool's button is highlighted; every button has
// a tooltip with its name and key.
#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace win {

struct ToolbarButton {
  QRect rect;  // toolbar coordinates, device pixels
  int icon = 0;
  int tool = -1;  // tool index, -1 for the buttons that are no tool
  std::function<void()> action;
  QString tooltip;
};

// Laid out afresh on every resize of the toolbar, in layout order.
extern std::vector<ToolbarButton> toolbarButtons;
// The thin separator bars.
extern std::vector<QRect> toolbarSeparators;
// The button under the mouse and the one pressed with the left button; -1 none.
extern int toolbarHover;
extern int toolbarPressed;

// The "NorvaleToolbar" panel inside `parent`, 10 x 10 until laid out.
QWidget* createToolbar(QWidget* parent);

// Repaints the toolbar, whose highlight follows the editor's active tool.
void refreshToolbar();

}  // namespace win
