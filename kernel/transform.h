// A rigid motion: p maps to R*p + t, a direction d to R*d.
#pragma once

namespace nv {

struct Transform {
  // Rotation row by row (r00 r01 r02 r10 ... r22), then tx, ty, tz.
  double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

}  // namespace nv
