// The running shell with a few steps in its history, and the small helpers
// the panel tests share: where things are on screen, tooltips, pixels.
#pragma once

#include "shell_fixture.h"

#include "model/step_fixtures.h"
#include "win/panel.h"
#include "win/timeline.h"

#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

namespace wintest {

class PanelsTest : public ShellTest {
 protected:
  // The program started at DPI scale `scale` with the main window active.
  void startAt(float scale = 1) {
    win::setDpiScaleOverride(scale);
    start();
  }

  // A box: the rectangle sketch (step 1) pulled up by 20 (step 2).
  void addBox() { nvtest::box(*editor); }

  // A fillet of radius 50 on an edge of the box (step 3): it cannot build.
  void addFailedFillet() {
    editor->model.addFeature(
        nvtest::blend(3, nv::kFillet, {nvtest::edgeRef(editor->scene(), 2, {40, 15, 20})}, 50));
    ASSERT_EQ(editor->model.errors.count(3), 1u);
  }

  // The centre of a timeline chip in timeline coordinates, as shown.
  static QPoint chipCentre(size_t index) {
    return win::timelineChips.at(index).rect.translated(-win::timelineScroll, 0).center();
  }

  // The tooltip a panel shows when the mouse rests at `point`; "" for none.
  static QString tooltipAt(QWidget* panel, QPoint point) {
    QHelpEvent help(QEvent::ToolTip, point, panel->mapToGlobal(point));
    QApplication::sendEvent(panel, &help);
    return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  static QColor pixel(const QImage& image, QPoint point) { return image.pixelColor(point); }
};

}  // namespace wintest
