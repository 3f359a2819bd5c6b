// The colours of the axis directions by axis index (0 X, 1 Y, 2 Z, 3 an axis
// of the drawing plane): rubber bands along an axis and the axis marker.
#pragma once

#include "editor/preview.h"

#include <array>

namespace nv {

inline constexpr std::array<Rgba, 4> axisColors{{
    {0.9f, 0.1f, 0.1f, 1},
    {0.1f, 0.65f, 0.1f, 1},
    {0.1f, 0.2f, 0.95f, 1},
    {0.85f, 0.1f, 0.85f, 1},
}};

}  // namespace nv
