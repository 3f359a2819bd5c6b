/*
 * Decides whether a mesh is closed by welding vertices at equal positions, then pairing directed
 * edges and checking the sign of the volume. Welding comes first, since faces keep separate copies
 * of their shared points and their edges would otherwise find no partner. No state is kept between
 * calls.
 */
#include "kernel/mesh_closure.h"

#include "kernel/position_key.h"
#include "kernel/unmatched_edges.h"

#include <cstddef>
#include <unordered_map>

namespace nv {

std::vector<uint32_t> weldedVertices(const BodyMesh& mesh, size_t first, size_t count) {
  std::vector<uint32_t> welded(mesh.positions.size() / 3);
  for (size_t v = 0; v < welded.size(); ++v) welded[v] = static_cast<uint32_t>(v);
  std::unordered_map<PositionKey, uint32_t, PositionHash> firstAt;
  firstAt.reserve(count);
  for (size_t i = first; i < first + count && i < mesh.indices.size(); ++i) {
    const uint32_t v = mesh.indices[i];
    const float* p = &mesh.positions[3 * size_t{v}];
    // emplace keeps the existing entry, so the first vertex seen at a position wins: if 4 and then
    // 9 coincide, both map to 4.
    welded[v] = firstAt.emplace(positionKey(p), v).first->second;
  }
  return welded;
}

double meshVolume(const BodyMesh& mesh) {
  double sixTimes = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const float* a = &mesh.positions[3 * size_t{mesh.indices[i]}];
    const float* b = &mesh.positions[3 * size_t{mesh.indices[i + 1]}];
    const float* c = &mesh.positions[3 * size_t{mesh.indices[i + 2]}];
    const V3 pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]}, pc{c[0], c[1], c[2]};
    // Six times the signed volume of the tetrahedron from the origin to this triangle; on a closed
    // mesh the parts outside the body cancel.
    sixTimes += dot(pa, cross(pb, pc));
  }
  return sixTimes / 6;
}

bool isClosedMesh(const BodyMesh& mesh) {
  if (mesh.indices.empty()) return false;
  const std::vector<uint32_t> welded = weldedVertices(mesh, 0, mesh.indices.size());
  std::vector<DirectedEdge> unmatched;
  appendUnmatchedEdges(
      0, static_cast<uint32_t>(welded.size()),
      [&](const auto& visit) {
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
          for (int k = 0; k < 3; ++k) visit(welded[mesh.indices[i + k]], welded[mesh.indices[i + (k + 1) % 3]]);
        }
      },
      unmatched);
  return unmatched.empty() && meshVolume(mesh) > 0;
}

}  // namespace nv
