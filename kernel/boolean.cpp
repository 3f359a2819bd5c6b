// Boolean combination of two shapes: fuse, cut or common, with the face names
// of both inputs carried onto the result and faces on one surface merged
// where that only simplifies it.
#include "kernel/boolean_check.h"
#include "kernel/face_merge.h"
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <Message_Report.hxx>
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

bool hasFace(const TopoDS_Shape& shape) { return TopExp_Explorer(shape, TopAbs_FACE).More(); }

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
    operation->SetFuzzyValue(kBooleanFuzz);
    // Left to itself the operation may raise the tolerances of the inputs'
    // vertices and edges in place; stored records share those with the
    // records made from them, so a Boolean could change bodies already made
    // and send later operations on them astray.
    operation->SetNonDestructive(Standard_True);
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
    // Nothing left (a cut that takes all, the common of shapes apart) is an
    // answer, except from a fuse of something: a fuse keeps all of both, so
    // nothing means it lost them (a prism about as thin as the fuzzy value).
    // Whatever is left must keep what the operation keeps of each input,
    // and anything but nothing must be a sound solid.
    const Fallback fallback = fallbackFor({first, second});
    const bool empty = !hasFace(combined);
    if (empty && op == 0 && (hasFace(first->shape) || hasFace(second->shape))) {
      setLastError("boolean failed");
      return 0;
    }
    const double volume = empty ? 0 : volumeOf(combined);
    if (!possibleResult(op, first->shape, second->shape, combined, volume)) {
      setLastError("boolean failed");
      return 0;
    }
    if (empty) return storeRecord(buildShapeRecord(combined, carried, "0", nullptr, fallback));
    std::unique_ptr<ShapeRecord> record =
        mergedRecord(combined, volume, carried, fallback, "boolean failed");
    return record ? storeRecord(std::move(record)) : 0;
  });
}
