/*
 * Turns world points, characters and text into the key and mouse events the editor gets from a
 * user. The point helpers build on mouseEventAt, which depends on the current camera, so the
 * camera has to be set before the first point is used.
 */
#include "scenarios/input_driving.h"

namespace nv {

void setScenarioCamera(View& view) {
  view.target = {20, 15, 10};
  view.distance = 260;
  view.azimuth = -1.05;
  view.elevation = 0.55;
  view.fov = 0.6108652381980153;
  view.ortho = false;
}

void pressKey(Editor& editor, char character) {
  KeyEvent key;
  key.kind = KeyEvent::kText;
  key.text = std::string(1, character);
  editor.keyDown(key);
}

void typeAndReturn(Editor& editor, const std::string& text) {
  for (const char character : text) pressKey(editor, character);
  KeyEvent enter;
  enter.kind = KeyEvent::kReturn;
  editor.keyDown(enter);
}

MouseEvent mouseEventAt(Editor& editor, V3 point) {
  V2 pixel;
  // The point has to lie in front of the eye, as project writes no pixel for one behind it.
  editor.view.project(point, pixel);
  MouseEvent event;
  event.x = pixel.x;
  event.y = pixel.y;
  return event;
}

void hoverAtPoint(Editor& editor, V3 point) { editor.mouseMove(mouseEventAt(editor, point)); }

void clickAtPoint(Editor& editor, V3 point) {
  const MouseEvent event = mouseEventAt(editor, point);
  editor.mouseDown(event);
  editor.mouseUp(event);
}

}  // namespace nv
