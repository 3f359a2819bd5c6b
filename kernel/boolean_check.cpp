// A Boolean's result held against its inputs by volume and by points deep
// inside each input.
#include "kernel/boolean_check.h"

#include "kernel/deep_point.h"
#include "kernel/rays.h"
#include "kernel/shape_record.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nk {
namespace {

// How far a Boolean's volume may stray past what its operation allows, as a
// part of the bound. Besides the rounding of the measure (far smaller), the
// fuzzy gluing decides the bounds of faces within 1e-6 mm of each other,
// which moves at most a band that thin over the faces in contact: at most
// 1e-6 mm times a solid's area over its volume, 1e-4 of a wall 0.02 mm
// thick, thinner than any printer lays. A fuse that dropped an input strays
// far more: those seen lost 0.4% of the larger input and up.
constexpr double volumeSlack = 1e-4;
// Below this a result holds no material (the model drops such bodies), so
// a bound of nothing may be missed by it.
constexpr double noMaterial = 1e-9;
// How much farther than the largest tolerance (and the fuzzy value) a
// point must lie from a boundary to be judged by it.
constexpr double depthOverTolerance = 10;

// Whether a result of that volume is one the operation can make from inputs
// of those volumes: a fuse keeps all of the larger input and no more than
// both (fuse = object + tool - common), a cut no more than its object and
// no less than what all of the tool could take from it, a common no more
// than the smaller input.
bool possibleVolume(int op, double object, double tool, double result) {
  const auto atLeast = [&](double bound, double scale) {
    return result >= bound - volumeSlack * std::fabs(scale) - noMaterial;
  };
  const auto atMost = [&](double bound) {
    return result <= bound + volumeSlack * std::fabs(bound) + noMaterial;
  };
  if (op == 0) {
    const double larger = std::max(object, tool);
    return atLeast(larger, larger) && atMost(object + tool);
  }
  if (op == 1) return atMost(object) && atLeast(object - tool, object);
  return atMost(std::min(object, tool));
}

// Whether the operation puts a point inside its result, from whether the
// point lies inside the object and inside the tool.
bool inResult(int op, bool inObject, bool inTool) {
  if (op == 0) return inObject || inTool;
  if (op == 1) return inObject && !inTool;
  return inObject && inTool;
}

double largestTolerance(const TopoDS_Shape& shape) {
  double largest = 0;
  for (TopExp_Explorer it(shape, TopAbs_VERTEX); it.More(); it.Next())
    largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Vertex(it.Current())));
  for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
    largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Edge(it.Current())));
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
    largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Face(it.Current())));
  return largest;
}

// The solids of a shape alone: faces outside them would spoil the parity
// of a ray's crossings.
TopoDS_Compound solidsOf(const TopoDS_Shape& shape) {
  TopoDS_Compound solids;
  BRep_Builder builder;
  builder.MakeCompound(solids);
  for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
    builder.Add(solids, it.Current());
  return solids;
}

// The solids of a shape, which points are classified against, their rays
// made on first use.
class Judge {
 public:
  Judge(const TopoDS_Shape& shape, double tolerance)
      : solids_(solidsOf(shape)),
        tolerance_(tolerance),
        empty_(!TopExp_Explorer(solids_, TopAbs_FACE).More()) {}

  // IN or OUT; ON where the rays cannot tell.
  TopAbs_State stateOf(const gp_Pnt& point) {
    if (empty_) return TopAbs_OUT;
    if (!rays_) rays_ = std::make_unique<Rays>(solids_);
    return rays_->sideOf(point, tolerance_);
  }

  // The same, ON also where the point lies within `margin` of the faces.
  TopAbs_State clearStateOf(const gp_Pnt& point, double margin) {
    if (empty_) return TopAbs_OUT;
    if (!(distanceToFaces(point, solids_) > margin)) return TopAbs_ON;
    return stateOf(point);
  }

 private:
  TopoDS_Compound solids_;
  double tolerance_;
  bool empty_;
  std::unique_ptr<Rays> rays_;
};

// Whether each deep point of `own` lies on the side of the result the
// operation puts it; `ownIsObject` tells which input `own` is.
bool pointsKept(int op, bool ownIsObject, const TopoDS_Shape& own, Judge& other, Judge& result,
                double margin) {
  for (const DeepPoint& deep : deepPoints(own)) {
    if (!(deep.depth > margin)) continue;
    const auto expected = [&](bool inOther) {
      return ownIsObject ? inResult(op, true, inOther) : inResult(op, inOther, true);
    };
    bool wanted = expected(true);
    if (expected(false) != wanted) {
      const TopAbs_State state = other.clearStateOf(deep.point, margin);
      if (state == TopAbs_ON) continue;
      wanted = expected(state == TopAbs_IN);
    }
    const TopAbs_State found = result.stateOf(deep.point);
    if (found == TopAbs_ON) continue;
    if ((found == TopAbs_IN) != wanted) return false;
  }
  return true;
}

}  // namespace

bool possibleResult(int op, const TopoDS_Shape& object, const TopoDS_Shape& tool,
                    const TopoDS_Shape& result, double volume) {
  if (!possibleVolume(op, volumeOf(object), volumeOf(tool), volume)) return false;
  const double tolerance = std::max({largestTolerance(object), largestTolerance(tool),
                                     largestTolerance(result)}) + kBooleanFuzz;
  const double margin = depthOverTolerance * tolerance;
  Judge objectJudge(object, tolerance), toolJudge(tool, tolerance), resultJudge(result, tolerance);
  return pointsKept(op, true, object, toolJudge, resultJudge, margin) &&
         pointsKept(op, false, tool, objectJudge, resultJudge, margin);
}

}  // namespace nk
