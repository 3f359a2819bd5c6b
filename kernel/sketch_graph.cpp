// The planar graph of a sketch: pruning, loop tracing, signed areas and the
// attachment of holes to the regions that contain them.
#include "kernel/sketch_graph.h"

#include <BRep_Tool.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>

namespace nk {
namespace {

// A loop longer than this is cut; it guards against a tracing that never closes.
constexpr int maxLoopLength = 100000;

constexpr double fullTurn = 6.283185307179586;

// How far a hole's box may reach past its loop's box: rounding of the box
// ends, far below any distance between separate pieces.
constexpr double minBoxMargin = 1e-7;

int findRoot(std::vector<int>& parent, int i) {
  const int p = parent[i];
  if (p == i) return i;
  const int r = findRoot(parent, p);
  parent[i] = r;
  return r;
}

struct EdgeEnds {
  std::vector<int> first;
  std::vector<int> last;
  int vertexCount = 0;
};

EdgeEnds numberVertices(const std::vector<TopoDS_Edge>& edges) {
  TopTools_IndexedMapOfShape vertices;
  EdgeEnds ends;
  for (const TopoDS_Edge& edge : edges) {
    ends.first.push_back(vertices.Add(TopExp::FirstVertex(edge)) - 1);
    ends.last.push_back(vertices.Add(TopExp::LastVertex(edge)) - 1);
  }
  ends.vertexCount = vertices.Extent();
  return ends;
}

// Kills, pass after pass, every edge with an end that no other alive edge
// meets; what stays are the edges that can lie on a closed loop.
std::vector<bool> prune(const EdgeEnds& ends) {
  std::vector<bool> alive(ends.first.size(), true);
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<int> degree(ends.vertexCount, 0);
    for (size_t e = 0; e < alive.size(); ++e) {
      if (!alive[e]) continue;
      ++degree[ends.first[e]];
      ++degree[ends.last[e]];
    }
    for (size_t e = 0; e < alive.size(); ++e) {
      if (alive[e] && (degree[ends.first[e]] < 2 || degree[ends.last[e]] < 2)) {
        alive[e] = false;
        changed = true;
      }
    }
  }
  return alive;
}

// The loop's curves, exactly, in tracing order.
std::vector<PlanePiece> loopPieces(const std::vector<int>& loop, const std::vector<HalfEdge>& half,
                                   const std::vector<TopoDS_Edge>& edges,
                                   const SketchFrame& frame) {
  std::vector<PlanePiece> pieces;
  for (int h : loop) appendPieces(edges[half[h].edge], half[h].forward, frame, pieces);
  return pieces;
}

// Cuts the loop at each vertex it comes back to, closing the run since it
// was last there.
std::vector<std::vector<int>> cutAtRepeatedVertices(const std::vector<int>& loop,
                                                    const std::vector<HalfEdge>& half) {
  std::vector<std::vector<int>> runs;
  std::vector<int> path;
  std::map<int, size_t> reached;  // vertex on the path -> length of the path there
  reached[half[loop.front()].from] = 0;
  for (int h : loop) {
    path.push_back(h);
    const auto again = reached.find(half[h].to);
    if (again == reached.end()) {
      reached[half[h].to] = path.size();
      continue;
    }
    const size_t start = again->second;
    runs.emplace_back(path.begin() + static_cast<std::ptrdiff_t>(start), path.end());
    path.resize(start);
    for (auto it = reached.begin(); it != reached.end();)
      it = it->second > start ? reached.erase(it) : std::next(it);
  }
  return runs;
}

// The loop's runs, the one of the largest signed area first.
std::vector<std::vector<int>> loopRuns(const SketchLoop& loop, const std::vector<HalfEdge>& half,
                                       const std::vector<TopoDS_Edge>& edges,
                                       const SketchFrame& frame) {
  std::set<int> vertices, edgesUsed;
  bool simple = true;
  for (int h : loop.halfEdges) {
    simple = simple && vertices.insert(half[h].from).second;
    if (!edgesUsed.insert(half[h].edge).second) return {loop.halfEdges};
  }
  if (simple) return {loop.halfEdges};
  std::vector<std::vector<int>> runs = cutAtRepeatedVertices(loop.halfEdges, half);
  std::vector<double> areas;
  for (const std::vector<int>& run : runs)
    areas.push_back(enclosedArea(loopPieces(run, half, edges, frame)));
  std::swap(runs[0], runs[std::max_element(areas.begin(), areas.end()) - areas.begin()]);
  return runs;
}

// The point of the hole's curves farthest from the loop's: the middle of one
// of its pieces. Loops of separate pieces never meet, so that point is well
// clear of the loop and classifies the whole hole.
gp_Pnt2d pointClearOf(const SketchLoop& hole, const SketchLoop& loop) {
  gp_Pnt2d best = hole.pieces.front().middle;
  double clearance = -1;
  for (const PlanePiece& piece : hole.pieces) {
    const double d = distanceTo(loop.pieces, piece.middle);
    if (d > clearance) {
      clearance = d;
      best = piece.middle;
    }
  }
  return best;
}

// Each clockwise loop becomes a hole of the smallest counter-clockwise loop of
// another connected piece that winds about it, tested on the exact curves;
// uncontained ones are outer boundaries and make nothing.
std::vector<std::vector<int>> attachHoles(const std::vector<SketchLoop>& loops) {
  std::vector<std::vector<int>> holes(loops.size());
  std::vector<PlaneBox> boxes;
  for (const SketchLoop& loop : loops) boxes.push_back(boxOf(loop.pieces));
  for (size_t h = 0; h < loops.size(); ++h) {
    const SketchLoop& hole = loops[h];
    if (hole.area >= 0 || hole.pieces.empty()) continue;
    int best = -1;
    for (size_t c = 0; c < loops.size(); ++c) {
      const SketchLoop& outer = loops[c];
      if (outer.area <= 0 || outer.component == hole.component) continue;
      if (best >= 0 && !(outer.area < loops[best].area)) continue;
      if (!boxes[c].holds(boxes[h], minBoxMargin)) continue;
      if (windingNumber(outer.pieces, pointClearOf(hole, outer)) == 0) continue;
      best = static_cast<int>(c);
    }
    if (best >= 0) holes[best].push_back(static_cast<int>(h));
  }
  return holes;
}

}  // namespace

gp_Pnt SketchFrame::at(double u, double v) const {
  return axes.Location().Translated(gp_Vec(axes.XDirection()) * u + gp_Vec(axes.YDirection()) * v);
}

gp_Pnt2d SketchFrame::toPlane(const gp_Pnt& p) const {
  const gp_Vec d(axes.Location(), p);
  return gp_Pnt2d(d.Dot(gp_Vec(axes.XDirection())), d.Dot(gp_Vec(axes.YDirection())));
}

Departure edgeDeparture(const TopoDS_Edge& edge, bool forward, const SketchFrame& frame) {
  double first = 0.0;
  double last = 0.0;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  gp_Pnt point;
  gp_Vec d1, d2;
  curve->D2(forward ? first : last, point, d1, d2);
  const gp_Vec x(frame.axes.XDirection());
  const gp_Vec y(frame.axes.YDirection());
  // Running backwards turns the tangent round; the second derivative stays.
  const double sign = forward ? 1.0 : -1.0;
  const double du = sign * d1.Dot(x), dv = sign * d1.Dot(y);
  const double ddu = d2.Dot(x), ddv = d2.Dot(y);
  const double speed = std::hypot(du, dv);
  return {std::atan2(dv, du), (du * ddv - dv * ddu) / (speed * speed * speed)};
}

void sortAroundVertex(std::vector<int>& leaving, const std::vector<HalfEdge>& halfEdges) {
  const auto angle = [&](int h) { return halfEdges[h].departure.angle; };
  std::sort(leaving.begin(), leaving.end(),
            [&](int a, int b) { return angle(a) < angle(b) || (angle(a) == angle(b) && a < b); });
  const size_t n = leaving.size();
  if (n < 2) return;
  // The counter-clockwise turn from one entry to the next, the last wrapping
  // round to the first.
  const auto turn = [&](size_t i) {
    const double d = angle(leaving[(i + 1) % n]) - angle(leaving[i]);
    return d < 0 ? d + fullTurn : d;
  };
  // Two uses leaving at an angle t with curvatures k apart stay within
  // t^2 / (2 |k|) of each other until they meet again. Within the fuzz of the
  // intersection, which then found no second meeting, they touch at the
  // vertex: the curvatures say how they part.
  const auto touching = [&](size_t i) {
    const double t = turn(i);
    const double k = halfEdges[leaving[i]].departure.curvature -
                     halfEdges[leaving[(i + 1) % n]].departure.curvature;
    return t * t < 2 * intersectionFuzz * std::fabs(k);
  };
  // Starting after the widest turn keeps every run of one tangent in one
  // piece; only the cyclic order matters to the tracing.
  size_t widest = n - 1;
  for (size_t i = 0; i < n; ++i)
    if (turn(i) > turn(widest)) widest = i;
  const auto at = [&](size_t i) { return leaving.begin() + static_cast<std::ptrdiff_t>(i); };
  std::rotate(leaving.begin(), at((widest + 1) % n), leaving.end());
  for (size_t start = 0; start < n;) {
    size_t end = start + 1;
    while (end < n && touching(end - 1)) ++end;
    std::stable_sort(at(start), at(end), [&](int a, int b) {
      return halfEdges[a].departure.curvature < halfEdges[b].departure.curvature;
    });
    start = end;
  }
}

SketchGraph traceSketchGraph(const std::vector<TopoDS_Edge>& edges, const SketchFrame& frame) {
  SketchGraph graph;
  const EdgeEnds ends = numberVertices(edges);
  graph.alive = prune(ends);

  std::vector<std::vector<int>> leaving(ends.vertexCount);
  for (size_t e = 0; e < edges.size(); ++e) {
    if (!graph.alive[e]) continue;
    const int edge = static_cast<int>(e);
    const int first = ends.first[e];
    const int last = ends.last[e];
    leaving[first].push_back(static_cast<int>(graph.halfEdges.size()));
    graph.halfEdges.push_back({edge, first, last, true, edgeDeparture(edges[e], true, frame)});
    leaving[last].push_back(static_cast<int>(graph.halfEdges.size()));
    graph.halfEdges.push_back({edge, last, first, false, edgeDeparture(edges[e], false, frame)});
  }
  const std::vector<HalfEdge>& half = graph.halfEdges;
  std::vector<int> place(half.size(), 0);
  for (std::vector<int>& list : leaving) {
    sortAroundVertex(list, half);
    for (size_t k = 0; k < list.size(); ++k) place[list[k]] = static_cast<int>(k);
  }

  std::vector<int> parent(ends.vertexCount);
  for (int v = 0; v < ends.vertexCount; ++v) parent[v] = v;
  for (const HalfEdge& h : half) parent[findRoot(parent, h.from)] = findRoot(parent, h.to);

  // Arriving at a vertex, leave by the entry just clockwise of the way back:
  // bounded regions come out counter-clockwise, the outside of each piece
  // clockwise.
  std::vector<bool> used(half.size(), false);
  for (size_t s = 0; s < half.size(); ++s) {
    if (used[s]) continue;
    SketchLoop loop;
    int h = static_cast<int>(s);
    for (int steps = 0; steps < maxLoopLength && !used[h]; ++steps) {
      used[h] = true;
      loop.halfEdges.push_back(h);
      const std::vector<int>& around = leaving[half[h].to];
      const int back = place[h ^ 1];
      h = around[(back + around.size() - 1) % around.size()];
    }
    loop.pieces = loopPieces(loop.halfEdges, half, edges, frame);
    loop.area = enclosedArea(loop.pieces);
    loop.runs = loopRuns(loop, half, edges, frame);
    loop.component = findRoot(parent, half[loop.halfEdges.front()].from);
    graph.loops.push_back(std::move(loop));
  }
  graph.holes = attachHoles(graph.loops);
  return graph;
}

}  // namespace nk
