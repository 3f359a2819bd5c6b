// Lines through a shape cut at its faces by Open CASCADE's intersector.
#include "kernel/rays.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nk {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Directions of the rays that tell a side, off the axes and off each
// other's planes, so that the edges of a shape drawn on a grid are not met.
const gp_Dir kRayDirections[] = {
    {0.5361254, 0.3090170, -0.7856912}, {-0.2672612, 0.8017837, 0.5345225},
    {0.7071068, -0.5773503, 0.4082483}, {-0.6324555, -0.4472136, -0.6324555},
    {0.1825742, -0.3651484, 0.9128709}, {-0.8728716, 0.2182179, -0.4364358},
};
// Rays that must agree on a side.
constexpr int kAgreeing = 2;

}  // namespace

Rays::Rays(const TopoDS_Shape& shape) {
  rays_.Load(shape, Precision::Confusion());
  Bnd_Box box;
  BRepBndLib::Add(shape, box, Standard_False);
  if (box.IsVoid()) return;
  reach_ = 2 * std::sqrt(box.SquareExtent()) + 1;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  centre_ = gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
}

std::optional<Chord> Rays::chord(const gp_Pnt& p, const gp_Dir& d, double skip, bool onlyAfter) {
  if (!(reach_ > 0)) return std::nullopt;
  rays_.Perform(gp_Lin(p, d), -reach_, reach_);
  if (!rays_.IsDone()) return std::nullopt;
  Chord c{-kInfinity, kInfinity};
  for (int i = 1; i <= rays_.NbPnt(); ++i) {
    const double w = rays_.WParameter(i);
    if (w > skip) c.after = std::min(c.after, w);
    if (w < -skip) c.before = std::max(c.before, w);
  }
  if (!std::isfinite(c.after) || (!onlyAfter && !std::isfinite(c.before))) return std::nullopt;
  return c;
}

TopAbs_State Rays::sideOf(const gp_Pnt& p, double tolerance) {
  if (!(reach_ > 0)) return TopAbs_OUT;
  int agreeing = 0;
  bool inside = false;
  for (const gp_Dir& d : kRayDirections) {
    rays_.Perform(gp_Lin(p, d), -tolerance, reach_ + p.Distance(centre_));
    if (!rays_.IsDone()) continue;
    bool clean = true;
    int crossings = 0;
    for (int i = 1; i <= rays_.NbPnt() && clean; ++i) {
      if (std::fabs(rays_.WParameter(i)) <= tolerance) return TopAbs_ON;
      clean = rays_.State(i) == TopAbs_IN && rays_.Transition(i) != IntCurveSurface_Tangent;
      ++crossings;
    }
    if (!clean) continue;
    const bool in = crossings % 2 == 1;
    if (agreeing > 0 && in != inside) return TopAbs_ON;
    inside = in;
    if (++agreeing == kAgreeing) return inside ? TopAbs_IN : TopAbs_OUT;
  }
  return TopAbs_ON;
}

}  // namespace nk
