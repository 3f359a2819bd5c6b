// Inside the kernel: faces on surfaces that turn about an axis (cylinders,
// cones, spheres, tori), given angle ranges that the merging of faces after
// a Boolean can follow.
#pragma once

#include "kernel/naming.h"

#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Shape.hxx>

namespace nk {

struct TurnedFaces {
  // The shape, its faces on one turned surface laid out in one angle range.
  TopoDS_Shape shape;
  // Edges of faces on a turned surface that could not be laid out so: the
  // faces must not be merged across them.
  TopTools_MapOfShape keep;
};

// Open CASCADE's merging of faces on one surface walks the outline of the
// faces it merges in the parameters of one of them, and does not end when
// the merged outline crosses the end of the turn (0 or 2 pi) in those
// parameters: faces with their own parameters (a prism's side and the
// rounding it continues), or a face whose range reaches past 2 pi.
//
// This gives the faces that lie on one turned surface (the same axis and
// size, whatever their own parameters) one common angle parametrisation in
// which all of them lie inside one turn and the end of the turn falls in an
// angle none of them covers: the same geometry, parameters turned. Where
// together they cover the whole turn, or a face cannot be given the common
// parameters, their edges are listed to keep, unless they lie as they stand
// inside one turn of the first face's parameters, one of them a whole turn
// closed on its seam (a cylinder's side and the side a push of its end face
// continues it with): those merge as they are. So are listed the edges of
// faces on one periodic surface of another kind (a loft's wall) that could
// meet across the end of its period. The faces `names` holds get their
// names on the new faces. The shape itself, and the names untouched, when
// no face needs a change.
TurnedFaces withAnglesInsideTheTurn(const TopoDS_Shape& shape, NameMap& names);

}  // namespace nk
