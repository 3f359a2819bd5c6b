// Inside the kernel: lines through a shape cut at its faces, which tell how
// deep a point lies inside it and on which side of its boundary.
#pragma once

#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopAbs_State.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <optional>

namespace nk {

// Where a line through a point meets the shape's faces nearest before and
// after the point, as distances along the line (before negative).
struct Chord {
  double before, after;
  double middle() const { return (before + after) / 2; }
  double halfLength() const { return (after - before) / 2; }
};

class Rays {
 public:
  explicit Rays(const TopoDS_Shape& shape);
  Rays(const Rays&) = delete;
  Rays& operator=(const Rays&) = delete;

  // The chord of the line through p along d, ignoring hits within `skip`
  // of p; nothing when it meets no face after p, or none before p unless
  // only the side after p is wanted.
  std::optional<Chord> chord(const gp_Pnt& p, const gp_Dir& d, double skip, bool onlyAfter);

  // IN or OUT where two rays from the point that cross the boundary
  // cleanly (inside faces, not touching them) agree on it by the parity of
  // their crossings; ON where a ray meets a face within `tolerance` of the
  // point, the rays disagree, or too few cross cleanly. Open CASCADE's own
  // classifier can call a point deep inside a sound solid out (a ray of its
  // grazing a cylinder that touches a block along a line); a clean ray
  // cannot miscount.
  TopAbs_State sideOf(const gp_Pnt& p, double tolerance);

 private:
  IntCurvesFace_ShapeIntersector rays_;
  gp_Pnt centre_;      // of the shape's box
  double reach_ = 0;  // longer than any chord
};

}  // namespace nk
