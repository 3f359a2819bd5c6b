// Inside the kernel: closing the holes Open CASCADE's mesher leaves in the
// mesh of a solid.
//
// Where two boundaries of a face meet at a tangent point (a circle inside
// another circle that touches it: the crescent between them ends in a
// cusp), both boundary polylines leave the cusp in nearly the same
// direction. The mesher then drops the sliver triangle between their first
// segments, or gives up on the whole face. Either way the gap shows in the
// solid's triangles as directed edges that no edge runs back along; each
// closed chain of them is one hole, and a hole that lies flat is filled here.
#pragma once

#include <gp_XYZ.hxx>

#include <vector>

namespace nk {

// A flat face to be filled from its boundary, its own triangles (if any)
// left out of the mesh: a point of it and its outward unit normal.
struct BareFace {
  int face = 0;
  gp_XYZ point;
  gp_XYZ normal;
};

// Triangles that close one hole, for one face.
struct HoleFill {
  int face = 0;
  gp_XYZ normal;               // outward, unit
  std::vector<gp_XYZ> corners;  // three per triangle, wound outward
};

// Whether every directed edge of the triangles (laid out as below) is met by
// as many running the other way (unmatched_edges.h), vertices at exactly the
// same position being one. Triangles must be grouped by face, each face on
// vertices of its own, as the kernel's meshes are.
bool meshClosesUp(const std::vector<float>& positions, const std::vector<int>& indices,
                  const std::vector<int>& triangleFace);

// The fills for the holes of a solid's mesh (x, y, z per vertex; three
// vertex indices per triangle, wound outward; the face of each triangle).
// Vertices at exactly the same position are one. The holes that lie within
// `flatness` of a bare face's plane are its boundaries: those running
// counter-clockwise about its normal bound it, those running the other way
// are its holes, and each boundary is filled as one polygon with the holes
// inside it, so that the fill covers the face once; where that cannot be
// done (a hole inside no boundary, or triangles that do not add up to the
// area within `flatness` along the boundary) that part stays open. Any other
// hole is filled when all its corners lie within `flatness` of the plane of
// a triangle beside it, for that triangle's face, or else stays open. A mesh
// without holes gives no fills.
std::vector<HoleFill> holeFills(const std::vector<float>& positions,
                                const std::vector<int>& indices,
                                const std::vector<int>& triangleFace,
                                const std::vector<BareFace>& bareFaces, double flatness);

}  // namespace nk
