// Boolean combination of two shapes: fuse, cut or common, with the face names
// of both inputs carried onto the result and faces on one surface merged
// where that only simplifies it.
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

// How far a Boolean's volume may stray past what its operation allows, as a
// part of the bound. Besides the rounding of the measure (far smaller), the
// fuzzy gluing decides the bounds of faces within 1e-6 mm of each other,
// which moves at most a band that thin over the faces in contact: at most
// 1e-6 mm times a solid's area over its volume, 1e-4 of a wall 0.02 mm
// thick, thinner than any printer lays. A fuse that dropped an input strays
// far more: those seen lost 0.4% of the larger input and up.
constexpr double volumeSlack = 1e-4;
// Below this a result holds no material (the model drops such bodies), so
// a bound of nothing may be missed by it.
constexpr double noMaterial = 1e-9;

// Whether a result of that volume is one the operation can make from inputs
// of those volumes: a fuse keeps all of the larger input, a cut no more
// than its object, a common no more than the smaller input. Open CASCADE
// can report as done a fuse that dropped one of its inputs.
bool possibleVolume(int op, double object, double tool, double result) {
  const auto atMost = [&](double bound) {
    return result <= bound + volumeSlack * std::fabs(bound) + noMaterial;
  };
  if (op == 0) {
    const double larger = std::max(object, tool);
    return result >= larger - volumeSlack * std::fabs(larger) - noMaterial;
  }
  if (op == 1) return atMost(object);
  return atMost(std::min(object, tool));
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
    // Anything else must be a sound solid.
    const Fallback fallback = fallbackFor({first, second});
    if (!hasFace(combined)) {
      if (op == 0 && (hasFace(first->shape) || hasFace(second->shape))) {
        setLastError("boolean failed");
        return 0;
      }
      return storeRecord(buildShapeRecord(combined, carried, "0", nullptr, fallback));
    }
    const double volume = volumeOf(combined);
    if (!possibleVolume(op, volumeOf(first->shape), volumeOf(second->shape), volume)) {
      setLastError("boolean failed");
      return 0;
    }
    std::unique_ptr<ShapeRecord> record =
        mergedRecord(combined, volume, carried, fallback, "boolean failed");
    return record ? storeRecord(std::move(record)) : 0;
  });
}
