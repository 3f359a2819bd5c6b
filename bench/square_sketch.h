// Sketch steps holding one rectangle on the ground plane: the unit the
// history and document benchmarks are built from.
#pragma once

#include "model/feature.h"

namespace nvbench {

// A sketch step holding one w x h rectangle with its corner at (x, y).
inline nv::Feature rectangleSketch(int id, double x, double y, double w, double h) {
  nv::Shape2D rect;
  rect.id = 1;
  rect.kind = nv::kRectangle;
  rect.pts = {{x, y}};
  rect.w = w;
  rect.h = h;
  nv::Feature f;
  f.id = id;
  f.kind = nv::kSketch;
  f.sketch = nv::Sketch{nv::Plane{}, std::nullopt, {rect}};
  return f;
}

// One 10 x 10 mm square.
inline nv::Feature squareSketch(int id, double x, double y) { return rectangleSketch(id, x, y, 10, 10); }

}  // namespace nvbench
