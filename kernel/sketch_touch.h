// Inside the kernel: the points where a sketch's split curves touch. Where
// two curves leave a vertex along one tangent, the point where they touch is
// uncertain along that tangent by about sqrt(2 rho e) (rho the radius of
// their relative curvature, e how far apart they may be), far more than e.
// So the intersection may leave one touch as several vertices a little
// apart, and Open CASCADE's analysis finds the curves meeting beyond the
// vertex's tolerance. Here every touch vertex moves onto the touch point and
// is given the tolerance that covers where the curves cross beside it (no
// more than rounding when they touch exactly), and touch vertices within
// the merge distance's reach of each other become one. A corner or a
// crossing of curves that do not touch stays where they meet.
#pragma once

#include <TopoDS_Edge.hxx>
#include <gp_Pnt.hxx>

#include <vector>

namespace nk {

struct SketchFrame;

// A point where two drawn curves (lines, arcs or circles) touch within the
// merge distance, found in closed form, and how far from it along their
// tangent the intersection may place it: the curves stay within the merge
// distance of each other over that stretch. Curves that part by nearly the
// merge distance may be found meeting nowhere on it, and are then split at
// this point.
struct DrawnTouch {
  size_t first = 0;
  size_t second = 0;  // indices of the two drawn curves
  gp_Pnt point;
  double reach = 0.0;
};

std::vector<DrawnTouch> touchesOfDrawn(const std::vector<TopoDS_Edge>& drawn,
                                       const SketchFrame& frame);

// Settles the touch points of the split edges (kept in their order, with
// their curve ids): pieces left between vertices that become one, shorter
// than the vertex's tolerance, are dropped. A vertex of no touch that stands
// off the crossing of its curves by more than its tolerance moves there.
// Curves whose closed-form contact crosses or parts by more than the
// intersection's merge distance cross or part; they never touch.
void settleTouchPoints(std::vector<TopoDS_Edge>& edges, std::vector<int>& ids,
                       const SketchFrame& frame);

}  // namespace nk
