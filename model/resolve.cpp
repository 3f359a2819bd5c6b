#include "model/resolve.h"

#include <limits>

namespace nv {

int resolveFace(const ShapeRef& ref, const Body& body) {
  int byName = body.faceIndex(ref.name);
  if (byName >= 0) return byName;

  V3 min, max;
  body.bounds(min, max);
  const double tolerance = length(max - min) * 0.002 + 0.05;
  // A NaN component counts as set, so `!= 0` and not `== 0` tests each one.
  const bool testNormal = ref.normal.x != 0 || ref.normal.y != 0 || ref.normal.z != 0;

  double best = std::numeric_limits<double>::infinity();
  int result = -1;
  const int count = body.faceCount();
  for (int i = 0; i < count; ++i) {
    Plane frame;
    if (testNormal && body.facePlane(i, frame) && dot(frame.n, ref.normal) < 0.99) continue;
    double d = body.distanceToFace(ref.point, i);
    if (d < best && d < tolerance) {
      result = i;
      best = d;
    }
  }
  return result;
}

int resolveEdge(const ShapeRef& ref, const Body& body) {
  int byName = body.edgeIndex(ref.name);
  if (byName >= 0) return byName;

  double best = std::numeric_limits<double>::infinity();
  int result = -1;
  const int count = body.edgeCount();
  for (int i = 0; i < count; ++i) {
    V3 mid;
    if (!body.edgeMidpoint(i, mid)) continue;
    double d = length(ref.point - mid);
    if (d < best) {
      result = i;
      best = d;
    }
  }
  return best < 0.5 ? result : -1;
}

ResolvedProfile resolveProfile(const ShapeRef& ref, const ModelState& state) {
  ResolvedProfile out;
  if (ref.sketch) {
    auto it = state.sketches.find(ref.owner);
    if (it == state.sketches.end() || !it->second.profile) return out;
    const SketchEntry& entry = it->second;
    int face = resolveFace(ref, *entry.profile);
    if (face < 0) return out;
    Plane plane = entry.plane;
    V3 centroid;
    if (entry.profile->faceCentroid(face, centroid)) plane.origin = centroid;
    return {entry.profile, face, plane, true};
  }
  std::shared_ptr<Body> body = state.bodyAt(ref.owner);
  if (!body) return out;
  int face = resolveFace(ref, *body);
  if (face < 0) return out;
  Plane plane;
  if (!body->facePlane(face, plane)) return out;
  return {body, face, plane, true};
}

}  // namespace nv
