// Points well inside a solid found by chords: lines through the solid cut
// at its faces, their middles centred in turn along a few directions.
#include "kernel/deep_point.h"

#include "kernel/rays.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidExplorer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>
#include <optional>

namespace nk {
namespace {

// Faces whose inward chords are tried: a point from a prism's side or a
// wall's face is found in the first; more only where the first lie badly.
constexpr int kFacesTried = 4;
// Hits this close to where a chord starts are the face it starts from.
constexpr double kStart = 1e-6;
// Where a point's depth across the first chord is at least this part of
// its depth along it, it lies about as deep as that chord lets it.
constexpr double kWellCentred = 0.5;

// Two directions across d, off the axes so that a box's edges are not
// grazed.
void across(const gp_Dir& d, gp_Dir& first, gp_Dir& second) {
  gp_Vec skew(0.5361254, 0.3090170, -0.7856912);
  gp_Vec side = gp_Vec(d).Crossed(skew);
  if (side.Magnitude() < 0.1) side = gp_Vec(d).Crossed(gp_Vec(-0.2672612, 0.8017837, 0.5345225));
  first = gp_Dir(side);
  second = d.Crossed(first);
}

struct Candidate {
  gp_Pnt point;
  double score;  // the least half chord through it: an upper bound of its depth
};

// From a point inside the face, along its inward normal to the middle of
// that chord, then into the middle of the chords across it and along it
// again.
std::optional<Candidate> candidateFrom(const TopoDS_Face& face, Rays& rays, double& along) {
  // The point half way across the face from the middle of its first edge.
  gp_Pnt start;
  double u, v, parameter = 0.5;
  gp_Vec du, dv;
  if (!BRepClass3d_SolidExplorer::FindAPointInTheFace(face, start, u, v, parameter, du, dv))
    return std::nullopt;
  gp_Vec normal = du.Crossed(dv);
  if (normal.Magnitude() <= gp::Resolution()) return std::nullopt;
  // Outward for a face as the solid uses it; inward the other way.
  gp_Dir inward(normal);
  if (face.Orientation() != TopAbs_REVERSED) inward.Reverse();

  const std::optional<Chord> first = rays.chord(start, inward, kStart, true);
  if (!first) return std::nullopt;
  along = first->after / 2;
  gp_Pnt point = start.Translated(gp_Vec(inward) * along);
  gp_Dir side, other;
  across(inward, side, other);
  double score = along;
  for (const gp_Dir& d : {side, other, inward}) {
    const std::optional<Chord> c = rays.chord(point, d, 0, false);
    if (!c) return std::nullopt;
    point.Translate(gp_Vec(d) * c->middle());
    score = std::min(score, c->halfLength());
  }
  return Candidate{point, score};
}

std::optional<DeepPoint> deepPointOf(const TopoDS_Shape& solid) {
  Rays rays(solid);
  std::optional<Candidate> best;
  int tried = 0;
  for (TopExp_Explorer it(solid, TopAbs_FACE); it.More() && tried < kFacesTried; it.Next()) {
    ++tried;
    double along = 0;
    const std::optional<Candidate> found = candidateFrom(TopoDS::Face(it.Current()), rays, along);
    if (!found) continue;
    if (!best || found->score > best->score) best = found;
    if (found->score >= kWellCentred * along) break;
  }
  if (!best || !(best->score > kStart)) return std::nullopt;
  // Inside, as far as the rays tell: a chord's middle lies outside where
  // the chord met an edge or the solid is inside out.
  if (rays.sideOf(best->point, Precision::Confusion()) != TopAbs_IN) return std::nullopt;
  return DeepPoint{best->point, std::min(best->score, distanceToFaces(best->point, solid))};
}

}  // namespace

std::vector<DeepPoint> deepPoints(const TopoDS_Shape& shape) {
  std::vector<DeepPoint> points;
  for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
    if (const std::optional<DeepPoint> found = deepPointOf(it.Current())) points.push_back(*found);
  return points;
}

double distanceToFaces(const gp_Pnt& point, const TopoDS_Shape& shape) {
  // The faces alone: measured to a solid, a point inside it is at 0.
  TopoDS_Compound faces;
  BRep_Builder builder;
  builder.MakeCompound(faces);
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
    builder.Add(faces, it.Current());
  BRepExtrema_DistShapeShape measure(BRepBuilderAPI_MakeVertex(point).Vertex(), faces,
                                     Extrema_ExtFlag_MIN);
  if (!measure.IsDone() || measure.NbSolution() < 1) return 0;
  return measure.Value();
}

}  // namespace nk
