// Where the edges of drawn circles start: clear of the other curves.
#include "kernel/sketch_circle_start.h"

#include "kernel/plane_curve.h"
#include "kernel/sketch_graph.h"
#include "kernel/sketch_pieces.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace nk {
namespace {

constexpr double pi = 3.141592653589793;

// A circle's start closer than this to another curve may be taken to lie on
// it. The intersection takes a vertex within the merge distance and both
// shapes' tolerances to lie on a curve, and a little further in practice
// (1.3e-6 mm was seen); ten times the merge distance leaves room.
constexpr double nearStart = 10 * intersectionFuzz;

// Where a circle may start instead, as turns from the plane's x side: the
// opposite side first, then the sides between.
constexpr double startTurns[] = {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875};

struct Drawn {
  std::vector<PlanePiece> pieces;
  PlaneBox box;
  bool circle = false;
  gp_Circ geometry;
};

double distanceToCurve(const Drawn& curve, const gp_Pnt2d& point) {
  const PlaneBox& b = curve.box;
  if (point.X() < b.low[0] - nearStart || point.X() > b.high[0] + nearStart ||
      point.Y() < b.low[1] - nearStart || point.Y() > b.high[1] + nearStart)
    return nearStart + 1;
  return distanceTo(curve.pieces, point);
}

// Whether the point is where the curves i and j touch. A start elsewhere
// along the stretch where the two stay close is not: there the intersection
// takes it to lie on both curves and gathers a shallow crossing of a third
// curve close by into it, some thousandths of a millimetre off the touch;
// or it stays a vertex of its own, and the short piece between it and the
// touch runs where curves crossing by the merge distance overlap, so the
// analysis, judging from the middle of such a piece whether one hole lies
// in another, finds two circles touching outside nested.
bool atTouch(const std::vector<DrawnTouch>& touches, size_t i, size_t j, const gp_Pnt& point) {
  for (const DrawnTouch& touch : touches)
    if (((touch.first == i && touch.second == j) || (touch.first == j && touch.second == i)) &&
        touch.point.Distance(point) <= nearStart)
      return true;
  return false;
}

}  // namespace

void startCirclesClear(std::vector<TopoDS_Edge>& drawn, const std::vector<DrawnTouch>& touches,
                       const SketchFrame& frame) {
  std::vector<Drawn> curves(drawn.size());
  bool anyCircle = false;
  for (size_t i = 0; i < drawn.size(); ++i) {
    curves[i].circle = isWholeCircle(drawn[i], curves[i].geometry);
    anyCircle = anyCircle || curves[i].circle;
  }
  if (!anyCircle) return;
  for (size_t i = 0; i < drawn.size(); ++i) {
    appendPieces(drawn[i], true, frame, curves[i].pieces);
    curves[i].box = boxOf(curves[i].pieces);
  }
  const auto clearOfOthers = [&](size_t i, const gp_Pnt2d& point) {
    for (size_t j = 0; j < curves.size(); ++j)
      if (j != i && !(distanceToCurve(curves[j], point) > nearStart)) return false;
    return true;
  };
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (!curves[i].circle) continue;
    const gp_Pnt start = BRep_Tool::Pnt(TopExp::FirstVertex(drawn[i]));
    const gp_Pnt2d at = frame.toPlane(start);
    bool crowded = false;
    for (size_t j = 0; j < drawn.size() && !crowded; ++j)
      crowded = j != i && distanceToCurve(curves[j], at) <= nearStart &&
                !atTouch(touches, i, j, start);
    if (!crowded) continue;
    const gp_Circ& circle = curves[i].geometry;
    for (double turn : startTurns) {
      const gp_Ax2 axes = circle.Position().Rotated(circle.Axis(), 2 * pi * turn);
      const gp_Circ turned(axes, circle.Radius());
      const gp_Pnt from = turned.Location().Translated(gp_Vec(axes.XDirection()) * circle.Radius());
      if (!clearOfOthers(i, frame.toPlane(from))) continue;
      drawn[i] = BRepBuilderAPI_MakeEdge(turned).Edge();
      break;
    }
  }
}

}  // namespace nk
