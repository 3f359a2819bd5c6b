#include "editor/editor.h"
#include "editor/finite.h"
#include "editor/sketch_edit.h"
#include "model/number_text.h"

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace nv {

namespace {

// Runs `change` with the model's change callback held back: whoever the
// callback tells must see the history already matching the new list. The
// callback is back in place however `change` ends, and has not run.
template <class Change>
void withCallbackHeld(Model& model, Change&& change) {
  struct Held {
    Model& model;
    std::function<void()> callback;
    ~Held() { model.onChange = std::move(callback); }
  } held{model, std::exchange(model.onChange, nullptr)};
  change();
}

void tellChanged(Model& model) {
  if (model.onChange) model.onChange();
}

}  // namespace

std::optional<int> Editor::takeStepId() {
  // Taking the largest int would leave no next id to move on to.
  if (model.nextId == std::numeric_limits<int>::max()) {
    flash("No step can be added: this model has used up its step numbers.", kFlashSeconds);
    return std::nullopt;
  }
  return model.nextId++;
}

bool Editor::acceptable(const Feature& step) {
  if (isFinite(step)) return true;
  host->beep();
  return false;
}

void Editor::flashError(int id) {
  auto it = model.errors.find(id);
  if (it != model.errors.end()) flash(it->second, kFlashSeconds);
}

void Editor::changeSteps(const std::function<void()>& change, std::optional<int> current) {
  // What may run out of memory comes first: the snapshot, the room for it,
  // then the change of the model, which is all or nothing. Only once that
  // has succeeded do the stacks, the unsaved flag and the current step
  // follow, by moves that cannot fail.
  std::vector<Feature> before = model.features;
  makeRoomForUndo();
  withCallbackHeld(model, change);
  recordUndo(std::move(before));
  if (current) currentStep = current;
  tellChanged(model);
}

bool Editor::commitFeature(const Feature& step) {
  if (!acceptable(step)) return false;
  changeSteps([&] { model.addFeature(step); }, step.id);
  flashError(step.id);
  return true;
}

void Editor::flash(const std::string& text, double seconds) {
  message = text;
  showMessage(seconds);
}

void Editor::showMessage(double seconds) {
  const int serial = ++flashSerial;
  host->statusChanged();
  if (seconds > 0) {
    host->after(seconds, [this, serial] {
      if (flashSerial != serial) return;
      message.clear();
      host->statusChanged();
    });
  }
}

bool Editor::updateFeature(const Feature& step) {
  if (!acceptable(step)) return false;
  changeSteps([&] { model.replaceFeature(step); });
  flashError(step.id);
  return true;
}

void Editor::deleteStep(int id) {
  changeSteps([&] { model.deleteFeature(id); });
}

void Editor::undo() { swapHistory(undoStack, redoStack); }

void Editor::redo() { swapHistory(redoStack, undoStack); }

void Editor::swapHistory(std::vector<std::vector<Feature>>& from,
                         std::vector<std::vector<Feature>>& to) {
  if (from.empty()) {
    host->beep();
    return;
  }
  // The tool goes first: cancelling may commit its unfinished input (an open
  // polyline), which must land before the stacks are touched.
  activeTool->cancel();
  // That commit was a new change and has ended the redo history.
  if (from.empty()) return;
  // The snapshot moves between the stacks only once the model has taken it:
  // memory running out on the way leaves both stacks as they were.
  std::vector<Feature> current = model.features;
  makeRoomForOneMore(to);
  withCallbackHeld(model, [&] { model.setFeatures(from.back()); });
  to.push_back(std::move(current));
  from.pop_back();
  dirty = true;
  tellChanged(model);
}

void Editor::addSketchShape(const Plane& plane, const std::optional<ShapeRef>& attach,
                            std::optional<int> sketchId, const ShapeBuilder& builder) {
  const ModelState& state = scene();
  std::optional<int> join = sketchId;
  if (!join && !model.features.empty()) {
    const Feature& last = model.features.back();
    auto built = state.sketches.find(last.id);
    const std::optional<ShapeRef> lastAttach = last.sketch ? last.sketch->attach : std::nullopt;
    if (built != state.sketches.end() && last.kind == kSketch &&
        joinsSketch(plane, attach, built->second.plane, lastAttach)) {
      join = last.id;
    }
  }
  if (join) {
    const Feature* step = model.findFeature(*join);
    auto built = state.sketches.find(*join);
    if (step && step->sketch && built != state.sketches.end()) {
      Feature copy = *step;
      std::optional<int> shapeId = nextShapeId(copy.sketch->shapes);
      if (!shapeId) {
        flash("No shape can be added to this sketch: it has used up its shape numbers.",
              kFlashSeconds);
        return;
      }
      copy.sketch->shapes.push_back(builder(built->second.plane, *shapeId));
      if (updateFeature(copy)) currentStep = copy.id;
      return;
    }
  }
  std::optional<int> id = takeStepId();
  if (!id) return;
  Feature step;
  step.id = *id;
  step.kind = kSketch;
  step.sketch = Sketch{plane, attach, {builder(plane, 1)}};
  commitFeature(step);
}

bool Editor::setLiveValue(int kind, double value) {
  if (!std::isfinite(value) || !currentStep) return false;
  const Feature* step = model.findFeature(*currentStep);
  if (!step || step->kind != kind) return false;
  Feature copy = *step;
  copy.distance = kind == kPushPull && step->distance < 0 ? -std::abs(value) : value;
  const bool updated = updateFeature(copy);
  // Remembered once the edit went through or was refused, not when memory ran out.
  if (kind == kPushPull) {
    lastDistance = copy.distance;
  } else {
    lastValues[kind] = value;
  }
  return updated;
}

std::string Editor::liveValueText(int kind) const {
  if (!currentStep) return "";
  const Feature* step = model.findFeature(*currentStep);
  return step && step->kind == kind ? formatNumber(step->distance) : "";
}

void Editor::eraseSketchLine(int sketchId, int edgeIndex) {
  const Feature* step = model.findFeature(sketchId);
  auto built = scene().sketches.find(sketchId);
  if (!step || !step->sketch || built == scene().sketches.end() || !built->second.profile) return;
  std::optional<int> curveId = curveIdOfEdge(built->second.profile->edgeName(edgeIndex));
  if (!curveId) return;
  std::optional<std::vector<Shape2D>> rest = eraseCurve(step->sketch->shapes, *curveId);
  if (!rest) return;
  Feature copy = *step;
  copy.sketch->shapes = std::move(*rest);
  if (copy.sketch->shapes.empty() && model.features.back().id == sketchId) {
    deleteStep(sketchId);
  } else {
    updateFeature(copy);
  }
}

void Editor::deleteBody(int id, bool isSketch) {
  std::optional<int> stepId = takeStepId();
  if (!stepId) return;
  Feature step;
  step.id = *stepId;
  step.kind = kDeleteBody;
  step.target = id;
  step.targetIsSketch = isSketch;
  commitFeature(step);
}

}  // namespace nv
