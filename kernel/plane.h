// A drawing plane: a point (u, v) in plane coordinates is origin + u*x + v*y.
#pragma once

#include "kernel/v3.h"

namespace nv {

struct Plane {
  V3 origin{0, 0, 0};
  V3 x{1, 0, 0};
  V3 y{0, 1, 0};
  V3 n{0, 0, 1};  // right-handed: y = n x x
};

inline bool operator==(const Plane& a, const Plane& b) {
  return a.origin == b.origin && a.x == b.x && a.y == b.y && a.n == b.n;
}
inline bool operator!=(const Plane& a, const Plane& b) { return !(a == b); }

// The signed distance of p from the plane, along its normal.
inline double offPlane(V3 p, const Plane& plane) { return dot(p - plane.origin, plane.n); }
// p moved along the plane normal onto the plane.
inline V3 ontoPlane(V3 p, const Plane& plane) { return p - plane.n * offPlane(p, plane); }

}  // namespace nv
