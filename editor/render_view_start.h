// Where the drawn view begins, to tell which solids it may begin inside.
// Culling the back faces of a closed solid leaves its picture unchanged only
// while every line of sight starts outside it; the eye inside it (wheel-zooming
// into a face goes there), or the near plane cutting through it, shows its
// inside, which only a two-sided drawing has.
#pragma once

#include "kernel/v3.h"

#include <array>

namespace nv {

class View;

class ViewStart {
 public:
  explicit ViewStart(View& view);

  // Whether the view may start inside the box min..max: in perspective the
  // box holds the eye, or, in either projection, the box meets the part of
  // the near plane the frame shows (where a parallel view starts, far behind
  // the eye). Errs on the side of yes by a small margin.
  bool mayStartIn(V3 min, V3 max) const;

 private:
  bool perspective_;
  V3 eye_;
  std::array<V3, 4> near_;  // corners of the near rectangle, in order around it
};

}  // namespace nv
