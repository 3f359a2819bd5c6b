// Binary STL: every triangle of every mesh, with its normal from the winding.
#pragma once

#include "kernel/body_mesh.h"
#include "model/byte_sink.h"

#include <string>
#include <vector>

namespace nv {

// The file: an 80-byte zero header, the uint32 triangle count, then 50 bytes
// per triangle (normal, three corners, zero attribute), mesh after mesh.
// Corners are written unwelded; the normal is the unit cross product
// (b - a) x (c - a), or zero for a degenerate triangle. A triangle with two
// identical corners has no area and no use to a slicer: it is left out.
// Throws std::runtime_error (see requireFiniteMeshes) before writing
// anything when a position is not finite.
void writeStl(const std::vector<BodyMesh>& meshes, ByteSink& out);

// The file bytes in memory.
std::string buildStl(const std::vector<BodyMesh>& meshes);

// The file streamed to `path` by streamFileAtomic; true when it stands there.
// Throws like writeStl, leaving the target alone.
bool writeStlFile(const std::string& path, const std::vector<BodyMesh>& meshes);

}  // namespace nv
