/*
 * Derives spans and measurements from a triangulated body held in flat arrays. addMeshRanges turns
 * the per-triangle face numbers and the edge polylines into spans, which go stale if either
 * changes afterwards. The distance query uses the face spans to visit one face's triangles, while
 * the midpoint query walks the polylines themselves.
 */
#include "kernel/mesh_geometry.h"

#include "kernel/picking.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace nv {
namespace {

V3 vertex(const BodyMesh& mesh, uint32_t index) {
  const float* p = &mesh.positions[3 * static_cast<size_t>(index)];
  return {p[0], p[1], p[2]};
}

// Calls f(a, b, c) with the corners of every triangle of the face. A display
// mesh knows each face's span, so a search over all faces stays linear in the
// triangles; a mesh without ranges is scanned whole.
template <typename F>
void forFaceTriangles(const BodyMesh& mesh, int face, F&& f) {
  size_t first = 0, end = mesh.triangleFace.size();
  if (!mesh.faceRanges.empty()) {
    if (face < 0 || face >= static_cast<int>(mesh.faceRanges.size())) return;
    // Ranges count entries of the index list, three per triangle: first 6 and count 9 select
    // triangles 2 to 4.
    first = mesh.faceRanges[face].first / 3;
    end = first + mesh.faceRanges[face].count / 3;
  }
  for (size_t t = first; t < end; ++t) {
    if (mesh.triangleFace[t] != face) continue;
    f(vertex(mesh, mesh.indices[3 * t]), vertex(mesh, mesh.indices[3 * t + 1]),
      vertex(mesh, mesh.indices[3 * t + 2]));
  }
}

}  // namespace

void addMeshRanges(BodyMesh& mesh) {
  const std::vector<int>& faces = mesh.triangleFace;
  const int faceCount = faces.empty() ? 0 : 1 + *std::max_element(faces.begin(), faces.end());
  mesh.faceRanges.assign(faceCount, BodyMesh::Range{});
  // Triangles must be grouped by face, since a second run of a face would overwrite its first
  // range. Faces 0, 0, 2 give {0, 6} and {6, 3}; face 1 keeps the default range.
  for (size_t h = 0; h < faces.size();) {
    size_t i = h + 1;
    while (i < faces.size() && faces[i] == faces[h]) ++i;
    mesh.faceRanges[faces[h]] = {static_cast<int>(3 * h), static_cast<int>(3 * (i - h))};
    h = i;
  }

  mesh.edgeRanges.clear();
  mesh.lineVertices.clear();
  for (const BodyMesh::Edge& edge : mesh.edges) {
    // Taken before the points are appended, and counted in vertices, not floats. An empty polyline
    // still gets an entry, so edgeRanges stays parallel to edges.
    mesh.edgeRanges.push_back({static_cast<int>(mesh.lineVertices.size() / 3),
                               static_cast<int>(edge.points.size())});
    for (const V3& p : edge.points) {
      mesh.lineVertices.push_back(static_cast<float>(p.x));
      mesh.lineVertices.push_back(static_cast<float>(p.y));
      mesh.lineVertices.push_back(static_cast<float>(p.z));
    }
  }
}

bool meshEdgeMidpoint(const BodyMesh& mesh, int edge, V3& out) {
  auto it = std::find_if(mesh.edges.begin(), mesh.edges.end(), [&](const BodyMesh::Edge& e) {
    return e.edge == edge && !e.points.empty();
  });
  if (it == mesh.edges.end()) return false;
  const std::vector<V3>& pts = it->points;
  out = pts.front();
  double total = 0;
  for (size_t k = 1; k < pts.size(); ++k) total += length(pts[k] - pts[k - 1]);
  const double half = 0.5 * total;
  double walked = 0;
  for (size_t k = 1; k < pts.size(); ++k) {
    const double l = length(pts[k] - pts[k - 1]);
    // Skipping zero-length segments avoids dividing by zero; if all points coincide, the first one
    // stands. For points at 0, 1 and 4, half is 2, reached a third of the way along the second
    // segment.
    if (l > 0 && walked + l >= half) {
      out = pts[k - 1] + (pts[k] - pts[k - 1]) * ((half - walked) / l);
      break;
    }
    walked += l;
  }
  return true;
}

double meshDistanceToFace(const BodyMesh& mesh, V3 point, int face) {
  double best = std::numeric_limits<double>::infinity();
  forFaceTriangles(mesh, face, [&](V3 a, V3 b, V3 c) {
    best = std::min(best, pointTriangleDistance(point, a, b, c));
  });
  return best;
}

}  // namespace nv
