// Inside the kernel: where the edge of a drawn circle starts. A whole circle
// is one edge through one vertex, at the point its parameter starts. The
// intersection takes a vertex within the merge distance of another curve to
// lie on it; where that curve crosses the circle at a shallow angle close by,
// it gathers the crossing into that vertex too, and the pieces of both
// curves end up to several merge distances off it: the region faces then
// measure other than their prisms, or fail the analysis. The vertex is an
// artefact of how the circle is stored, so it is moved where no curve comes
// near.
#pragma once

#include "kernel/sketch_touch.h"

#include <TopoDS_Edge.hxx>

#include <vector>

namespace nk {

struct SketchFrame;

// Redraws each whole circle among the drawn curves whose start lies close to
// another curve, away from where the two touch, to start at a point clear of
// every other curve (when one of a few evenly spread points is).
void startCirclesClear(std::vector<TopoDS_Edge>& drawn, const std::vector<DrawnTouch>& touches,
                       const SketchFrame& frame);

}  // namespace nk
