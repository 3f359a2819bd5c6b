// Driving the editor at the model level: new steps made as the tools make
// them, committed through the editor, with their build errors logged.
#pragma once

#include "kernel/plane.h"
#include "model/feature.h"
#include "scenarios/scenario_run.h"

#include <vector>

namespace nv {

Shape2D rectangleShape(int id, double x, double y, double w, double h);
Shape2D circleShape(int id, double x, double y, double r);

// A step of `kind` with default fields and the model's next id.
Feature newStep(ScenarioRun& run, int kind);

// A sketch step of these shapes on the plane, without attach.
Feature sketchStep(ScenarioRun& run, const Plane& plane, std::vector<Shape2D> shapes);

// Commits the step and logs "     error: " and its build error, if any.
// Returns the step's id.
int commitStep(ScenarioRun& run, const Feature& step);

// True when step `id` built without an error.
bool builtCleanly(const Model& model, int id);

// An edge of body `owner` near the point, named when it resolves in the
// current state.
ShapeRef edgeRef(const Model& model, int owner, V3 point);

// Hands a changed copy of step `id` to the editor; false when there is no
// such step.
template <typename Change>
bool changeStep(ScenarioRun& run, int id, Change change) {
  const Feature* step = run.editor.model.findFeature(id);
  if (!step) return false;
  Feature copy = *step;
  change(copy);
  run.editor.updateFeature(copy);
  return true;
}

}  // namespace nv
