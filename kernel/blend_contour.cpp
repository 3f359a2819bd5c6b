#include "kernel/blend_contour.h"

#include "kernel/shape_record.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Tool.hxx>
#include <ChFi3d.hxx>
#include <ChFi3d_Builder_0.hxx>
#include <ChFiDS_Map.hxx>
#include <Geom2d_Curve.hxx>
#include <Standard_ConstructionError.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfOrientedShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include <utility>

namespace nk {
namespace {

// The angle within which the builders take two directions as one: the
// tolerance they are made with by default, as the kernel makes them.
constexpr double kAngular = 1e-2;
constexpr double kHalfTurn = 3.14159265358979323846;

// The builder's own view of the shape: the faces listed for each edge and
// the edges listed for each vertex, in its order (a closed edge is listed
// twice at its vertex, a seam's face twice for the seam).
class ContourWalk {
 public:
  explicit ContourWalk(const TopoDS_Shape& shape) {
    edgeFaces_.Fill(shape, TopAbs_EDGE, TopAbs_FACE);
    vertexEdges_.Fill(shape, TopAbs_VERTEX, TopAbs_EDGE);
  }

  // Whether the builder starts a contour at the edge: one of the shape's,
  // not degenerate, between two faces that meet at an angle.
  bool starts(const TopoDS_Edge& edge) const {
    if (!edgeFaces_.Contains(edge) || BRep_Tool::Degenerated(edge)) return false;
    TopoDS_Face a, b;
    ChFi3d_conexfaces(edge, a, b, edgeFaces_);
    return !a.IsNull() && !b.IsNull() && !ChFi3d::IsTangentFaces(edge, a, b);
  }

  // Walks the edge's contour forwards and then, unless it closed smoothly,
  // backwards; false when a walk comes to a step it made before, which the
  // builder would then repeat for ever. Every edge taken joins `taken`.
  bool ends(const TopoDS_Edge& edge, TopTools_MapOfShape& taken) const {
    TopoDS_Edge first = edge;
    first.Orientation(TopAbs_FORWARD);
    taken.Add(first);
    TopoDS_Vertex start, end;
    TopExp::Vertices(first, start, end);
    if (start.IsSame(end)) return true;  // a closed edge alone: no walk
    bool closedSmoothly = false;
    return walks(first, end, start, true, taken, closedSmoothly) &&
           (closedSmoothly || walks(first, start, start, false, taken, closedSmoothly));
  }

 private:
  // One way along the contour from `first` at its vertex `at`. Walking
  // forwards, the contour is closed when it comes back to `start`, and
  // closed smoothly when the edge it comes back on continues `first`.
  bool walks(const TopoDS_Edge& first, TopoDS_Vertex at, const TopoDS_Vertex& start,
             bool forwards, TopTools_MapOfShape& taken, bool& closedSmoothly) const {
    TopTools_MapOfOrientedShape made;
    made.Add(first);
    TopoDS_Face firstSide, otherSide;
    ChFi3d_conexfaces(first, firstSide, otherSide, edgeFaces_);
    TopoDS_Edge current = first, next;
    TopoDS_Vertex far;
    while (step(current, at, forwards, next, far)) {
      if (!made.Add(next)) return false;
      taken.Add(next);
      TopoDS_Vertex common;
      TopExp::CommonVertex(current, next, common);
      TopoDS_Face nextSide;
      ChFi3d_conexfaces(next, nextSide, otherSide, edgeFaces_);
      if (!matchSides(nextSide, otherSide, firstSide, current, common)) return false;
      firstSide = nextSide;
      if (forwards && start.IsSame(far)) {
        closedSmoothly = faceTangency(next, first, far);
        return true;
      }
      current = next;
      at = far;
    }
    return true;
  }

  // The builder keeps the faces of each edge of a contour in step with
  // those of the edge before: it goes round `vertex`, the two edges' common
  // vertex, from `before` (the first face of the edge before) face by face
  // until it meets `a` or `b`, and makes the one it meets `a`. Where faces
  // only touch at the vertex, the faces round it fall into rings of their
  // own, and when `a` and `b` lie in another ring than `before` the builder
  // goes round its own for ever: false then.
  bool matchSides(TopoDS_Face& a, TopoDS_Face& b, const TopoDS_Face& before,
                  const TopoDS_Edge& edgeBefore, const TopoDS_Vertex& vertex) const {
    if (a.IsSame(before)) return true;
    if (b.IsSame(before)) {
      std::swap(a, b);
      return true;
    }
    std::vector<std::pair<TopoDS_Shape, TopoDS_Face>> passed;
    TopoDS_Shape edge = edgeBefore;
    TopoDS_Face face = before;
    for (;;) {
      TopTools_IndexedDataMapOfShapeListOfShape edgesAt;
      TopExp::MapShapesAndAncestors(face, TopAbs_VERTEX, TopAbs_EDGE, edgesAt);
      const TopTools_ListOfShape& edges = edgesAt.FindFromKey(vertex);
      edge = edge.IsSame(edges.First()) ? edges.Last() : edges.First();
      const TopTools_ListOfShape& faces = edgeFaces_.FindFromKey(edge);
      face = TopoDS::Face(face.IsSame(faces.First()) ? faces.Last() : faces.First());
      if (face.IsSame(a)) return true;
      if (face.IsSame(b)) {
        std::swap(a, b);
        return true;
      }
      for (const auto& seen : passed)
        if (seen.first.IsSame(edge) && seen.second.IsSame(face)) return false;
      passed.emplace_back(edge, face);
    }
  }

  // The edge the builder takes after `current` at its vertex `at`, oriented
  // as the walk runs along it, and that edge's far vertex; false when none
  // goes on. The first edge listed at the vertex that goes on is taken.
  bool step(const TopoDS_Edge& current, const TopoDS_Vertex& at, bool forwards,
            TopoDS_Edge& next, TopoDS_Vertex& far) const {
    const bool currentMeetsTangent = facesTangentAt(at, current);
    gp_Pnt point;
    gp_Vec along;
    BRepAdaptor_Curve(current).D1(BRep_Tool::Parameter(at, current), point, along);
    for (TopTools_ListOfShape::Iterator it(vertexEdges_.FindFromKey(at)); it.More(); it.Next()) {
      const TopoDS_Edge& other = TopoDS::Edge(it.Value());
      if (other.IsSame(current) || BRep_Tool::Degenerated(other)) continue;
      TopoDS_Vertex near, away;
      TopExp::Vertices(other, near, away);
      TopAbs_Orientation orientation = TopAbs_FORWARD;
      if (at.IsSame(forwards ? away : near)) {
        std::swap(near, away);
        orientation = TopAbs_REVERSED;
      }
      if (!forwards) std::swap(near, away);
      gp_Vec otherAlong;
      BRepAdaptor_Curve(other).D1(BRep_Tool::Parameter(near, other), point, otherAlong);
      const double angle = along.Angle(otherAlong);
      const bool turned = orientation != current.Orientation();
      if (!faceTangency(current, other, near)) continue;
      bool goesOn = turned ? angle > kHalfTurn / 2 : angle < kHalfTurn / 2;
      if (goesOn && (currentMeetsTangent || facesTangentAt(at, other)))
        goesOn = turned ? kHalfTurn - angle < kAngular : angle < kAngular;
      if (goesOn) {
        next = other;
        next.Orientation(orientation);
        far = away;
        return true;
      }
    }
    return false;
  }

  enum Join { kOpen, kSmooth, kCrease };

  // How the two faces listed for the edge meet: kOpen for fewer than two.
  // More than two stop the builder with an exception, and so they stop the
  // walk. Measuring tangency along an edge is the walk's dearest part (it
  // bounds each face in its parameters), so each edge is measured once.
  Join join(const TopoDS_Edge& edge) const {
    if (const int* known = joins_.Seek(edge)) return static_cast<Join>(*known);
    TopoDS_Face faces[2];
    int count = 0;
    for (TopTools_ListOfShape::Iterator it(edgeFaces_.FindFromKey(edge)); it.More(); it.Next()) {
      if (count == 2) throw Standard_ConstructionError("more than two faces at an edge");
      faces[count++] = TopoDS::Face(it.Value());
    }
    const Join found = count < 2                                           ? kOpen
                       : ChFi3d::IsTangentFaces(edge, faces[0], faces[1]) ? kSmooth
                                                                           : kCrease;
    joins_.Bind(edge, found);
    return found;
  }

  // Whether the contour can go on from `from` to `to` at the vertex: `to`
  // is a crease and every other edge there is smooth, so that the faces
  // beside the one are tangent to those beside the other.
  bool faceTangency(const TopoDS_Edge& from, const TopoDS_Edge& to,
                    const TopoDS_Vertex& at) const {
    if (join(to) != kCrease) return false;
    for (TopTools_ListOfShape::Iterator it(vertexEdges_.FindFromKey(at)); it.More(); it.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(it.Value());
      if (edge.IsSame(from) || edge.IsSame(to) || edge.Orientation() == TopAbs_INTERNAL ||
          edge.Orientation() == TopAbs_EXTERNAL || BRep_Tool::Degenerated(edge))
        continue;
      if (join(edge) != kSmooth) return false;
    }
    return true;
  }

  // Whether the two faces of the edge are tangent at its end `at`.
  bool facesTangentAt(const TopoDS_Vertex& at, const TopoDS_Edge& edge) const {
    TopoDS_Face a, b;
    ChFi3d_conexfaces(edge, a, b, edgeFaces_);
    if (a.IsNull() || b.IsNull()) return false;
    TopoDS_Edge onA = edge, onB = edge;
    onA.Orientation(TopAbs_FORWARD);
    onB.Orientation(TopAbs_FORWARD);
    TopoDS_Face forwardA = a, forwardB = b;
    forwardA.Orientation(TopAbs_FORWARD);
    forwardB.Orientation(TopAbs_FORWARD);
    if (forwardA.IsSame(forwardB) && BRep_Tool::IsClosed(onA, forwardA))
      onB.Orientation(TopAbs_REVERSED);
    gp_Vec normalA, normalB;
    if (!normalAt(at, onA, a, forwardA, normalA) || !normalAt(at, onB, b, forwardB, normalB))
      return false;
    return normalA.Angle(normalB) < kAngular;
  }

  // The outward normal of `face` at the vertex of the edge, through the
  // edge's curve on the face taken forwards.
  static bool normalAt(const TopoDS_Vertex& at, const TopoDS_Edge& edge, const TopoDS_Face& face,
                       const TopoDS_Face& forwardFace, gp_Vec& normal) {
    const double parameter = BRep_Tool::Parameter(at, edge, forwardFace);
    double first = 0, last = 0;
    const Handle(Geom2d_Curve) onFace = BRep_Tool::CurveOnSurface(edge, forwardFace, first, last);
    if (onFace.IsNull()) throw Standard_ConstructionError("an edge without a curve on its face");
    const gp_Pnt2d uv = onFace->Value(parameter);
    // The builder measures on the surface trimmed to the face's bounds,
    // which costs a pass over every edge of the face; on a plane, cylinder,
    // cone, sphere or torus the trim changes no derivative.
    BRepAdaptor_Surface surface(face, Standard_False);
    if (!isElementary(surface.GetType())) surface.Initialize(face, Standard_True);
    BRepLProp_SLProps properties(surface, uv.X(), uv.Y(), 1, 1e-9);
    if (!properties.IsNormalDefined()) return false;
    normal.SetXYZ(properties.Normal().XYZ());
    if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
    return true;
  }

  static bool isElementary(GeomAbs_SurfaceType type) {
    return type == GeomAbs_Plane || type == GeomAbs_Cylinder || type == GeomAbs_Cone ||
           type == GeomAbs_Sphere || type == GeomAbs_Torus;
  }

  ChFiDS_Map edgeFaces_;
  ChFiDS_Map vertexEdges_;
  mutable TopTools_DataMapOfShapeInteger joins_;
};

}  // namespace

bool contoursEnd(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& edges) {
  try {
    const ContourWalk walk(shape);
    TopTools_MapOfShape taken;
    for (const TopoDS_Edge& edge : edges) {
      if (taken.Contains(edge) || !walk.starts(edge)) continue;
      if (!walk.ends(edge, taken)) return false;
    }
    return true;
  } catch (const Standard_Failure& failure) {
    // The builder meets the same failure at the same step and reports it;
    // running out of memory leaves the call as a whole.
    if (isOutOfMemory(failure)) throw;
    return true;
  }
}

}  // namespace nk
