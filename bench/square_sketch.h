// A sketch step holding one 10 x 10 mm rectangle on the ground plane, the
// unit the history benchmarks are built from.
#pragma once

#include "model/feature.h"

namespace nvbench {

inline nv::Feature squareSketch(int id, double x, double y) {
  nv::Shape2D rect;
  rect.id = 1;
  rect.kind = nv::kRectangle;
  rect.pts = {{x, y}};
  rect.w = 10;
  rect.h = 10;
  nv::Feature f;
  f.id = id;
  f.kind = nv::kSketch;
  f.sketch = nv::Sketch{nv::Plane{}, std::nullopt, {rect}};
  return f;
}

}  // namespace nvbench
