/*
 * Exercises nk_shell, which hollows a solid inwards by a wall thickness and leaves the named faces
 * open. Faces are looked up by the position of their centre rather than by index, so the checks
 * tie each name to a place in space. Expected volumes are the outer box less the cavity. Failing
 * calls must return 0, set the error text and use up no handle.
 */
#include "tests/kernel/fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The name of the face whose centre is at p ("" when none is).
std::string nameAt(int handle, const gp_Pnt& p) {
  // The handle must belong to a stored shape, since the record is read straight away.
  const nk::ShapeRecord* record = nk::findRecord(handle);
  for (size_t i = 0; i < record->faces.size(); ++i)
    if (nk::centreOf(record->faces[i]).Distance(p) < 1e-6) return record->faceNames[i];
  return "";
}

// Measures a bare shape, so the members of a compound can be checked one by one without handles of
// their own.
double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

TEST(Shell, OpenTopBoxKeepsOuterNamesAndMarksInnerWalls) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  // Everything below relies on f6 being the top, so stop here if the numbering differs.
  ASSERT_EQ(nameAt(box, gp_Pnt(5, 5, 10)), "1:f6");
  const char* top[] = {"1:f6"};
  const int shelled = nk_shell(box, top, 1, 2, "7");
  ASSERT_NE(shelled, 0) << nk_last_error();
  // The cavity is 10 - 2*2 = 6 wide both ways and, open at the top, 10 - 2 = 8 deep, which leaves
  // 1000 - 288 = 712.
  EXPECT_NEAR(nk_volume(shelled), 1000 - 6 * 6 * 8, 1e-6);

  // Outer walls stay where they were; the rim left of the top keeps its name;
  // each inner wall is named after the outer wall it is offset from.
  const struct {
    // The cavity runs from z = 2 to 10, so its side walls have their centres at z = 6. The rim is
    // a symmetric ring, so its centre is still that of the old top.
    gp_Pnt centre;
    const char* name;
  } expected[] = {
      {{0, 5, 5}, "1:f1"},    {{10, 5, 5}, "1:f2"},   {{5, 0, 5}, "1:f3"},
      {{5, 10, 5}, "1:f4"},   {{5, 5, 0}, "1:f5"},    {{5, 5, 10}, "1:f6"},
      {{2, 5, 6}, "1:f1~in"}, {{8, 5, 6}, "1:f2~in"}, {{5, 2, 6}, "1:f3~in"},
      {{5, 8, 6}, "1:f4~in"}, {{5, 5, 2}, "1:f5~in"},
  };
  // Five outer walls, five inner walls and the rim.
  EXPECT_EQ(nk_face_count(shelled), 11);
  for (const auto& face : expected) EXPECT_EQ(nameAt(shelled, face.centre), face.name);
}

TEST(Shell, VolumeFollowsOpenedFacesAndThickness) {
  const struct {
    std::vector<const char*> opened;
    double thickness;
    // An opened face takes no wall off the cavity: with f2 (x = 10) open as well, the cavity
    // reaches from x = 2 to 10 and measures 8 x 6 x 8.
    double volume;
  } cases[] = {
      {{"1:f6"}, 2, 1000 - 6 * 6 * 8},
      {{"1:f6"}, 1, 1000 - 8 * 8 * 9},
      {{"1:f6", "1:f2"}, 2, 1000 - 8 * 6 * 8},
  };
  // One box serves every case, so nk_shell must leave its source as it was.
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  for (const auto& c : cases) {
    const int shelled =
        nk_shell(box, c.opened.data(), static_cast<int>(c.opened.size()), c.thickness, "7");
    ASSERT_NE(shelled, 0) << nk_last_error();
    EXPECT_NEAR(nk_volume(shelled), c.volume, 1e-6);
  }
}

TEST(Shell, OnlyTheSolidHoldingTheFirstFaceIsShelled) {
  TopoDS_Compound pair;
  BRep_Builder builder;
  builder.MakeCompound(pair);
  builder.Add(pair, BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 10, 10, 10).Shape());
  builder.Add(pair, BRepPrimAPI_MakeBox(gp_Pnt(20, 0, 0), 10, 10, 10).Shape());
  const int both = nvtest::storeShape(pair, "1");
  // Names are looked up by position, so the test assumes nothing about how faces are numbered
  // across the two solids.
  const std::string secondTop = nameAt(both, gp_Pnt(25, 5, 10));
  const std::string firstSide = nameAt(both, gp_Pnt(0, 5, 5));
  ASSERT_FALSE(secondTop.empty());

  const char* opened[] = {secondTop.c_str()};
  const int shelled = nk_shell(both, opened, 1, 2, "7");
  ASSERT_NE(shelled, 0) << nk_last_error();

  // The shelled solid comes first, the untouched one after it.
  const TopoDS_Shape& result = nk::findRecord(shelled)->shape;
  ASSERT_EQ(result.ShapeType(), TopAbs_COMPOUND);
  std::vector<double> volumes;
  for (TopoDS_Iterator it(result); it.More(); it.Next()) volumes.push_back(volumeOf(it.Value()));
  ASSERT_EQ(volumes.size(), 2u);
  // The solid added second now leads: 1000 - 6 * 6 * 8 = 712.
  EXPECT_NEAR(volumes[0], 712, 1e-6);
  EXPECT_NEAR(volumes[1], 1000, 1e-6);
  EXPECT_EQ(nameAt(shelled, gp_Pnt(0, 5, 5)), firstSide);
  EXPECT_EQ(nameAt(shelled, gp_Pnt(25, 5, 10)), secondTop);
}

TEST(Shell, FailuresReportTheirReasonAndStoreNothing) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  const int region =
      nvtest::storeShape(BRepBuilderAPI_MakeFace(gp_Pln(), 0, 10, 0, 10).Shape(), "3");
  const struct {
    const char* what;
    int handle;
    const char* face;
    // Walls of 6 on opposite sides would need 12 of the box's 10, so no cavity is left.
    double thickness;
    const char* error;
  } cases[] = {
      {"unknown handle", 9999, "1:f6", 2, "missing body"},
      {"unknown face", box, "nope", 2, "face not found: nope"},
      {"face without a solid", region, "3:f1", 2, "shell needs a solid"},
      {"wall too thick", box, "1:f6", 6, "shell failed: try a thinner wall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = nvtest::probeHandle();
    const char* opened[] = {c.face};
    EXPECT_EQ(nk_shell(c.handle, opened, 1, c.thickness, "7"), 0);
    EXPECT_STREQ(nk_last_error(), c.error);
    // Each probe takes the next handle, so a failed call that used one up would make this before +
    // 2.
    EXPECT_EQ(nvtest::probeHandle(), before + 1);
  }
}

}  // namespace
