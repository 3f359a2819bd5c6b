// Inside the kernel: whether a Boolean's result can be what the operation
// makes of its inputs.
#pragma once

#include <TopoDS_Shape.hxx>

namespace nk {

// The fuzzy value every Boolean runs with: faces, edges and vertices within
// it of each other are glued.
constexpr double kBooleanFuzz = 1e-6;

// Whether `result`, of volume `volume` (0 when it holds nothing), can be
// what operation `op` (0 fuse, 1 cut, else common) makes of `object` and
// `tool`. Open CASCADE can report as done a result that lost an input, one
// glued away within a tolerance raised near it, so two things are held:
// - the volume lies within what the operation allows: a fuse no less than
//   the larger input and no more than both, a cut no more than its object
//   and no less than what the tool can take of it, a common no more than
//   the smaller input;
// - a point deep inside each solid of each input lies on the side of the
//   result's solids the operation puts it: inside a fuse; outside a cut
//   when it lies in the tool, inside when it lies in the object clear of
//   the tool; in a common as it lies in both or clear of either. A point counts only
//   where it lies farther from every boundary it is judged by than many
//   times the largest tolerance of the three shapes, so that no gluing
//   within those tolerances can move a sound result's boundary across it.
bool possibleResult(int op, const TopoDS_Shape& object, const TopoDS_Shape& tool,
                    const TopoDS_Shape& result, double volume);

}  // namespace nk
