// Drawn sketch items as the kernel's curve records.
#pragma once

#include "kernel/nk.h"
#include "model/feature.h"

#include <vector>

namespace nv {

// The curves of one drawn item, with ids item id * 1000 + segment number.
std::vector<SketchCurve> sketchCurves(const Shape2D& shape);

}  // namespace nv
