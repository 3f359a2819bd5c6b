// What the toolbar, the timeline, the status bar and the step form share:
// the system colours they paint with, rectangles given by their four edges,
// and tooltips that belong to rectangles of a panel.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QEvent;
class QFontMetrics;

namespace win {

// Error texts, failed steps and the status message.
inline const QColor kErrorRed(200, 30, 30);

// The desktop's colours: panel background, text on it, hints and prompts
// (the placeholder grey made opaque over the panel background), and the
// background and text of windows such as the step form.
QColor buttonFaceColour();
QColor buttonTextColour();
QColor greyTextColour();
QColor windowColour();
QColor windowTextColour();

// The rectangle from (left, top) up to but not including (right, bottom).
QRect edgeRect(int left, int top, int right, int bottom);

// One tooltip: the text shown while the mouse rests in the rectangle
// (panel coordinates).
struct TipRegion {
  QRect rect;
  QString text;
};

// Tooltips are at most this wide, in pixels.
constexpr int kTooltipWidth = 400;

// `text` broken into lines at its spaces so that no line is wider than
// `width` in `metrics`; a single word wider than that keeps a line of its
// own. Line breaks already in the text stay.
QString wrapTooltipText(const QString& text, const QFontMetrics& metrics, int width);

// Replaces every tooltip of a panel with `entries`; a tooltip the panel
// shows at that moment is taken down, since its rectangle may have moved.
void registerTooltips(QWidget& owner, std::vector<TipRegion>& store, std::vector<TipRegion> entries);

// Handles a panel's ToolTip event: the text of the first region holding the
// mouse, wrapped at kTooltipWidth, shown until the mouse leaves that region;
// nothing elsewhere. False for every other event.
bool showRegionTooltip(QWidget& owner, const std::vector<TipRegion>& store, QEvent* event);

// A panel of the main window: painted whole by paintEvent without erasing,
// 10 x 10 until the main window lays it out. With a tooltip store it shows
// those tooltips; with a hover index it keeps the item under the mouse there
// (-1 none) and repaints when that changes.
class PanelWidget : public QWidget {
 public:
  PanelWidget(QWidget* parent, const char* name, std::vector<TipRegion>* tips = nullptr,
              int* hover = nullptr);

 protected:
  // The item at a point of the panel, -1 for none.
  virtual int itemAt(QPoint point) const;
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::vector<TipRegion>* tips_;
  int* hover_;
};

}  // namespace win
