#include "kernel/face_prism_mesh.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "kernel/mesh_closure.h"
#include "kernel/mesh_geometry.h"

namespace nv {
namespace {

// Walls turn smoothly where the boundary bends less than this per segment.
// The display mesher splits curves into segments that turn at most 0.25 rad,
// so a curve stays smooth and a polygon's corners stay sharp.
const double kSmoothTurnCos = std::cos(0.4);

V3 pointAt(const BodyMesh& mesh, uint32_t v) {
  const float* p = &mesh.positions[3 * size_t{v}];
  return {p[0], p[1], p[2]};
}

uint64_t edgeKey(uint32_t from, uint32_t to) { return (uint64_t{from} << 32) | to; }

// One boundary segment of the face, from `from` to `to` (welded vertices),
// with the face on its left seen from the sweep's end.
struct Segment {
  uint32_t from, to;
  V3 outward;                // unit wall normal
  int next = -1, prev = -1;  // the segments that follow and precede it
};

class PrismBuilder {
 public:
  PrismBuilder(const BodyMesh& mesh, V3 vector)
      : mesh_(mesh), vector_(vector), up_(normalizedOrSame(vector)) {}

  BodyMesh build(int face) {
    collectTriangles(face);
    if (triangles_.empty()) return BodyMesh{};
    findBoundary();
    addEnds();
    addWalls();
    addOutlines();
    addMeshRanges(out_);
    return std::move(out_);
  }

 private:
  // The face's triangles over welded vertices, each turned to wind
  // counter-clockwise seen from the sweep's end; slivers with a repeated
  // corner are dropped.
  void collectTriangles(int face) {
    if (face < 0 || face >= static_cast<int>(mesh_.faceRanges.size())) return;
    const BodyMesh::Range range = mesh_.faceRanges[face];
    const std::vector<uint32_t> welded = weldedVertices(mesh_, range.first, range.count);
    for (int i = range.first; i + 2 < range.first + range.count; i += 3) {
      std::array<uint32_t, 3> t{welded[mesh_.indices[i]], welded[mesh_.indices[i + 1]],
                                welded[mesh_.indices[i + 2]]};
      if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) continue;
      const V3 a = pointAt(mesh_, t[0]), b = pointAt(mesh_, t[1]), c = pointAt(mesh_, t[2]);
      if (dot(cross(b - a, c - a), up_) < 0) std::swap(t[1], t[2]);
      triangles_.push_back(t);
    }
  }

  // Edges that no other triangle of the face runs back along.
  void findBoundary() {
    std::unordered_map<uint64_t, int> uses;
    for (const auto& t : triangles_)
      for (int k = 0; k < 3; ++k) ++uses[edgeKey(t[k], t[(k + 1) % 3])];
    std::unordered_map<uint32_t, int> startingAt;
    for (const auto& t : triangles_) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = t[k], b = t[(k + 1) % 3];
        if (uses.count(edgeKey(b, a))) continue;
        const V3 along = pointAt(mesh_, b) - pointAt(mesh_, a);
        segments_.push_back({a, b, normalizedOrSame(cross(along, up_))});
        startingAt.emplace(a, static_cast<int>(segments_.size()) - 1);
      }
    }
    for (size_t s = 0; s < segments_.size(); ++s) {
      auto next = startingAt.find(segments_[s].to);
      if (next == startingAt.end()) continue;
      segments_[s].next = next->second;
      segments_[next->second].prev = static_cast<int>(s);
    }
  }

  uint32_t addVertex(V3 p, V3 n) {
    for (double c : {p.x, p.y, p.z}) out_.positions.push_back(static_cast<float>(c));
    for (double c : {n.x, n.y, n.z}) out_.normals.push_back(static_cast<float>(c));
    return static_cast<uint32_t>(out_.positions.size() / 3 - 1);
  }

  void addTriangle(uint32_t a, uint32_t b, uint32_t c, int face) {
    out_.indices.insert(out_.indices.end(), {a, b, c});
    out_.triangleFace.push_back(face);
  }

  // The face where it starts (facing back) and where it ends (facing along).
  void addEnds() {
    for (int end = 0; end < 2; ++end) {
      const V3 shift = end ? vector_ : V3{};
      const V3 normal = end ? up_ : -up_;
      std::unordered_map<uint32_t, uint32_t> copy;
      for (const auto& t : triangles_) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
          auto it = copy.find(t[k]);
          if (it == copy.end())
            it = copy.emplace(t[k], addVertex(pointAt(mesh_, t[k]) + shift, normal)).first;
          c[k] = it->second;
        }
        if (end)
          addTriangle(c[0], c[1], c[2], 1);
        else
          addTriangle(c[0], c[2], c[1], 0);
      }
    }
  }

  // The wall normal at one end of a segment: shared with the neighbour there
  // where the boundary bends gently, its own across a corner.
  V3 wallNormal(const Segment& s, int neighbour) const {
    if (neighbour < 0) return s.outward;
    const V3 other = segments_[neighbour].outward;
    if (dot(s.outward, other) < kSmoothTurnCos) return s.outward;
    return normalizedOrSame(s.outward + other);
  }

  bool isCorner(const Segment& s) const {
    return s.prev < 0 || dot(s.outward, segments_[s.prev].outward) < kSmoothTurnCos;
  }

  void addWalls() {
    for (const Segment& s : segments_) {
      const V3 a = pointAt(mesh_, s.from), b = pointAt(mesh_, s.to);
      const V3 na = wallNormal(s, s.prev), nb = wallNormal(s, s.next);
      const uint32_t a0 = addVertex(a, na), b0 = addVertex(b, nb);
      const uint32_t b1 = addVertex(b + vector_, nb), a1 = addVertex(a + vector_, na);
      addTriangle(a0, b0, b1, 2);
      addTriangle(a0, b1, a1, 2);
    }
  }

  // Each boundary loop at both ends, and a line up each corner.
  void addOutlines() {
    std::vector<bool> done(segments_.size(), false);
    int edgeIndex = 0;
    for (size_t first = 0; first < segments_.size(); ++first) {
      if (done[first]) continue;
      std::vector<V3> loop{pointAt(mesh_, segments_[first].from)};
      for (int s = static_cast<int>(first); s >= 0 && !done[s]; s = segments_[s].next) {
        done[s] = true;
        loop.push_back(pointAt(mesh_, segments_[s].to));
        if (isCorner(segments_[s]))
          out_.edges.push_back(
              {edgeIndex++,
               {pointAt(mesh_, segments_[s].from), pointAt(mesh_, segments_[s].from) + vector_}});
      }
      std::vector<V3> top = loop;
      for (V3& p : top) p = p + vector_;
      out_.edges.push_back({edgeIndex++, std::move(loop)});
      out_.edges.push_back({edgeIndex++, std::move(top)});
    }
  }

  const BodyMesh& mesh_;
  const V3 vector_, up_;
  std::vector<std::array<uint32_t, 3>> triangles_;
  std::vector<Segment> segments_;
  BodyMesh out_;
};

}  // namespace

BodyMesh facePrismMesh(const BodyMesh& mesh, int face, V3 vector) {
  if (length(vector) <= 0) return BodyMesh{};
  return PrismBuilder(mesh, vector).build(face);
}

BodyMesh stretchedPrism(const BodyMesh& prism, V3 origin, V3 from, V3 to) {
  BodyMesh out = prism;
  const double reach = dot(from, from);
  if (reach <= 0) return out;
  const V3 change = to - from;
  auto move = [&](float* p) {
    const V3 q{p[0], p[1], p[2]};
    const V3 moved = q + change * (dot(q - origin, from) / reach);
    p[0] = static_cast<float>(moved.x);
    p[1] = static_cast<float>(moved.y);
    p[2] = static_cast<float>(moved.z);
  };
  for (size_t i = 0; i + 2 < out.positions.size(); i += 3) move(&out.positions[i]);
  for (size_t i = 0; i + 2 < out.lineVertices.size(); i += 3) move(&out.lineVertices[i]);
  for (BodyMesh::Edge& edge : out.edges) {
    for (V3& p : edge.points) p = p + change * (dot(p - origin, from) / reach);
  }
  return out;
}

}  // namespace nv
