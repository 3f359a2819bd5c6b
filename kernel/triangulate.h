// Open CASCADE's mesher run over a whole shape, serially or with its faces
// spread over the CPUs the process may use.
#pragma once

#include <TopoDS_Shape.hxx>

namespace nk {

// Triangulates every face of `shape` that has no triangulation yet:
// `linear` an absolute deflection in millimetres, `angular` in radians. The
// parallel run gives the very triangles of the serial one: each face is
// meshed on its own from the same edge discretisation.
void triangulate(const TopoDS_Shape& shape, double linear, double angular, bool parallel);

}  // namespace nk
