// The timeline: a horizontal strip of chips, one per step of the history in
// order, each with the step's icon and label. A chip's tooltip tells its
// error or state; a click opens the step's form, a right click offers Edit,
// Suppress and Delete, and the wheel scrolls the strip.
#pragma once

#include <QRect>

#include <vector>

class QWidget;

namespace win {

struct TimelineChip {
  QRect rect;  // content coordinates, device pixels
  int stepId = 0;
};

// One chip per step, in step order.
extern std::vector<TimelineChip> timelineChips;
// Horizontal scroll in device pixels, 0 .. max(0, content width - client width).
extern int timelineScroll;
// Width of all chips with their margins.
extern int timelineContentWidth;
// The chip under the mouse; -1 none.
extern int timelineHover;

// The hint shown while the history is empty.
extern const char* const kTimelineHint;

// The "NorvaleTimeline" panel inside `parent`, 10 x 10 until laid out.
QWidget* createTimeline(QWidget* parent);

// Rebuilds the chips from the editor's history, the content width, the
// scroll (to the end with `scrollToEnd`, else kept within range) and the
// chips' tooltips. Nothing without an editor.
void layoutTimeline(QWidget& timeline, bool scrollToEnd);

// The history changed: the chips afresh, scrolled to the newest, repainted.
void refreshTimeline();

}  // namespace win
