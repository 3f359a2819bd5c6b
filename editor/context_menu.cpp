// The context menu of the 3-D view: commands for the object under the cursor
// (or the selection it belongs to), or for the whole scene over empty space.
#include "editor/editor.h"

#include <algorithm>

namespace nv {

void Editor::rightClick(const MouseEvent& event) {
  std::vector<MenuItem> items;
  if (const std::optional<FaceHit> hit = view.pickFace(event.point(), true, true, false, {})) {
    const int id = hit->id;
    const bool isSketch = hit->isRegion;
    std::vector<int> bodies, sketches;
    selectedIds(bodies, sketches);
    // The menu acts on the clicked object alone unless it is part of a
    // selection of two or more objects.
    const std::vector<int>& ofItsKind = isSketch ? sketches : bodies;
    if (std::find(ofItsKind.begin(), ofItsKind.end(), id) == ofItsKind.end() ||
        bodies.size() + sketches.size() <= 1) {
      bodies.clear();
      sketches.clear();
      (isSketch ? sketches : bodies).push_back(id);
    }
    // Every action holds its own copies: the menu outlives this call and
    // the selection may change before an entry is chosen.
    items.push_back({"Hide", [this, bodies, sketches] { hide(bodies, sketches); }});
    items.push_back({"Isolate", [this, bodies, sketches] { isolate(bodies, sketches); }});
    if (!bodies.empty()) {
      items.push_back({"Check Fit", [this, bodies] { checkFit(bodies); }});
      items.push_back({"Export as 3MF…", [this, bodies] { exportSolids(true, bodies); }});
      items.push_back({"Export as STL…", [this, bodies] { exportSolids(false, bodies); }});
    }
    items.push_back({isSketch ? "Delete Sketch" : "Delete Body",
                     [this, id, isSketch] { deleteBody(id, isSketch); }});
  } else {
    items.push_back({"Check Fit", [this] { checkFit({}); }});
  }
  if (hiddenCount() > 0) items.push_back({"Unhide All", [this] { unhideAll(); }});
  host->showMenu(items);
}

}  // namespace nv
