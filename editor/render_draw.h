// The drawing steps of a frame of the 3-D view, in fixed-function OpenGL 1.x
// with client-side arrays taken straight from a body's display mesh. Each one
// restores what it switched on, so the frame's order is all that matters.
// The view's GL context must be current. Widths are device pixels.
#pragma once

#include "editor/preview.h"
#include "kernel/body_mesh.h"

namespace nv {

// The vertical gradient behind everything, drawn with identity matrices.
void drawBackground();
// Two directional lights fixed in eye space (call with the modelview matrix
// that maps eye space); lighting itself is left off for the lit draws to switch on.
void setupLights();
// Filled triangles of face `face` (nothing when the mesh has no such face),
// or of the whole mesh when face < 0. Lit draws are pushed back in depth and
// unlit tints pulled forward, so both sit cleanly against coplanar faces.
void drawMesh(const BodyMesh& mesh, const Rgba& color, int face, bool lit);
// A solid's triangles, lit. A closed mesh seen only from outside is drawn
// with its back faces culled and lit on the front side only: from outside
// they never show, so the picture is the same at about half the cost. Any
// other mesh, and one the view may start inside, stays two-sided.
void drawSolid(const BodyMesh& mesh, const Rgba& color, bool seenFromOutside);
// The edge polylines of the mesh whose body edge index is `edge`, or all of
// them when edge < 0.
void drawEdges(const BodyMesh& mesh, const Rgba& color, float width, int edge);
// One guide line; `scale` is the DPI scale.
void drawGuide(const Guide& guide, float scale);
// The repeat factor of dashed lines at a DPI scale: two per logical pixel, at least 1.
int stippleFactor(float scale);

}  // namespace nv
