// Deleting the selection, and hiding, isolating and showing objects. The
// hidden sets are part of the saved document, so every change to them marks
// it as changed and drops the fit result, but takes no undo snapshot.
#include "editor/editor.h"

#include <algorithm>

namespace nv {

namespace {

// "1 object", "2 objects".
std::string objectCount(int n) { return n == 1 ? "1 object" : std::to_string(n) + " objects"; }

// Keeps the order in which ids first turn up, so a face selected with its four edges yields one
// id, not five.
void addOnce(std::vector<int>& ids, int id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

// Appends to both lists without clearing them, so callers pass empty ones. They stay empty when
// nothing is selected, which hide and isolate answer with a message.
void Editor::selectedIds(std::vector<int>& bodies, std::vector<int>& sketches) const {
  for (const SelectionItem& item : selection) addOnce(item.ownerIsSketch() ? sketches : bodies, item.id);
}

void Editor::deleteSelection() {
  bool deleted = false;
  // Each step rebuilds the model, which empties the live selection.
  const std::vector<SelectionItem> items = selection;
  // Whole bodies and sketches go one after another. A sketch line ends the loop at once, because
  // its index was taken from the sketch as it stood before the rebuild.
  for (const SelectionItem& item : items) {
    if (item.kind == SelectionItem::kSketch || item.kind == SelectionItem::kBody) {
      deleteBody(item.id, item.kind == SelectionItem::kSketch);
      deleted = true;
    } else if (item.kind == SelectionItem::kEdge && item.isSketchRegion) {
      eraseSketchLine(item.id, item.index);
      return;
    }
  }
  // Faces and edges of solids are not deleted on their own; a selection of nothing else ends here
  // with the hint and is cleared too.
  if (!deleted) flash("Select a body (triple-click) or a sketch line to delete.", kFlashSeconds);
  selection.clear();
  refresh();
}

// Counts only ids that still stand for something: a body in the current state, or a sketch that
// has a profile. With bodies 3 and 8 hidden and 8 no longer in the model, the result is 1.
int Editor::hiddenCount() const {
  const ModelState& state = scene();
  int n = 0;
  for (int id : hiddenBodies) n += state.bodyAt(id) != nullptr;
  for (int id : hiddenSketches) {
    auto it = state.sketches.find(id);
    n += it != state.sketches.end() && it->second.profile != nullptr;
  }
  return n;
}

// Callers alter the hidden sets first, then call this once for the whole change.
void Editor::hiddenSetChanged() {
  dirty = true;
  clearFitResult();
  refresh();
  host->historyChanged();
}

void Editor::hide(const std::vector<int>& bodies, const std::vector<int>& sketches) {
  if (bodies.empty() && sketches.empty()) {
    flash("Select something to hide first.", kFlashSeconds);
    return;
  }
  // Cancelled before the sets change, so that a tool whose cancel resets it does not keep a pick
  // on an object that is about to vanish.
  activeTool->cancel();
  hiddenBodies.insert(bodies.begin(), bodies.end());
  hiddenSketches.insert(sketches.begin(), sketches.end());
  // A hidden object may not stay selected. The test uses the complete sets, not just the ids
  // passed in.
  selection.erase(std::remove_if(selection.begin(), selection.end(),
                                 [&](const SelectionItem& item) {
                                   const std::set<int>& hidden =
                                       item.ownerIsSketch() ? hiddenSketches : hiddenBodies;
                                   return hidden.count(item.id) > 0;
                                 }),
                  selection.end());
  hiddenSetChanged();
  // The number is the total now hidden: hiding one body while two others are already hidden
  // reports 3 objects.
  flash(objectCount(hiddenCount()) + " hidden. Unhide All (Edit menu) shows them again.", kFlashSeconds);
}

void Editor::isolate(const std::vector<int>& bodies, const std::vector<int>& sketches) {
  if (bodies.empty() && sketches.empty()) {
    flash("Select the objects to keep in view first.", kFlashSeconds);
    return;
  }
  const ModelState& state = scene();
  auto others = [](const IdOrder& order, const std::vector<int>& kept) {
    std::vector<int> out;
    for (int id : order) {
      if (std::find(kept.begin(), kept.end(), id) == kept.end()) out.push_back(id);
    }
    return out;
  };
  // With bodies 1, 2, 3 and only 2 kept, this gives 1 and 3. If no sketch is kept, the sketch list
  // holds every id in the sketch order.
  const std::vector<int> otherBodies = others(state.bodyOrder, bodies);
  const std::vector<int> otherSketches = others(state.sketchOrder, sketches);

  // A kept object is shown.
  size_t shown = 0;
  // Erasing from a set returns 1 or 0, so shown counts the kept objects that really were hidden.
  for (int id : bodies) shown += hiddenBodies.erase(id);
  for (int id : sketches) shown += hiddenSketches.erase(id);

  if (!otherBodies.empty() || !otherSketches.empty()) {
    // hide reports the change of the sets, which also covers the kept ids erased just above.
    hide(otherBodies, otherSketches);
    return;
  }
  // Only unhiding can have happened here. If nothing was unhidden either, the sets are as before
  // and the document must not be marked as changed.
  if (shown > 0) {
    hiddenSetChanged();
  } else {
    refresh();
  }
  flash("There is nothing else to hide.", kFlashSeconds);
}

void Editor::hideSelection() {
  std::vector<int> bodies, sketches;
  selectedIds(bodies, sketches);
  hide(bodies, sketches);
}

void Editor::isolateSelection() {
  std::vector<int> bodies, sketches;
  selectedIds(bodies, sketches);
  isolate(bodies, sketches);
}

void Editor::unhideAll() {
  // Counted before the sets are emptied, as the closing message needs the number. It is 0 when
  // only stale ids were left, and then the document is not marked as changed.
  const int n = hiddenCount();
  // Ids of objects that no longer exist go too.
  hiddenBodies.clear();
  hiddenSketches.clear();
  if (n == 0) {
    flash("Nothing is hidden.", kFlashSeconds);
    return;
  }
  hiddenSetChanged();
  flash(objectCount(n) + " shown again.", kFlashSeconds);
}

}  // namespace nv
