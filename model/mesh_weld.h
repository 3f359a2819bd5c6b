// Vertex welding for export: vertices of one mesh that round to the same
// point of a 1e-4 mm grid become one, and triangles that collapse are dropped.
#pragma once

#include "kernel/body_mesh.h"

#include <cstdint>
#include <vector>

namespace nv {

struct WeldedMesh {
  std::vector<float> vertices;      // x, y, z per new index: the first vertex seen at that grid point
  std::vector<uint32_t> triangles;  // three new indices per kept triangle, in mesh order
};

// The grid key of a vertex is each coordinate times 10000, rounded half away
// from zero (llround); new indices follow the order of first appearance. A
// mesh with fewer than three position values has no vertices.
WeldedMesh weldMesh(const BodyMesh& mesh);

}  // namespace nv
