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

#include <utility>
#include <vector>

namespace nk {

// A flat face to be filled from its boundary in place of its own
// triangles: its outward unit normal and its boundary as the mesher split
// its edges, as directed segments between vertex numbers of the mesh,
// running counter-clockwise about the normal around the face and clockwise
// around its holes. The segments are the face's own, not those of holes
// found in the mesh: where several such faces lie in one plane, or meet one
// another, each is filled within its own boundary.
struct BareFace {
  int face = 0;
  gp_XYZ normal;
  std::vector<std::pair<int, int>> boundary;
};

// Triangles that close one hole, for one face, or that cover a bare face
// whole in place of its own triangles.
struct HoleFill {
  int face = 0;
  bool wholeFace = false;       // the face's own triangles are left out
  gp_XYZ normal;                // outward, unit
  std::vector<gp_XYZ> corners;  // three per triangle, wound outward
};

// Whether every directed edge of the triangles (laid out as below) is met by
// as many running the other way (unmatched_edges.h), vertices at exactly the
// same position being one. Triangles must be grouped by face, each face on
// vertices of its own, as the kernel's meshes are.
bool meshClosesUp(const std::vector<float>& positions, const std::vector<int>& indices,
                  const std::vector<int>& triangleFace);

// The fills for a solid's mesh (x, y, z per vertex; three vertex indices
// per triangle, wound outward; the face of each triangle), vertices at
// exactly the same position being one. Each bare face is filled from its
// boundary: the loops running counter-clockwise bound it, those running
// the other way are its holes, joined into the loop around them, so that
// the fill covers the face once; when that cannot be done for the whole
// face (a loop that does not close, a hole inside no loop or that no cut
// reaches, or triangles that do not add up to the area within `flatness`
// along the boundary), the face keeps its own triangles. Then, with the
// bare faces that were filled standing as their fills, any hole left is
// filled when all its corners lie within `flatness` of the plane of a
// triangle beside it, for that triangle's face, or else stays open. A mesh
// without holes and without bare faces gives no fills.
std::vector<HoleFill> holeFills(const std::vector<float>& positions,
                                const std::vector<int>& indices,
                                const std::vector<int>& triangleFace,
                                const std::vector<BareFace>& bareFaces, double flatness);

// The fills of the bare faces alone, each covering its face whole as
// holeFills fills them, for a mesh that is open by nature (the regions of a
// sketch), whose open boundary is no hole.
std::vector<HoleFill> bareFaceFills(const std::vector<float>& positions,
                                    const std::vector<BareFace>& bareFaces, double flatness);

}  // namespace nk
