/*
 * Turns mouse events into the hover and click calls that concrete tools override. A press clicks
 * at once and a release after a drag can click again, so two clicks or one drag can place two
 * points. By default activate, deactivate and cancel all run the virtual reset.
 */
#include "editor/tool.h"

#include "editor/editor.h"

#include <cmath>

namespace nv {

namespace {

// A press and release further apart than this are a drag.
constexpr double kDragPixels = 6;

}  // namespace

Tool::Tool(Editor& owner) : editor(&owner) {}

void Tool::activate() { reset(); }

void Tool::reset() {
  preview = Preview();
  axisLock.reset();
}

void Tool::deactivate() { reset(); }

void Tool::cancel() { reset(); }

void Tool::hover(V2) {}

void Tool::click(V2, const MouseEvent&) {}

bool Tool::typedValue(const std::string&) { return false; }

void Tool::finish() {}

void Tool::setAxisLock(std::optional<int> axis) {
  if (axis && axisLock == axis) {
    axisLock.reset();
  } else {
    axisLock = axis;
  }
  // Hovering again shows the effect of the lock without waiting for the mouse to move.
  if (editor->view.mousePoint) hover(*editor->view.mousePoint);
}

void Tool::mouseMove(const MouseEvent& event) { hover(event.point()); }

void Tool::mouseDown(const MouseEvent& event) {
  pressPoint = event.point();
  dragged = false;
  click(event.point(), event);
}

void Tool::mouseDrag(const MouseEvent& event) {
  // Once set, the flag lasts until release, even if the pointer returns to the press point.
  if (pressPoint && std::hypot(event.x - pressPoint->x, event.y - pressPoint->y) > kDragPixels) {
    dragged = true;
  }
  hover(event.point());
}

void Tool::mouseUp(const MouseEvent& event) {
  if (dragged && dragClicks()) click(event.point(), event);
  pressPoint.reset();
  dragged = false;
}

bool Tool::dragClicks() const { return true; }

View& Tool::view() const { return editor->view; }

const ModelState& Tool::scene() const { return editor->scene(); }

}  // namespace nv
