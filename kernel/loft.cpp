// A solid through two flat profiles: the named face of one shape and the
// named face of another (or the same) shape.
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>

namespace nk {
namespace {

constexpr double loftPrecision = 1e-6;

// Whether one plane holds both outlines (two regions of one sketch, or a face
// and itself).
bool onOnePlane(const TopoDS_Wire& first, const TopoDS_Wire& second) {
  TopoDS_Compound both;
  BRep_Builder builder;
  builder.MakeCompound(both);
  builder.Add(both, first);
  builder.Add(both, second);
  return BRepLib_FindSurface(both, loftPrecision, Standard_True).Found();
}

// Whether the outlines meet (two faces of one body that share an edge).
bool touch(const TopoDS_Wire& first, const TopoDS_Wire& second) {
  BRepExtrema_DistShapeShape distance(first, second);
  return distance.IsDone() && distance.Value() < loftPrecision;
}

}  // namespace
}  // namespace nk

using namespace nk;

int nk_loft(int handleA, const char* faceA, int handleB, const char* faceB, const char* tagText) {
  return guarded(0, [&]() -> int {
    const ShapeRecord* recordA = findRecord(handleA);
    const TopoDS_Face* first = findFace(recordA, faceA ? faceA : "");
    if (!first) return 0;
    const ShapeRecord* recordB = findRecord(handleB);
    const TopoDS_Face* second = findFace(recordB, faceB ? faceB : "");
    if (!second) return 0;
    const std::string tag = tagText ? tagText : "";

    const TopoDS_Wire firstWire = BRepTools::OuterWire(*first);
    const TopoDS_Wire secondWire = BRepTools::OuterWire(*second);
    // Such profiles bound no sound solid, and Open CASCADE's matching of the
    // two outlines crashes on them.
    if (onOnePlane(firstWire, secondWire) || touch(firstWire, secondWire)) {
      setLastError("loft failed");
      return 0;
    }
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, loftPrecision);
    loft.AddWire(firstWire);
    loft.AddWire(secondWire);
    loft.CheckCompatibility(Standard_True);
    loft.Build(Message_ProgressRange());
    if (!loft.IsDone()) {
      setLastError("loft failed");
      return 0;
    }

    NameMap names;
    if (!loft.FirstShape().IsNull()) names.Bind(loft.FirstShape(), tag + ":start");
    if (!loft.LastShape().IsNull()) names.Bind(loft.LastShape(), tag + ":end");
    int i = 0;
    for (TopExp_Explorer it(firstWire, TopAbs_EDGE); it.More(); it.Next(), ++i) {
      const TopoDS_Shape side = loft.GeneratedFace(it.Current());
      if (!side.IsNull()) setName(names, side, tag + ":side:" + std::to_string(i));
    }

    TopoDS_Shape result = loft.Shape();
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props, Standard_False, Standard_False, Standard_False);
    if (props.Mass() < 0) result.Reverse();
    if (!requireSoundSolid(result, "loft failed")) return 0;
    return storeRecord(
        buildShapeRecord(result, names, tag, nullptr, fallbackFor({recordA, recordB})));
  });
}
