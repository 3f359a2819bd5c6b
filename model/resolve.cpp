#include "model/resolve.h"

#include <algorithm>
#include <limits>

namespace nv {

namespace {

// How far a stored point may lie from the face or edge it chooses: 0.2 % of
// the body's box diagonal and 0.05 mm. An edge's stored point is a point of
// the display polyline the user picked, which strays from the curve by at
// most the display mesh's deflection (0.06 % of the diagonal, at least
// 0.005 mm), and the polyline it is measured against now strays as much:
// this covers both, also after an edit has made the body half as big again,
// and the rounding of points kept as floats.
double nearTolerance(const Body& body) {
  V3 min, max;
  body.bounds(min, max);
  return length(max - min) * 0.002 + 0.05;
}

double distanceToSegment(V3 p, V3 a, V3 b) {
  const V3 ab = b - a;
  const double squared = dot(ab, ab);
  const double t = squared > 0 ? std::clamp(dot(p - a, ab) / squared, 0.0, 1.0) : 0.0;
  return length(p - (a + ab * t));
}

// The least distance from the point to each edge's display polyline, +inf
// for an edge without one.
std::vector<double> distancesToEdges(V3 point, const Body& body) {
  std::vector<double> distance(static_cast<size_t>(std::max(body.edgeCount(), 0)),
                               std::numeric_limits<double>::infinity());
  for (const BodyMesh::Edge& edge : body.mesh().edges) {
    if (edge.edge < 0 || static_cast<size_t>(edge.edge) >= distance.size()) continue;
    double& d = distance[static_cast<size_t>(edge.edge)];
    if (edge.points.size() == 1) d = std::min(d, length(point - edge.points[0]));
    for (size_t k = 1; k < edge.points.size(); ++k)
      d = std::min(d, distanceToSegment(point, edge.points[k - 1], edge.points[k]));
  }
  return distance;
}

// The edge a stored point chooses: of the edges the point lies on (within
// nearTolerance) and not yet taken, the one whose midpoint is nearest, when
// that is closer than 0.5 mm. A point that lies on no edge chooses none: an
// edge whose midpoint merely comes near it (a short edge beside where the
// picked one was, or one running a little off it) is another edge.
int edgeAtPoint(V3 point, const Body& body, const std::vector<int>& taken) {
  const std::vector<double> onEdge = distancesToEdges(point, body);
  const double tolerance = nearTolerance(body);
  double best = std::numeric_limits<double>::infinity();
  int result = -1;
  const int count = body.edgeCount();
  for (int i = 0; i < count; ++i) {
    if (!(onEdge[static_cast<size_t>(i)] <= tolerance)) continue;
    if (std::find(taken.begin(), taken.end(), i) != taken.end()) continue;
    V3 mid;
    if (!body.edgeMidpoint(i, mid)) continue;
    double d = length(point - mid);
    if (d < best) {
      result = i;
      best = d;
    }
  }
  return best < 0.5 ? result : -1;
}

}  // namespace

int resolveFace(const ShapeRef& ref, const Body& body) {
  int byName = body.faceIndex(ref.name);
  if (byName >= 0) return byName;

  const double tolerance = nearTolerance(body);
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
  return edgeAtPoint(ref.point, body, {});
}

std::vector<int> resolveEdges(const std::vector<ShapeRef>& refs, const Body& body) {
  std::vector<int> edges;
  for (const ShapeRef& ref : refs) edges.push_back(body.edgeIndex(ref.name));
  // Names first, so that a point never takes an edge another reference names.
  std::vector<int> taken;
  for (int edge : edges)
    if (edge >= 0) taken.push_back(edge);
  for (size_t i = 0; i < refs.size(); ++i) {
    if (edges[i] >= 0) continue;
    edges[i] = edgeAtPoint(refs[i].point, body, taken);
    if (edges[i] < 0) return {};
    taken.push_back(edges[i]);
  }
  return edges;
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
