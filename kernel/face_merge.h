// Inside the kernel: the merging of faces on one surface after a Boolean,
// which may only simplify the Boolean's result.
#pragma once

#include "kernel/naming.h"
#include "kernel/shape_record.h"

#include <TopoDS_Shape.hxx>

#include <memory>

namespace nk {

// The record of a Boolean's sound result `shape` of that `volume` (as
// volumeOf measures it), its faces named from `names` and the fallback names
// of tag "0": with the faces that lie on one
// surface merged (and the edges on one curve) where that gives a sound solid
// of the same volume with no more faces, else the shape as the Boolean gave
// it. Null with `failure` as the last error when neither is a sound solid.
//
// Open CASCADE's merge can fail, throw, or build a broken or different solid
// from a valid one; none of that may refuse a valid Boolean. It can also
// walk an outline without end: faces that cross the end of their turn are
// first laid inside it (turned_faces.h), and faces on a turned surface that
// cannot be are kept apart.
std::unique_ptr<ShapeRecord> mergedRecord(const TopoDS_Shape& shape, double volume,
                                          const NameMap& names, Fallback fallback,
                                          const char* failure);

}  // namespace nk
