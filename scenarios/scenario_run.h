// One scenario run: its log, its failure count and the readings of the model
// that the scripts' checks share.
#pragma once

#include "editor/editor.h"
#include "model/feature.h"
#include "model/model.h"
#include "model/model_state.h"
#include "scenarios/scenario.h"

#include <string>

namespace nv {

class ScenarioRun {
 public:
  ScenarioRun(Editor& editor, ScenarioLog log);

  Editor& editor;

  // One line as it stands.
  void line(const std::string& text) const;
  // "ok   " or "FAIL " before the text; a failure is counted.
  void reportCheck(bool ok, const std::string& text);
  // "ALL OK", or the failure count and " FAILED"; returns the count.
  int summary() const;
  int failures() const { return failures_; }

 private:
  ScenarioLog log_;
  int failures_ = 0;
};

// The last built state of the model, or the shared empty state.
const ModelState& currentState(const Model& model);

// A face or profile reference as a tool makes it: owner, point and normal,
// with the name of the face it resolves to in the current state, if any.
ShapeRef findSubShape(const Model& model, int owner, bool sketch, V3 point, V3 normal);

// The volume of body `id` in the current state; 0 when there is none.
double scenarioVolume(const Model& model, int id);

// The build errors of the steps, in history order, joined with "; ".
std::string joinedFeatureErrors(const Model& model);

// A volume as check lines print it: truncated towards zero.
std::string volumeText(double volume);

}  // namespace nv
