// Binary STL: every triangle of every mesh, with its normal from the winding.
#pragma once

#include "kernel/body_mesh.h"

#include <string>
#include <vector>

namespace nv {

// The file bytes: an 80-byte zero header, the uint32 triangle count, then
// 50 bytes per triangle (normal, three corners, zero attribute), mesh after
// mesh. Corners are written unwelded; the normal is the unit cross product
// (b - a) x (c - a), or zero for a degenerate triangle.
std::string buildStl(const std::vector<BodyMesh>& meshes);

}  // namespace nv
