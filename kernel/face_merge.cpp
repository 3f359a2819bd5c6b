// Faces on one surface merged after a Boolean, under the test that the merge
// only simplified the solid.
#include "kernel/face_merge.h"

#include "kernel/turned_faces.h"

#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>

#include <cmath>
#include <optional>

namespace nk {
namespace {

int faceCount(const TopoDS_Shape& shape) {
  int count = 0;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) ++count;
  return count;
}

// The same solid up to the rounding of its measure: merging faces moves no
// material.
bool sameVolume(double merged, double own) {
  return std::fabs(merged - own) <= 1e-7 * std::fabs(own) + 1e-9;
}

}  // namespace

std::unique_ptr<ShapeRecord> mergedRecord(const TopoDS_Shape& shape, double volume,
                                          const NameMap& names, Fallback fallback,
                                          const char* failure) {
  std::unique_ptr<ShapeRecord> merged = quietly(std::unique_ptr<ShapeRecord>(), [&] {
    NameMap laidNames = names;
    const TurnedFaces laid = withAnglesInsideTheTurn(shape, laidNames);
    const std::unique_ptr<ShapeRecord> named =
        buildShapeRecord(laid.shape, laidNames, "0", nullptr, fallback);
    ShapeUpgrade_UnifySameDomain unify(laid.shape, Standard_True, Standard_True, Standard_False);
    unify.KeepShapes(laid.keep);
    unify.Build();
    const TopoDS_Shape result = unify.Shape();
    const std::optional<double> mergedVolume = soundSolidVolume(result);
    if (!mergedVolume || faceCount(result) > faceCount(shape) || !sameVolume(*mergedVolume, volume))
      return std::unique_ptr<ShapeRecord>();
    NameMap carried;
    carryNames(*named, unify.History(), carried);
    return buildShapeRecord(result, carried, "0", nullptr, fallback);
  });
  if (merged) return merged;
  if (!requireSoundSolid(shape, failure)) return nullptr;
  return buildShapeRecord(shape, names, "0", nullptr, fallback);
}

}  // namespace nk
