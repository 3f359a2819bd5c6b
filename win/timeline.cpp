/*
 * Lays out, paints and handles the strip of step chips. layoutTimeline turns the editor's features
 * into chips in content coordinates, which do not change with the scroll; painting, hit tests and
 * tooltips apply timelineScroll to get to or from panel coordinates. A chip holds its step's id,
 * and its index is that of its step at the time of the layout, which painting relies on. Resizing,
 * scrolling and refreshTimeline all lay the chips out again, because the tooltip rectangles depend
 * on the scroll.
 */
#include "win/timeline.h"

#include "editor/editor.h"
#include "model/feature.h"
#include "win/app.h"
#include "win/dialogs.h"
#include "win/dpi.h"
#include "win/feature_form.h"
#include "win/icon_paint.h"
#include "win/panel.h"
#include "win/text.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace win {

std::vector<TimelineChip> timelineChips;
int timelineScroll = 0;
int timelineContentWidth = 0;
int timelineHover = -1;
const char* const kTimelineHint = "Your steps appear here. Click one to change its numbers.";

namespace {

// Shared with PanelWidget by address, and passed to registerTooltips with the new regions at the
// end of each layout.
std::vector<TipRegion> timelineTipTexts;

const QColor kChipFill(250, 250, 250);
const QColor kChipHoverFill(229, 229, 229);
const QColor kChipOutline(190, 190, 190);

bool hasError(const nv::Editor& editor, int stepId) { return editor.model.errors.count(stepId) > 0; }

// An error outranks the suppressed state, here as in stepColour: a step with both shows its error
// text and is drawn red.
QString chipTooltip(const nv::Editor& editor, const nv::Feature& step) {
  const auto error = editor.model.errors.find(step.id);
  if (error != editor.model.errors.end()) return widen(error->second);
  return step.suppressed ? QStringLiteral("Suppressed") : QStringLiteral("Click to edit");
}

QColor stepColour(const nv::Editor& editor, const nv::Feature& step) {
  if (hasError(editor, step.id)) return kErrorRed;
  return step.suppressed ? greyTextColour() : buttonTextColour();
}

int maxScroll(const QWidget& timeline) { return std::max(0, timelineContentWidth - timeline.width()); }

// The chip at a point of the panel, found in content coordinates; -1 none.
int chipAt(QPoint point) {
  // With a scroll of 100, a click at panel x 30 is looked up at content x 130.
  const QPoint content(point.x() + timelineScroll, point.y());
  for (size_t i = 0; i < timelineChips.size(); ++i)
    if (timelineChips[i].rect.contains(content)) return int(i);
  return -1;
}

QRect screenRect(const QWidget& timeline, const TimelineChip& chip) {
  const QRect shown = chip.rect.translated(-timelineScroll, 0);
  return QRect(timeline.mapToGlobal(shown.topLeft()), shown.size());
}

// The right-click menu of a chip whose step still exists.
void showChipMenu(const QWidget& timeline, int stepId) {
  const nv::Feature* step = App::editor ? App::editor->model.findFeature(stepId) : nullptr;
  if (!step) return;
  // The position in this list is the case number below. The empty entry takes up 2, so Delete is
  // 3.
  const QStringList labels = {"Edit\u2026", step->suppressed ? "Unsuppress" : "Suppress", "", "Delete"};
  switch (dialogs().choosePopupEntry(labels)) {
    case 0:
      for (const TimelineChip& chip : timelineChips)
        if (chip.stepId == stepId) openFeatureForm(stepId, screenRect(timeline, chip));
      break;
    case 1:
      App::editor->toggleSuppressed(stepId);
      break;
    case 3:
      App::editor->deleteStep(stepId);
      break;
    default:
      break;
  }
}

class Timeline : public PanelWidget {
 public:
  explicit Timeline(QWidget* parent)
      : PanelWidget(parent, "NorvaleTimeline", &timelineTipTexts, &timelineHover) {}

 protected:
  int itemAt(QPoint point) const override { return chipAt(point); }

  void resizeEvent(QResizeEvent*) override {
    // A new height moves the chips' bottom edge and a new width changes the scroll limit. Passing
    // false keeps the user's scroll as far as the limit allows.
    if (App::editor) layoutTimeline(*this, false);
    update();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), buttonFaceColour());
    painter.setFont(App::font);
    if (!App::editor) return;
    const nv::Editor& editor = *App::editor;
    const std::vector<nv::Feature>& steps = editor.model.features;
    if (steps.empty()) {
      painter.setPen(greyTextColour());
      painter.drawText(rect().adjusted(scaled(10), 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kTimelineHint);
      return;
    }
    const int s = scaled(14);
    const int corner = scaled(6);
    // The second bound covers a repaint between a change of the history and the next layout, when
    // there can be more chips than steps.
    for (size_t i = 0; i < timelineChips.size() && i < steps.size(); ++i) {
      const QRect chip = timelineChips[i].rect.translated(-timelineScroll, 0);
      if (!chip.intersects(rect())) continue;
      painter.setPen(kChipOutline);
      painter.setBrush(int(i) == timelineHover ? kChipHoverFill : kChipFill);
      // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
      // rectangle is shrunk to keep it inside the chip.
      painter.drawRoundedRect(chip.adjusted(0, 0, -1, -1), corner / 2.0, corner / 2.0);
      const nv::Feature& step = steps[i];
      const QColor colour = stepColour(editor, step);
      drawIcon(painter, step.iconIndex(), chip.left() + scaled(8), chip.top() + (chip.height() - s) / 2, s,
               colour);
      painter.setPen(colour);
      const QRect text = chip.adjusted(s + scaled(8) + scaled(4), 0, 0, 0);
      painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       widen(nv::featureLabel(step)));
    }
  }

  // The form opens on release, not on press.
  void mouseReleaseEvent(QMouseEvent* event) override {
    const int hit = chipAt(event->position().toPoint());
    if (hit < 0 || !App::editor) return;
    // Copied, so that the id and the rectangle stay valid if a call below lays the chips out
    // again.
    const TimelineChip chip = timelineChips[size_t(hit)];
    if (event->button() == Qt::LeftButton) openFeatureForm(chip.stepId, screenRect(*this, chip));
    if (event->button() == Qt::RightButton) showChipMenu(*this, chip.stepId);
  }

  // A wheel notch scrolls 40 logical pixels; the vertical wheel turned away
  // from the user and the horizontal one tilted left go back towards the start.
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    // The product is formed before the division so that small turns count. At scale 1 a delta of
    // 120 moves the strip back by 40 pixels and one of 30 by 10; dividing first would turn 30 into
    // 0.
    timelineScroll = std::clamp(timelineScroll + (-notches) * scaled(40) / 120, 0, maxScroll(*this));
    // The tooltip rectangles are in panel coordinates and have to move with the scroll.
    if (App::editor) layoutTimeline(*this, false);
    update();
    event->accept();
  }
};

}  // namespace

QWidget* createTimeline(QWidget* parent) { return new Timeline(parent); }

void layoutTimeline(QWidget& timeline, bool scrollToEnd) {
  if (!App::editor) return;
  const nv::Editor& editor = *App::editor;
  const QFontMetrics metrics(App::font);
  timelineChips.clear();
  int x = scaled(8);
  const int top = scaled(6);
  const int bottom = timeline.height() + scaled(6) - scaled(12);
  std::vector<TipRegion> tips;
  for (const nv::Feature& step : editor.model.features) {
    const int w = metrics.horizontalAdvance(widen(nv::featureLabel(step)));
    // The gaps are margin, icon, space, label and margin. At scale 1 a first chip with a 50 pixel
    // label runs from 8 to 8 + 8 + 14 + 4 + 50 + 8 = 92; the next would start at 96, and without
    // one the content is 100 wide.
    const int right = x + scaled(8) + scaled(14) + scaled(4) + w + scaled(8);
    timelineChips.push_back({edgeRect(x, top, right, bottom), step.id});
    // The rectangle stays empty for now: it depends on the scroll, which is settled only once the
    // content width is known.
    tips.push_back({QRect(), chipTooltip(editor, step)});
    x = right + scaled(4);
  }
  timelineContentWidth = x + scaled(4);
  const int most = maxScroll(timeline);
  // The old scroll can lie past the limit after steps were deleted or the panel grew wider.
  if (scrollToEnd || timelineScroll > most) timelineScroll = most;
  for (size_t i = 0; i < tips.size(); ++i)
    tips[i].rect = timelineChips[i].rect.translated(-timelineScroll, 0);
  registerTooltips(timeline, timelineTipTexts, std::move(tips));
}

void refreshTimeline() {
  if (!App::timeline) return;
  layoutTimeline(*App::timeline, true);
  App::timeline->update();
}

}  // namespace win
