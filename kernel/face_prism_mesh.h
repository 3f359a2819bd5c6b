// The display mesh of a flat face swept along a vector, made from the face's
// own display triangles with no kernel call: what a tool shows while the user
// sets the distance, long before the kernel builds the real prism.
#pragma once

#include "kernel/body_mesh.h"
#include "kernel/v3.h"

#include <cstdint>
#include <vector>

namespace nv {

// Face `face` of a display mesh swept by `vector`: the face's triangles at
// both ends, one quad per segment of its boundary (outer and hole loops),
// walls shaded smoothly where the boundary bends gently (a curve) and flat
// across its corners, and the two end outlines plus a line up each corner as
// edges. Every triangle winds counter-clockwise seen from outside, and the
// triangles close up exactly as the face's own do. Its face ranges are the
// start (0), the end (1) and the walls (2). Empty when the face has no
// triangles or the vector is zero.
BodyMesh facePrismMesh(const BodyMesh& mesh, int face, V3 vector);

// The prism of one face towards one side, found once and then swept to any
// length on that side without searching the face again. Every point of a
// sweep is worked out afresh from the face's own point and the length, so a
// sweep is exactly what facePrismMesh gives for the unit direction times
// that length, whatever lengths were swept before.
class FacePrism {
 public:
  // Face `face` of the mesh towards the unit vector `direction`.
  FacePrism(const BodyMesh& mesh, int face, V3 direction);

  // The prism swept `length` (> 0) along the direction; empty when the face
  // has no triangles.
  BodyMesh sweep(double length) const;

 private:
  V3 direction_;
  BodyMesh start_;                  // every point on the face (length 0)
  std::vector<uint8_t> far_;        // per vertex: 1 at the swept end
  std::vector<uint8_t> farPoint_;   // per edge point, in order: 1 at the swept end
};

}  // namespace nv
