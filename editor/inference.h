// Point inference: how a cursor position becomes a 3-D point the way a
// drafter expects (edge ends and middles, edges, faces, the drawing plane or
// the ground, axis lines through the previous point), and the rule that picks
// the plane a sketch shape is drawn on from where its first point lands.
// Tools reach both through nv::Tool::inferPoint and nv::Tool::inferStartPlane.
#pragma once

#include "editor/preview.h"
#include "kernel/plane.h"
#include "kernel/v3.h"
#include "model/feature.h"

#include <array>
#include <optional>

namespace nv {

// X, Y and Z, indexed by nv::Tool::axisLock and nv::Inference::axis.
inline const std::array<V3, 3> worldAxes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// By nv::Inference::axis clamped to 0..3: X red, Y green, Z blue, and magenta
// for an axis of the drawing plane.
inline const std::array<Rgba, 4> axisColors{{{0.9f, 0.1f, 0.1f, 1},
                                             {0.1f, 0.65f, 0.1f, 1},
                                             {0.1f, 0.2f, 0.95f, 1},
                                             {0.85f, 0.1f, 0.85f, 1}}};

// Where a sketch shape starts: its plane, the solid face the plane lies on,
// the sketch whose region the first point landed on, and that point.
struct StartPlane {
  Plane plane;
  std::optional<ShapeRef> attach;
  std::optional<int> sketchId;
  V3 point;
  InferenceKind kind = InferenceKind::Free;
  int axis = 0;
};

// A plane through `origin` with the normal (normalised) and a frame that
// depends only on the normal: x horizontal, so that y points up the slope,
// unless the normal is nearly vertical, when x is (1, 0, 0).
Plane planeFromNormal(const V3& origin, const V3& normal);

// The tip name of an inferred point, or null when it has none (Free,
// OnPlane, an axis of the drawing plane).
const char* inferenceName(InferenceKind kind, int axis);

}  // namespace nv
