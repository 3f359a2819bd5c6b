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

namespace nk {
namespace {

// A loop longer than this is cut; it guards against a tracing that never closes.
constexpr int maxLoopLength = 100000;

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

// Points along the half-edge, its end left out (it starts the next one).
void sampleHalfEdge(const TopoDS_Edge& edge, bool forward, const SketchFrame& frame,
                    std::vector<gp_Pnt2d>& polygon) {
  double first = 0.0;
  double last = 0.0;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  const int samples = GeomAdaptor_Curve(curve).GetType() == GeomAbs_Line ? 1 : 24;
  for (int k = 0; k < samples; ++k) {
    const double step = (static_cast<double>(k) / samples) * (last - first);
    polygon.push_back(frame.toPlane(curve->Value(forward ? first + step : last - step)));
  }
}

double signedArea(const std::vector<gp_Pnt2d>& polygon) {
  double sum = 0.0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const gp_Pnt2d& p = polygon[i];
    const gp_Pnt2d& q = polygon[(i + 1) % polygon.size()];
    sum += p.X() * q.Y() - q.X() * p.Y();
  }
  return 0.5 * sum;
}

// Even-odd rule.
bool contains(const std::vector<gp_Pnt2d>& polygon, const gp_Pnt2d& point) {
  const double x = point.X();
  const double y = point.Y();
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double xi = polygon[i].X(), yi = polygon[i].Y();
    const double xj = polygon[j].X(), yj = polygon[j].Y();
    if ((y < yj) != (y < yi) && x < (y - yi) * (xj - xi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Each clockwise loop becomes a hole of the smallest counter-clockwise loop of
// another connected piece that contains its first point; uncontained ones are
// outer boundaries and make nothing.
std::vector<std::vector<int>> attachHoles(const std::vector<SketchLoop>& loops) {
  std::vector<std::vector<int>> holes(loops.size());
  for (size_t h = 0; h < loops.size(); ++h) {
    const SketchLoop& hole = loops[h];
    if (hole.area >= 0) continue;
    int best = -1;
    for (size_t c = 0; c < loops.size(); ++c) {
      const SketchLoop& outer = loops[c];
      if (outer.area <= 0 || outer.component == hole.component) continue;
      if (!contains(outer.polygon, hole.polygon.front())) continue;
      if (best < 0 || outer.area < loops[best].area) best = static_cast<int>(c);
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

double edgeAngle(const TopoDS_Edge& edge, bool forward, const SketchFrame& frame) {
  double first = 0.0;
  double last = 0.0;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  const double nudge = 0.01 * (last - first);
  const gp_Pnt2d p0 = frame.toPlane(curve->Value(forward ? first : last));
  const gp_Pnt2d p1 = frame.toPlane(curve->Value(forward ? first + nudge : last - nudge));
  return std::atan2(p1.Y() - p0.Y(), p1.X() - p0.X());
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
    graph.halfEdges.push_back({edge, first, last, true, edgeAngle(edges[e], true, frame)});
    leaving[last].push_back(static_cast<int>(graph.halfEdges.size()));
    graph.halfEdges.push_back({edge, last, first, false, edgeAngle(edges[e], false, frame)});
  }
  const std::vector<HalfEdge>& half = graph.halfEdges;
  // Counter-clockwise order around each vertex.
  std::vector<int> place(half.size(), 0);
  for (std::vector<int>& list : leaving) {
    std::sort(list.begin(), list.end(),
              [&](int a, int b) { return half[a].angle < half[b].angle; });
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
    for (int k : loop.halfEdges) sampleHalfEdge(edges[half[k].edge], half[k].forward, frame, loop.polygon);
    loop.area = signedArea(loop.polygon);
    loop.component = findRoot(parent, half[loop.halfEdges.front()].from);
    graph.loops.push_back(std::move(loop));
  }
  graph.holes = attachHoles(graph.loops);
  return graph;
}

}  // namespace nk
