/*
 * Finds the body behind a move target and previews it displaced, drawing the body through a
 * transform so the model itself stays unchanged.
 */
#include "editor/move_target.h"

namespace nv {

namespace {

constexpr Rgba kBodyColor{0.93f, 0.93f, 0.91f, 1};

}  // namespace

std::shared_ptr<Body> targetBody(const ModelState& state, const MoveTarget& target) {
  if (!target.isSketch) return state.bodyAt(target.id);
  auto sketch = state.sketches.find(target.id);
  return sketch != state.sketches.end() ? sketch->second.profile : nullptr;
}

void addMovedGhost(Preview& preview, const ModelState& state, const MoveTarget& target,
                   const Transform& transform) {
  std::shared_ptr<Body> body = targetBody(state, target);
  // Leaving before the mask is set means nothing is hidden without a ghost to replace it.
  if (!body) return;
  preview.ghosts.push_back({body, kBodyColor, transform, true});
  (target.isSketch ? preview.maskedRegions : preview.maskedBodies).insert(target.id);
}

}  // namespace nv
