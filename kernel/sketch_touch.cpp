// Touch vertices of a sketch: tolerances that cover where touching curves
// come within rounding of each other, and one vertex for each touch.
#include "kernel/sketch_touch.h"

#include "kernel/plane_curve.h"
#include "kernel/sketch_graph.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Vec2d.hxx>
#include <gp_XY.hxx>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace nk {
namespace {

constexpr double pi = 3.141592653589793;

// A touch vertex reaches no further than this share of its curves' pieces,
// so that curves of almost equal curvature, close along a great length,
// never gather far vertices into one.
constexpr double maxReachShare = 0.1;

// Open CASCADE's analysis of a face takes curves this close to meet.
constexpr double analysisGap = 1e-10;

// A closed-form crossing this shallow is the rounding of an exact touch
// (drawings up to a metre): the curves are taken to touch exactly.
constexpr double roundingDepth = 1e-12;

int findRoot(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

std::vector<DrawnTouch> touchesOfDrawn(const std::vector<TopoDS_Edge>& drawn,
                                       const SketchFrame& frame) {
  std::vector<PlaneCurve> curves;
  for (const TopoDS_Edge& edge : drawn) curves.push_back(planeCurve(edge, frame));
  const auto bendOf = [](const PlaneCurve& c) { return c.kind == PlaneCurve::Circle ? 1 / c.radius : 0.0; };
  std::vector<DrawnTouch> touches;
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j) {
      const PlaneCurve& a = curves[i];
      const PlaneCurve& b = curves[j];
      gp_Pnt2d foot;
      double overlap = 0.0;
      if (sameCircle(a, b) || !touchOf(a, b, foot, overlap) ||
          !(std::fabs(overlap) <= intersectionFuzz))
        continue;
      const gp_Pnt at = frame.at(foot.X(), foot.Y());
      if (!runsThrough(drawn[i], at) || !runsThrough(drawn[j], at)) continue;
      // Curves touching outside bend apart by the sum of their curvatures,
      // one inside the other by the difference.
      const bool outside = a.kind == PlaneCurve::Circle && b.kind == PlaneCurve::Circle &&
                           a.point.Distance(b.point) > std::max(a.radius, b.radius);
      const double bend = outside ? bendOf(a) + bendOf(b) : std::fabs(bendOf(a) - bendOf(b));
      const double reach = 2 * std::sqrt(2 * (std::fabs(overlap) + intersectionFuzz) / bend);
      touches.push_back({i, j, at, reach});
    }
  return touches;
}

namespace {

struct Use {
  int edge;
  bool forward;
};

// The vertices of a sketch's split edges, and what the curves meeting at each
// need of it.
class VertexNeeds {
 public:
  VertexNeeds(const std::vector<TopoDS_Edge>& edges, const std::vector<int>& ids,
              const SketchFrame& frame);

  const PlaneCurve& curveOf(int e);

  const std::vector<TopoDS_Edge>& edges;
  TopTools_IndexedMapOfShape vertices;
  std::vector<int> first, last;  // per edge, the vertices it runs between
  std::vector<std::vector<Use>> leaving;
  std::vector<gp_Pnt2d> points;
  std::vector<double> tolerance;
  // What each touch vertex must cover: where its curves cross on either side
  // of the touch (needed), and where they come within the merge distance
  // (reach, the vertices it gathers); the sum of the touch points of its
  // curves and how many there are.
  std::vector<double> needed, reach;
  std::vector<gp_XY> feet;
  std::vector<int> footCount;
  // Per touch vertex, each touch of its curves and how far along the
  // tangent from it the vertex must cover.
  std::vector<std::vector<std::pair<gp_Pnt2d, double>>> bands;
  // Whether two of its curves part there, or have no closed form: the
  // vertex then covers what they need from where it stood.
  std::vector<bool> unbanded;
  // Where two of its curves cross nearest a vertex of no touch, and how far
  // from it the vertex may move there.
  std::vector<gp_Pnt2d> crossing;
  std::vector<double> crossingOff, crossingCap;
  // Where two curves that do not touch cross nearest a vertex (a corner or
  // a crossing the user drew), and how far off it the vertex stands.
  std::vector<gp_Pnt2d> corner;
  std::vector<double> cornerOff;

 private:
  const SketchFrame& frame_;
  std::vector<PlaneCurve> curves_;
  std::vector<bool> known_;
};

VertexNeeds::VertexNeeds(const std::vector<TopoDS_Edge>& pieces, const std::vector<int>& ids,
                         const SketchFrame& frame)
    : edges(pieces), frame_(frame), curves_(pieces.size()), known_(pieces.size(), false) {
  for (const TopoDS_Edge& edge : edges) {
    first.push_back(vertices.Add(TopExp::FirstVertex(edge)) - 1);
    last.push_back(vertices.Add(TopExp::LastVertex(edge)) - 1);
  }
  const int count = vertices.Extent();
  leaving.resize(count);
  for (size_t e = 0; e < edges.size(); ++e) {
    leaving[first[e]].push_back({static_cast<int>(e), true});
    leaving[last[e]].push_back({static_cast<int>(e), false});
  }
  for (int v = 1; v <= count; ++v) {
    const TopoDS_Vertex& vertex = TopoDS::Vertex(vertices(v));
    points.push_back(frame.toPlane(BRep_Tool::Pnt(vertex)));
    tolerance.push_back(BRep_Tool::Tolerance(vertex));
  }
  needed.assign(count, 0.0);
  bands.resize(count);
  unbanded.assign(count, false);
  reach.assign(count, 0.0);
  feet.assign(count, gp_XY(0, 0));
  footCount.assign(count, 0);
  crossing.assign(count, gp_Pnt2d());
  crossingOff.assign(count, INFINITY);
  crossingCap.assign(count, 0.0);
  corner.assign(count, gp_Pnt2d());
  cornerOff.assign(count, INFINITY);
  for (int v = 0; v < count; ++v) {
    const std::vector<Use>& uses = leaving[v];
    for (size_t i = 0; i < uses.size(); ++i) {
      const Departure a = edgeDeparture(edges[uses[i].edge], uses[i].forward, frame);
      for (size_t j = i + 1; j < uses.size(); ++j) {
        if (uses[i].edge == uses[j].edge) continue;
        const Departure b = edgeDeparture(edges[uses[j].edge], uses[j].forward, frame);
        double turn = std::fabs(a.angle - b.angle);
        if (turn > pi) turn = 2 * pi - turn;
        const double bend = std::fabs(a.curvature - b.curvature);
        const PlaneCurve& ca = curveOf(uses[i].edge);
        const PlaneCurve& cb = curveOf(uses[j].edge);
        const double cap = maxReachShare * std::min(ca.length, cb.length);
        gp_Pnt2d foot = points[v];
        double overlap = 0.0;
        const bool closedForm = touchOf(ca, cb, foot, overlap);
        // The intersection takes curves as close as the fuzz and both
        // pieces' tolerances for meeting; curves whose closed form crosses
        // or parts by more do not touch, at whatever angle they leave.
        const double merge = intersectionFuzz + BRep_Tool::Tolerance(edges[uses[i].edge]) +
                             BRep_Tool::Tolerance(edges[uses[j].edge]);
        const bool curvesTouch = closedForm && std::fabs(overlap) <= merge;
        // Leaving at an angle t with curvatures k apart, two uses part by at
        // most t^2 / (2 k) before they meet again: touching within the fuzz.
        // The vertex may lie off the touch by as far as the fuzz reaches
        // along the tangent, which turns the uses apart by up to about
        // sqrt(2 fuzz k): the test allows twice that.
        if (!(bend > 0) || !(turn * turn < 8 * intersectionFuzz * bend) ||
            (closedForm && !curvesTouch)) {
          if (ids[uses[i].edge] == ids[uses[j].edge]) continue;
          for (const gp_Pnt2d& x : crossingsOf(ca, cb)) {
            const double off = x.Distance(points[v]);
            if (off < crossingOff[v]) {
              crossing[v] = x;
              crossingOff[v] = off;
              crossingCap[v] = cap;
            }
            if (!curvesTouch && off < cornerOff[v]) {
              corner[v] = x;
              cornerOff[v] = off;
            }
          }
          continue;
        }
        if (closedForm) {
          feet[v] += foot.XY();
          ++footCount[v];
        } else {
          foot = points[v];
          overlap = 0.0;
        }
        const double offset = foot.Distance(points[v]);
        const auto along = [&](double gap) {
          return std::min(cap, offset + std::sqrt(2 * (std::max(overlap, 0.0) + gap) / bend));
        };
        // Curves that cross within the fuzz do so on both sides of the touch,
        // and Open CASCADE's analysis finds them meeting as far out as they
        // stay within its reach: the vertex covers that, the reach counted
        // no deeper than the crossing, so it vanishes with it. Curves that
        // touch or part are found meeting at the touch point itself, which
        // the vertex stands on: a tolerance any larger would reach curves
        // drawn next to the touch, and Booleans of the regions' prisms would
        // glue them on.
        const bool parting = overlap < -roundingDepth;
        if (!(overlap > roundingDepth)) overlap = 0.0;
        needed[v] = std::max(needed[v], along(std::min(overlap, analysisGap)));
        if (closedForm && !parting)
          bands[v].push_back(
              {foot, std::sqrt(2 * (overlap + std::min(overlap, analysisGap)) / bend)});
        else
          unbanded[v] = true;
        reach[v] = std::max(reach[v], along(intersectionFuzz));
      }
    }
  }
}

const PlaneCurve& VertexNeeds::curveOf(int e) {
  if (!known_[e]) curves_[e] = planeCurve(edges[e], frame_);
  known_[e] = true;
  return curves_[e];
}

}  // namespace

void settleTouchPoints(std::vector<TopoDS_Edge>& edges, std::vector<int>& ids,
                       const SketchFrame& frame) {
  VertexNeeds need(edges, ids, frame);
  const TopTools_IndexedMapOfShape& vertices = need.vertices;
  const int count = vertices.Extent();
  const std::vector<int>& first = need.first;
  const std::vector<int>& last = need.last;
  const std::vector<std::vector<Use>>& leaving = need.leaving;
  const std::vector<gp_Pnt2d>& points = need.points;
  const std::vector<double>& tolerance = need.tolerance;
  const std::vector<double>& reach = need.reach;
  std::vector<gp_XY>& feet = need.feet;
  std::vector<int>& footCount = need.footCount;
  // A vertex where two curves cross within the merge distance may stand off
  // their crossing by more than its tolerance (the start of a circle taken
  // for the crossing of another curve passing within the fuzz of it): it
  // moves to the crossing, so the pieces meeting there cross nowhere else.
  for (int v = 0; v < count; ++v)
    if (footCount[v] == 0 && !(reach[v] > 0) && need.crossingOff[v] > tolerance[v] &&
        need.crossingOff[v] <= need.crossingCap[v]) {
      feet[v] = need.crossing[v].XY();
      footCount[v] = 1;
    }

  // One vertex for all the vertices a touch reaches whose curves all pass
  // within the merge distance of it: a vertex of a curve that only comes
  // near (a circle's start, a curve apart from the touch by more than that)
  // takes no part in the touch.
  const auto passesBy = [&](int u, const gp_Pnt2d& touch) {
    for (const Use& use : leaving[u])
      if (!(offCurve(need.curveOf(use.edge), touch) <= 2 * intersectionFuzz)) return false;
    return true;
  };
  std::vector<int> parent(count);
  std::iota(parent.begin(), parent.end(), 0);
  for (int v = 0; v < count; ++v) {
    if (!(reach[v] > 0)) continue;
    const gp_Pnt2d touch = footCount[v] > 0 ? gp_Pnt2d(feet[v] / footCount[v]) : points[v];
    for (int u = 0; u < count; ++u)
      if (u != v && points[u].Distance(points[v]) <= reach[v] && passesBy(u, touch))
        parent[findRoot(parent, u)] = findRoot(parent, v);
  }
  BRep_Builder builder;
  std::vector<TopoDS_Vertex> settled(count);
  std::vector<double> settledTolerance(count, 0.0);
  for (int root = 0; root < count; ++root) {
    if (findRoot(parent, root) != root) continue;
    std::vector<int> members;
    for (int v = 0; v < count; ++v)
      if (findRoot(parent, v) == root) members.push_back(v);
    // The touch stands where the curves touch exactly; a gathering of
    // vertices without a touch of known curves, at the member most curves
    // leave.
    gp_XY at(0, 0);
    int feetIn = 0;
    for (int m : members) {
      at += feet[m];
      feetIn += footCount[m];
    }
    const int keep = *std::max_element(members.begin(), members.end(), [&](int a, int b) {
      return leaving[a].size() < leaving[b].size();
    });
    // A corner or a crossing of curves that do not touch stays where they
    // meet: a touch gathered into it is covered from there.
    int anchor = -1;
    for (int m : members)
      if (need.cornerOff[m] <= std::max({reach[m], tolerance[m], 2 * intersectionFuzz}) &&
          (anchor < 0 || leaving[m].size() > leaving[anchor].size()))
        anchor = m;
    const gp_Pnt2d place = anchor >= 0   ? need.corner[anchor]
                           : feetIn > 0 ? gp_Pnt2d(at / feetIn)
                                        : points[keep];
    // The vertex covers its members' own tolerances, the ends of the pieces
    // that move to it, and each touch's band from where it now stands (the
    // vertex where the intersection put a touch may stand off it by the
    // merge distance's reach along the tangent, which nothing needs covered
    // once it is on the touch of curves that meet); a member whose curves
    // part, or have no closed form, keeps what it needed where it stood.
    double cover = 0.0;
    for (int m : members) {
      // Gathered vertices reach the pieces left between them.
      cover = std::max(cover, (members.size() > 1 ? points[m].Distance(place) : 0.0) + tolerance[m]);
      for (const Use& use : leaving[m])
        cover = std::max(cover, offCurve(need.curveOf(use.edge), place));
      if (need.bands[m].empty() || need.unbanded[m])
        cover = std::max(cover, points[m].Distance(place) + need.needed[m]);
      for (const auto& [foot, band] : need.bands[m])
        cover = std::max(cover, std::min(foot.Distance(place) + band,
                                         points[m].Distance(place) + need.needed[m]));
    }
    TopoDS_Vertex vertex = TopoDS::Vertex(vertices(keep + 1));
    if (members.size() > 1 || feetIn > 0)
      builder.MakeVertex(vertex, frame.at(place.X(), place.Y()), cover);
    for (int m : members) {
      settled[m] = vertex;
      settledTolerance[m] = cover;
    }
  }

  std::vector<TopoDS_Edge> keptEdges;
  std::vector<int> keptIds;
  for (size_t e = 0; e < edges.size(); ++e) {
    const TopoDS_Vertex& from = settled[first[e]];
    const TopoDS_Vertex& to = settled[last[e]];
    const bool sameFrom = from.IsSame(vertices(first[e] + 1));
    const bool sameTo = to.IsSame(vertices(last[e] + 1));
    if (sameFrom && sameTo) {
      keptEdges.push_back(edges[e]);
      keptIds.push_back(ids[e]);
      continue;
    }
    // A piece between two vertices that became one, no longer than the
    // vertex reaches, is part of the touch.
    if (first[e] != last[e] && from.IsSame(to) &&
        need.curveOf(static_cast<int>(e)).length <= 2 * settledTolerance[first[e]])
      continue;
    // The pieces that meet at a gathered vertex end where their curves come
    // nearest to it, so the pieces of one curve still join without a gap.
    double start = 0.0;
    double end = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edges[e], start, end);
    if (!sameFrom) start = nearestParameter(curve, BRep_Tool::Pnt(from), start);
    if (!sameTo) end = nearestParameter(curve, BRep_Tool::Pnt(to), end);
    TopoDS_Edge rebuilt = TopoDS::Edge(edges[e].Oriented(TopAbs_FORWARD).EmptyCopied());
    if (start < end) builder.Range(rebuilt, start, end);
    builder.Add(rebuilt, from.Oriented(TopAbs_FORWARD));
    builder.Add(rebuilt, to.Oriented(TopAbs_REVERSED));
    keptEdges.push_back(rebuilt);
    keptIds.push_back(ids[e]);
  }
  const auto same = [](const TopoDS_Edge& a, const TopoDS_Edge& b) { return a.IsSame(b); };
  const bool changed = keptEdges.size() < edges.size() ||
                       !std::equal(keptEdges.begin(), keptEdges.end(), edges.begin(), same);
  edges.swap(keptEdges);
  ids.swap(keptIds);
  if (!changed) return;
  // The pieces dropped inside a touch may have been the only ones to measure
  // how far its curves stay close along others (a third circle crossing
  // two that touch): measured again on the pieces kept, no vertex covers
  // less than its curves need.
  VertexNeeds settledNeed(edges, ids, frame);
  for (int v = 0; v < settledNeed.vertices.Extent(); ++v)
    if (settledNeed.needed[v] > settledNeed.tolerance[v])
      builder.UpdateVertex(TopoDS::Vertex(settledNeed.vertices(v + 1)), settledNeed.needed[v]);
}

}  // namespace nk
