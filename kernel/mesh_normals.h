// Inside the kernel: per-node normals of a face's triangulation, for meshers
// that store none.
#pragma once

#include <Poly_Triangulation.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Dir.hxx>

#include <vector>

namespace nk {

// One unit normal per node (in node order), in the triangulation's own frame
// (before the face's location) and along the surface's natural normal, not
// the face's orientation. Stored normals are used when the triangulation has
// them; otherwise the surface normal at the node's UV, and where the surface
// gives none (a pole, an apex) the average of the adjacent triangles' normals.
std::vector<gp_Dir> nodeNormals(const TopoDS_Face& face,
                                const Handle(Poly_Triangulation) & triangulation);

}  // namespace nk
