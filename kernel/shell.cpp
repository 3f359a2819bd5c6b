// Hollowing a solid to a wall thickness with the named faces opened. Faces
// that stay on their own surface keep their names; offset walls take the name
// of the face they come from followed by "~in".
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>

namespace nk {
namespace {

// The surface object a face lies on, without its placement: the two-argument
// form hands back the stored handle, where the one-argument form would make a
// transformed copy for a located face and no two faces would ever match.
Handle(Geom_Surface) storedSurface(const TopoDS_Shape& face) {
  TopLoc_Location location;
  return BRep_Tool::Surface(TopoDS::Face(face), location);
}

bool holdsFace(const TopoDS_Shape& solid, const TopoDS_Shape& face) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(solid, TopAbs_FACE, faces);
  return faces.Contains(face);
}

void nameShellFaces(const ShapeRecord& record, BRepOffsetAPI_MakeThickSolid& operation,
                    NameMap& names) {
  for (size_t i = 0; i < record.faces.size(); ++i) {
    const TopoDS_Face& face = record.faces[i];
    const std::string& name = record.faceNames[i];
    const TopTools_ListOfShape& modified = operation.Modified(face);
    if (modified.IsEmpty()) {
      setName(names, face, name);
    } else {
      const Handle(Geom_Surface) own = storedSurface(face);
      for (TopTools_ListOfShape::Iterator it(modified); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_FACE) continue;
        setName(names, it.Value(), storedSurface(it.Value()) == own ? name : name + "~in");
      }
    }
    // Some Open CASCADE versions report the wall offset from a face as
    // generated from that face rather than modified into; it is an offset
    // wall all the same.
    for (TopTools_ListOfShape::Iterator it(operation.Generated(face)); it.More(); it.Next()) {
      if (it.Value().ShapeType() == TopAbs_FACE) setName(names, it.Value(), name + "~in");
    }
  }
}

}  // namespace
}  // namespace nk

using namespace nk;

int nk_shell(int handle, const char* const* faceNames, int count, double thickness,
             const char* tagText) {
  return guarded(0, [&]() -> int {
    const ShapeRecord* record = requireRecord(handle);
    if (!record) return 0;
    const std::string tag = tagText ? tagText : "";

    TopTools_ListOfShape opened;
    for (int i = 0; i < count; ++i) {
      const TopoDS_Face* face = findFace(record, faceNames[i] ? faceNames[i] : "");
      if (!face) return 0;
      opened.Append(*face);
    }

    TopoDS_Shape solid;
    std::vector<TopoDS_Shape> setAside;
    for (TopExp_Explorer it(record->shape, TopAbs_SOLID); it.More(); it.Next()) {
      const bool chosen =
          solid.IsNull() && (opened.IsEmpty() || holdsFace(it.Current(), opened.First()));
      if (chosen)
        solid = it.Current();
      else
        setAside.push_back(it.Current());
    }
    if (solid.IsNull()) {
      setLastError("shell needs a solid");
      return 0;
    }

    // Open CASCADE's offset never returns for a thickness that is not a number.
    if (!std::isfinite(thickness)) {
      setLastError("shell failed: try a thinner wall");
      return 0;
    }
    BRepOffsetAPI_MakeThickSolid operation;
    operation.MakeThickSolidByJoin(solid, opened, -thickness, 1e-4, BRepOffset_Skin, Standard_False,
                                   Standard_False, GeomAbs_Arc, Standard_False,
                                   Message_ProgressRange());
    operation.Build();
    if (!operation.IsDone()) {
      setLastError("shell failed: try a thinner wall");
      return 0;
    }

    NameMap names;
    nameShellFaces(*record, operation, names);

    TopoDS_Shape result = operation.Shape();
    if (!setAside.empty()) {
      TopoDS_Compound compound;
      BRep_Builder builder;
      builder.MakeCompound(compound);
      builder.Add(compound, result);
      for (const TopoDS_Shape& other : setAside) builder.Add(compound, other);
      result = compound;
    }
    if (!requireSoundSolid(result, "shell failed: try a thinner wall")) return 0;
    // The offset builds its faces in an order that follows memory addresses,
    // so the faces no input names (the walls rounding a concave edge) are
    // numbered by where they are, not by where the result lists them.
    return storeRecord(buildShapeRecord(result, names, tag, nullptr, Fallback::byGeometry));
  });
}
