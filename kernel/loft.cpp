// A solid through two flat profiles: the named face of one shape and the
// named face of another (or the same) shape.
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepGProp.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

using namespace nk;

int nk_loft(int handleA, const char* faceA, int handleB, const char* faceB, const char* tagText) {
  return guarded(0, [&]() -> int {
    const TopoDS_Face* first = findFace(findRecord(handleA), faceA ? faceA : "");
    if (!first) return 0;
    const TopoDS_Face* second = findFace(findRecord(handleB), faceB ? faceB : "");
    if (!second) return 0;
    const std::string tag = tagText ? tagText : "";

    const TopoDS_Wire firstWire = BRepTools::OuterWire(*first);
    const TopoDS_Wire secondWire = BRepTools::OuterWire(*second);
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, 1e-6);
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
    return storeRecord(buildShapeRecord(result, names, tag));
  });
}
