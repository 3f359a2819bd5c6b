/*
 * Lays out, paints and runs the icon buttons. Each resize rebuilds the buttons and separators from
 * left to right with a ToolbarCursor and registers the tooltips; painting, hover and clicks then
 * work from the same lists. A button carries its action as a callback, so the mouse handlers treat
 * tools and plain commands alike. toolbarPressed links a press to its release, and the action runs
 * only when both hit the same button.
 */
#include "win/toolbar.h"

#include "editor/editor.h"
#include "editor/tool.h"
#include "win/app.h"
#include "win/dpi.h"
#include "win/icon_paint.h"
#include "win/panel.h"
#include "win/text.h"
#include "win/view_window.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>

namespace win {

std::vector<ToolbarButton> toolbarButtons;
std::vector<QRect> toolbarSeparators;
int toolbarHover = -1;
int toolbarPressed = -1;

namespace {

std::vector<TipRegion> toolbarTipTexts;

const QColor kSeparatorColour(200, 200, 200);
const QColor kActiveFill(204, 220, 245);
const QColor kActiveOutline(120, 160, 220);
const QColor kHoverFill(229, 229, 229);
const QColor kHoverOutline(200, 200, 200);
const QColor kIconColour(40, 40, 40);

// The tool groups of the left part, by tool index.
const std::array<std::vector<int>, 5> kToolGroups = {
    {{0, 1}, {2, 3, 4, 5}, {6, 7, 8, 9}, {10, 11, 12, 13}, {14, 15, 16}}};

// The running position while the buttons are laid out.
struct ToolbarCursor {
  // Left edge of the next button or separator; both add functions move it on.
  int x = 0;
  // Height of the panel, in which buttons and bars are centred.
  int height = 0;
};

int buttonWidth() { return scaled(32); }

// Centres the button vertically and leaves a gap of 2 logical pixels after it. At scale 1 in a
// panel 40 high, the button spans 6 to 34.
void addToolbarButton(ToolbarCursor& at, int icon, int tool, const QString& tooltip,
                      std::function<void()> action) {
  const int w = buttonWidth();
  const int h = scaled(28);
  const int top = (at.height - h) / 2;
  toolbarButtons.push_back({edgeRect(at.x, top, at.x + w, top + h), icon, tool, std::move(action), tooltip});
  at.x += w + scaled(2);
}

// The bar is 1 logical pixel wide. With the gap of 2 that the previous button left, there are 2 +
// 4 = 6 before it and 11 - 5 = 6 after it.
void addToolbarSeparator(ToolbarCursor& at) {
  const int bar = scaled(22);
  toolbarSeparators.push_back(
      edgeRect(at.x + scaled(4), (at.height - bar) / 2, at.x + scaled(5), (at.height + bar) / 2));
  at.x += scaled(11);
}

void layoutToolbar(const QWidget& toolbar) {
  toolbarButtons.clear();
  toolbarSeparators.clear();
  ToolbarCursor at{scaled(8), toolbar.height()};
  for (size_t group = 0; group < kToolGroups.size(); ++group) {
    if (group > 0) addToolbarSeparator(at);
    for (int tool : kToolGroups[group]) {
      const nv::ToolInfo& row = nv::toolInfo(tool);
      const QString tip = widen(std::string(row.name) + " (" + row.key + ")");
      // The index is captured by value because the callback outlives the loop.
      addToolbarButton(at, row.icon, tool, tip, [tool] {
        if (App::editor) App::editor->setTool(tool);
        focusView();
      });
    }
  }
  addToolbarButton(at, 17, -1, "Zoom Extents (Shift+Z)", [] {
    if (App::editor) App::editor->view.zoomExtents();
  });
  const int w = buttonWidth();
  // At scale 1 this is 3 * 32 + 8 + 4 + 11 = 119 pixels from the right edge. Undo starts there,
  // Redo at 85 and Export at 42 from the edge, which leaves 10 free after Export.
  at.x = toolbar.width() - 3 * w - scaled(8) - 2 * scaled(2) - scaled(11);
  addToolbarButton(at, 18, -1, "Undo (Ctrl+Z)", [] {
    if (App::editor) App::editor->undo();
  });
  addToolbarButton(at, 19, -1, "Redo (Ctrl+Y)", [] {
    if (App::editor) App::editor->redo();
  });
  addToolbarSeparator(at);
  // Brings Export closer to the bar: 4 logical pixels after it instead of 6.
  at.x -= scaled(2);
  addToolbarButton(at, 20, -1, "Export 3MF for the slicer (Ctrl+E)", [] {
    if (App::editor) App::editor->exportSolids(true, {});
  });
}

std::vector<TipRegion> buttonTips() {
  std::vector<TipRegion> tips;
  for (const ToolbarButton& button : toolbarButtons) tips.push_back({button.rect, button.tooltip});
  return tips;
}

int buttonAt(QPoint point) {
  for (size_t i = 0; i < toolbarButtons.size(); ++i)
    if (toolbarButtons[i].rect.contains(point)) return int(i);
  return -1;
}

class Toolbar : public PanelWidget {
 public:
  explicit Toolbar(QWidget* parent)
      : PanelWidget(parent, "NorvaleToolbar", &toolbarTipTexts, &toolbarHover) {}

 protected:
  int itemAt(QPoint point) const override { return buttonAt(point); }

  void resizeEvent(QResizeEvent*) override {
    layoutToolbar(*this);
    // Has to follow layoutToolbar, since buttonTips reads the rectangles just made.
    registerTooltips(*this, toolbarTipTexts, buttonTips());
    update();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), buttonFaceColour());
    for (const QRect& bar : toolbarSeparators) painter.fillRect(bar, kSeparatorColour);
    const int corner = scaled(5);
    const int s = scaled(20);
    for (size_t i = 0; i < toolbarButtons.size(); ++i) {
      const ToolbarButton& button = toolbarButtons[i];
      // The test for tool >= 0 keeps the command buttons, whose tool is -1, from lighting up
      // should activeIndex be -1 as well.
      const bool active = (button.tool >= 0 && App::editor && button.tool == App::editor->activeIndex) ||
                          int(i) == toolbarPressed;
      if (active || int(i) == toolbarHover) {
        painter.setPen(active ? kActiveOutline : kHoverOutline);
        painter.setBrush(active ? kActiveFill : kHoverFill);
        painter.drawRoundedRect(button.rect.adjusted(0, 0, -1, -1), corner / 2.0, corner / 2.0);
      }
      const QRect& r = button.rect;
      drawIcon(painter, button.icon, r.left() + (r.width() - s) / 2, r.top() + (r.height() - s) / 2, s,
               kIconColour);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // A press between the buttons stores -1, which the release rejects.
    toolbarPressed = buttonAt(event->position().toPoint());
    update();
  }

  // A press that moved off its button before the release runs nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const int hit = buttonAt(event->position().toPoint());
    const int pressed = toolbarPressed;
    // Cleared before the action runs, so that a repaint during the action does not show the button
    // as still pressed.
    toolbarPressed = -1;
    update();
    if (hit >= 0 && hit == pressed) {
      // A copy, because an action that leads to a new layout clears toolbarButtons and with it the
      // stored callback.
      const std::function<void()> action = toolbarButtons[size_t(hit)].action;
      action();
    }
  }
};

}  // namespace

QWidget* createToolbar(QWidget* parent) { return new Toolbar(parent); }

void refreshToolbar() {
  if (App::toolbar) App::toolbar->update();
}

}  // namespace win
