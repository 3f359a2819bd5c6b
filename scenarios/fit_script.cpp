/*
 * Runs one fixed scenario through the editor: a box with a round hole and a separate peg through
 * it, whose radius is changed to give a gap, an overlap and a touching fit. Each stage reports its
 * checks to the run. The stages share one editor, so order matters: every radius change is
 * followed by a new fit check, and the hide, isolate and reopen stages build on the bodies made at
 * the start.
 */
#include "scenarios/model_steps.h"
#include "scenarios/scripts.h"

#include "editor/inference.h"
#include "model/model_file.h"
#include "model/number_text.h"

#include <cmath>
#include <exception>

namespace nv {

namespace {

const V3 kUp{0, 0, 1};

// Sets the radius of the first circle of sketch step `id`.
bool setPegRadius(ScenarioRun& run, int id, double radius) {
  // Only the front shape is changed, so the circle must be first in its sketch, as in the peg's;
  // in the box sketch the rectangle comes first.
  return changeStep(run, id, [radius](Feature& step) {
    if (step.sketch && !step.sketch->shapes.empty()) step.sketch->shapes.front().r = radius;
  });
}

// A missing result counts as a failure, so a check that never ran cannot pass as a clean fit.
bool noOverlap(const Editor& editor) { return editor.fit && editor.fit->overlaps.empty(); }

// The length of the fit result's closest-gap line; -1 without one.
double gapLength(const Editor& editor) {
  // The -1 also fails the caller's tolerance test, since it lies 1.2 from the expected 0.2.
  if (!editor.fit || !editor.fit->gap || editor.fit->gap->points.size() < 2) return -1;
  const std::vector<V3>& line = editor.fit->gap->points;
  return length(line[1] - line[0]);
}

bool isHidden(const Editor& editor, int id) { return editor.hiddenBodies.count(id) > 0; }

// The body face at the pixel, excluding nothing.
std::optional<FaceHit> pickAt(Editor& editor, V2 pixel) {
  return editor.view.pickFace(pixel, true, true, false, {});
}

}  // namespace

void fitScript(ScenarioRun& run) {
  Editor& editor = run.editor;
  const Model& model = editor.model;

  const int boxSketch = commitStep(
      run, sketchStep(run, Plane{}, {rectangleShape(1, 0, 0, 40, 30), circleShape(2, 20, 15, 5)}));
  Feature boxPull = newStep(run, kPushPull);
  // The point (2, 2) is inside the rectangle but about 22 from the circle's centre, so it selects
  // the region around the hole, not the disc.
  boxPull.profile = findSubShape(model, boxSketch, true, {2, 2, 0}, kUp);
  boxPull.distance = 20;
  const int box = commitStep(run, boxPull);
  // The sketch plane's origin is on the hole's axis, so the circle sits at 0, 0. Starting at z =
  // -5 and pulled 35, the peg ends at z = 30 and sticks out of both ends of the 20 high box.
  const int pegSketch = commitStep(
      run, sketchStep(run, planeFromNormal({20, 15, -5}, kUp), {circleShape(1, 0, 0, 4.8)}));
  Feature pegPull = newStep(run, kPushPull);
  pegPull.profile = findSubShape(model, pegSketch, true, {20, 15, -5}, kUp);
  pegPull.distance = 35;
  pegPull.op = kNewBody;
  const int peg = commitStep(run, pegPull);

  const ModelState& built = currentState(model);
  run.reportCheck(built.bodyAt(box) && built.bodyAt(peg) && built.bodyOrder.size() == 2,
                  "box with a hole and a separate peg");

  editor.checkFit({});
  const double gap = gapLength(editor);
  run.reportCheck(
      noOverlap(editor) && std::abs(gap - 0.2) < 0.001,
      "peg 4.8 in hole 5: no overlap, gap " + formatNumber(gap) + " (" + editor.fitMessage + ")");

  setPegRadius(run, pegSketch, 5.3);
  run.reportCheck(!editor.fit, "editing the model clears the fit result");

  editor.checkFit({});
  const double overlap = editor.fit ? editor.fit->volume : 0;
  // The ring between the radii over the box height: pi * (5.3² - 5²) * 20 = pi * 61.8.
  const double expected = 194.1504259918492;
  run.reportCheck(
      editor.fit && editor.fit->overlaps.size() == 1 && std::abs(overlap - expected) < 0.5,
      "peg 5.3: overlap " + formatNumber(overlap) + " mm3, expected " + formatNumber(expected) +
          " (" + editor.fitMessage + ")");

  setPegRadius(run, pegSketch, 5);
  editor.checkFit({});
  run.reportCheck(noOverlap(editor) && editor.fitMessage.find("touch") != std::string::npos,
                  "peg 5: touching (" + editor.fitMessage + ")");

  editor.checkFit({peg});
  run.reportCheck(noOverlap(editor), "check one part against the others");

  editor.hide({peg}, {});
  run.reportCheck(isHidden(editor, peg) && editor.hiddenCount() == 1, "hide the peg");

  // With the peg hidden only the box is left, so there is no pair to compare and no result.
  editor.checkFit({});
  run.reportCheck(!editor.fit, "fit check skips hidden parts (" + editor.message + ")");

  View& view = editor.view;
  view.width = 800;
  view.height = 600;
  view.dpiScale = 1;
  view.setViewAngles(-1.5707963267948966, 1.5699);
  V2 pegTop;
  view.project({20, 15, 30}, pegTop);
  std::optional<FaceHit> hit = pickAt(editor, pegTop);
  // Hitting nothing or another body passes too; only the peg itself is ruled out.
  run.reportCheck(!(hit && hit->id == peg), "a hidden part cannot be clicked");

  editor.unhideAll();
  hit = pickAt(editor, pegTop);
  run.reportCheck(hit && hit->id == peg && editor.hiddenCount() == 0,
                  "Unhide All shows it again and it can be clicked");

  editor.isolate({box}, {});
  run.reportCheck(isHidden(editor, peg) && !isHidden(editor, box), "isolate the box");

  try {
    const std::string text = saveModel(model, editor.hiddenBodies, editor.hiddenSketches);
    editor.load(text);
    // `model` refers to the editor's own model, so the second save writes the reloaded one; equal
    // text shows that the round trip loses nothing that is saved.
    const bool kept = isHidden(editor, peg) && !isHidden(editor, box) &&
                      saveModel(model, editor.hiddenBodies, editor.hiddenSketches) == text;
    run.reportCheck(kept, "hidden parts stay hidden after save and reopen");
  } catch (const std::exception& error) {
    run.reportCheck(false, std::string("save and reopen: ") + error.what());
  }

  // No check follows: the script ends with both parts shown and the overlapping fit computed
  // again.
  editor.unhideAll();
  setPegRadius(run, pegSketch, 5.3);
  view.setViewAngles(-1.05, 0.55);
  editor.checkFit({});
}

}  // namespace nv
