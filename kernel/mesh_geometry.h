// Measures on a BodyMesh that need no kernel: the face and edge ranges of a
// display mesh, edge midpoints and point-to-face distances.
// nv::Body builds its mesh through the kernel and answers with these.
#pragma once

#include "kernel/body_mesh.h"
#include "kernel/v3.h"

namespace nv {

// Fills faceRanges (one per face index up to the largest in triangleFace),
// lineVertices and edgeRanges from the triangles and polylines.
void addMeshRanges(BodyMesh& mesh);

// The point halfway along the first non-empty polyline of that edge index.
bool meshEdgeMidpoint(const BodyMesh& mesh, int edge, V3& out);

// Smallest distance from the point to the face's triangles; +inf when none.
double meshDistanceToFace(const BodyMesh& mesh, V3 point, int face);

}  // namespace nv
