// The one test that every operation making a solid passes its result through,
// in full where the operation can break a solid and in part where it cannot.
#include "kernel/shape_record.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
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

// Within this distance of the origin (1 km) a coordinate keeps far more
// precision than any tolerance of a shape; solids moved or swept further out
// get the full analysis.
constexpr double preciseReach = 1e6;

bool hasSolid(const TopoDS_Shape& shape) { return TopExp_Explorer(shape, TopAbs_SOLID).More(); }

bool isMaterial(double volume) { return std::isfinite(volume) && volume > minSolidVolume; }

// The largest absolute coordinate of the shape's box, or infinity when the
// box is void or open: a face left without its bounds (an offset wall Open
// CASCADE failed to trim) passes the checks of the topology and gives a huge
// but finite volume; its box is open.
double reachOf(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, Standard_False);
  if (box.IsVoid() || box.IsOpen()) return std::numeric_limits<double>::infinity();
  double corners[6];
  box.Get(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]);
  double reach = 0;
  for (double v : corners) reach = std::max(reach, std::fabs(v));
  return reach;
}

std::optional<double> soundVolume(const TopoDS_Shape& shape) {
  if (!hasSolid(shape) || !BRepCheck_Analyzer(shape).IsValid()) return std::nullopt;
  const double volume = volumeOf(shape);
  // Display and export meshes hold single-precision coordinates; a solid
  // reaching past their range could be neither shown nor exported.
  if (!isMaterial(volume) || !(reachOf(shape) <= std::numeric_limits<float>::max()))
    return std::nullopt;
  return volume;
}

bool isSoundSolid(const TopoDS_Shape& shape) { return soundVolume(shape).has_value(); }

bool isSolidInRange(const TopoDS_Shape& shape, std::optional<double> volume) {
  if (!hasSolid(shape)) return false;
  if (!(reachOf(shape) <= preciseReach)) return isSoundSolid(shape);
  return !volume || isMaterial(*volume);
}

// The checks themselves can throw on a broken shape; that is a no too.
template <typename Check>
bool passOrFail(const char* failure, Check&& check) {
  if (quietly(false, check)) return true;
  setLastError(failure);
  return false;
}

}  // namespace

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props, Standard_False, Standard_False, Standard_False);
  return props.Mass();
}

std::optional<double> soundSolidVolume(const TopoDS_Shape& shape) {
  return quietly(std::optional<double>(), [&] { return soundVolume(shape); });
}

bool copyPassesAnalysis(const TopoDS_Face& face) {
  return BRepCheck_Analyzer(BRepBuilderAPI_Copy(face).Shape(), Standard_True).IsValid();
}

bool requireSoundSolid(const TopoDS_Shape& shape, const char* failure) {
  return passOrFail(failure, [&] { return isSoundSolid(shape); });
}

bool requireSolidInRange(const TopoDS_Shape& shape, std::optional<double> volume,
                         const char* failure) {
  return passOrFail(failure, [&] { return isSolidInRange(shape, volume); });
}

}  // namespace nk
