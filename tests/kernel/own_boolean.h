// Open CASCADE's own Boolean on the shapes of two bodies, to hold the
// kernel's join, cut and common against, and sketched prisms on any plane.
#pragma once

#include "kernel/body.h"
#include "kernel/shape_record.h"
#include "tests/support/in_a_child.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Message_Report.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nvtest {

// The volume of Open CASCADE's own Boolean of a and b (op 0 fuse, 1 cut,
// else common) with the kernel's settings, unmerged; nothing when it fails
// or gives no valid solid. An empty result has volume 0.
inline std::optional<double> ownBooleanVolume(const TopoDS_Shape& a, const TopoDS_Shape& b,
                                              int op) {
  try {
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> operation;
    if (op == 0)
      operation = std::make_unique<BRepAlgoAPI_Fuse>();
    else if (op == 1)
      operation = std::make_unique<BRepAlgoAPI_Cut>();
    else
      operation = std::make_unique<BRepAlgoAPI_Common>();
    TopTools_ListOfShape arguments, tools;
    arguments.Append(a);
    tools.Append(b);
    operation->SetArguments(arguments);
    operation->SetTools(tools);
    operation->SetRunParallel(Standard_False);
    operation->SetFuzzyValue(1e-6);
    operation->Build();
    if (!operation->IsDone() || !operation->GetReport()->GetAlerts(Message_Fail).IsEmpty())
      return std::nullopt;
    const TopoDS_Shape result = operation->Shape();
    if (!TopExp_Explorer(result, TopAbs_FACE).More()) return 0.0;
    if (!TopExp_Explorer(result, TopAbs_SOLID).More() || !BRepCheck_Analyzer(result).IsValid())
      return std::nullopt;
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props, Standard_False, Standard_False, Standard_False);
    return props.Mass();
  } catch (const Standard_Failure&) {
    return std::nullopt;
  }
}

inline std::optional<double> ownBooleanVolume(const nv::Body& a, const nv::Body& b, int op) {
  return ownBooleanVolume(nk::requireRecord(a.handle())->shape,
                          nk::requireRecord(b.handle())->shape, op);
}

// How the kernel's Boolean compares with Open CASCADE's own, as the exit
// code of a case run in a child.
enum Verdict {
  kSame = 0,           // the same volume, or both refuse
  kRefused = 1,        // refused a Boolean Open CASCADE does
  kOtherVolume = 2,    // gave another volume
  kMoreThanOwn = 3,    // gave a solid where Open CASCADE's own gives none
};

inline int comparedWithOwn(const nv::Body& a, const nv::Body& b, int op) {
  const std::optional<double> own = ownBooleanVolume(a, b, op);
  const nv::BodyPtr ours = a.boolean(b, op);
  if (!own && !ours) return kSame;
  if (!ours) {
    std::fprintf(stderr, "refused (%s), own volume %.12g\n", nv::Body::kernelError().c_str(), *own);
    return kRefused;
  }
  if (!own) {
    std::fprintf(stderr, "own refused, ours %.12g\n", ours->volume());
    return kMoreThanOwn;
  }
  if (std::fabs(ours->volume() - *own) > 1e-6 * std::max(1.0, std::fabs(*own))) {
    std::fprintf(stderr, "volume %.12g, own %.12g\n", ours->volume(), *own);
    return kOtherVolume;
  }
  return kSame;
}

// CPU seconds a case may take: many times what any takes.
constexpr int kCaseSeconds = 30;

// The comparison of a and b under op, run in a child with a time limit.
inline int comparedInAChild(const nv::Body& a, const nv::Body& b, int op) {
  return inAChild(kCaseSeconds, [&] { return comparedWithOwn(a, b, op); });
}

inline SketchCurve line(int id, double u0, double v0, double u1, double v1) {
  return SketchCurve{0, id, {u0, v0}, {u1, v1}, {0, 0}};
}

inline SketchCurve circle(int id, double u, double v, double radius) {
  return SketchCurve{2, id, {u, v}, {radius, 0}, {0, 0}};
}

// A closed polygon of lines with ids 1000, 1001, ...
inline std::vector<SketchCurve> polygon(const std::vector<std::pair<double, double>>& points) {
  std::vector<SketchCurve> curves;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& p = points[i];
    const auto& q = points[(i + 1) % points.size()];
    curves.push_back(line(1000 + static_cast<int>(i), p.first, p.second, q.first, q.second));
  }
  return curves;
}

// The largest region of the sketch pushed `height` along the plane's normal
// as a new body tagged `tag`.
inline nv::BodyPtr prismOn(const nv::Plane& plane, const std::vector<SketchCurve>& curves,
                           double height, const std::string& tag = "2") {
  const nv::BodyPtr sketch = nv::Body::fromSketch(plane, curves, "1");
  if (!sketch) return nullptr;
  nv::BodyPtr largest;
  for (int f = 0; f < sketch->faceCount(); ++f) {
    nv::BodyPtr prism = sketch->extrude(sketch->faceName(f), plane.n * height, tag, "");
    if (prism && (!largest || prism->volume() > largest->volume())) largest = prism;
  }
  return largest;
}

// A crescent: a circle of radius 7 about (u, v) with one of radius 4 inside
// it touching it at `degrees`.
inline std::vector<SketchCurve> crescent(double u, double v, double degrees, double scale = 1) {
  const double a = degrees * std::acos(-1.0) / 180;
  return {circle(1000, u, v, 7 * scale),
          circle(2000, u + 3 * scale * std::cos(a), v + 3 * scale * std::sin(a), 4 * scale)};
}

// The face `name` of the body pushed `distance` along its normal and joined
// (outwards) or cut (inwards), as the kernel does it and as Open CASCADE's
// own Boolean does it, in a child.
inline int pushComparedInAChild(const nv::Body& body, const std::string& face, double distance) {
  return inAChild(kCaseSeconds, [&] {
    nv::Plane frame;
    if (!body.facePlane(body.faceIndex(face), frame)) return 10;
    const nv::BodyPtr prism = body.extrude(face, frame.n * distance, "9", face);
    if (!prism) return 11;
    return comparedWithOwn(body, *prism, distance > 0 ? 0 : 1);
  });
}

}  // namespace nvtest
