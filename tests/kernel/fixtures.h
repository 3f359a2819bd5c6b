// Small shapes stored straight into the kernel's table, for kernel tests.
#pragma once

#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <set>
#include <string>

namespace nvtest {

// Stores a shape with fallback names under the tag and returns its handle.
inline int storeShape(const TopoDS_Shape& shape, const std::string& tag = "1") {
  return nk::storeRecord(nk::buildShapeRecord(shape, nk::NameMap(), tag));
}

inline int storeBox(double x, double y, double z, double dx, double dy, double dz,
                    const std::string& tag = "1") {
  return storeShape(BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape(), tag);
}

// Two circles of radius 10 on the XY plane, centres 12 apart: the regions
// 1:R:+2000,-1000 and 1:R:+1000,-2000 are the two crescents and
// 1:R:+1000,+2000 the lens between them.
inline int sketchOverlappingCircles() {
  const double plane[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const SketchCurve circles[] = {{2, 1000, {0, 0}, {10, 0}, {0, 0}},
                                 {2, 2000, {12, 0}, {10, 0}, {0, 0}}};
  return nk_sketch(plane, circles, 2, "1");
}

// A cylinder standing on the XY plane about the z axis through (x, y).
inline int storeCylinder(double x, double y, double radius, double height,
                         const std::string& tag = "1") {
  return storeShape(
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), radius, height).Shape(),
      tag);
}

// The names of a stored shape's faces.
inline std::set<std::string> faceNames(int handle) {
  std::set<std::string> names;
  for (int i = 0; i < nk_face_count(handle); ++i) names.insert(nk_face_name(handle, i));
  return names;
}

// Stores and releases a shape: the handle it took. A failed call in between
// must leave the next probe exactly one handle later.
inline int probeHandle() {
  const int probe = storeBox(0, 0, 0, 1, 1, 1);
  nk_release(probe);
  return probe;
}

}  // namespace nvtest
