// Inside the kernel: a sketch edge's line or circle in its plane, and where
// two of them touch or cross, in closed form. Open CASCADE's intersection
// places a touch anywhere along the stretch where the curves come within
// its fuzz; these give the point itself.
#pragma once

#include "kernel/sketch_graph.h"

#include <Geom_Curve.hxx>
#include <Standard_Handle.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec2d.hxx>

#include <vector>

namespace nk {

// An edge's curve in the plane, when it is a line or a circle.
struct PlaneCurve {
  enum Kind { Line, Circle, Other } kind = Other;
  gp_Pnt2d point;  // a point of the line, or the centre
  gp_Vec2d direction;
  double radius = 0.0;
  double length = 0.0;  // of the edge's piece
};

PlaneCurve planeCurve(const TopoDS_Edge& edge, const SketchFrame& frame);

// Where two curves touch, exactly, and by how much they cross there (below 0
// when a gap parts them); false for two lines or curves of another kind.
bool touchOf(const PlaneCurve& a, const PlaneCurve& b, gp_Pnt2d& foot, double& overlap);

// Where two curves cross (lines and circles; none for curves of another
// kind, nor for curves that run together).
std::vector<gp_Pnt2d> crossingsOf(const PlaneCurve& a, const PlaneCurve& b);

// How far the point is from the curve (0 for curves of another kind).
double offCurve(const PlaneCurve& curve, const gp_Pnt2d& point);

// Whether the edge is a whole circle, and which.
bool isWholeCircle(const TopoDS_Edge& edge, gp_Circ& circle);

// Two circles the same within the fuzz run together rather than touch.
bool sameCircle(const PlaneCurve& a, const PlaneCurve& b);

// Whether the edge's piece of its curve runs through the point of it.
bool runsThrough(const TopoDS_Edge& edge, const gp_Pnt& point);

// The parameter of the curve's point nearest the point, in the turn of a
// circle nearest the old parameter; the old one for other curves.
double nearestParameter(const Handle(Geom_Curve)& curve, const gp_Pnt& point, double old);

}  // namespace nk
