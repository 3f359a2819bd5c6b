// The eraser tool: a click on a sketch line removes the drawn shape that
// line belongs to (or splits a polyline there); a click on a solid deletes it.
#include "editor/editor.h"
#include "editor/tool.h"

namespace nv {

namespace {

// How close (logical pixels) the pointer must come to a sketch line to pick it.
constexpr double kEdgePixels = 7;

class EraserTool : public Tool {
 public:
  using Tool::Tool;

  void activate() override {
    reset();
    prompt = "Click a sketch line to erase its shape, or a body to delete it.";
  }

  // Shows what a click would remove: the sketch line, or every edge of the solid.
  void hover(V2 point) override {
    preview = Preview();
    if (const std::optional<EdgeHit> line = sketchLineAt(point)) {
      preview.edgeHighlights.push_back({line->id, true, line->edge});
    } else if (const std::optional<FaceHit> solid = solidAt(point)) {
      if (const std::shared_ptr<Body> body = scene().bodyAt(solid->id)) {
        for (int i = 0; i < body->edgeCount(); ++i) {
          preview.edgeHighlights.push_back({solid->id, false, i});
        }
      }
    }
  }

  void click(V2 point, const MouseEvent&) override {
    if (const std::optional<EdgeHit> line = sketchLineAt(point)) {
      editor->eraseSketchLine(line->id, line->edge);
    } else if (const std::optional<FaceHit> solid = solidAt(point)) {
      editor->deleteBody(solid->id, false);
    }
    hover(point);
  }

 private:
  // The nearest edge, when it is a line of a sketch region; an edge of a
  // solid counts for nothing here, the face under the pointer decides.
  std::optional<EdgeHit> sketchLineAt(V2 point) const {
    std::optional<EdgeHit> edge = view().pickEdge(point, kEdgePixels, true, true, std::nullopt);
    if (edge && !edge->isRegion) edge.reset();
    return edge;
  }

  std::optional<FaceHit> solidAt(V2 point) const {
    return view().pickFace(point, true, false, false, {});
  }
};

}  // namespace

std::unique_ptr<Tool> makeEraserTool(int, Editor& editor) {
  return std::make_unique<EraserTool>(editor);
}

}  // namespace nv
