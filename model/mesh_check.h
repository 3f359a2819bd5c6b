// The check every export makes before it writes a byte.
#pragma once

#include "kernel/body_mesh.h"

#include <vector>

namespace nv {

// Throws std::runtime_error with a user-facing text when a position of any
// mesh is not a finite number: neither file format can hold an infinity or
// a NaN, and a slicer would read whatever text stood in its place.
void requireFiniteMeshes(const std::vector<BodyMesh>& meshes);

}  // namespace nv
