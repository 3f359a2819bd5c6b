// Faces on one surface of revolution given one angle parametrisation inside
// the turn, and faces that could not be kept apart, so that merging faces
// after a Boolean ends.
#include "kernel/turned_faces.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>
#include <gp_Trsf2d.hxx>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace nk {
namespace {

const double kPi = 3.141592653589793;
const double kTurn = 2 * kPi;

// Two faces lie on one surface when their axes agree this closely. Looser
// than the merge's own test, so that every pair it merges is in one group.
const double kAxisAngle = 1e-6;
const double kLength = 1e-5;
// The least angle left between faces in which the end of the turn may lie.
const double kGap = 1e-6;

// A face on a turned surface, with the surface's frame and size in model
// space.
struct Turned {
  TopoDS_Face face;
  GeomAbs_SurfaceType type;
  gp_Ax3 frame;
  double size[2];  // radius; or reference radius and half angle; or the torus radii
  gp_Pnt centre;   // the cone's apex, else the frame's origin
  double u0, u1, v0, v1;
};

bool turned(GeomAbs_SurfaceType type) {
  return type == GeomAbs_Cylinder || type == GeomAbs_Cone || type == GeomAbs_Sphere ||
         type == GeomAbs_Torus;
}

bool closedOnItself(const TopoDS_Face& face) {
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
    if (BRep_Tool::IsClosed(TopoDS::Edge(it.Current()), face)) return true;
  return false;
}

Turned describe(const TopoDS_Face& face, const BRepAdaptor_Surface& surface) {
  Turned t{face, surface.GetType(), {}, {0, 0}, {}, 0, 0, 0, 0};
  switch (t.type) {
    case GeomAbs_Cylinder:
      t.frame = surface.Cylinder().Position();
      t.size[0] = surface.Cylinder().Radius();
      break;
    case GeomAbs_Cone:
      t.frame = surface.Cone().Position();
      t.size[0] = surface.Cone().RefRadius();
      t.size[1] = surface.Cone().SemiAngle();
      break;
    case GeomAbs_Sphere:
      t.frame = surface.Sphere().Position();
      t.size[0] = surface.Sphere().Radius();
      break;
    default:
      t.frame = surface.Torus().Position();
      t.size[0] = surface.Torus().MajorRadius();
      t.size[1] = surface.Torus().MinorRadius();
      break;
  }
  t.centre = t.type == GeomAbs_Cone ? surface.Cone().Apex() : t.frame.Location();
  BRepTools::UVBounds(face, t.u0, t.u1, t.v0, t.v1);
  return t;
}

// The direction about which the face's angle grows.
gp_Dir turning(const gp_Ax3& frame) { return frame.XDirection().Crossed(frame.YDirection()); }

// Whether b lies on a's surface.
bool onSameSurface(const Turned& a, const Turned& b) {
  if (a.type != b.type || !a.frame.Direction().IsParallel(b.frame.Direction(), kAxisAngle))
    return false;
  const bool onAxis = a.type == GeomAbs_Cylinder
                          ? gp_Lin(a.frame.Axis()).Distance(b.centre) < kLength
                          : a.centre.Distance(b.centre) < kLength;
  if (a.type == GeomAbs_Cone) {
    // A cone's half angle is measured along its axis.
    const double sense = a.frame.Direction().Dot(b.frame.Direction()) > 0 ? 1 : -1;
    return onAxis && std::fabs(a.size[1] - sense * b.size[1]) < kAxisAngle;
  }
  return onAxis && std::fabs(a.size[0] - b.size[0]) < kLength &&
         std::fabs(a.size[1] - b.size[1]) < kLength;
}

// A face's place in its group: whether its angle grows the same way as the
// first face's (+1) or the other way (-1), and the angle of its x direction
// in the first face's parameters.
struct Member {
  Turned turned;
  int sense;
  double angle;
  // The affine map of the face's parameters onto the common ones:
  // (u, v) -> (sense u + du, sense v + dv).
  double du = 0, dv = 0;
};

using Group = std::vector<Member>;

// The angle in the common parameters at which the turn should end: one no
// face covers; nothing when the faces cover the whole turn.
bool endOfTheTurn(const Group& group, double& end) {
  std::vector<std::pair<double, double>> spans;
  for (const Member& m : group) {
    const double length = m.turned.u1 - m.turned.u0;
    if (!(length < kTurn - kGap)) return false;
    const double start = m.sense > 0 ? m.angle + m.turned.u0 : m.angle - m.turned.u1;
    // Into [0, 2 pi), a start within rounding below a whole turn at it.
    const double from = start - kTurn * std::floor((start + Precision::PConfusion()) / kTurn);
    spans.emplace_back(from, from + length);
    if (from + length > kTurn + Precision::PConfusion())
      spans.emplace_back(from - kTurn, from + length - kTurn);
  }
  std::sort(spans.begin(), spans.end());
  // The gaps between the spans in order, and the one from the last back to
  // the first a turn on.
  double reached = spans.front().second, widest = 0;
  const auto consider = [&](double from, double to) {
    if (to - from > widest) {
      widest = to - from;
      end = (from + to) / 2;
    }
  };
  for (const auto& span : spans) {
    consider(reached, span.first);
    reached = std::max(reached, span.second);
  }
  consider(reached, spans.front().first + kTurn);
  if (widest < kGap) return false;
  // The turn's own end changes no face where no face crosses it and it does
  // not lie between two faces that meet there.
  const bool fromTheStart = spans.front().first < kGap;
  const bool toTheEnd = reached > kTurn - kGap;
  if (spans.front().first > -Precision::PConfusion() &&
      reached < kTurn + Precision::PConfusion() && !(fromTheStart && toTheEnd))
    end = 0;
  return true;
}

// A torus also turns in v: its faces must lie inside that turn too, and no
// two meet across its end (none reaches 0 while another reaches 2 pi).
bool insideTheTurnInV(const Group& group) {
  bool low = false, high = false;
  for (const Member& m : group) {
    if (m.turned.type != GeomAbs_Torus) return true;
    const double v0 = std::min(m.sense * m.turned.v0, m.sense * m.turned.v1) + m.dv;
    const double v1 = std::max(m.sense * m.turned.v0, m.sense * m.turned.v1) + m.dv;
    if (v0 < -Precision::PConfusion() || v1 > kTurn + Precision::PConfusion()) return false;
    low = low || v0 < kGap;
    high = high || v1 > kTurn - kGap;
  }
  return !(low && high);
}

// The face's surface with the common parameters, or null when the face's
// geometry cannot be given them exactly.
Handle(Geom_Surface) reparametrised(const Member& m) {
  const TopoDS_Face& face = m.turned.face;
  TopLoc_Location location;
  const Handle(Geom_ElementarySurface) surface =
      Handle(Geom_ElementarySurface)::DownCast(BRep_Tool::Surface(face, location));
  if (surface.IsNull() || !location.IsIdentity() || closedOnItself(face)) return nullptr;

  // (u, v) on the old surface is (sense u + du, sense v + dv) on the new:
  // the other way round, the frame with its y and z directions reversed
  // (and a cone's half angle with z), then turned by -du about the axis its
  // angle grows about; dv is whole turns of a torus.
  gp_Ax3 frame = surface->Position();
  if (m.sense < 0) {
    frame.YReverse();
    frame.ZReverse();
  }
  frame.Rotate(gp_Ax1(frame.Location(), turning(frame)), -m.du);
  const Handle(Geom_ElementarySurface) turnedSurface =
      Handle(Geom_ElementarySurface)::DownCast(surface->Copy());
  turnedSurface->SetPosition(frame);
  const Handle(Geom_ConicalSurface) cone = Handle(Geom_ConicalSurface)::DownCast(turnedSurface);
  if (!cone.IsNull() && m.sense < 0) cone->SetSemiAngle(-cone->SemiAngle());

  const Turned& t = m.turned;
  for (double u : {t.u0, t.u1, (t.u0 + t.u1) / 2})
    for (double v : {t.v0, t.v1}) {
      const gp_Pnt before = surface->Value(u, v);
      const gp_Pnt after = turnedSurface->Value(m.sense * u + m.du, m.sense * v + m.dv);
      if (before.Distance(after) > Precision::Confusion()) return nullptr;
    }
  return Handle(Geom_Surface)(turnedSurface);
}

bool changes(const Member& m) {
  return m.sense < 0 || std::fabs(m.du) > Precision::PConfusion() || m.dv != 0;
}

// A face given its new surface, and its edges' curves on the old one.
struct Move {
  TopoDS_Face face;
  Handle(Geom_Surface) surface;
  gp_Trsf2d map;
  struct Trace {
    TopoDS_Edge edge;
    Handle(Geom2d_Curve) curve;
    double first, last;
  };
  std::vector<Trace> traces;
};

struct Plan {
  std::vector<Move> moves;
  TopTools_MapOfShape keep;
};

void keepEdgesOf(const TopoDS_Face& face, TopTools_MapOfShape& keep) {
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) keep.Add(it.Current());
}

void keepEdgesOf(const Group& group, TopTools_MapOfShape& keep) {
  for (const Member& m : group) keepEdgesOf(m.turned.face, keep);
}

void keepEdgesOf(const std::vector<TopoDS_Face>& faces, TopTools_MapOfShape& keep) {
  for (const TopoDS_Face& face : faces) keepEdgesOf(face, keep);
}

// The moves that lay the group inside one turn; false when it cannot be.
// Either every face of the group moves or none does: faces may share their
// surface, and an edge between two of them its curve on it.
bool layOut(Group& group, std::vector<Move>& moves) {
  double end = 0;
  if (!endOfTheTurn(group, end)) return false;
  bool anyMoves = false;
  for (Member& m : group) {
    const Turned& t = m.turned;
    const double middle = m.angle + m.sense * (t.u0 + t.u1) / 2 - end;
    m.du = m.angle - end - kTurn * std::floor(middle / kTurn);
    if (t.type == GeomAbs_Torus) {
      const double v0 = std::min(m.sense * t.v0, m.sense * t.v1);
      m.dv = -kTurn * std::floor((v0 + Precision::PConfusion()) / kTurn);
    }
    anyMoves = anyMoves || changes(m);
  }
  if (!insideTheTurnInV(group)) return false;
  if (!anyMoves) return true;
  std::vector<Move> laid;
  for (const Member& m : group) {
    Move move{m.turned.face, reparametrised(m), {}, {}};
    if (move.surface.IsNull()) return false;
    gp_Trsf2d turn, shift;
    if (m.sense < 0) turn.SetRotation(gp::Origin2d(), kPi);
    shift.SetTranslation(gp_Vec2d(m.du, m.dv));
    move.map = shift.Multiplied(turn);
    TopTools_MapOfShape seen;
    for (TopExp_Explorer it(m.turned.face, TopAbs_EDGE); it.More(); it.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
      if (!seen.Add(edge)) continue;
      Move::Trace trace{edge, nullptr, 0, 0};
      trace.curve = BRep_Tool::CurveOnSurface(edge, m.turned.face, trace.first, trace.last);
      if (trace.curve.IsNull()) return false;
      move.traces.push_back(trace);
    }
    laid.push_back(std::move(move));
  }
  moves.insert(moves.end(), laid.begin(), laid.end());
  return true;
}

// Faces on one periodic surface of another kind (a loft's wall): the same
// surface, and where their parameters reach in each periodic direction.
struct Periodic {
  Handle(Geom_Surface) surface;
  TopLoc_Location location;
  std::vector<TopoDS_Face> faces;
  bool across = false;       // a face reaches past either end of a period
  bool low[2] = {}, high[2] = {};  // a face reaches its start, its end
};

void addPeriodic(const TopoDS_Face& face, const BRepAdaptor_Surface& surface,
                 std::vector<Periodic>& periodic) {
  TopLoc_Location location;
  const Handle(Geom_Surface) geometry = BRep_Tool::Surface(face, location);
  Periodic* home = nullptr;
  for (Periodic& p : periodic)
    if (p.surface == geometry && p.location.IsEqual(location)) home = &p;
  if (!home) {
    periodic.push_back(Periodic{geometry, location, {}});
    home = &periodic.back();
  }
  home->faces.push_back(face);
  double bounds[2][2];
  BRepTools::UVBounds(face, bounds[0][0], bounds[0][1], bounds[1][0], bounds[1][1]);
  const bool periodicIn[2] = {surface.IsUPeriodic(), surface.IsVPeriodic()};
  const double first[2] = {surface.FirstUParameter(), surface.FirstVParameter()};
  for (int d = 0; d < 2; ++d) {
    if (!periodicIn[d]) continue;
    const double period = d == 0 ? surface.UPeriod() : surface.VPeriod();
    const double from = bounds[d][0] - first[d], to = bounds[d][1] - first[d];
    home->across = home->across || from < -Precision::PConfusion() ||
                   to > period + Precision::PConfusion() || !(to - from < period - kGap);
    home->low[d] = home->low[d] || from < kGap;
    home->high[d] = home->high[d] || to > period - kGap;
  }
}

bool mayMeetAcrossTheEnd(const Periodic& p) {
  return p.faces.size() > 1 && (p.across || (p.low[0] && p.high[0]) || (p.low[1] && p.high[1]));
}

// Whether the faces lie as they stand inside one turn of the first face's
// parameters, from its seam at 0 to 2 pi, at least one of them a whole
// turn closed on that seam: a cylinder's side and the side a push of its
// end face continues it with. Merged, they make one face closed on that
// one seam, and no outline of theirs crosses the end of the turn. Faces
// that cover the whole turn with no seam among them (a crescent's wall,
// split where its circles touch and where the outer one starts) would need
// a new one, and are kept apart.
bool onOneSeam(const Group& group) {
  const double margin = Precision::PConfusion();
  bool seam = false, low = false, high = false;
  for (const Member& m : group) {
    const Turned& t = m.turned;
    if (m.sense < 0 || std::fabs(std::remainder(m.angle, kTurn)) > kGap) return false;
    if (t.u0 < -margin || t.u1 > kTurn + margin) return false;
    seam = seam || (t.u1 - t.u0 > kTurn - kGap && closedOnItself(t.face));
    if (t.type != GeomAbs_Torus) continue;
    // A torus's faces must not meet across the end of its turn in v either.
    if (t.v0 < -margin || t.v1 > kTurn + margin) return false;
    low = low || t.v0 < kGap;
    high = high || t.v1 > kTurn - kGap;
  }
  return seam && !(low && high);
}

Plan planFor(const TopoDS_Shape& shape) {
  std::vector<Group> groups;
  std::vector<Periodic> periodic;
  TopTools_MapOfShape seen;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    if (!seen.Add(face)) continue;
    const BRepAdaptor_Surface surface(face, Standard_False);
    if (!turned(surface.GetType())) {
      if (surface.IsUPeriodic() || surface.IsVPeriodic()) addPeriodic(face, surface, periodic);
      continue;
    }
    const Turned t = describe(face, surface);
    Group* home = nullptr;
    for (Group& group : groups)
      if (onSameSurface(group.front().turned, t)) {
        home = &group;
        break;
      }
    if (!home) {
      groups.push_back({Member{t, 1, 0}});
      continue;
    }
    const gp_Ax3& first = home->front().turned.frame;
    const gp_Dir& x = t.frame.XDirection();
    const int sense = turning(first).Dot(turning(t.frame)) > 0 ? 1 : -1;
    home->push_back(
        Member{t, sense, std::atan2(x.Dot(first.YDirection()), x.Dot(first.XDirection()))});
  }

  Plan plan;
  for (Group& group : groups)
    if (!layOut(group, plan.moves) && group.size() > 1 && !onOneSeam(group))
      keepEdgesOf(group, plan.keep);
  for (const Periodic& p : periodic)
    if (mayMeetAcrossTheEnd(p)) keepEdgesOf(p.faces, plan.keep);
  return plan;
}

void apply(const std::vector<Move>& moves) {
  BRep_Builder builder;
  const TopLoc_Location here;
  for (const Move& move : moves) {
    const Handle(Geom_Surface) old = BRep_Tool::Surface(move.face);
    for (const Move::Trace& trace : move.traces)
      builder.UpdateEdge(trace.edge, Handle(Geom2d_Curve)(), old, here,
                         BRep_Tool::Tolerance(trace.edge));
  }
  for (const Move& move : moves) {
    for (const Move::Trace& trace : move.traces) {
      const Handle(Geom2d_Curve) moved =
          Handle(Geom2d_Curve)::DownCast(trace.curve->Transformed(move.map));
      builder.UpdateEdge(trace.edge, moved, move.surface, here, BRep_Tool::Tolerance(trace.edge));
      builder.Range(trace.edge, move.surface, here, trace.first, trace.last);
    }
    builder.UpdateFace(move.face, move.surface, here, BRep_Tool::Tolerance(move.face));
  }
}

}  // namespace

TurnedFaces withAnglesInsideTheTurn(const TopoDS_Shape& shape, NameMap& names) {
  Plan plan = planFor(shape);
  if (plan.moves.empty()) return {shape, plan.keep};

  // Faces of the shape may be shared with stored shapes: change a copy, the
  // same plan made for it.
  BRepBuilderAPI_Copy copy(shape, Standard_True, Standard_False);
  plan = planFor(copy.Shape());
  apply(plan.moves);
  NameMap carried;
  for (NameMap::Iterator it(names); it.More(); it.Next()) {
    const TopTools_ListOfShape& copies = copy.Modified(it.Key());
    if (!copies.IsEmpty()) carried.Bind(copies.First(), it.Value());
  }
  names = carried;
  return {copy.Shape(), plan.keep};
}

}  // namespace nk
