// Whether Open CASCADE's fillet and chamfer builders can gather the edges
// they are given into contours at all.
//
// For every edge it is given, the builder walks on from vertex to vertex,
// taking into the same contour each edge that continues the edge before it
// (the two faces beside the one are tangent to those beside the other, and
// the walk does not turn back), until it finds no such edge or comes back
// to where it began. At a vertex where two faces or edges leave along one
// tangent (holes or bosses whose circles touch, a circle touching a side)
// more than one edge continues the contour; the builder takes the first it
// lists, and that can lead it round a loop that never passes its starting
// vertex again: it then adds edges for ever and never returns. The walk
// depends on the shape alone, so it can be made here first, step for step
// as the builder makes it, and stopped when it comes to a step it made
// before.
#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace nk {

// False when the builder, given `edges` of `shape` in this order, would
// walk round one of their contours for ever. An edge that the builder
// would refuse or throw on for another reason counts as ending: the
// builder itself reports it.
bool contoursEnd(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& edges);

}  // namespace nk
