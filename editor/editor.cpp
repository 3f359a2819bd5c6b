/*
 * Rebuilds what the view shows from the active tool, the selection and the fit result, and keeps
 * the undo stack. The constructor ties the model's change callback to clearSelection, so a changed
 * model drops selected indices into its old bodies, lets the tool hover again and ends in refresh.
 * Hovering comes before refresh throughout, because refresh copies the tool's preview. An undo
 * snapshot goes in by two steps: room is made while failing is still harmless, then the snapshot
 * is added without allocating.
 */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nv {

namespace {

// The minimum scene radius, and the box shown when nothing is visible.
constexpr double kMinSceneRadius = 50;
constexpr V3 kEmptyMin{-60, -60, 0}, kEmptyMax{60, 60, 40};

void growBox(const Body& body, V3& min, V3& max) {
  V3 lo, hi;
  body.bounds(lo, hi);
  // An inverted box counts as empty and leaves min and max alone, so a scene of nothing else still
  // gets the default box.
  if (lo.x > hi.x) return;
  min = {std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z)};
  max = {std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z)};
}

}  // namespace

const ModelState& emptyModelState() {
  static const ModelState empty;
  return empty;
}

Editor::Editor(Host& h) : host(&h) {
  view.editor = this;
  model.onChange = [this] { clearSelection(); };
  // This already redraws and reports through the host, so the host must accept calls while the
  // editor is still being constructed.
  setTool(0);
}

void Editor::setTool(int index) {
  if (activeTool) activeTool->deactivate();
  activeIndex = index;
  // The index is not checked and must lie within the tool table. A tool is kept once made, so
  // activate has to clear what its last use left behind.
  std::unique_ptr<Tool>& slot = tools[index];
  if (!slot) slot = makeTool(index, *this);
  activeTool = slot.get();
  activeTool->activate();
  typedText.clear();
  if (view.mousePoint) activeTool->hover(*view.mousePoint);
  refresh();
  host->toolChanged();
}

void Editor::refresh() {
  // A copy, so that highlights added here do not pile up in the tool's own preview from one
  // refresh to the next.
  Preview next = activeTool->preview;
  const ModelState& state = scene();
  for (const SelectionItem& item : selection) {
    switch (item.kind) {
      case SelectionItem::kFace:
        next.faceHighlights.push_back({item.id, item.isSketchRegion, item.index, true});
        break;
      case SelectionItem::kEdge:
        next.edgeHighlights.push_back({item.id, item.isSketchRegion, item.index});
        break;
      case SelectionItem::kBody:
        if (std::shared_ptr<Body> body = state.bodyAt(item.id)) {
          for (int i = 0; i < body->edgeCount(); ++i)
            next.edgeHighlights.push_back({item.id, false, i});
          for (int i = 0; i < body->faceCount(); ++i) {
            next.faceHighlights.push_back({item.id, false, i, false});
          }
        }
        break;
      case SelectionItem::kSketch: {
        auto it = state.sketches.find(item.id);
        if (it != state.sketches.end() && it->second.profile) {
          for (int i = 0; i < it->second.profile->edgeCount(); ++i) {
            next.edgeHighlights.push_back({item.id, true, i});
          }
        }
        break;
      }
      default:
        break;
    }
  }
  if (fit) {
    next.overlaps.insert(next.overlaps.end(), fit->overlaps.begin(), fit->overlaps.end());
    if (fit->gap) next.guides.push_back(*fit->gap);
  }
  preview = std::move(next);
  host->redraw();
  host->statusChanged();
  host->cursorChanged();
}

void Editor::rehover() {
  if (!view.mousePoint) return;
  activeTool->hover(*view.mousePoint);
  refresh();
}

const ModelState& Editor::scene() const {
  return model.states.empty() ? emptyModelState() : model.states.back();
}

std::optional<int> Editor::selectedBody() const {
  for (const SelectionItem& item : selection) {
    if (item.kind == SelectionItem::kBody) return item.id;
  }
  return std::nullopt;
}

std::optional<int> Editor::lastSketch() const {
  for (auto it = model.features.rbegin(); it != model.features.rend(); ++it) {
    if (it->kind == kSketch) return it->id;
  }
  return std::nullopt;
}

void Editor::modelBounds(V3& min, V3& max) const {
  // The box starts inside out: the first body with an extent replaces both corners, and if none
  // does, min.x > max.x still holds below.
  constexpr double inf = std::numeric_limits<double>::infinity();
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  const ModelState& state = scene();
  for (int id : state.bodyOrder) {
    if (hiddenBodies.count(id)) continue;
    if (std::shared_ptr<Body> body = state.bodyAt(id)) growBox(*body, min, max);
  }
  for (int id : state.sketchOrder) {
    if (hiddenSketches.count(id)) continue;
    auto it = state.sketches.find(id);
    if (it != state.sketches.end() && it->second.profile) growBox(*it->second.profile, min, max);
  }
  if (min.x > max.x) {
    min = kEmptyMin;
    max = kEmptyMax;
  }
}

double Editor::sceneRadius() const {
  V3 min, max;
  modelBounds(min, max);
  // A lone 20 mm cube has half a diagonal of about 17.3 and gives 50; the default box gives about
  // 87.2.
  return std::max(kMinSceneRadius, length(max - min) / 2);
}

void Editor::pushUndo() {
  std::vector<Feature> before = model.features;
  makeRoomForUndo();
  recordUndo(std::move(before));
}

void Editor::makeRoomForOneMore(std::vector<std::vector<Feature>>& stack) {
  // Capacity goes 8, 16, 32 and so on, so few calls have to move the snapshots.
  if (stack.size() == stack.capacity()) stack.reserve(std::max<size_t>(8, 2 * stack.size()));
}

void Editor::makeRoomForUndo() {
  // A full stack makes its room by dropping its oldest snapshot.
  if (undoStack.size() < kUndoLimit) makeRoomForOneMore(undoStack);
}

// Needs makeRoomForUndo first: an allocation failing in here would end the program, as noexcept
// lets nothing out.
void Editor::recordUndo(std::vector<Feature> before) noexcept {
  // With 200 snapshots held, the newest 199 stay and the push below makes 200 again, within the
  // existing capacity.
  if (undoStack.size() >= kUndoLimit) undoStack.erase(undoStack.begin(), undoStack.end() - (kUndoLimit - 1));
  undoStack.push_back(std::move(before));
  redoStack.clear();
  dirty = true;
}

void Editor::clearSelection() {
  selection.clear();
  clearFitResult();
  if (view.mousePoint) activeTool->hover(*view.mousePoint);
  refresh();
  host->historyChanged();
}

// Does not refresh: the overlaps and gap line stay in the preview until the caller does.
void Editor::clearFitResult() {
  if (!fit) return;
  fit.reset();
  if (message == fitMessage) {
    message.clear();
    host->statusChanged();
  }
  fitMessage.clear();
}

}  // namespace nv
