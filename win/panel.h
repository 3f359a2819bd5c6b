// What the toolbar, the timeline, the status bar and the step form share:
// the system colours they paint with, rectangles given by their four edges,
// and tooltips that belong to rectangles of a panel.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QEvent;
class QWidget;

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

// Replaces every tooltip of a panel with `entries`; a tooltip the panel
// shows at that moment is taken down, since its rectangle may have moved.
void registerTooltips(QWidget& owner, std::vector<TipRegion>& store, std::vector<TipRegion> entries);

// Handles a panel's ToolTip event: the text of the first region holding the
// mouse, shown until the mouse leaves that region; nothing elsewhere. False
// for every other event.
bool showRegionTooltip(QWidget& owner, const std::vector<TipRegion>& store, QEvent* event);

}  // namespace win
