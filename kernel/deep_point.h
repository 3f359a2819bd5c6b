// Inside the kernel: points well inside a solid, away from its boundary, by
// which a Boolean's result can be told to hold what it must.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <vector>

namespace nk {

struct DeepPoint {
  gp_Pnt point;
  double depth;  // its distance to the solid's boundary
};

// One point inside each solid of the shape that has one to be found, as
// deep as a few rays from its faces find: the middle of the chord from a
// face point along the face's inward normal, then centred in the chords
// across it. A solid thinner than rounding, or one whose faces give no
// such chord, has none.
std::vector<DeepPoint> deepPoints(const TopoDS_Shape& shape);

// The distance from the point to the shape's faces (to its boundary, for a
// solid, whether the point lies inside or out); 0, which tells nothing, where
// it cannot be measured.
double distanceToFaces(const gp_Pnt& point, const TopoDS_Shape& shape);

}  // namespace nk
