/*
 * Keeps the log and failure count of one run and reads the model for the scripts' checks. Bodies
 * and sketches are read through currentState, so the values belong to the last build and have to
 * be taken anew after an edit.
 */
#include "scenarios/scenario_run.h"

#include "model/number_text.h"
#include "model/resolve.h"

#include <cmath>
#include <utility>

namespace nv {

// The editor is held by reference and must outlive the run. The log must hold a function, since
// calling an empty std::function throws.
ScenarioRun::ScenarioRun(Editor& editor, ScenarioLog log) : editor(editor), log_(std::move(log)) {}

void ScenarioRun::line(const std::string& text) const { log_(text); }

void ScenarioRun::reportCheck(bool ok, const std::string& text) {
  line((ok ? "ok   " : "FAIL ") + text);
  if (!ok) ++failures_;
}

int ScenarioRun::summary() const {
  line(failures_ == 0 ? "ALL OK" : std::to_string(failures_) + " FAILED");
  return failures_;
}

const ModelState& currentState(const Model& model) {
  return model.states.empty() ? emptyModelState() : model.states.back();
}

ShapeRef findSubShape(const Model& model, int owner, bool sketch, V3 point, V3 normal) {
  ShapeRef ref{owner, sketch, "", point, normal};
  const ModelState& state = currentState(model);
  BodyPtr body;
  if (sketch) {
    const auto entry = state.sketches.find(owner);
    if (entry != state.sketches.end()) body = entry->second.profile;
  } else {
    body = state.bodyAt(owner);
  }
  if (body) {
    const int face = resolveFace(ref, *body);
    // A reference that resolves to no face is still returned, with an empty name.
    if (face >= 0) ref.name = body->faceName(face);
  }
  return ref;
}

double scenarioVolume(const Model& model, int id) {
  const BodyPtr body = currentState(model).bodyAt(id);
  return body ? body->volume() : 0;
}

std::string joinedFeatureErrors(const Model& model) {
  std::string joined;
  bool first = true;
  // Walks the steps rather than the error map, which gives the history order.
  for (const Feature& step : model.features) {
    const auto error = model.errors.find(step.id);
    if (error == model.errors.end()) continue;
    if (!first) joined += "; ";
    joined += error->second;
    first = false;
  }
  return joined;
}

std::string volumeText(double volume) {
  // Casting NaN or an infinity to an integer is undefined, so those go to formatNumber.
  if (!std::isfinite(volume)) return formatNumber(volume);
  return std::to_string(static_cast<long long>(std::trunc(volume)));
}

}  // namespace nv
