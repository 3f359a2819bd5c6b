// Inside the kernel: the planar graph of a sketch's split curves. Dangling
// pieces are pruned, the closed loops traced, their signed areas measured and
// the clockwise loops attached as holes to the smallest loop around them,
// all measured on the exact lines and arcs.
#pragma once

#include "kernel/sketch_pieces.h"

#include <TopoDS_Edge.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

#include <vector>

namespace nk {

// Curves closer than this (millimetres) are taken to meet.
constexpr double intersectionFuzz = 1e-6;

// The sketch plane: a plane point (u, v) is origin + u X + v Y.
struct SketchFrame {
  gp_Ax3 axes;

  gp_Pnt at(double u, double v) const;
  gp_Pnt2d toPlane(const gp_Pnt& p) const;
};

// How a directed use of an edge leaves its start: the direction of its
// tangent in the plane and how fast it turns to the left.
struct Departure {
  double angle = 0.0;      // radians, in (-pi, pi]
  double curvature = 0.0;  // signed: positive when turning counter-clockwise
};

// One directed use of an alive split edge; the twin of half-edge h is h ^ 1.
struct HalfEdge {
  int edge = 0;
  int from = 0;
  int to = 0;
  bool forward = true;  // runs with the edge's parameter
  Departure departure;
};

struct SketchLoop {
  std::vector<int> halfEdges;  // in tracing order
  // The loop cut into runs that each pass a vertex once, where it touches
  // itself at a vertex (a circle touching the inside of another); the run of
  // the largest signed area first. A loop that runs along an edge both ways
  // stays one run.
  std::vector<std::vector<int>> runs;
  double area = 0.0;           // signed, exact: counter-clockwise loops are positive
  std::vector<PlanePiece> pieces;  // the loop's curves, exactly, as traced
  int component = 0;  // union-find root of the loop's connected piece
};

struct SketchGraph {
  std::vector<bool> alive;  // per split edge: false for dangling lines and tails
  std::vector<HalfEdge> halfEdges;
  std::vector<SketchLoop> loops;
  std::vector<std::vector<int>> holes;  // per loop, the loops attached to it as holes
};

// Builds the graph of the split edges (in their fixed order) on the frame.
SketchGraph traceSketchGraph(const std::vector<TopoDS_Edge>& edges, const SketchFrame& frame);

// How the edge's forward or reverse use leaves its start, in the plane.
Departure edgeDeparture(const TopoDS_Edge& edge, bool forward, const SketchFrame& frame);

// Sorts the half-edges leaving one vertex counter-clockwise. Uses that leave
// along one tangent (curves touching there) come in the order they part: the
// one turning least to the left first.
void sortAroundVertex(std::vector<int>& leaving, const std::vector<HalfEdge>& halfEdges);

}  // namespace nk
