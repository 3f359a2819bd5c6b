// What the sketch drawing tools (line, arc, rectangle, circle) share: the
// place a shape is drawn on, chosen where its first point lands, the preview
// before that point, plane coordinates, the guide lines they draw and the
// guard that keeps degenerate and non-finite sizes out of the model.
#pragma once

#include "editor/editor.h"
#include "editor/tool.h"
#include "kernel/plane.h"
#include "model/feature.h"

#include <optional>
#include <vector>

namespace nv {

// Where a drawn shape goes: the plane chosen at its first point, the solid
// face that plane lies on and the sketch whose region the point landed on.
struct DrawingPlace {
  std::optional<Plane> plane;
  std::optional<ShapeRef> attach;
  std::optional<int> sketchId;

  // Chooses the place from where the cursor's first point lands (a face, a
  // sketch region, the ground, or the plane the axis lock picks) and returns
  // that point on the plane.
  V3 begin(const Tool& tool, V2 cursor);
  void clear();
  // Hands the shape to the editor, which joins it to a sketch or starts one.
  void commit(Editor& editor, const Editor::ShapeBuilder& builder) const;
};

// The preview before the first point: the start point's inference, with the
// tip "On Face" when it lies on a face or a sketch region. Returns what it
// inferred.
StartPlane showStartPoint(Tool& tool, V2 cursor);

// The point inferred with the arrow-key lock set aside, for points that only
// the pointer places (a circle's edge, an arc's bulge).
Inference inferUnlocked(Tool& tool, V2 cursor, const Plane& plane, std::optional<V3> reference);

// The unit direction from `from` towards the pointer's point `to`, which a
// typed length follows; none when the pointer is on `from`.
std::optional<V3> typedDirection(V3 from, V3 to);

// The plane coordinates (u, v) of a world point.
P2 planePoint(const Plane& plane, V3 p);
// The world point of plane coordinates (u, v).
V3 worldPoint(const Plane& plane, double u, double v);

// A guide drawn on top of the model.
Guide topGuide(std::vector<V3> points, Rgba color, float width, bool dashed);
constexpr Rgba kBlack{0, 0, 0, 1};
// A rubber band takes the colour of the axis it snapped to, else black.
Rgba bandColor(const Inference& inference);

// A size that makes a shape: finite and at least 1e-6 across (NaN is not).
bool drawableSize(double size);

}  // namespace nv
