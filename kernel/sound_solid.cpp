// The one test that every operation making a solid passes its result through.
#include "kernel/shape_record.h"

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace nk {
namespace {

// A result below this holds no material; the model drops a body this small.
constexpr double minSolidVolume = 1e-9;

bool isSoundSolid(const TopoDS_Shape& shape) {
  if (!TopExp_Explorer(shape, TopAbs_SOLID).More()) return false;
  if (!BRepCheck_Analyzer(shape).IsValid()) return false;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props, Standard_False, Standard_False, Standard_False);
  const double volume = props.Mass();
  if (!std::isfinite(volume) || !(volume > minSolidVolume)) return false;
  // A face left without its bounds (an offset wall Open CASCADE failed to
  // trim) passes the checks of the topology and gives a huge but finite
  // volume; its box is open.
  Bnd_Box box;
  BRepBndLib::Add(shape, box, Standard_False);
  if (box.IsVoid() || box.IsOpen()) return false;
  // Display and export meshes hold single-precision coordinates; a solid
  // reaching past their range could be neither shown nor exported.
  double corners[6];
  box.Get(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]);
  return std::all_of(std::begin(corners), std::end(corners), [](double v) {
    return std::fabs(v) <= std::numeric_limits<float>::max();
  });
}

}  // namespace

bool requireSoundSolid(const TopoDS_Shape& shape, const char* failure) {
  // The checks themselves can throw on a broken shape; that is a no too.
  if (quietly(false, [&] { return isSoundSolid(shape); })) return true;
  setLastError(failure);
  return false;
}

}  // namespace nk
