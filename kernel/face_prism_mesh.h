// The display mesh of a flat face swept along a vector, made from the face's
// own display triangles with no kernel call: what a tool shows while the user
// sets the distance, long before the kernel builds the real prism.
#pragma once

#include "kernel/body_mesh.h"
#include "kernel/v3.h"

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

// A prism of facePrismMesh, made with `from` off a face through `origin`,
// swept by `to` instead (same direction, other length): every point moves in
// proportion to its height above the face, so nothing is built again.
BodyMesh stretchedPrism(const BodyMesh& prism, V3 origin, V3 from, V3 to);

}  // namespace nv
