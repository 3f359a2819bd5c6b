// Tessellation of a stored shape into flat arrays: triangles grouped per face
// with outward normals, and one polyline per registered edge.
#include "kernel/face_normal.h"
#include "kernel/mesh_holes.h"
#include "kernel/mesh_normals.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"
#include "kernel/triangulate.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopLoc_Location.hxx>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace nk {
namespace {

// Two boundary edges leaving a vertex closer than this (radians) make a
// cusp there.
constexpr double kCuspAngle = 1e-3;

struct MeshLists {
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<int> indices;
  std::vector<int> triangleFace;
  std::vector<int> faceFirstVertex;    // per face, then the vertex count
  std::vector<int> faceFirstTriangle;  // per face, then the triangle count
  std::vector<int> edgeFirstPoint;
  std::vector<int> edgeIndex;
  std::vector<float> points;
};

void appendXYZ(std::vector<float>& list, const gp_XYZ& v) {
  list.push_back(static_cast<float>(v.X()));
  list.push_back(static_cast<float>(v.Y()));
  list.push_back(static_cast<float>(v.Z()));
}

void addFace(const TopoDS_Face& face, int faceIndex, MeshLists& out) {
  out.faceFirstVertex.push_back(static_cast<int>(out.positions.size() / 3));
  out.faceFirstTriangle.push_back(static_cast<int>(out.triangleFace.size()));
  TopLoc_Location location;
  const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
  if (triangulation.IsNull()) return;

  const gp_Trsf& placement = location.Transformation();
  const bool reversed = face.Orientation() == TopAbs_REVERSED;
  const std::vector<gp_Dir> normals = nodeNormals(face, triangulation);
  const int base = static_cast<int>(out.positions.size() / 3);
  for (int i = 1; i <= triangulation->NbNodes(); ++i) {
    appendXYZ(out.positions, triangulation->Node(i).Transformed(placement).XYZ());
    gp_Dir n = normals[i - 1].Transformed(placement);
    if (reversed) n.Reverse();
    appendXYZ(out.normals, n.XYZ());
  }
  for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
    int p, q, r;
    triangulation->Triangle(t).Get(p, q, r);
    // A reversed face's triangles turn the other way round, so that their
    // winding agrees with the negated normals.
    if (reversed) std::swap(q, r);
    out.indices.insert(out.indices.end(), {base + p - 1, base + q - 1, base + r - 1});
    out.triangleFace.push_back(faceIndex);
  }
}

void closeFaceLists(MeshLists& out) {
  out.faceFirstVertex.push_back(static_cast<int>(out.positions.size() / 3));
  out.faceFirstTriangle.push_back(static_cast<int>(out.triangleFace.size()));
}

// Whether the face's boundary has a cusp: a vertex where more than two of
// its edges meet (a boundary that touches itself), or where two of them
// leave in one direction (a circle touching another from inside, cut off
// there by a third curve).
bool hasCusp(const TopoDS_Face& face) {
  TopTools_IndexedDataMapOfShapeListOfShape edgesAt;
  TopExp::MapShapesAndUniqueAncestors(face, TopAbs_VERTEX, TopAbs_EDGE, edgesAt);
  for (int i = 1; i <= edgesAt.Extent(); ++i) {
    if (edgesAt(i).Extent() > 2) return true;
    const TopoDS_Vertex& vertex = TopoDS::Vertex(edgesAt.FindKey(i));
    std::vector<gp_Dir> away;
    for (const TopoDS_Shape& shape : edgesAt(i)) {
      const TopoDS_Edge& edge = TopoDS::Edge(shape);
      const BRepAdaptor_Curve curve(edge);
      for (const bool atFirst : {true, false}) {
        const TopoDS_Vertex end = atFirst ? TopExp::FirstVertex(edge) : TopExp::LastVertex(edge);
        if (!end.IsSame(vertex)) continue;
        gp_Pnt point;
        gp_Vec tangent;
        curve.D1(atFirst ? curve.FirstParameter() : curve.LastParameter(), point, tangent);
        if (tangent.Magnitude() <= gp::Resolution()) continue;
        away.emplace_back(atFirst ? tangent : -tangent);
      }
    }
    for (size_t a = 0; a < away.size(); ++a) {
      for (size_t b = a + 1; b < away.size(); ++b) {
        if (away[a].Angle(away[b]) < kCuspAngle) return true;
      }
    }
  }
  return false;
}

// For each edge of the shape, the faces around it, as indices into the
// record's faces.
using FacesAround = std::vector<std::vector<int>>;

// The face's boundary as the mesher split its edges (see BareFace), taken
// from the triangulation of a face beside each edge, so that the fill meets
// that face's triangles point for point, or from the face's own; false when
// some edge has no polygon on any of them.
bool boundaryOf(int f, const std::vector<TopoDS_Face>& faces, const TopTools_IndexedMapOfShape& edges,
                const FacesAround& around, const MeshLists& lists, std::vector<std::pair<int, int>>& boundary) {
  for (TopExp_Explorer e(faces[static_cast<size_t>(f)], TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
    if (BRep_Tool::Degenerated(edge) || edge.Orientation() == TopAbs_EXTERNAL) continue;
    const int index = edges.FindIndex(edge);
    if (index == 0) return false;
    std::vector<int> points;
    std::vector<int> candidates = around[static_cast<size_t>(index - 1)];
    std::stable_partition(candidates.begin(), candidates.end(), [f](int g) { return g != f; });
    for (const int g : candidates) {
      TopLoc_Location location;
      const Handle(Poly_Triangulation) triangulation =
          BRep_Tool::Triangulation(faces[static_cast<size_t>(g)], location);
      if (triangulation.IsNull()) continue;
      const Handle(Poly_PolygonOnTriangulation) polygon =
          BRep_Tool::PolygonOnTriangulation(edge, triangulation, location);
      if (polygon.IsNull()) continue;
      const int base = lists.faceFirstVertex[static_cast<size_t>(g)];
      for (int i = 1; i <= polygon->NbNodes(); ++i) points.push_back(base + polygon->Node(i) - 1);
      break;
    }
    if (points.size() < 2) return false;
    // An edge runs with the face's orientation as the face's explorer
    // gives it; one inside the face bounds it on both sides.
    if (edge.Orientation() == TopAbs_REVERSED) std::reverse(points.begin(), points.end());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      boundary.emplace_back(points[i], points[i + 1]);
      if (edge.Orientation() == TopAbs_INTERNAL) boundary.emplace_back(points[i + 1], points[i]);
    }
  }
  return true;
}

// The flat faces whose boundary has a cusp. The mesher leaves such a face
// bare, or leaves gaps in it and folds triangles over each other near the
// cusp, so the kernel fills it from its boundary instead.
std::vector<BareFace> cuspFaces(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces,
                                const MeshLists& lists) {
  std::vector<int> cusped;
  for (size_t i = 0; i < faces.size(); ++i) {
    if (BRepAdaptor_Surface(faces[i]).GetType() != GeomAbs_Plane || !hasCusp(faces[i])) continue;
    cusped.push_back(static_cast<int>(i));
  }
  if (cusped.empty()) return {};
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  FacesAround around(static_cast<size_t>(edges.Extent()));
  for (size_t i = 0; i < faces.size(); ++i) {
    for (TopExp_Explorer e(faces[i], TopAbs_EDGE); e.More(); e.Next()) {
      const int index = edges.FindIndex(e.Current());
      if (index == 0) continue;
      std::vector<int>& list = around[static_cast<size_t>(index - 1)];
      if (list.empty() || list.back() != static_cast<int>(i)) list.push_back(static_cast<int>(i));
    }
  }
  std::vector<BareFace> bare;
  for (const int f : cusped) {
    const TopoDS_Face& cusp = faces[static_cast<size_t>(f)];
    BareFace face;
    face.face = f;
    face.normal = flatFaceNormal(cusp, BRepAdaptor_Surface(cusp).Plane());
    if (boundaryOf(f, faces, edges, around, lists, face.boundary)) bare.push_back(std::move(face));
  }
  return bare;
}

// The lists with the faces marked in `replaced` left out and each fill's
// triangles after its face's own, on vertices of their own that carry the
// face's normal, so that a face's triangles and vertices stay together.
MeshLists withFills(const MeshLists& lists, const std::vector<HoleFill>& fills, const std::vector<bool>& replaced) {
  MeshLists out;
  const size_t faces = lists.faceFirstVertex.size() - 1;
  for (size_t f = 0; f < faces; ++f) {
    const int firstVertex = lists.faceFirstVertex[f];
    const int endVertex = replaced[f] ? firstVertex : lists.faceFirstVertex[f + 1];
    const int endTriangle = replaced[f] ? lists.faceFirstTriangle[f] : lists.faceFirstTriangle[f + 1];
    const int shift = static_cast<int>(out.positions.size() / 3) - firstVertex;
    out.faceFirstVertex.push_back(static_cast<int>(out.positions.size() / 3));
    out.faceFirstTriangle.push_back(static_cast<int>(out.triangleFace.size()));
    out.positions.insert(out.positions.end(), lists.positions.begin() + 3 * firstVertex,
                         lists.positions.begin() + 3 * endVertex);
    out.normals.insert(out.normals.end(), lists.normals.begin() + 3 * firstVertex,
                       lists.normals.begin() + 3 * endVertex);
    for (int t = lists.faceFirstTriangle[f]; t < endTriangle; ++t) {
      for (int k = 0; k < 3; ++k) out.indices.push_back(lists.indices[3 * t + k] + shift);
      out.triangleFace.push_back(static_cast<int>(f));
    }
    for (const HoleFill& fill : fills) {
      if (fill.face != static_cast<int>(f)) continue;
      for (const gp_XYZ& corner : fill.corners) {
        out.indices.push_back(static_cast<int>(out.positions.size() / 3));
        appendXYZ(out.positions, corner);
        appendXYZ(out.normals, fill.normal);
      }
      for (size_t t = 0; t < fill.corners.size() / 3; ++t) out.triangleFace.push_back(static_cast<int>(f));
    }
  }
  closeFaceLists(out);
  return out;
}

// A mesh with its flat cusp faces filled anew from their boundaries (see
// mesh_holes.h) and, for a solid, the holes the mesher left at cusps
// closed; a cusp face the fill cannot cover keeps the mesher's triangles.
// Other shapes (sketch regions) have open boundaries by nature, which are
// left open.
void closeHoles(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces, double linear,
                MeshLists& lists) {
  const std::vector<BareFace> bare = cuspFaces(shape, faces, lists);
  const std::vector<HoleFill> fills =
      TopExp_Explorer(shape, TopAbs_SOLID).More()
          ? holeFills(lists.positions, lists.indices, lists.triangleFace, bare, linear)
          : bareFaceFills(lists.positions, bare, linear);
  if (fills.empty()) return;
  std::vector<bool> replaced(faces.size(), false);
  for (const HoleFill& fill : fills) {
    if (fill.wholeFace) replaced[static_cast<size_t>(fill.face)] = true;
  }
  MeshLists filled = withFills(lists, fills, replaced);
  lists.positions.swap(filled.positions);
  lists.normals.swap(filled.normals);
  lists.indices.swap(filled.indices);
  lists.triangleFace.swap(filled.triangleFace);
}

void addEdge(const TopoDS_Edge& edge, int edgeIndex, double linear, double angular,
             MeshLists& out) {
  out.edgeFirstPoint.push_back(static_cast<int>(out.points.size() / 3));
  out.edgeIndex.push_back(edgeIndex);
  const BRepAdaptor_Curve curve(edge);
  if (curve.GetType() == GeomAbs_Line) {
    appendXYZ(out.points, curve.Value(curve.FirstParameter()).XYZ());
    appendXYZ(out.points, curve.Value(curve.LastParameter()).XYZ());
    return;
  }
  const GCPnts_TangentialDeflection sampler(curve, angular, linear, 2, 1e-9, 1e-7);
  for (int i = 1; i <= sampler.NbPoints(); ++i) appendXYZ(out.points, sampler.Value(i).XYZ());
}

// malloc'd copy of a list, 4 bytes longer than its contents so that even an
// empty list gives a real pointer.
template <typename T>
T* copyOut(const std::vector<T>& list) {
  const size_t bytes = list.size() * sizeof(T);
  void* memory = std::malloc(bytes + 4);
  if (!memory) throw std::bad_alloc();
  if (bytes) std::memcpy(memory, list.data(), bytes);
  return static_cast<T*>(memory);
}

using MeshData = std::unique_ptr<nk_mesh_data, void (*)(nk_mesh_data*)>;

// The result in the caller's flat arrays. Running out of memory half way
// frees every array made so far and leaves as std::bad_alloc.
MeshData packMesh(const MeshLists& lists) {
  MeshData data(static_cast<nk_mesh_data*>(std::calloc(1, sizeof(nk_mesh_data))), nk_mesh_free);
  if (!data) throw std::bad_alloc();
  data->positions = copyOut(lists.positions);
  data->normals = copyOut(lists.normals);
  data->indices = copyOut(lists.indices);
  data->triangleFace = copyOut(lists.triangleFace);
  data->edgeFirstPoint = copyOut(lists.edgeFirstPoint);
  data->edgeIndex = copyOut(lists.edgeIndex);
  data->points = copyOut(lists.points);
  data->vertexCount = static_cast<int>(lists.positions.size() / 3);
  data->triangleCount = static_cast<int>(lists.triangleFace.size());
  data->edgeCount = static_cast<int>(lists.edgeIndex.size());
  data->pointCount = static_cast<int>(lists.points.size() / 3);
  return data;
}

nk_mesh_data* meshShape(int handle, double linearDeflection, double angularDeflection,
                        bool parallel) {
  const ShapeRecord* record = findRecord(handle);
  if (!record) return nullptr;
  auto mesh = [&] {
    BRepTools::Clean(record->shape);
    triangulate(record->shape, linearDeflection, angularDeflection, parallel);
    MeshLists lists;
    for (size_t i = 0; i < record->faces.size(); ++i)
      addFace(record->faces[i], static_cast<int>(i), lists);
    closeFaceLists(lists);
    closeHoles(record->shape, record->faces, linearDeflection, lists);
    for (size_t j = 0; j < record->edges.size(); ++j)
      addEdge(record->edges[j], static_cast<int>(j), linearDeflection, angularDeflection, lists);
    lists.edgeFirstPoint.push_back(static_cast<int>(lists.points.size() / 3));
    return packMesh(lists);
  };
  // The triangles of a mesh that gave up stay on the stored shape until its
  // next mesh; after memory ran out they may hold the whole reserve. They
  // go as the call gives up, while it may still take from the reserve.
  auto meshOrClear = [&] {
    try {
      MeshData data = mesh();
      throwIfRefused();
      return data;
    } catch (...) {
      BRepTools::Clean(record->shape);
      throw;
    }
  };
  // Owned until the call is over: the mesh of a call that ran out of
  // memory (the mesher leaves out a face that did) is freed.
  return guarded(MeshData(nullptr, nk_mesh_free), meshOrClear).release();
}

}  // namespace
}  // namespace nk

using namespace nk;

nk_mesh_data* nk_mesh(int handle, double linearDeflection, double angularDeflection) {
  return meshShape(handle, linearDeflection, angularDeflection, false);
}

nk_mesh_data* nk_mesh_parallel(int handle, double linearDeflection, double angularDeflection) {
  return meshShape(handle, linearDeflection, angularDeflection, true);
}

void nk_mesh_free(nk_mesh_data* data) {
  if (!data) return;
  std::free(data->positions);
  std::free(data->normals);
  std::free(data->indices);
  std::free(data->triangleFace);
  std::free(data->edgeFirstPoint);
  std::free(data->edgeIndex);
  std::free(data->points);
  std::free(data);
}
