// Exact plane geometry of a sketch's split edges: lines and arcs as drawn,
// never a polygon through them.
#include "kernel/sketch_pieces.h"

#include "kernel/sketch_graph.h"

#include <BRep_Tool.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Curve.hxx>
#include <gp_Circ.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>

namespace nk {
namespace {

constexpr double fullTurn = 6.283185307179586;

// Straight pieces along a curve that is neither a line nor a circle.
constexpr int curvedSamples = 64;

double crossOf(const gp_Vec2d& a, const gp_Vec2d& b) { return a.X() * b.Y() - a.Y() * b.X(); }

// Where on the arc's circle, from its start the way it runs, a direction
// from its centre points: in [0, 2 pi).
double turnFromStart(const PlanePiece& arc, const gp_Vec2d& direction) {
  const gp_Vec2d start(arc.centre, arc.start);
  double turn = std::atan2(crossOf(start, direction), start.Dot(direction));
  if (!arc.counterClockwise) turn = -turn;
  return turn < 0 ? turn + fullTurn : turn;
}

double segmentDistance(const gp_Pnt2d& a, const gp_Pnt2d& b, const gp_Pnt2d& p) {
  const gp_Vec2d d(a, b);
  const double length2 = d.SquareMagnitude();
  const double t = length2 > 0 ? std::clamp(gp_Vec2d(a, p).Dot(d) / length2, 0.0, 1.0) : 0.0;
  return p.Distance(gp_Pnt2d(a.X() + t * d.X(), a.Y() + t * d.Y()));
}

}  // namespace

void appendPieces(const TopoDS_Edge& edge, bool forward, const SketchFrame& frame,
                  std::vector<PlanePiece>& pieces) {
  double first = 0.0;
  double last = 0.0;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  const GeomAdaptor_Curve adaptor(curve, first, last);
  const double from = forward ? first : last, to = forward ? last : first;
  const auto at = [&](double t) { return frame.toPlane(curve->Value(t)); };
  if (adaptor.GetType() == GeomAbs_Line || adaptor.GetType() == GeomAbs_Circle) {
    PlanePiece piece;
    piece.start = at(from);
    piece.middle = at((from + to) / 2);
    piece.end = at(to);
    if (adaptor.GetType() == GeomAbs_Circle) {
      const gp_Circ circle = adaptor.Circle();
      piece.arc = true;
      piece.centre = frame.toPlane(circle.Location());
      piece.radius = circle.Radius();
      piece.sweep = std::fabs(last - first);
      piece.full = piece.sweep >= fullTurn * (1 - 1e-12);
      // The parameter runs counter-clockwise about the circle's axis.
      const bool alongNormal = circle.Axis().Direction().Dot(frame.axes.Direction()) > 0;
      piece.counterClockwise = alongNormal == forward;
    }
    pieces.push_back(piece);
    return;
  }
  for (int k = 0; k < curvedSamples; ++k) {
    PlanePiece piece;
    const double t0 = from + (to - from) * k / curvedSamples;
    const double t1 = from + (to - from) * (k + 1) / curvedSamples;
    piece.start = at(t0);
    piece.middle = at((t0 + t1) / 2);
    piece.end = at(t1);
    pieces.push_back(piece);
  }
}

double enclosedArea(const std::vector<PlanePiece>& loop) {
  if (loop.empty()) return 0.0;
  // Measured from a point of the loop, so that a small loop far from the
  // origin keeps its digits.
  const gp_Pnt2d origin = loop.front().start;
  double sum = 0.0;
  for (const PlanePiece& piece : loop) {
    sum += crossOf(gp_Vec2d(origin, piece.start), gp_Vec2d(origin, piece.end)) / 2;
    if (!piece.arc) continue;
    // The circular segment between the chord and the arc.
    const double segment =
        piece.radius * piece.radius / 2 * (piece.sweep - std::sin(piece.sweep));
    sum += piece.counterClockwise ? segment : -segment;
  }
  return sum;
}

int windingNumber(const std::vector<PlanePiece>& loop, const gp_Pnt2d& point) {
  double turned = 0.0;
  for (const PlanePiece& piece : loop) {
    const gp_Vec2d a(point, piece.start), b(point, piece.end);
    if (!piece.full) turned += std::atan2(crossOf(a, b), a.Dot(b));
    if (!piece.arc || point.Distance(piece.centre) >= piece.radius) continue;
    // An arc is its chord and the loop of arc and chord back, which winds
    // once about the points of the circular segment between them.
    bool inSegment = piece.full;
    if (!inSegment) {
      const gp_Vec2d chord(piece.start, piece.end);
      const double side = crossOf(chord, gp_Vec2d(piece.start, point));
      const double arcSide = crossOf(chord, gp_Vec2d(piece.start, piece.middle));
      inSegment = (side > 0) == (arcSide > 0);
    }
    if (inSegment) turned += piece.counterClockwise ? fullTurn : -fullTurn;
  }
  return static_cast<int>(std::lround(turned / fullTurn));
}

double distanceTo(const std::vector<PlanePiece>& pieces, const gp_Pnt2d& point) {
  double nearest = INFINITY;
  for (const PlanePiece& piece : pieces) {
    double d = 0.0;
    if (!piece.arc) {
      d = segmentDistance(piece.start, piece.end, point);
    } else if (piece.full ||
               turnFromStart(piece, gp_Vec2d(piece.centre, point)) <= piece.sweep) {
      d = std::fabs(point.Distance(piece.centre) - piece.radius);
    } else {
      d = std::min(point.Distance(piece.start), point.Distance(piece.end));
    }
    nearest = std::min(nearest, d);
  }
  return nearest;
}

bool PlaneBox::holds(const PlaneBox& other, double margin) const {
  for (int i = 0; i < 2; ++i)
    if (other.low[i] < low[i] - margin || other.high[i] > high[i] + margin) return false;
  return true;
}

PlaneBox boxOf(const std::vector<PlanePiece>& pieces) {
  PlaneBox box;
  box.low[0] = box.low[1] = INFINITY;
  box.high[0] = box.high[1] = -INFINITY;
  const auto add = [&](const gp_Pnt2d& p) {
    box.low[0] = std::min(box.low[0], p.X());
    box.low[1] = std::min(box.low[1], p.Y());
    box.high[0] = std::max(box.high[0], p.X());
    box.high[1] = std::max(box.high[1], p.Y());
  };
  for (const PlanePiece& piece : pieces) {
    add(piece.start);
    add(piece.end);
    if (!piece.arc) continue;
    // The circle's extremes along u and v that the arc passes.
    const gp_Vec2d axes[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const gp_Vec2d& axis : axes)
      if (piece.full || turnFromStart(piece, axis) <= piece.sweep)
        add(gp_Pnt2d(piece.centre.X() + piece.radius * axis.X(),
                     piece.centre.Y() + piece.radius * axis.Y()));
  }
  return box;
}

}  // namespace nk
