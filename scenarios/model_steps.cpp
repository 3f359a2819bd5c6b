/*
 * Makes the shapes, steps and edge references a script needs and commits the steps through the
 * editor. A step takes its id when it is made, before the commit, so a script can go on using
 * step.id for checks and references.
 */
#include "scenarios/model_steps.h"

#include "model/resolve.h"

#include <stdexcept>
#include <utility>

namespace nv {

Shape2D rectangleShape(int id, double x, double y, double w, double h) {
  Shape2D shape;
  shape.id = id;
  shape.kind = kRectangle;
  // The point is the corner from which w and h run: -15, -15, 30, 30 gives a square centred on the
  // plane's origin.
  shape.pts = {{x, y}};
  shape.w = w;
  shape.h = h;
  return shape;
}

Shape2D circleShape(int id, double x, double y, double r) {
  Shape2D shape;
  shape.id = id;
  shape.kind = kCircle;
  shape.pts = {{x, y}};
  shape.r = r;
  return shape;
}

Feature newStep(ScenarioRun& run, int kind) {
  const std::optional<int> id = run.editor.takeStepId();
  // Under runScenario this ends the script and is logged as a failed check.
  if (!id) throw std::runtime_error(run.editor.message);
  Feature step;
  step.id = *id;
  step.kind = kind;
  return step;
}

Feature sketchStep(ScenarioRun& run, const Plane& plane, std::vector<Shape2D> shapes) {
  Feature step = newStep(run, kSketch);
  step.sketch = Sketch{plane, std::nullopt, std::move(shapes)};
  return step;
}

int commitStep(ScenarioRun& run, const Feature& step) {
  run.editor.commitFeature(step);
  const auto error = run.editor.model.errors.find(step.id);
  // The error is logged but not counted as a failure; that is left to the script's own check.
  if (error != run.editor.model.errors.end()) run.line("     error: " + error->second);
  return step.id;
}

// Also true for an id that no step has.
bool builtCleanly(const Model& model, int id) { return model.errors.count(id) == 0; }

ShapeRef edgeRef(const Model& model, int owner, V3 point) {
  ShapeRef ref{owner, false, "", point, {0, 0, 0}};
  if (const BodyPtr body = currentState(model).bodyAt(owner)) {
    const int edge = resolveEdge(ref, *body);
    if (edge >= 0) ref.name = body->edgeName(edge);
  }
  return ref;
}

}  // namespace nv
