/*
 * Carries a sketch shape from its first point to the editor. DrawingPlace::begin fixes the plane,
 * face and sketch, and commit passes them on with the shape's builder, so begin has to come before
 * commit. The free functions around it infer points, convert between world and plane coordinates
 * and style the guides.
 */
#include "editor/sketch_drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nv {

namespace {

// Shapes smaller than this across are not drawn.
constexpr double kSmallestSize = 1e-6;

}  // namespace

V3 DrawingPlace::begin(const Tool& tool, V2 cursor) {
  StartPlane s = tool.inferStartPlane(cursor);
  plane = s.plane;
  attach = std::move(s.attach);
  sketchId = s.sketchId;
  return ontoPlane(s.point, s.plane);
}

void DrawingPlace::clear() { *this = DrawingPlace(); }

void DrawingPlace::commit(Editor& editor, const Editor::ShapeBuilder& builder) const {
  editor.addSketchShape(*plane, attach, sketchId, builder);
}

StartPlane showStartPoint(Tool& tool, V2 cursor) {
  StartPlane s = tool.inferStartPlane(cursor);
  tool.preview = Preview();
  tool.preview.inference = Inference{s.point, s.kind, s.axis};
  tool.preview.tipLabel = s.attach || s.sketchId ? "On Face" : "";
  return s;
}

// The lock is put back afterwards, so it still applies to later points.
Inference inferUnlocked(Tool& tool, V2 cursor, const Plane& plane, std::optional<V3> reference) {
  const std::optional<int> lock = std::exchange(tool.axisLock, std::nullopt);
  const Inference i = tool.inferPoint(cursor, plane, reference);
  tool.axisLock = lock;
  return i;
}

std::optional<V3> typedDirection(V3 from, V3 to) {
  // Scaled to unit length where it can be; what stays short has no direction.
  const V3 d = normalizedOrSame(to - from);
  if (length(d) < 0.5) return std::nullopt;
  return d;
}

// The height above the plane is dropped: with origin (1, 2, 0) and the world x and y directions,
// (4, 6, 5) becomes (3, 4), which worldPoint turns into (4, 6, 0).
P2 planePoint(const Plane& plane, V3 p) {
  return {dot(p - plane.origin, plane.x), dot(p - plane.origin, plane.y)};
}

V3 worldPoint(const Plane& plane, double u, double v) {
  return plane.origin + plane.x * u + plane.y * v;
}

Guide topGuide(std::vector<V3> points, Rgba color, float width, bool dashed) {
  Guide g;
  g.points = std::move(points);
  g.color = color;
  g.width = width;
  g.dashed = dashed;
  g.onTop = true;
  return g;
}

Rgba bandColor(const Inference& inference) {
  if (inference.kind != InferenceKind::OnAxis) return kBlack;
  // The clamp keeps the index within 0 to 3 whatever axis the inference carries.
  return axisColors[std::clamp(inference.axis, 0, 3)];
}

// The sign does not matter: -2 can be drawn, 1e-7 cannot.
bool drawableSize(double size) { return std::isfinite(size) && std::fabs(size) >= kSmallestSize; }

}  // namespace nv
