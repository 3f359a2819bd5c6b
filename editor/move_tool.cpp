// The Move tool: picks a body or a sketch (or takes the selected body) and
// the point it is moved from, then the point it is moved to, or a typed
// distance along the pointer's direction, or a typed x, y, z vector.
#include "editor/editor.h"
#include "editor/move_target.h"
#include "editor/tool.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nv {

namespace {

constexpr char kPickPrompt[] =
    "Pick a body or sketch, then the point to move it from. Arrow keys lock an axis.";
constexpr char kMovePrompt[] =
    "Pick where to move it, or type a distance (or x, y, z) and press Return.";
constexpr double kEdgePixels = 7;
// A displacement no longer than this moves nothing.
constexpr double kZeroMove = 1e-9;

class MoveTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first pick again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = kPickPrompt;
    target.reset();
    from.reset();
    translation = {0, 0, 0};
    label = "Distance";
    valueText.clear();
  }

  void hover(V2 point) override {
    preview = Preview();
    const ModelState& state = scene();
    if (!target || !from) {
      if (const std::optional<MoveTarget> under = pickTarget(point)) {
        if (const std::shared_ptr<Body> body = targetBody(state, *under)) {
          for (int i = 0; i < body->edgeCount(); ++i) {
            preview.edgeHighlights.push_back({under->id, under->isSketch, i});
          }
        }
      }
      preview.inference = inferPoint(point, std::nullopt, std::nullopt);
      return;
    }
    const Inference to = inferPoint(point, std::nullopt, from);
    translation = to.point - *from;
    preview.inference = to;
    Guide guide;
    guide.points = {*from, to.point};
    if (to.kind == InferenceKind::OnAxis) guide.color = axisColors[std::min(std::max(to.axis, 0), 3)];
    guide.dashed = true;
    guide.onTop = true;
    preview.guides.push_back(guide);
    Transform shift;
    shift.m[9] = translation.x;
    shift.m[10] = translation.y;
    shift.m[11] = translation.z;
    addMovedGhost(preview, state, *target, shift);
    valueText = formatNumber(length(translation));
  }

  void click(V2 point, const MouseEvent&) override {
    if (target && from) {
      commit(translation);
      return;
    }
    target = pickTarget(point);
    if (!target) return;
    from = inferPoint(point, std::nullopt, std::nullopt).point;
    prompt = kMovePrompt;
    hover(point);
  }

  bool typedValue(const std::string& text) override {
    if (!target || !from) return false;
    const std::optional<std::vector<double>> values = parseLengthList(text);
    if (!values) return false;
    if (values->size() == 1) {
      const double along = length(translation);
      // A single distance needs the direction the pointer has set.
      if (along <= kZeroMove) return false;
      commit(translation * ((*values)[0] / along));
      return true;
    }
    if (values->size() == 3) {
      commit({(*values)[0], (*values)[1], (*values)[2]});
      return true;
    }
    return false;
  }

 private:
  // The selected body wins; otherwise the owner of the edge or face under the point.
  std::optional<MoveTarget> pickTarget(V2 point) {
    if (const std::optional<int> selected = editor->selectedBody()) return MoveTarget{*selected, false};
    if (const std::optional<EdgeHit> edge = view().pickEdge(point, kEdgePixels, true, true, std::nullopt)) {
      return MoveTarget{edge->id, edge->isRegion};
    }
    if (const std::optional<FaceHit> face = view().pickFace(point, true, true, false, {})) {
      return MoveTarget{face->id, face->isRegion};
    }
    return std::nullopt;
  }

  void commit(V3 t) {
    // A zero move keeps the tool moving: clicking the start point again ends nothing.
    if (!target || length(t) <= kZeroMove) return;
    const MoveTarget moved = *target;
    reset();
    if (const std::optional<int> id = editor->takeStepId()) {
      Feature step;
      step.id = *id;
      step.kind = kMove;
      step.target = moved.id;
      step.targetIsSketch = moved.isSketch;
      step.translate = t;
      step.axisPoint = {0, 0, 0};
      step.axisDir = {0, 0, 1};
      step.angle = 0;
      editor->commitFeature(step);
    }
    activate();
  }

  std::optional<MoveTarget> target;
  std::optional<V3> from;
  V3 translation;
};

}  // namespace

std::unique_ptr<Tool> makeMoveTool(int, Editor& editor) { return std::make_unique<MoveTool>(editor); }

}  // namespace nv
