// Boolean combination of two shapes: fuse, cut or common, with the face names
// of both inputs carried onto the result and faces on one surface merged.
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <Message_Report.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>

#include <memory>

namespace nk {
namespace {

std::unique_ptr<BRepAlgoAPI_BooleanOperation> makeOperation(int op) {
  if (op == 0) return std::make_unique<BRepAlgoAPI_Fuse>();
  if (op == 1) return std::make_unique<BRepAlgoAPI_Cut>();
  return std::make_unique<BRepAlgoAPI_Common>();
}

}  // namespace
}  // namespace nk

using namespace nk;

int nk_boolean(int a, int b, int op) {
  return guarded(0, [&] {
    const ShapeRecord* first = requireRecord(a);
    const ShapeRecord* second = requireRecord(b);
    if (!first || !second) return 0;

    std::unique_ptr<BRepAlgoAPI_BooleanOperation> operation = makeOperation(op);
    TopTools_ListOfShape arguments, tools;
    arguments.Append(first->shape);
    tools.Append(second->shape);
    operation->SetArguments(arguments);
    operation->SetTools(tools);
    operation->SetRunParallel(Standard_False);
    operation->SetFuzzyValue(1e-6);
    operation->Build(Message_ProgressRange());
    if (!operation->IsDone() || !operation->GetReport()->GetAlerts(Message_Fail).IsEmpty()) {
      setLastError("boolean failed");
      return 0;
    }

    // The object's names go first, so a face both inputs name keeps the
    // winner of setName's rule.
    NameMap carried;
    const Handle(BRepTools_History) history = operation->History();
    carryNames(*first, history, carried);
    carryNames(*second, history, carried);
    const TopoDS_Shape combined = operation->Shape();
    operation.reset();
    const Fallback fallback = fallbackFor({first, second});
    const std::unique_ptr<ShapeRecord> named =
        buildShapeRecord(combined, carried, "0", nullptr, fallback);

    ShapeUpgrade_UnifySameDomain unify(combined, Standard_True, Standard_True, Standard_False);
    unify.Build();
    NameMap merged;
    carryNames(*named, unify.History(), merged);
    // Nothing left (a cut that takes all, the common of shapes apart) is an
    // answer; anything else must be a sound solid.
    const TopoDS_Shape result = unify.Shape();
    const bool empty = !TopExp_Explorer(result, TopAbs_FACE).More();
    if (!empty && !requireSoundSolid(result, "boolean failed")) return 0;
    return storeRecord(buildShapeRecord(result, merged, "0", nullptr, fallback));
  });
}
