// Driving the editor at the input level, as a user at the view would: keys,
// typed values and mouse events at the pixels where world points appear.
#pragma once

#include "editor/editor.h"
#include "kernel/v3.h"

#include <string>

namespace nv {

// The camera the input-level scenes start from; the viewport stays as the
// view window set it.
void setScenarioCamera(View& view);

// One typed character as a key event, without Shift or Ctrl.
void pressKey(Editor& editor, char character);

// Every byte of the text as its own key event, then Return.
void typeAndReturn(Editor& editor, const std::string& text);

// A single click's mouse event at the pixel of a world point.
MouseEvent mouseEventAt(Editor& editor, V3 point);

// The pointer moves to the point.
void hoverAtPoint(Editor& editor, V3 point);

// A press and a release at the point (move there first).
void clickAtPoint(Editor& editor, V3 point);

}  // namespace nv
