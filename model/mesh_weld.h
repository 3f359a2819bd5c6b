// Vertex welding for export: vertices of one mesh that round to the same
// point of a 1e-4 mm grid become one, and triangles that collapse are dropped.
#pragma once

#include "kernel/body_mesh.h"

#include <cstdint>
#include <vector>

namespace nv {

// New indices follow the order of first appearance, so vertex i is the one
// that stands for its new index (the first seen at that grid point) exactly
// when remap[i] equals the number of new indices met before it.
struct MeshWeld {
  std::vector<uint32_t> remap;  // new index of each vertex of the mesh
  uint32_t vertexCount = 0;     // number of new indices
};

// The grid key of a vertex is each coordinate times 10000, rounded half away
// from zero (llround). A mesh with fewer than three position values has no
// vertices.
MeshWeld weldMesh(const BodyMesh& mesh);

// The new indices of triangle t in its corner order; false when two of them
// are equal (the triangle collapsed under welding).
inline bool weldedTriangle(const BodyMesh& mesh, const MeshWeld& weld, size_t t, uint32_t out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = weld.remap[mesh.indices[3 * t + k]];
  return out[0] != out[1] && out[1] != out[2] && out[0] != out[2];
}

}  // namespace nv
