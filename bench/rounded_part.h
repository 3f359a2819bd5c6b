// The part the tessellation and export benchmarks share: a 120 x 80 x 30
// block with every edge rounded by 8 mm.
#pragma once

#include "kernel/body.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nvbench {

inline nv::BodyPtr require(nv::BodyPtr body, const char* step) {
  if (!body) throw std::runtime_error(std::string(step) + ": " + nv::Body::kernelError());
  return body;
}

inline SketchCurve line(int id, double u0, double v0, double u1, double v1) {
  return SketchCurve{0, id, {u0, v0}, {u1, v1}, {0, 0}};
}

inline nv::BodyPtr buildRoundedPart() {
  const nv::BodyPtr sketch = require(
      nv::Body::fromSketch(nv::Plane{},
                           {line(1000, 0, 0, 120, 0), line(1001, 120, 0, 120, 80),
                            line(1002, 120, 80, 0, 80), line(1003, 0, 80, 0, 0)},
                           "1"),
      "sketch");
  const nv::BodyPtr block =
      require(sketch->extrude(sketch->faceName(0), {0, 0, 30}, "2", ""), "extrude");
  std::vector<std::string> edges;
  for (int e = 0; e < block->edgeCount(); ++e) edges.push_back(block->edgeName(e));
  return require(block->fillet(edges, 8, "3"), "fillet");
}

inline const nv::Body& roundedPart() {
  static const nv::BodyPtr body = buildRoundedPart();
  return *body;
}

// Deflections (mm, radians) that bring the part to about a million triangles.
constexpr double kFineLinear = 0.01;
constexpr double kFineAngular = 0.009;

// The deflections of an export mesh.
constexpr double kExportLinear = 0.01;
constexpr double kExportAngular = 0.12;

}  // namespace nvbench
