// Sketch regions: the curves drawn on one plane become a compound of one
// named face per enclosed region and the lines that bound no region.
#include "kernel/naming.h"
#include "kernel/plane_curve.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"
#include "kernel/sketch_circle_start.h"
#include "kernel/sketch_graph.h"
#include "kernel/sketch_touch.h"

#include <BOPAlgo_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Message_Report.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp_Explorer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nk {
namespace {

constexpr double minCurveSize = 1e-7;
constexpr double minRegionArea = 1e-9;

// The pieces of the drawn curves after intersection, each with the id of the
// curve it came from.
struct SplitCurves {
  std::vector<TopoDS_Edge> edges;
  std::vector<int> ids;
};

// Throws Open CASCADE's own failure for a zero normal or x axis.
SketchFrame makeFrame(const double plane[12]) {
  const gp_Dir normal(plane[9], plane[10], plane[11]);
  const gp_Dir xAxis(plane[3], plane[4], plane[5]);
  return SketchFrame{gp_Ax3(gp_Pnt(plane[0], plane[1], plane[2]), normal, xAxis)};
}

bool isFinite(const gp_Pnt& p) {
  return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
}

// Whether three points span an arc: no two closer than the smallest curve and
// the third at least that far off the line through the others. Open
// CASCADE's circle builder leaves its status unset when all three coincide,
// so such arcs are dropped here, before it runs, like any curve too small.
bool spansArc(const gp_Pnt& a, const gp_Pnt& through, const gp_Pnt& b) {
  const double chord = a.Distance(b), first = a.Distance(through), second = through.Distance(b);
  if (!(std::min({chord, first, second}) >= minCurveSize)) return false;
  const double longest = std::max({chord, first, second});
  // Twice the triangle's area over its longest side is its smallest height.
  const double height = gp_Vec(a, b).Crossed(gp_Vec(a, through)).Magnitude() / longest;
  return height >= minCurveSize;
}

// The edge of one drawn curve, or a null edge when the curve is too small,
// its points span no arc, or it reaches a point that is not finite (the
// intersection of such curves never returns).
TopoDS_Edge makeCurveEdge(const SketchCurve& curve, const SketchFrame& frame) {
  const gp_Pnt a = frame.at(curve.a[0], curve.a[1]);
  if (!isFinite(a)) return TopoDS_Edge();
  if (curve.type == 0) {
    const gp_Pnt b = frame.at(curve.b[0], curve.b[1]);
    if (!isFinite(b) || a.Distance(b) < minCurveSize) return TopoDS_Edge();
    return BRepBuilderAPI_MakeEdge(a, b).Edge();
  }
  if (curve.type == 1) {
    const gp_Pnt through = frame.at(curve.c[0], curve.c[1]);
    const gp_Pnt b = frame.at(curve.b[0], curve.b[1]);
    if (!isFinite(through) || !isFinite(b) || !spansArc(a, through, b)) return TopoDS_Edge();
    GC_MakeArcOfCircle arc(a, through, b);
    if (!arc.IsDone()) return TopoDS_Edge();
    return BRepBuilderAPI_MakeEdge(arc.Value()).Edge();
  }
  const double radius = curve.b[0];
  const double reach = std::max({std::abs(a.X()), std::abs(a.Y()), std::abs(a.Z())}) + 2 * radius;
  if (!std::isfinite(reach) || radius < minCurveSize) return TopoDS_Edge();
  // The circle's parameter starts on the plane's x side and runs
  // counter-clockwise about the normal.
  const gp_Ax2 axes(a, frame.axes.Direction(), frame.axes.XDirection());
  return BRepBuilderAPI_MakeEdge(gp_Circ(axes, radius)).Edge();
}

// Whether an edge runs on the drawn circle: a circle of the same centre and
// radius, within the fuzz.
bool runsOnCircle(const TopoDS_Edge& edge, const gp_Circ& circle) {
  double first = 0.0;
  double last = 0.0;
  const GeomAdaptor_Curve adaptor(BRep_Tool::Curve(edge, first, last), first, last);
  if (adaptor.GetType() != GeomAbs_Circle) return false;
  const gp_Circ other = adaptor.Circle();
  return std::fabs(other.Radius() - circle.Radius()) <= 2 * intersectionFuzz &&
         other.Location().Distance(circle.Location()) <= 2 * intersectionFuzz;
}

// What one run of the intersection gives: the pieces; circles it took whole
// for pieces of another curve they do not run on (indices of drawn curves);
// and the touches it found no meeting for.
struct Intersection {
  SplitCurves split;
  std::vector<size_t> swallowed;
  std::vector<gp_Pnt> missed;
};

// Whether the pieces of a touch's two curves meet at a vertex within its reach.
bool touchMet(const DrawnTouch& touch, const TopTools_ListOfShape& firstPieces,
              const TopTools_ListOfShape& secondPieces) {
  TopTools_IndexedMapOfShape ends;
  for (TopTools_ListOfShape::Iterator it(firstPieces); it.More(); it.Next())
    TopExp::MapShapes(it.Value(), TopAbs_VERTEX, ends);
  for (TopTools_ListOfShape::Iterator it(secondPieces); it.More(); it.Next())
    for (TopExp_Explorer v(it.Value(), TopAbs_VERTEX); v.More(); v.Next())
      if (ends.Contains(v.Current()) &&
          BRep_Tool::Pnt(TopoDS::Vertex(v.Current())).Distance(touch.point) <= touch.reach)
        return true;
  return false;
}

// One run of the intersection, splitting the curves at the given points as
// well; false when it fails.
bool intersect(const std::vector<TopoDS_Edge>& drawn, const std::vector<int>& ids,
               const std::vector<DrawnTouch>& touches, const std::vector<gp_Pnt>& splitAt,
               Intersection& out) {
  BOPAlgo_Builder builder;
  for (const TopoDS_Edge& edge : drawn) builder.AddArgument(edge);
  for (const gp_Pnt& point : splitAt) builder.AddArgument(BRepBuilderAPI_MakeVertex(point).Vertex());
  builder.SetRunParallel(Standard_False);
  builder.SetFuzzyValue(intersectionFuzz);
  builder.Perform();
  if (!builder.GetReport()->GetAlerts(Message_Fail).IsEmpty()) return false;

  out = Intersection();
  std::vector<TopTools_ListOfShape> piecesOf(drawn.size());
  TopTools_MapOfShape seen;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const TopTools_ListOfShape& modified = builder.Modified(drawn[i]);
    TopTools_ListOfShape& pieces = piecesOf[i];
    if (!modified.IsEmpty()) pieces = modified;
    else if (!builder.IsDeleted(drawn[i])) pieces.Append(drawn[i]);
    bool ownPiece = false;
    for (TopTools_ListOfShape::Iterator it(pieces); it.More(); it.Next()) {
      if (!seen.Add(it.Value())) continue;
      ownPiece = true;
      out.split.edges.push_back(TopoDS::Edge(it.Value()));
      out.split.ids.push_back(ids[i]);
    }
    gp_Circ circle;
    if (ownPiece || !isWholeCircle(drawn[i], circle)) continue;
    bool onIt = !pieces.IsEmpty();
    for (TopTools_ListOfShape::Iterator it(pieces); it.More() && onIt; it.Next())
      onIt = runsOnCircle(TopoDS::Edge(it.Value()), circle);
    if (!onIt) out.swallowed.push_back(i);
  }
  for (const DrawnTouch& touch : touches)
    if (!touchMet(touch, piecesOf[touch.first], piecesOf[touch.second]))
      out.missed.push_back(touch.point);
  return true;
}

// A circle whose parameter starts where it touches another curve, that
// curve's end or start there too, can be taken whole for a piece of it
// (a circle crossing another by the fuzz, both starting on the plane's x
// side). Such a circle is drawn again starting on the other side of where
// it starts now.
TopoDS_Edge circleStartingOpposite(const TopoDS_Edge& edge, const SketchFrame& frame) {
  double first = 0.0;
  double last = 0.0;
  const gp_Circ circle = GeomAdaptor_Curve(BRep_Tool::Curve(edge, first, last)).Circle();
  const gp_Ax2 axes(circle.Location(), frame.axes.Direction(),
                    circle.XAxis().Direction().Reversed());
  return BRepBuilderAPI_MakeEdge(gp_Circ(axes, circle.Radius())).Edge();
}

// Splits the curves where they meet; false when the intersection fails. A
// piece shared by two curves keeps the id of the first. When the first run
// misses a touch or swallows a circle, it runs once more split at the missed
// touches, the circles drawn starting opposite; a circle still taken whole
// for another curve is told in `lost`. Drawings that the first run splits
// right are split as they always were.
bool splitCurves(std::vector<TopoDS_Edge> drawn, const std::vector<int>& ids,
                 const SketchFrame& frame, SplitCurves& split, std::string& lost) {
  if (drawn.size() < 2) {
    split.edges = drawn;
    split.ids = ids;
    return true;
  }
  const std::vector<DrawnTouch> touches = touchesOfDrawn(drawn, frame);
  startCirclesClear(drawn, touches, frame);
  Intersection cut;
  if (!intersect(drawn, ids, touches, {}, cut)) return false;
  if (!cut.swallowed.empty() || !cut.missed.empty()) {
    for (size_t i : cut.swallowed) drawn[i] = circleStartingOpposite(drawn[i], frame);
    // Moved out: the run below starts `cut` afresh.
    const std::vector<gp_Pnt> splitAt = std::move(cut.missed);
    if (!intersect(drawn, ids, touches, splitAt, cut)) return false;
    if (!cut.swallowed.empty())
      lost = "curve " + std::to_string(ids[cut.swallowed.front()]) +
             " is lost where it meets another curve";
  }
  split = std::move(cut.split);
  return true;
}

// A run of a loop's edges in tracing order as one closed wire. Each use is
// oriented explicitly so the wire runs as traced whatever orientation a piece
// carries.
TopoDS_Wire makeRunWire(const std::vector<int>& run, const SketchGraph& graph,
                        const SplitCurves& split) {
  BRep_Builder builder;
  TopoDS_Wire wire;
  builder.MakeWire(wire);
  for (int h : run) {
    const HalfEdge& half = graph.halfEdges[h];
    builder.Add(wire, split.edges[half.edge].Oriented(half.forward ? TopAbs_FORWARD
                                                                   : TopAbs_REVERSED));
  }
  wire.Closed(Standard_True);
  return wire;
}

// Whether Open CASCADE's wire explorer can walk the run. Where a wire comes
// back to a vertex it steps along the piece it arrives by, a thousandth of
// the piece's parameter range at a time; on a piece whose range is below the
// rounding of its parameter the step never moves, and the face builder that
// explores the wire never ends. Such a run bounds no face.
bool explorable(const std::vector<int>& run, const SketchGraph& graph, const SplitCurves& split) {
  for (int h : run) {
    double first = 0.0;
    double last = 0.0;
    BRep_Tool::Range(split.edges[graph.halfEdges[h].edge], first, last);
    const double step = (last - first) / 1000;
    if (!(first + step > first) || !(last - step < last)) return false;
  }
  return true;
}

// "+id" for each forward use and "-id" for each reverse use of a curve.
void regionSignature(const SketchLoop& loop, const SketchGraph& graph, const SplitCurves& split,
                     std::set<std::string>& signature) {
  for (int h : loop.halfEdges) {
    const HalfEdge& half = graph.halfEdges[h];
    signature.insert((half.forward ? "+" : "-") + std::to_string(split.ids[half.edge]));
  }
}

std::string joinSignature(const std::set<std::string>& signature) {
  std::string text;
  for (const std::string& entry : signature) {
    if (!text.empty()) text += ",";
    text += entry;
  }
  return text;
}

// The curve ids along a loop.
std::set<int> curvesOf(const SketchLoop& loop, const SketchGraph& graph, const SplitCurves& split) {
  std::set<int> ids;
  for (int h : loop.halfEdges) ids.insert(split.ids[graph.halfEdges[h].edge]);
  return ids;
}

// One face per counter-clockwise loop, with its holes. A face that fails the
// analysis is mended; one that fails it even then is kept (it stays visible
// and named) and listed as unsound. A loop too small to make a region, or
// whose face Open CASCADE cannot make, is left out; when it is all of one
// drawn curve (a circle too small) or holds a curve that bounds no face at
// all, `lost` tells it, the first such. A sliver between curves that bound
// other regions is left out without a word.
void addRegionFaces(const SketchGraph& graph, const SplitCurves& split, const SketchFrame& frame,
                    const std::string& tag, TopoDS_Compound& compound, NameMap& faceNames,
                    TopTools_MapOfShape& unsoundFaces, std::string& lost) {
  BRep_Builder builder;
  const gp_Pln plane(frame.axes);
  std::set<int> inFaces;
  std::vector<std::pair<size_t, const char*>> unmade;
  for (size_t l = 0; l < graph.loops.size(); ++l) {
    const SketchLoop& loop = graph.loops[l];
    if (!(loop.area > 0)) continue;
    if (!(loop.area > minRegionArea)) {
      unmade.push_back({l, " bounds a region too small to make"});
      continue;
    }
    bool walkable = true;
    for (const std::vector<int>& run : loop.runs)
      walkable = walkable && explorable(run, graph, split);
    for (int hole : graph.holes[l])
      for (const std::vector<int>& run : graph.loops[hole].runs)
        walkable = walkable && explorable(run, graph, split);
    if (!walkable) {
      unmade.push_back({l, " bounds a region that cannot be made"});
      continue;
    }
    // A loop that touches itself gives one wire per run, each passing its
    // vertices once: the first bounds the face, the others are holes that
    // touch it, which Open CASCADE's checks can follow where a wire through
    // one vertex twice along one tangent is ambiguous to them.
    BRepBuilderAPI_MakeFace maker(plane, makeRunWire(loop.runs.front(), graph, split),
                                  Standard_True);
    std::vector<const std::vector<int>*> holeRuns;
    for (size_t r = 1; r < loop.runs.size(); ++r) holeRuns.push_back(&loop.runs[r]);
    std::set<std::string> signature;
    regionSignature(loop, graph, split, signature);
    for (int hole : graph.holes[l]) {
      for (const std::vector<int>& run : graph.loops[hole].runs) holeRuns.push_back(&run);
      regionSignature(graph.loops[hole], graph, split, signature);
    }
    // Adding a wire to a failed maker would mark it done with no face.
    for (const std::vector<int>* run : holeRuns)
      if (maker.IsDone()) maker.Add(makeRunWire(*run, graph, split));
    if (!maker.IsDone()) {
      unmade.push_back({l, " bounds a region that cannot be made"});
      continue;
    }
    for (int id : curvesOf(loop, graph, split)) inFaces.insert(id);
    for (int hole : graph.holes[l])
      for (int id : curvesOf(graph.loops[hole], graph, split)) inFaces.insert(id);
    TopoDS_Face face = maker.Face();
    if (!copyPassesAnalysis(face)) {
      ShapeFix_Face fix(face);
      fix.Perform();
      face = fix.Face();
      if (!copyPassesAnalysis(face)) unsoundFaces.Add(face);
    }
    faceNames.Bind(face, tag + ":R:" + joinSignature(signature));
    builder.Add(compound, face);
  }
  for (const auto& [l, why] : unmade) {
    const std::set<int> ids = curvesOf(graph.loops[l], graph, split);
    const bool unbounded = std::any_of(ids.begin(), ids.end(), [&](int id) { return !inFaces.count(id); });
    if (lost.empty() && (ids.size() == 1 || unbounded))
      lost = "curve " + std::to_string(*ids.begin()) + why;
  }
}

}  // namespace
}  // namespace nk

using namespace nk;

int nk_sketch(const double plane[12], const SketchCurve* curves, int count, const char* tag) {
  return guarded(0, [&]() -> int {
    const std::string tagText = tag ? tag : "";
    const SketchFrame frame = makeFrame(plane);

    std::vector<TopoDS_Edge> drawn;
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
      const TopoDS_Edge edge = makeCurveEdge(curves[i], frame);
      if (edge.IsNull()) continue;
      drawn.push_back(edge);
      ids.push_back(curves[i].id);
    }
    SplitCurves split;
    std::string lost;
    if (!splitCurves(drawn, ids, frame, split, lost)) {
      setLastError("could not intersect the sketch lines");
      return 0;
    }
    settleTouchPoints(split.edges, split.ids, frame);
    const SketchGraph graph = traceSketchGraph(split.edges, frame);

    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    NameMap faceNames;
    TopTools_MapOfShape unsoundFaces;
    addRegionFaces(graph, split, frame, tagText, compound, faceNames, unsoundFaces, lost);
    // A drawn curve is never left out of the regions it bounds without a word.
    if (!lost.empty()) {
      setLastError(lost);
      return 0;
    }

    TopTools_MapOfShape inFaces;
    for (TopExp_Explorer it(compound, TopAbs_EDGE); it.More(); it.Next()) inFaces.Add(it.Current());
    // Every piece no face holds is kept as a free edge: dangling lines, and
    // lines that survive pruning yet bound no region (a line joining two
    // separate loops), so every drawn line stays visible and erasable.
    NameMap edgeNames;
    for (size_t e = 0; e < split.edges.size(); ++e) {
      edgeNames.Bind(split.edges[e], tagText + ":E:" + std::to_string(split.ids[e]));
      if (!inFaces.Contains(split.edges[e])) builder.Add(compound, split.edges[e]);
    }
    std::unique_ptr<ShapeRecord> record =
        buildShapeRecord(compound, faceNames, tagText, &edgeNames);
    record->unsoundFaces = unsoundFaces;
    return storeRecord(std::move(record));
  });
}
