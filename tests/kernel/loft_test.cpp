#include "tests/kernel/fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// A square face of the given side centred on the z axis at height z.
TopoDS_Shape square(double side, double z, bool reversed = false) {
  const double h = side / 2;
  BRepBuilderAPI_MakePolygon outline(gp_Pnt(-h, -h, z), gp_Pnt(h, -h, z), gp_Pnt(h, h, z),
                                     gp_Pnt(-h, h, z), Standard_True);
  TopoDS_Shape face = BRepBuilderAPI_MakeFace(outline.Wire()).Shape();
  return reversed ? face.Reversed() : face;
}

gp_Pnt centre(int handle, const char* name) {
  const nk::ShapeRecord* record = nk::findRecord(handle);
  return nk::centreOf(record->faces[nk_find_face(handle, name)]);
}

// A frustum of a square pyramid: 10 x 10 at z = 0, 4 x 4 at z = 10.
const double kFrustum = 10.0 / 3 * (100 + 16 + 40);
const std::set<std::string> kLoftNames = {"8:start",  "8:end",    "8:side:0",
                                          "8:side:1", "8:side:2", "8:side:3"};

TEST(Loft, SquareToSmallerSquareNamesCapsAndSidesWhateverTheOrientation) {
  const struct {
    bool reverseFirst, reverseSecond;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.reverseFirst) + std::to_string(c.reverseSecond));
    const int bottom = nvtest::storeShape(square(10, 0, c.reverseFirst), "1");
    const int top = nvtest::storeShape(square(4, 10, c.reverseSecond), "2");
    const int loft = nk_loft(bottom, "1:f1", top, "2:f1", "8");
    ASSERT_NE(loft, 0) << nk_last_error();
    EXPECT_TRUE(nk_has_solid(loft));
    EXPECT_NEAR(nk_volume(loft), kFrustum, 1e-6);
    EXPECT_EQ(nvtest::faceNames(loft), kLoftNames);
    EXPECT_NEAR(centre(loft, "8:start").Z(), 0, 1e-9);
    EXPECT_NEAR(centre(loft, "8:end").Z(), 10, 1e-9);
    // The first edge of the bottom outline runs along y = -5.
    const gp_Pnt side0 = centre(loft, "8:side:0");
    EXPECT_NEAR(side0.X(), 0, 1e-9);
    EXPECT_LT(side0.Y(), 0);
  }
}

TEST(Loft, BothProfilesMayComeFromOneShape) {
  TopoDS_Compound both;
  BRep_Builder builder;
  builder.MakeCompound(both);
  builder.Add(both, square(10, 0));
  builder.Add(both, square(4, 10));
  const int sketch = nvtest::storeShape(both, "3");
  ASSERT_NEAR(nk::centreOf(nk::findRecord(sketch)->faces[nk_find_face(sketch, "3:f2")]).Z(), 10,
              1e-9);
  // Loft from the top profile down, so the start cap is the small square.
  const int loft = nk_loft(sketch, "3:f2", sketch, "3:f1", "8");
  ASSERT_NE(loft, 0) << nk_last_error();
  EXPECT_NEAR(nk_volume(loft), kFrustum, 1e-6);
  EXPECT_EQ(nvtest::faceNames(loft), kLoftNames);
  EXPECT_NEAR(centre(loft, "8:start").Z(), 10, 1e-9);
}

TEST(Loft, FailuresReportTheirReasonAndStoreNothing) {
  const int bottom = nvtest::storeShape(square(10, 0), "1");
  const int top = nvtest::storeShape(square(4, 10), "2");
  const int sketch = nvtest::sketchOverlappingCircles();
  ASSERT_EQ(nk_face_count(sketch), 3) << nk_last_error();
  // A prism on a right triangle: its start face and the side face on the
  // triangle's first edge share that edge.
  BRepBuilderAPI_MakePolygon triangle(gp_Pnt(0, 0, 0), gp_Pnt(4, 0, 0), gp_Pnt(0, 3, 0),
                                      Standard_True);
  const int prism = nvtest::storeShape(
      BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(triangle.Wire()).Face(), gp_Vec(0, 0, 5))
          .Shape(),
      "4");
  std::string start, side;  // the faces centred at heights 0 and 2.5
  for (int f = 0; f < nk_face_count(prism); ++f) {
    const double z = nk::centreOf(nk::findRecord(prism)->faces[f]).Z();
    if (std::fabs(z) < 1e-9) start = nk_face_name(prism, f);
    if (std::fabs(z - 2.5) < 1e-9) side = nk_face_name(prism, f);
  }
  const struct {
    const char* what;
    int a;
    const char* faceA;
    int b;
    const char* faceB;
    const char* error;
  } cases[] = {
      // Profiles on one plane bound no volume, and Open CASCADE's matching of
      // their outlines crashed the program on them.
      {"two crescents of one sketch", sketch, "1:R:+2000,-1000", sketch, "1:R:+1000,-2000",
       "loft failed"},
      {"crescent and lens of one sketch", sketch, "1:R:+1000,-2000", sketch, "1:R:+1000,+2000",
       "loft failed"},
      {"a face to itself", bottom, "1:f1", bottom, "1:f1", "loft failed"},
      // Open CASCADE crashed on these too.
      {"two faces of one body that share an edge", prism, side.c_str(), prism, start.c_str(),
       "loft failed"},
      {"unknown first handle", 9999, "1:f1", top, "2:f1", "missing body"},
      {"unknown second handle", bottom, "1:f1", 9999, "2:f1", "missing body"},
      {"first face checked first", bottom, "x", top, "y", "face not found: x"},
      {"unknown second face", bottom, "1:f1", top, "nope", "face not found: nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = nvtest::probeHandle();
    EXPECT_EQ(nk_loft(c.a, c.faceA, c.b, c.faceB, "8"), 0);
    EXPECT_STREQ(nk_last_error(), c.error);
    EXPECT_EQ(nvtest::probeHandle(), before + 1);
  }
}

}  // namespace
