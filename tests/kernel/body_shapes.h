// Bodies built through nv::Body's own factories, for tests of bodies and
// their meshes.
#pragma once

#include "kernel/body.h"

#include <cmath>
#include <string>
#include <vector>

namespace nvtest {

inline SketchCurve sketchLine(int id, double u0, double v0, double u1, double v1) {
  return SketchCurve{0, id, {u0, v0}, {u1, v1}, {0, 0}};
}

// The plane through `origin` spanned by the unit axes x and y.
inline nv::Plane planeOf(nv::V3 origin, nv::V3 x, nv::V3 y) {
  nv::Plane plane;
  plane.origin = origin;
  plane.x = x;
  plane.y = y;
  plane.n = cross(x, y);
  return plane;
}

inline nv::Plane planeAtHeight(double z) {
  nv::Plane plane;
  plane.origin = {0, 0, z};
  return plane;
}

// A rectangle region on the plane z = min.z, drawn counter-clockwise.
inline nv::BodyPtr rectangleSketch(nv::V3 min, nv::V3 max, const std::string& tag = "1") {
  return nv::Body::fromSketch(planeAtHeight(min.z),
                              {sketchLine(1000, min.x, min.y, max.x, min.y),
                               sketchLine(1001, max.x, min.y, max.x, max.y),
                               sketchLine(1002, max.x, max.y, min.x, max.y),
                               sketchLine(1003, min.x, max.y, min.x, min.y)},
                              tag);
}

// The region of a one-region sketch pushed up by `height`.
inline nv::BodyPtr pushUp(const nv::BodyPtr& sketch, double height, const std::string& tag) {
  if (!sketch) return nullptr;
  return sketch->extrude(sketch->faceName(0), {0, 0, height}, tag, "");
}

inline nv::BodyPtr box(nv::V3 min, nv::V3 max, const std::string& tag = "2") {
  return pushUp(rectangleSketch(min, max, "1"), max.z - min.z, tag);
}

inline nv::BodyPtr cylinder(nv::V3 base, double radius, double height,
                            const std::string& tag = "2") {
  const SketchCurve circle{2, 1000, {base.x, base.y}, {radius, 0}, {0, 0}};
  return pushUp(nv::Body::fromSketch(planeAtHeight(base.z), {circle}, "1"), height, tag);
}

// A box with every edge rounded.
inline nv::BodyPtr filletedBox(nv::V3 min, nv::V3 max, double radius,
                               const std::string& tag = "3") {
  const nv::BodyPtr solid = box(min, max);
  if (!solid) return nullptr;
  std::vector<std::string> edges;
  for (int e = 0; e < solid->edgeCount(); ++e) edges.push_back(solid->edgeName(e));
  return solid->fillet(edges, radius, tag);
}

// A rotation by `degrees` about +z followed by a translation.
inline nv::Transform turnAboutZ(double degrees, nv::V3 move) {
  const double a = degrees * std::acos(-1.0) / 180;
  const double c = std::cos(a), s = std::sin(a);
  return nv::Transform{{c, -s, 0, s, c, 0, 0, 0, 1, move.x, move.y, move.z}};
}

}  // namespace nvtest
