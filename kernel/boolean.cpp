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

#include <algorithm>
#include <cmath>
#include <memory>

namespace nk {
namespace {

std::unique_ptr<BRepAlgoAPI_BooleanOperation> makeOperation(int op) {
  if (op == 0) return std::make_unique<BRepAlgoAPI_Fuse>();
  if (op == 1) return std::make_unique<BRepAlgoAPI_Cut>();
  return std::make_unique<BRepAlgoAPI_Common>();
}

bool hasFace(const TopoDS_Shape& shape) { return TopExp_Explorer(shape, TopAbs_FACE).More(); }

// One run of the operation on the two shapes; done only when Open CASCADE
// reports no failure.
struct Run {
  std::unique_ptr<BRepAlgoAPI_BooleanOperation> operation;
  bool done = false;
};

Run run(const TopoDS_Shape& object, const TopoDS_Shape& tool, int op, BOPAlgo_GlueEnum glue) {
  Run result{makeOperation(op)};
  BRepAlgoAPI_BooleanOperation& operation = *result.operation;
  TopTools_ListOfShape arguments, tools;
  arguments.Append(object);
  tools.Append(tool);
  operation.SetArguments(arguments);
  operation.SetTools(tools);
  operation.SetRunParallel(Standard_False);
  operation.SetFuzzyValue(kBooleanFuzz);
  operation.SetGlue(glue);
  // Left to itself the operation may raise the tolerances of the inputs'
  // vertices and edges in place; stored records share those with the
  // records made from them, so a Boolean could change bodies already made
  // and send later operations on them astray.
  operation.SetNonDestructive(Standard_True);
  operation.Build(Message_ProgressRange());
  result.done = operation.IsDone() && operation.GetReport()->GetAlerts(Message_Fail).IsEmpty();
  return result;
}

// Whether the two solids share no material by their common: a glued run is
// right only for solids that meet in faces alone. The bound is the part of
// the smaller solid the Boolean check lets a result stray by.
bool shareNoMaterial(const TopoDS_Shape& object, const TopoDS_Shape& tool) {
  Run common = run(object, tool, 2, BOPAlgo_GlueOff);
  if (!common.done) return false;
  const TopoDS_Shape shape = common.operation->Shape();
  const double smaller = std::min(std::fabs(volumeOf(object)), std::fabs(volumeOf(tool)));
  return !hasFace(shape) || volumeOf(shape) <= 1e-4 * smaller + 1e-9;
}

}  // namespace
}  // namespace nk

using namespace nk;

int nk_boolean(int a, int b, int op) {
  return guarded(0, [&] {
    const ShapeRecord* first = requireRecord(a);
    const ShapeRecord* second = requireRecord(b);
    if (!first || !second) return 0;

    // Solids that only share faces (the prisms of neighbouring regions of
    // one drawing) can make the full intersection lose one of them, or
    // leave an unsound solid, where a region is a sliver a few microns wide
    // between two near-tangent curves. Such a result fails the checks
    // below; the same solids run as glued (shared faces taken as shared,
    // nothing intersected) give the right one, which is taken only when it
    // passes the same checks and the two share no material (a glued run of
    // solids that overlap leaves the overlap unresolved).
    const Fallback fallback = fallbackFor({first, second});
    for (const BOPAlgo_GlueEnum glue : {BOPAlgo_GlueOff, BOPAlgo_GlueFull}) {
      if (glue != BOPAlgo_GlueOff && op == 2) break;
      Run attempt = run(first->shape, second->shape, op, glue);
      if (!attempt.done) continue;
      const TopoDS_Shape shape = attempt.operation->Shape();
      // Nothing left (a cut that takes all, the common of shapes apart) is
      // an answer, except from a fuse of something: a fuse keeps all of
      // both, so nothing means it lost them (a prism about as thin as the
      // fuzzy value). Whatever is left must keep what the operation keeps
      // of each input, and anything but nothing must be a sound solid.
      const bool empty = !hasFace(shape);
      if (empty && op == 0 && (hasFace(first->shape) || hasFace(second->shape))) continue;
      const double volume = empty ? 0 : volumeOf(shape);
      if (!possibleResult(op, first->shape, second->shape, shape, volume)) continue;
      if (glue != BOPAlgo_GlueOff && !shareNoMaterial(first->shape, second->shape)) continue;
      // The object's names go first, so a face both inputs name keeps the
      // winner of setName's rule.
      NameMap carried;
      const Handle(BRepTools_History) history = attempt.operation->History();
      carryNames(*first, history, carried);
      carryNames(*second, history, carried);
      attempt.operation.reset();
      if (empty) return storeRecord(buildShapeRecord(shape, carried, "0", nullptr, fallback));
      std::unique_ptr<ShapeRecord> record =
          mergedRecord(shape, volume, carried, fallback, "boolean failed");
      if (record) return storeRecord(std::move(record));
    }
    setLastError("boolean failed");
    return 0;
  });
}
