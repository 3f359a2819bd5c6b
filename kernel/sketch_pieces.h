// Inside the kernel: the curves of a sketch's split edges as exact lines and
// arcs in plane coordinates, and what is measured on them exactly: the area
// a loop of them encloses, whether it winds about a point, and how far a
// point is from them.
#pragma once

#include <TopoDS_Edge.hxx>
#include <gp_Pnt2d.hxx>

#include <vector>

namespace nk {

struct SketchFrame;

// One straight piece or circular arc, run from start to end.
struct PlanePiece {
  gp_Pnt2d start, middle, end;  // middle: halfway along
  bool arc = false;
  bool full = false;              // a whole circle: start and end are one point
  bool counterClockwise = true;   // arcs: the way round the centre they run
  gp_Pnt2d centre;
  double radius = 0.0;
  double sweep = 0.0;             // arcs: the angle they turn through, above 0
};

// The plane pieces of an edge's use, forward (with its parameter) or not:
// one piece for a line or an arc, a run of straight pieces along any other
// curve.
void appendPieces(const TopoDS_Edge& edge, bool forward, const SketchFrame& frame,
                  std::vector<PlanePiece>& pieces);

// The signed area the closed run of pieces encloses: above 0 when it runs
// counter-clockwise.
double enclosedArea(const std::vector<PlanePiece>& loop);

// How many times the closed run of pieces winds counter-clockwise about the
// point (negative when clockwise); the point must not lie on the pieces.
int windingNumber(const std::vector<PlanePiece>& loop, const gp_Pnt2d& point);

// The distance from the point to the nearest of the pieces.
double distanceTo(const std::vector<PlanePiece>& pieces, const gp_Pnt2d& point);

// The smallest box around the pieces: low u, low v, high u, high v.
struct PlaneBox {
  double low[2] = {0, 0};
  double high[2] = {0, 0};
  bool holds(const PlaneBox& other, double margin) const;
};
PlaneBox boxOf(const std::vector<PlanePiece>& pieces);

}  // namespace nk
