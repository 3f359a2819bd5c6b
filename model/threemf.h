// The 3MF package for slicers: one model part in millimetres with one mesh
// object per solid, plus the package's content types and relationships, in a
// stored ZIP archive.
#pragma once

#include "kernel/body_mesh.h"

#include <string>
#include <vector>

namespace nv {

// The package bytes. Each mesh is welded on a 1e-4 mm grid (vertices are
// never shared between meshes) and triangles that collapse are dropped; a
// mesh left without a triangle is not written, since a 3MF mesh object needs
// at least one. The written objects are numbered 1, 2, ... in list order,
// each with its build item.
// Throws std::runtime_error with a user-facing text when the package would
// pass the limits of a ZIP file (see zipStored).
std::string build3mf(const std::vector<BodyMesh>& meshes);

}  // namespace nv
