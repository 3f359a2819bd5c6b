// What the Move and Rotate tools place: one body or one sketch, shown at its
// new place as an opaque ghost while its old place is left out of the drawing.
#pragma once

#include "editor/preview.h"
#include "kernel/transform.h"
#include "model/model_state.h"

#include <memory>

namespace nv {

struct MoveTarget {
  int id = 0;             // a body id, or a sketch step id
  bool isSketch = false;
};

// The target's body in the state (a sketch: its region body); empty when it
// no longer exists.
std::shared_ptr<Body> targetBody(const ModelState& state, const MoveTarget& target);

// The target drawn at its new place, and masked at its old one; nothing when
// it no longer exists.
void addMovedGhost(Preview& preview, const ModelState& state, const MoveTarget& target,
                   const Transform& transform);

}  // namespace nv
