// The 3MF package for slicers: one model part in millimetres with one mesh
// object per solid, plus the package's content types and relationships, in a
// stored ZIP archive.
#pragma once

#include "kernel/body_mesh.h"
#include "model/byte_sink.h"

#include <string>
#include <vector>

namespace nv {

// The package. Each mesh is welded on a 1e-4 mm grid (vertices are never
// shared between meshes) and triangles that collapse are dropped; a mesh
// left without a triangle is not written, since a 3MF mesh object needs at
// least one. The written objects are numbered 1, 2, ... in list order, each
// with its build item. The model part is streamed into the archive as it is
// formatted, in pieces made on worker threads when the meshes are large;
// the bytes are the same however many threads there are.
// Throws std::runtime_error with a user-facing text when a position is not
// finite (see requireFiniteMeshes; before anything is written) or when the
// package would pass the limits of a ZIP file (see zipStored), and
// std::system_error when the system refuses a worker thread.
void write3mf(const std::vector<BodyMesh>& meshes, ByteSink& out);

// The package bytes in memory.
std::string build3mf(const std::vector<BodyMesh>& meshes);

// The package streamed to `path` by streamFileAtomic; true when it stands
// there, false when it could not be written (a refused worker thread among
// the causes). Otherwise throws like write3mf, leaving the target alone.
bool write3mfFile(const std::string& path, const std::vector<BodyMesh>& meshes);

}  // namespace nv
