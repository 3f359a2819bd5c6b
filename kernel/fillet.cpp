// Rounding and chamfering named edges of a solid. The new blend faces are
// named after the edge they replace, so a later step can find them again.
#include "kernel/blend_contour.h"
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <memory>
#include <vector>

namespace nk {
namespace {

// Modified and Generated lists may hold shapes other than faces, which are skipped. Each face in
// the list gets the same name, and an empty list changes nothing.
void nameFacesIn(NameMap& map, const TopTools_ListOfShape& shapes, const std::string& name) {
  for (TopTools_ListOfShape::Iterator it(shapes); it.More(); it.Next()) {
    if (it.Value().ShapeType() == TopAbs_FACE) setName(map, it.Value(), name);
  }
}

// Fillets (radius) or chamfers (distance) the named edges; the handle of the
// result, or 0 with the last error set.
int roundEdges(int handle, const char* const* edgeNames, int count, double size,
               const char* tagText, bool bevel) {
  return guarded(0, [&]() -> int {
    const ShapeRecord* record = requireRecord(handle);
    if (!record) return 0;
    const std::string tag = tagText ? tagText : "";

    // All names are resolved before any geometry is built, so one unknown name ends the call with
    // nothing stored. A null name is looked up as the empty string.
    std::vector<int> indices;
    for (int i = 0; i < count; ++i) {
      const std::string name = edgeNames[i] ? edgeNames[i] : "";
      auto found = record->edgeIndex.find(name);
      if (found == record->edgeIndex.end()) {
        setLastError("edge not found: " + name);
        return 0;
      }
      indices.push_back(found->second);
    }
    // Written as a negated comparison so that a NaN size is refused too; size <= 0 would let it
    // through. A count of zero or less leaves indices empty and ends here.
    if (!(size > 0) || indices.empty()) {
      setLastError("nothing to round");
      return 0;
    }

    // The builder gathers each edge's contour while the edges are added,
    // and at some vertices where faces touch it would never stop.
    std::vector<TopoDS_Edge> edges;
    for (int index : indices) edges.push_back(record->edges[index]);
    if (!contoursEnd(record->shape, edges)) {
      setLastError(bevel ? "bevel failed: an edge meets a point where two faces touch"
                         : "fillet failed: an edge meets a point where two faces touch");
      return 0;
    }

    // Both builders share this base class, so building, checking and the naming below are written
    // once for either kind.
    std::unique_ptr<BRepFilletAPI_LocalOperation> operation;
    if (bevel) {
      auto chamfer = std::make_unique<BRepFilletAPI_MakeChamfer>(record->shape);
      for (const TopoDS_Edge& edge : edges) chamfer->Add(size, edge);
      operation = std::move(chamfer);
    } else {
      auto fillet = std::make_unique<BRepFilletAPI_MakeFillet>(record->shape, ChFi3d_Rational);
      for (const TopoDS_Edge& edge : edges) fillet->Add(size, edge);
      operation = std::move(fillet);
    }
    operation->Build(Message_ProgressRange());
    const char* failure =
        bevel ? "bevel failed: try a smaller distance" : "fillet failed: try a smaller radius";
    if (!operation->IsDone()) {
      setLastError(failure);
      return 0;
    }
    // A finished build can still give a bad shape, so the result is checked before any name is
    // carried over.
    if (!requireSoundSolid(operation->Shape(), failure)) return 0;

    NameMap names;
    for (size_t i = 0; i < record->faces.size(); ++i) {
      const TopoDS_Face& face = record->faces[i];
      // This test comes before Modified, whose empty list is read below as "face unchanged"; a
      // deleted face would otherwise be named although the result lacks it.
      if (operation->IsDeleted(face)) continue;
      // A face split into several pieces passes its name on to each of them.
      const TopTools_ListOfShape& modified = operation->Modified(face);
      if (modified.IsEmpty())
        setName(names, face, record->faceNames[i]);
      else
        nameFacesIn(names, modified, record->faceNames[i]);
    }
    // With tag "r1" and edge "top", a fillet's face is named "r1:fillet:top" and a bevel's
    // "r1:bevel:top".
    const std::string blend = tag + (bevel ? ":bevel:" : ":fillet:");
    for (int index : indices)
      nameFacesIn(names, operation->Generated(record->edges[index]),
                  blend + record->edgeNames[index]);
    // Corner patches come from vertices, which the caller never names, so each vertex of the
    // original shape is asked. The map holds a vertex shared by several edges once, and its
    // indices start at 1. Corners all share one name.
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(record->shape, TopAbs_VERTEX, vertices);
    for (int v = 1; v <= vertices.Extent(); ++v)
      nameFacesIn(names, operation->Generated(vertices(v)), tag + ":corner");

    return storeRecord(
        buildShapeRecord(operation->Shape(), names, tag, nullptr, fallbackFor({record})));
  });
}

}  // namespace
}  // namespace nk

int nk_fillet(int handle, const char* const* edgeNames, int count, double radius, const char* tag) {
  return nk::roundEdges(handle, edgeNames, count, radius, tag, false);
}

int nk_bevel(int handle, const char* const* edgeNames, int count, double distance,
             const char* tag) {
  return nk::roundEdges(handle, edgeNames, count, distance, tag, true);
}
