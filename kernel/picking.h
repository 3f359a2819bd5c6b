// Numeric helpers that turn screen positions into model geometry. Pure
// arithmetic on doubles: no state, no allocation.
#pragma once

#include "kernel/v3.h"

namespace nv {

// Inverse of a 4 x 4 matrix in the same element order; identity when singular.
void invert4(const double m[16], double out[16]);
double pointTriangleDistance(V3 p, V3 a, V3 b, V3 c);
// Ray parameter t of the hit (o + t d), or -1 for a miss.
double rayTriangle(V3 o, V3 d, V3 a, V3 b, V3 c);
bool rayHitsBox(V3 o, V3 d, V3 boxMin, V3 boxMax);
// Parameter on line A (p1 + t d1) of its point closest to line B, or 0.
double closestLineParam(V3 p1, V3 d1, V3 p2, V3 d2);
// Distance from p to segment a-b; `t` receives the clamped segment parameter.
double pointSegmentDistance2d(double px, double py, double ax, double ay, double bx, double by,
                              double& t);

}  // namespace nv
