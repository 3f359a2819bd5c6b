// A position in the 3-D view in logical pixels, origin at the bottom left,
// y growing upwards.
#pragma once

namespace nv {

struct V2 {
  double x = 0, y = 0;
};

}  // namespace nv
