// Whether a triangle mesh closes up around a volume, decided from the
// triangles alone. The per-face meshes of a solid keep their own copies of
// the points along shared edges, so corners are matched by position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/body_mesh.h"

namespace nv {

// For each vertex that the indices [first, first + count) use, the first of
// them (in index order) at exactly the same position; every other vertex
// maps to itself.
std::vector<uint32_t> weldedVertices(const BodyMesh& mesh, size_t first, size_t count);

// The volume the triangles enclose, positive when they are wound
// counter-clockwise seen from outside (the winding of a solid's mesh).
double meshVolume(const BodyMesh& mesh);

// True when, with vertices welded by position, every edge of a triangle with
// three distinct corners is met by as many edges running the other way (so
// the surface has no gap and a consistent winding), and the volume is
// positive (the winding faces outward). Such a mesh is never seen from
// inside while the eye is outside it.
bool isClosedMesh(const BodyMesh& mesh);

}  // namespace nv
