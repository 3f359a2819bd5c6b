/*
 * Turns a cursor position into a 3-D point, and a first point into a drawing plane. inferPoint
 * casts the cursor's ray and returns the first match in a fixed order: locked axis, picked point,
 * edge, axis line through the reference, surface, then a free point at the view distance.
 * inferStartPlane runs it with neither plane nor reference, then settles the plane from the axis
 * lock, the face or region under the cursor, or the snapped point. Both read the tool's axisLock
 * and view and change neither.
 */
#include "editor/inference.h"

#include "editor/editor.h"
#include "editor/tool.h"
#include "editor/view.h"
#include "kernel/picking.h"

#include <cmath>
#include <vector>

namespace nv {

namespace {

// Snap reach in logical pixels.
constexpr double kPointPixels = 9;
constexpr double kEdgePixels = 5;
constexpr double kAxisPixels = 12;
// An axis lies in a plane when its cosine with the normal is below this.
constexpr double kInPlane = 1e-6;
constexpr double kParallel = 1e-12;

// Without a plane every point passes, so snapping is then unrestricted.
bool onPlane(V3 p, const std::optional<Plane>& plane, double tol) {
  return !plane || std::fabs(offPlane(p, *plane)) < tol;
}

struct Axis {
  V3 direction;
  int index;
};

// The axis lines through the reference point a cursor may snap to: the world
// axes that lie in the drawing plane, or the plane's own axes when none does.
std::vector<Axis> axisCandidates(const std::optional<Plane>& plane) {
  // For the normal (0, 0, 1) the dot products are 0, 0 and 1, so X and Y stay and Z drops out.
  std::vector<Axis> axes;
  for (int a = 0; a < 3; ++a) {
    if (!plane || std::fabs(dot(plane->n, worldAxes[a])) < kInPlane) axes.push_back({worldAxes[a], a});
  }
  // Index 3 marks an axis of the plane itself: it selects the fourth axis colour and has no tip
  // name.
  if (plane && axes.empty()) axes = {{plane->x, 3}, {plane->y, 3}};
  return axes;
}

}  // namespace

Plane planeFromNormal(const V3& origin, const V3& normal) {
  const V3 n = normalizedOrSame(normal);
  // For the normal (1, 0, 0) this gives x = (0, 1, 0), and the cross product makes y = (0, 0, 1).
  const V3 x = std::fabs(n.z) > 0.9 ? V3{1, 0, 0} : normalizedOrSame(V3{-n.y, n.x, 0});
  return {origin, x, cross(n, x), n};
}

const char* inferenceName(InferenceKind kind, int axis) {
  switch (kind) {
    case InferenceKind::Endpoint: return "Endpoint";
    case InferenceKind::Midpoint: return "Midpoint";
    case InferenceKind::OnEdge: return "On Edge";
    case InferenceKind::OnFace: return "On Face";
    case InferenceKind::Center: return "Center";
    case InferenceKind::OnAxis: {
      static const char* const names[] = {"On Red Axis", "On Green Axis", "On Blue Axis"};
      return axis >= 0 && axis < 3 ? names[axis] : nullptr;
    }
    default: return nullptr;
  }
}

Inference Tool::inferPoint(V2 cursor, std::optional<Plane> plane, std::optional<V3> reference) const {
  View& v = view();
  V3 o, d;
  // Scales with the model but never drops below 0.0001: a scene radius of 50 allows 0.005.
  v.unproject(cursor, o, d);
  // How far off the plane a snapped point may lie and still count as on it.
  const double tol = std::max(v.sceneRadius(), 1.0) * 1e-4;

  // A lock needs a reference point to run through; with one, it overrides every snap and ignores
  // the plane.
  if (reference && axisLock) {
    const V3 axis = worldAxes[*axisLock];
    return {*reference + axis * closestLineParam(*reference, axis, o, d), InferenceKind::OnAxis, *axisLock};
  }
  if (PointHit p = v.pickPoint(cursor, kPointPixels); p && onPlane(p->point, plane, tol)) {
    return *p;
  }
  if (auto e = v.pickEdge(cursor, kEdgePixels, true, true, std::nullopt); e && onPlane(e->point, plane, tol)) {
    return {e->point, InferenceKind::OnEdge, 0};
  }

  std::optional<Inference> surface;
  if (plane) {
    const double facing = dot(d, plane->n);
    // A ray almost parallel to the plane has no usable intersection, and dividing by facing would
    // blow up.
    if (std::fabs(facing) >= kParallel) {
      surface = Inference{o + d * (dot(plane->origin - o, plane->n) / facing), InferenceKind::OnPlane, 0};
    }
  } else if (auto f = v.pickFace(cursor, true, true, false, {})) {
    surface = Inference{f->point, InferenceKind::OnFace, 0};
  } else if (std::fabs(d.z) >= kParallel && -o.z / d.z > 0) {
    surface = Inference{o + d * (-o.z / d.z), InferenceKind::OnPlane, 0};
  }

  if (reference) {
    std::optional<Inference> onAxis;
    // Shrinks to the best distance so far, so the nearest axis wins and a tie keeps the earlier
    // one.
    double bestPixels = kAxisPixels;
    for (const Axis& axis : axisCandidates(plane)) {
      const double t = closestLineParam(*reference, axis.direction, o, d);
      const V3 p = *reference + axis.direction * t;
      V2 pixel;
      // A point on top of the reference gives no direction, so it cannot count as an axis snap.
      if (std::fabs(t) <= 1e-9 || !v.project(p, pixel)) continue;
      const double px = std::hypot(pixel.x - cursor.x, pixel.y - cursor.y);
      if (px >= bestPixels) continue;
      bestPixels = px;
      onAxis = Inference{p, InferenceKind::OnAxis, axis.index};
    }
    if (onAxis) return *onAxis;
  }
  if (surface) return *surface;
  return {o + d * v.distance, InferenceKind::Free, 0};
}

StartPlane Tool::inferStartPlane(V2 cursor) const {
  const Inference p = inferPoint(cursor, std::nullopt, std::nullopt);
  StartPlane start;
  start.kind = p.kind;
  start.axis = p.axis;
  // The locked axis becomes the plane's normal, whatever face lies under the cursor.
  if (axisLock) {
    start.plane = planeFromNormal(p.point, worldAxes[*axisLock]);
    start.point = p.point;
    return start;
  }

  const ModelState& state = scene();
  if (auto hit = view().pickFace(cursor, true, true, false, {})) {
    bool found = false;
    if (hit->isRegion) {
      auto sketch = state.sketches.find(hit->id);
      if (sketch != state.sketches.end()) {
        start.plane = sketch->second.plane;
        start.sketchId = hit->id;
        found = true;
      }
    } else if (const std::shared_ptr<Body> body = state.bodyAt(hit->id)) {
      Plane face;
      if (body->facePlane(hit->face, face)) {
        start.plane = planeFromNormal(ontoPlane(hit->point, face), face.n);
        start.attach = ShapeRef{hit->id, false, body->faceName(hit->face), hit->point, face.n};
        found = true;
      }
    }
    if (found) {
      // The inferred point may be a corner or edge off this face, so it is projected to keep the
      // start on the plane.
      start.point = ontoPlane(p.point, start.plane);
      return start;
    }
  }

  const bool snapped = p.kind == InferenceKind::Endpoint || p.kind == InferenceKind::Midpoint ||
                       p.kind == InferenceKind::OnEdge;
  if (snapped) {
    // The plane is horizontal at the snapped height: an endpoint at (2, 3, 5) gives the plane z =
    // 5.
    start.plane = planeFromNormal(p.point, {0, 0, 1});
    start.point = p.point;
  } else {
    start.plane = Plane{};
    start.point = {p.point.x, p.point.y, 0};
  }
  return start;
}

}  // namespace nv
