/*
 * Plays a modelling session through keys, pointer moves, clicks and typed values, and checks the
 * model after each tool. The sketch, box, hole and fillet build on each other, so each pick point
 * relies on the sizes typed before it. With a pointer point the session ends after the fillet with
 * Push/Pull in hand; without one it goes on to the cursor checks, shell, move and undo. The box's
 * id is read once and used to the end.
 */
#include "scenarios/input_driving.h"
#include "scenarios/scripts.h"

#include "model/number_text.h"

#include <cmath>

namespace nv {

namespace {

// Moves to the point, then clicks there.
void moveAndClick(Editor& editor, V3 point) {
  hoverAtPoint(editor, point);
  clickAtPoint(editor, point);
}

int activeCursor(const Editor& editor) {
  // -1 differs from the cursor values the checks look for, which are 0, 1 and 2.
  return editor.activeTool ? editor.activeTool->cursor : -1;
}

bool lastStepBuilt(const Model& model, int kind) {
  // The kind tells the tool's own step from an earlier one left at the back when nothing was
  // committed.
  return !model.features.empty() && model.features.back().kind == kind &&
         model.errors.count(model.features.back().id) == 0;
}

// The smallest x of body `id`, 0 when it is gone.
double leftEdge(const Model& model, int id) {
  const BodyPtr body = currentState(model).bodyAt(id);
  if (!body) return 0;
  V3 min, max;
  body->bounds(min, max);
  return min.x;
}

}  // namespace

void toolsScript(ScenarioRun& run, std::optional<V3> pointer) {
  Editor& editor = run.editor;
  const Model& model = editor.model;
  setScenarioCamera(editor.view);

  pressKey(editor, 'r');
  moveAndClick(editor, {0, 0, 0});
  // Leaves the pointer on the +X, +Y side of the corner before the size is typed. Later picks rely
  // on the rectangle covering x 0 to 40 and y 0 to 30.
  hoverAtPoint(editor, {30, 20, 0});
  typeAndReturn(editor, "40,30");
  run.reportCheck(currentState(model).sketches.size() == 1,
                  "R, click, type 40,30: rectangle sketch");

  pressKey(editor, 'p');
  moveAndClick(editor, {20, 15, 0});
  hoverAtPoint(editor, {20, 15, 5});
  typeAndReturn(editor, "20");
  const IdOrder& order = currentState(model).bodyOrder;
  // `order` refers into the current state, so the id is copied out before the next step changes
  // the model.
  const int box = order.empty() ? -1 : order[0];
  double volume = scenarioVolume(model, box);
  // 40 x 30 x 20 is 24000.
  run.reportCheck(std::abs(volume - 24000) < 1,
                  "P, click face, type 20: box " + volumeText(volume));

  // No tool key comes first, so the value goes to the step just made. The expected 30000 is 40 x
  // 30 x 25: the 25 replaces the 20 and does not add to it.
  typeAndReturn(editor, "25");
  run.reportCheck(std::abs(scenarioVolume(model, box) - 30000) < 1,
                  "type 25 right after: push/pull changed to 25");

  pressKey(editor, 'c');
  moveAndClick(editor, {20, 15, 25});
  hoverAtPoint(editor, {24, 15, 25});
  typeAndReturn(editor, "6");
  const bool attached = !model.features.empty() && model.features.back().kind == kSketch &&
                        model.features.back().sketch && model.features.back().sketch->attach &&
                        model.features.back().sketch->attach->owner == box;
  run.reportCheck(attached, "C on the top face: circle sketch attached to the box");

  pressKey(editor, 'p');
  moveAndClick(editor, {20, 15, 25});
  typeAndReturn(editor, "-10");
  volume = scenarioVolume(model, box);
  // The hole of radius 6 and depth 10 takes pi x 36 x 10, about 1131, from 30000.
  run.reportCheck(std::abs(volume - 28869.026644707676) < 2,
                  "push the circle down 10: blind hole, volume " + volumeText(volume));

  pressKey(editor, 'u');
  moveAndClick(editor, {20, 0, 25});
  typeAndReturn(editor, "3");
  // An empty text sends a bare Return, after the one that entered the 3.
  typeAndReturn(editor, "");
  run.reportCheck(lastStepBuilt(model, kFillet), "U, click front top edge, type 3, Return: fillet");

  if (pointer) {
    pressKey(editor, 'p');
    hoverAtPoint(editor, *pointer);
    return;
  }

  pressKey(editor, 'p');
  hoverAtPoint(editor, kFlatTopPoint);
  // Read before the next hover changes the cursor; the check needs both readings.
  const bool toolIcon = activeCursor(editor) == 1;
  // The middle of the rounding of radius 3: y is 3 - 3 x sin 45°, about 0.879, and z is 22 + 3 x
  // sin 45°, about 24.121.
  hoverAtPoint(editor, kRoundedEdgePoint);
  const bool notAllowed = toolIcon && activeCursor(editor) == 2;
  run.reportCheck(
      notAllowed,
      "Push/Pull pointer: tool icon over the flat top, not-allowed over the rounded edge");

  pressKey(editor, ' ');
  run.reportCheck(!editor.activeTool || editor.activeTool->cursor == 0,
                  "Select shows the plain arrow");

  pressKey(editor, 'w');
  moveAndClick(editor, {39.99, 15, 12});
  typeAndReturn(editor, "2");
  typeAndReturn(editor, "");
  run.reportCheck(lastStepBuilt(model, kShell), "W, click the right side, type 2, Return: shell");

  pressKey(editor, 'm');
  // The box's corner is at the origin and the pointer then goes along +X, so typing 50 should take
  // the left edge from 0 to 50.
  moveAndClick(editor, {0, 0, 0});
  hoverAtPoint(editor, {10, 0, 0});
  typeAndReturn(editor, "50");
  double x = leftEdge(model, box);
  run.reportCheck(std::abs(x - 50) < 0.01,
                  "M from the corner along red, type 50: moved to x=" + formatNumber(x));

  editor.undo();
  x = leftEdge(model, box);
  run.reportCheck(std::abs(x) < 0.01, "Undo puts it back");

  pressKey(editor, ' ');
  editor.view.zoomExtents();
}

}  // namespace nv
