// The editor's side of the document commands: loading a model file's text,
// starting an empty model, and exporting solids as 3MF or binary STL.
#include "editor/editor.h"
#include "editor/export_file.h"
#include "kernel/heap_tuning.h"
#include "model/model_file.h"
#include "model/stl_writer.h"
#include "model/threemf.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace nv {

namespace {

// Export meshes are finer than display meshes and independent of them.
constexpr double kExportDeflection = 0.01;  // mm
constexpr double kExportAngle = 0.12;       // rad

}  // namespace

std::optional<std::string> writeExport(const std::string& target,
                                       const std::function<bool(const std::string&)>& write) {
  try {
    if (!write(target)) return "Could not write " + target;
  } catch (const std::runtime_error& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Editor::load(const std::string& text) {
  const nk::ReleaseFreeMemoryAtEnd release;  // the old model's memory, or the failed one's
  // The file is read and rebuilt into a model of its own, which replaces the
  // editor's only when whole: a bad file, or memory running out half way
  // through the rebuild, leaves the editor's document as it was.
  Model loaded;
  std::set<int> bodies, sketches;
  loadModel(text, loaded.nextId, loaded.features, &bodies, &sketches);
  loaded.setFeatures(loaded.features);

  activeTool->cancel();
  std::vector<std::vector<Feature>> undo, redo;
  std::optional<int> step;
  std::optional<double> distance;
  bool changed = false;
  // Swaps the whole document, which allocates nothing; a typed value must
  // not edit a step of the new model that carries the id edited last.
  auto exchange = [&] {
    using std::swap;
    swap(model, loaded);
    swap(model.onChange, loaded.onChange);
    swap(hiddenBodies, bodies);
    swap(hiddenSketches, sketches);
    swap(undoStack, undo);
    swap(redoStack, redo);
    swap(currentStep, step);
    swap(lastDistance, distance);
    swap(dirty, changed);
  };
  exchange();
  try {
    if (model.onChange) model.onChange();
  } catch (...) {
    // Telling everyone about the new model failed (memory ran out): the old
    // one comes back, and the new one goes at once to make room.
    exchange();
    loaded = Model();
    if (model.onChange) model.onChange();
    throw;
  }
}

void Editor::clear() {
  const nk::ReleaseFreeMemoryAtEnd release;  // the old model's memory
  activeTool->cancel();
  undoStack.clear();
  redoStack.clear();
  // A typed value must not edit a step of the new model.
  currentStep.reset();
  lastDistance.reset();
  hiddenBodies.clear();
  hiddenSketches.clear();
  // The next id stays: steps of the new model continue after the old ones.
  model.setFeatures({});
  path.clear();
  dirty = false;
}

void Editor::exportSolids(bool as3mf, const std::vector<int>& ids) {
  const ModelState& state = scene();
  std::vector<int> list = ids;
  if (list.empty()) {
    for (int id : state.bodyOrder) {
      if (!hiddenBodies.count(id)) list.push_back(id);
    }
  }
  std::vector<std::shared_ptr<Body>> bodies;
  for (int id : list) {
    std::shared_ptr<Body> body = state.bodyAt(id);
    if (body && body->isSolid()) bodies.push_back(std::move(body));
  }
  int total = 0;
  for (int id : state.bodyOrder) {
    const std::shared_ptr<Body> body = state.bodyAt(id);
    total += body && body->isSolid();
  }
  if (bodies.empty()) {
    flash(ids.empty() && total > 0 ? "Every solid is hidden. Unhide All (Edit menu) to export them."
                                   : "There is no solid to export. Push/pull a shape first.",
          kFlashSeconds);
    return;
  }

  const std::string extension = as3mf ? "3mf" : "stl";
  const std::string target = host->askSavePath((path.empty() ? "Untitled" : path) + "." + extension, extension);
  if (target.empty()) return;
  const nk::ReleaseFreeMemoryAtEnd release;  // the export meshes' and the writer's memory

  auto write = [&](const std::string& file) {
    std::vector<BodyMesh> meshes;
    meshes.reserve(bodies.size());
    for (const std::shared_ptr<Body>& body : bodies) {
      meshes.push_back(std::move(*body->tessellate(kExportDeflection, kExportAngle)));
    }
    return as3mf ? write3mfFile(file, meshes) : writeStlFile(file, meshes);
  };
  if (const std::optional<std::string> failure = writeExport(target, write)) {
    host->warn(*failure);
    return;
  }
  std::string text = "Exported " + fileNameOf(target);
  const int n = static_cast<int>(bodies.size());
  if (n < total) {
    text += ": " + std::to_string(n) + " of " + std::to_string(total) + " objects";
    if (ids.empty()) text += " (hidden ones left out)";
  }
  flash(text, kFlashSeconds);
}

}  // namespace nv
