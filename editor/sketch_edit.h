// Pure rules for changing sketch steps: whether a newly drawn item joins the
// last sketch, the next free shape id, and how erasing one segment of a drawn
// item changes the item list.
#pragma once

#include "kernel/plane.h"
#include "model/feature.h"

#include <optional>
#include <string>
#include <vector>

namespace nv {

// An item drawn on `plane` (starting on face `attach`, if any) joins the last
// sketch, built on `sketchPlane` and attached to `sketchAttach`, when the
// planes coincide and both attach to the same owner or neither attaches.
bool joinsSketch(const Plane& plane, const std::optional<ShapeRef>& attach,
                 const Plane& sketchPlane, const std::optional<ShapeRef>& sketchAttach);

// 1 + the largest shape id (ids below 1 count as 0); none past the largest int.
std::optional<int> nextShapeId(const std::vector<Shape2D>& shapes);

// The curve id a sketch edge name carries after its last ':' (before any
// '#' counter); none when there is no such decimal number.
std::optional<int> curveIdOfEdge(const std::string& edgeName);

// The item list with the item of curve id `curveId` removed; an erased
// polyline segment leaves the rest of the polyline as open pieces appended
// with new ids. None when no item has the id.
std::optional<std::vector<Shape2D>> eraseCurve(const std::vector<Shape2D>& shapes, int curveId);

}  // namespace nv
