/*
 * Builds one model step by step at the model level and reports a check after each stage. A sketch
 * becomes a plate with a hole, which is filleted, bevelled and shelled, and a loft stands beside
 * it. Then two early steps are changed, and the result is exported, saved and loaded again. The
 * order matters: later steps refer to ids, faces and edges of earlier ones, and the edits need the
 * whole chain in place to rebuild.
 */
#include "scenarios/model_steps.h"
#include "scenarios/scripts.h"

#include "editor/inference.h"
#include "model/model_file.h"
#include "model/resolve.h"
#include "model/threemf.h"

#include <cmath>
#include <exception>

namespace nv {

namespace {

const V3 kNoNormal{0, 0, 0};
const V3 kUp{0, 0, 1};

// The check of an edit: clean when no step has an error, else the errors
// follow the text.
void reportRebuild(ScenarioRun& run, bool edited, const std::string& text) {
  // An edit that found no step fails even when the model has no errors.
  const std::string errors = joinedFeatureErrors(run.editor.model);
  run.reportCheck(edited && errors.empty(), errors.empty() ? text : text + ": " + errors);
}

// The visible solids' bytes as a 3MF package.
size_t exportedSize(const Model& model) {
  const ModelState& state = currentState(model);
  std::vector<BodyMesh> meshes;
  for (const int id : state.bodyOrder) {
    if (const BodyPtr body = state.bodyAt(id)) meshes.push_back(*body->tessellate(0.01, 0.12));
  }
  return build3mf(meshes).size();
}

std::string savedText(const Editor& editor) {
  return saveModel(editor.model, editor.hiddenBodies, editor.hiddenSketches);
}

}  // namespace

void modelScript(ScenarioRun& run) {
  Editor& editor = run.editor;
  const Model& model = editor.model;

  const int sketch = commitStep(
      run, sketchStep(run, Plane{}, {rectangleShape(1, 0, 0, 60, 40), circleShape(2, 30, 20, 8)}));
  // A missing sketch gives -1, which fails the check. The circle of radius 8 around (30, 20) lies
  // wholly inside the 60 x 40 rectangle, hence two regions.
  const auto entry = currentState(model).sketches.find(sketch);
  const int regions =
      entry == currentState(model).sketches.end() ? -1 : entry->second.profile->faceCount();
  run.reportCheck(regions == 2,
                  "sketch splits into ring and disc (" + std::to_string(regions) + " regions)");

  Feature pull = newStep(run, kPushPull);
  // (5, 5) is about 29 from the circle's centre, so it picks the ring and not the disc.
  pull.profile = findSubShape(model, sketch, true, {5, 5, 0}, kUp);
  pull.distance = 20;
  const int plate = commitStep(run, pull);
  const double plateVolume = scenarioVolume(model, plate);
  // 60 x 40 x 20 is 48000, less the hole's pi x 8 x 8 x 20, about 4021.
  run.reportCheck(std::abs(plateVolume - 43978.761403405064) < 1,
                  "push/pull makes plate with hole, volume " + volumeText(plateVolume));

  Feature fillet = newStep(run, kFillet);
  // The middles of the plate's four corner edges, half way up its height of 20.
  for (const V3 point : {V3{0, 0, 10}, V3{60, 0, 10}, V3{60, 40, 10}, V3{0, 40, 10}}) {
    fillet.refs.push_back(edgeRef(model, plate, point));
  }
  fillet.distance = 6;
  commitStep(run, fillet);
  // The fillet changes the plate in place, so the body is still found under the push/pull's id.
  // Rounding outer corners removes material, so the volume has to drop.
  run.reportCheck(builtCleanly(model, fillet.id) && scenarioVolume(model, plate) < plateVolume,
                  "fillet 4 vertical edges");

  const BodyPtr plateBody = currentState(model).bodyAt(plate);
  // The hole's wall passes through x = 30 - 8 = 22 at y 20. Without a body or a matching face this
  // is -1, and the bevel is skipped with a failed check.
  const int wall =
      plateBody
          ? resolveFace(findSubShape(model, plate, false, {22, 20, 10}, kNoNormal), *plateBody)
          : -1;
  if (wall < 0) {
    run.reportCheck(false, "find the hole wall");
  } else {
    Feature bevel = newStep(run, kBevel);
    for (const int edge : plateBody->faceEdges(wall)) {
      V3 middle;
      // The wall also borders the bottom rim at z 0; the top rim at z 20 is the one that passes.
      if (plateBody->edgeMidpoint(edge, middle) && middle.z > 19) {
        bevel.refs.push_back({plate, false, plateBody->edgeName(edge), middle, kNoNormal});
      }
    }
    bevel.distance = 1.5;
    commitStep(run, bevel);
    run.reportCheck(!bevel.refs.empty() && builtCleanly(model, bevel.id),
                    "bevel the hole's top edge (" + std::to_string(bevel.refs.size()) + " edge)");
  }

  Feature shell = newStep(run, kShell);
  // A point on the underside, clear of the hole and the fillets, with the normal facing out of the
  // plate.
  shell.refs = {findSubShape(model, plate, false, {5, 20, 0}, {0, 0, -1})};
  shell.distance = 2;
  commitStep(run, shell);
  const double shelled = scenarioVolume(model, plate);
  run.reportCheck(shelled < 0.6 * plateVolume && builtCleanly(model, shell.id),
                  "shell open at the bottom, 2 mm walls, volume " + volumeText(shelled));

  const int square = commitStep(run, sketchStep(run, planeFromNormal({100, 0, 0}, kUp),
                                                {rectangleShape(1, -15, -15, 30, 30)}));
  const int round = commitStep(
      run, sketchStep(run, planeFromNormal({100, 0, 40}, kUp), {circleShape(1, 0, 0, 8)}));
  Feature loft = newStep(run, kLoft);
  loft.profile = findSubShape(model, square, true, {100, 0, 0}, kUp);
  loft.profile2 = findSubShape(model, round, true, {100, 0, 40}, kUp);
  commitStep(run, loft);
  // The loft makes a body of its own, found under the loft step's id.
  const double loftVolume = scenarioVolume(model, loft.id);
  run.reportCheck(loftVolume > 1000, "loft square to circle, volume " + volumeText(loftVolume));

  // The bevel's stored edge middle stays at z 20 while the top moves to 30, so the rebuild has to
  // find that edge again.
  const bool taller = changeStep(run, plate, [](Feature& step) { step.distance = 30; });
  reportRebuild(run, taller, "edit push/pull 20 -> 30 rebuilds fillet, bevel and shell");
  // Stays 0 when the body is gone, which fails the check below.
  double height = 0;
  if (const BodyPtr body = currentState(model).bodyAt(plate)) {
    V3 min, max;
    body->bounds(min, max);
    height = max.z - min.z;
  }
  run.reportCheck(std::abs(height - 30) < 0.1, "plate is now 30 tall");

  const bool wider = changeStep(run, sketch, [](Feature& step) {
    // The rectangle was put first in the sketch, so front() is the shape to widen.
    if (step.sketch && !step.sketch->shapes.empty()) step.sketch->shapes.front().w = 80;
  });
  reportRebuild(run, wider, "edit sketch width 60 -> 80 rebuilds everything");

  const size_t size = exportedSize(model);
  run.reportCheck(size > 1000, "3MF export " + std::to_string(size / 1024) + " KB");

  try {
    const std::string text = savedText(editor);
    // Counted before load, which replaces the contents that `model` refers to.
    const size_t steps = model.features.size();
    editor.load(text);
    // Saving again must give the same text byte for byte, and the reloaded steps must build
    // without errors.
    const bool same =
        model.features.size() == steps && model.errors.empty() && savedText(editor) == text;
    run.reportCheck(same, "save and reopen");
  } catch (const std::exception& error) {
    run.reportCheck(false, std::string("save and reopen: ") + error.what());
  }

  editor.view.zoomExtents();
}

}  // namespace nv
