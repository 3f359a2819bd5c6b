// The editor's side of the document commands: loading a model file's text,
// starting an empty model, and exporting solids as 3MF or binary STL.
#include "editor/editor.h"
#include "editor/export_file.h"
#include "heap/refusals.h"
#include "kernel/heap_tuning.h"
#include "model/mesh_check.h"
#include "model/model_file.h"
#include "model/stl_writer.h"
#include "model/threemf.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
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

// The export mesh of a solid. Every face of a solid has triangles, so a mesh
// without any, or without those of some face, means the kernel could not
// mesh it (the mesher gives up on a face that runs out of memory); written,
// it would pass for a whole export of less. A solid's surface is closed, so
// a mesh with a gap between its triangles is refused too: a slicer would
// print it as something else, or not at all. Memory running out elsewhere
// leaves as std::bad_alloc.
BodyMesh exportMesh(const Body& solid) {
  std::unique_ptr<BodyMesh> mesh = solid.tessellate(kExportDeflection, kExportAngle);
  std::vector<bool> meshed(static_cast<size_t>(std::max(solid.faceCount(), 0)), false);
  for (const int face : mesh->triangleFace) {
    if (face >= 0 && static_cast<size_t>(face) < meshed.size()) meshed[face] = true;
  }
  if (mesh->indices.empty() || std::find(meshed.begin(), meshed.end(), false) != meshed.end()) {
    throw std::runtime_error("A solid could not be turned into triangles, so it cannot be exported.");
  }
  requireWatertightSolid(*mesh);
  return std::move(*mesh);
}

}  // namespace

std::optional<std::string> writeExport(const std::string& target,
                                       const std::function<bool(const std::string&)>& write) {
  try {
    if (!write(target)) return "Could not write " + target;
  } catch (const std::runtime_error& e) {
    return std::string(e.what());
  } catch (const std::bad_alloc&) {
    // The meshes or the file's bytes did not fit in memory: the export fails
    // as a whole, like a full disk, with the partial file already removed.
    return "Could not write " + target;
  }
  return std::nullopt;
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Editor::load(const std::string& text) {
  nk::ReleaseFreeMemoryAtEnd release;  // the old model's memory, or the failed one's
  // The file is read and rebuilt into a model of its own, which replaces the
  // editor's only when whole: a bad file, or memory running out half way
  // through the rebuild, leaves the editor's document as it was.
  const unsigned long refusals = heap::refusals();
  Model loaded;
  std::set<int> bodies, sketches;
  loadModel(text, loaded.nextId, loaded.features, &bodies, &sketches);
  loaded.setFeatures(loaded.features);
  // An allocation the C library refused on the way may have changed what
  // was read or built, however it was reported: the open ran out of memory.
  if (heap::refusals() != refusals) throw std::bad_alloc();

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
    release.giveBackAsFreed();
    loaded = Model();
    if (model.onChange) model.onChange();
    throw;
  }
  release.giveBackAsFreed();  // the old document goes as this returns
}

void Editor::clear() {
  nk::ReleaseFreeMemoryAtEnd release;  // the old model's memory
  release.giveBackAsFreed();
  activeTool->cancel();
  // The model empties first, all or nothing, with its change callback held
  // back; the history, the hidden sets, the name and the flag follow by
  // steps that cannot fail, and only then is everyone told. A New that runs
  // out of memory on the way keeps the document and its undo history whole.
  // The next id stays: steps of the new model continue after the old ones.
  std::function<void()> tell = std::exchange(model.onChange, nullptr);
  try {
    model.setFeatures({});
  } catch (...) {
    model.onChange = std::move(tell);
    throw;
  }
  model.onChange = std::move(tell);
  undoStack.clear();
  redoStack.clear();
  // A typed value must not edit a step of the new model.
  currentStep.reset();
  lastDistance.reset();
  hiddenBodies.clear();
  hiddenSketches.clear();
  path.clear();
  dirty = false;
  if (model.onChange) model.onChange();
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

  // The report of success is made before the file is written: once the file
  // stands, memory running out must not tell the user it was not written.
  std::string text = "Exported " + fileNameOf(target);
  const int n = static_cast<int>(bodies.size());
  if (n < total) {
    text += ": " + std::to_string(n) + " of " + std::to_string(total) + " objects";
    if (ids.empty()) text += " (hidden ones left out)";
  }
  auto write = [&](const std::string& file) {
    std::vector<BodyMesh> meshes;
    meshes.reserve(bodies.size());
    for (const std::shared_ptr<Body>& body : bodies) meshes.push_back(exportMesh(*body));
    return as3mf ? write3mfFile(file, meshes) : writeStlFile(file, meshes);
  };
  if (const std::optional<std::string> failure = writeExport(target, write)) {
    host->warn(*failure);
    return;
  }
  // The message takes its place without allocating. Should memory run out
  // while the status bar is told or the clearing timer is set, the file
  // still stands: the message shows at the status bar's next refresh and
  // stays until the next one replaces it.
  message.swap(text);
  try {
    showMessage(kFlashSeconds);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace nv
