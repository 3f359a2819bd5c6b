// The select tool: picks faces, edges, whole bodies and whole sketches for
// the commands that work on a selection. One click takes a face or an edge,
// two a face with its edges, three the whole body or sketch; Shift or Ctrl
// toggles items instead of replacing the selection.
#include "editor/editor.h"
#include "editor/tool.h"

#include <algorithm>

namespace nv {

namespace {

// How close (logical pixels) the pointer must come to an edge to pick it.
constexpr double kEdgePixels = 7;

class SelectTool : public Tool {
 public:
  using Tool::Tool;

  void activate() override {
    reset();
    cursor = 0;
    prompt =
        "Select an object. Click a face or edge; double-click for a face and its edges; "
        "triple-click for the whole body.";
  }

  void hover(V2 point) override {
    preview = Preview();
    if (const std::optional<EdgeHit> edge = pickEdgeAt(point)) {
      preview.edgeHighlights.push_back({edge->id, edge->isRegion, edge->edge});
    } else if (const std::optional<FaceHit> face = pickFaceAt(point)) {
      preview.faceHighlights.push_back({face->id, face->isRegion, face->face, false});
    }
  }

  void click(V2 point, const MouseEvent& event) override {
    const std::vector<SelectionItem> items = itemsAt(point, event.clicks);
    std::vector<SelectionItem>& selection = editor->selection;
    if (event.shift || event.ctrl) {
      for (const SelectionItem& item : items) {
        auto found = std::find(selection.begin(), selection.end(), item);
        if (found != selection.end()) {
          selection.erase(found);
        } else {
          selection.push_back(item);
        }
      }
    } else {
      selection = items;
    }
    editor->refresh();
  }

  // A press, a drag and a release are one click.
  bool dragClicks() const override { return false; }

 private:
  std::optional<EdgeHit> pickEdgeAt(V2 point) const {
    return view().pickEdge(point, kEdgePixels, true, true, std::nullopt);
  }

  std::optional<FaceHit> pickFaceAt(V2 point) const {
    return view().pickFace(point, true, true, false, {});
  }

  // What `clicks` clicks at the point select, in order.
  std::vector<SelectionItem> itemsAt(V2 point, int clicks) const {
    if (const std::optional<EdgeHit> edge = pickEdgeAt(point)) {
      // A sketch line stays a line: three clicks take the whole body of a solid only.
      if (clicks >= 3 && !edge->isRegion) return {{SelectionItem::kBody, edge->id, false, 0}};
      return {{SelectionItem::kEdge, edge->id, edge->isRegion, edge->edge}};
    }
    const std::optional<FaceHit> face = pickFaceAt(point);
    if (!face) return {};
    if (clicks >= 3) {
      if (face->isRegion) return {{SelectionItem::kSketch, face->id, true, 0}};
      return {{SelectionItem::kBody, face->id, false, 0}};
    }
    std::vector<SelectionItem> items{{SelectionItem::kFace, face->id, face->isRegion, face->face}};
    if (clicks == 2) {
      if (const Body* body = ownerBody(*face)) {
        for (int e : body->faceEdges(face->face)) {
          items.push_back({SelectionItem::kEdge, face->id, face->isRegion, e});
        }
      }
    }
    return items;
  }

  // The solid of the hit, or the region body of the hit sketch.
  const Body* ownerBody(const FaceHit& hit) const {
    const ModelState& state = scene();
    if (!hit.isRegion) return state.bodyAt(hit.id).get();
    auto sketch = state.sketches.find(hit.id);
    return sketch != state.sketches.end() ? sketch->second.profile.get() : nullptr;
  }
};

}  // namespace

std::unique_ptr<Tool> makeSelectTool(int, Editor& editor) {
  return std::make_unique<SelectTool>(editor);
}

}  // namespace nv
