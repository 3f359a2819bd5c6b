/*
 * Checks nk_extrude, which sweeps a named face of a stored body along a vector and stores the
 * prism under a new handle. The source is either a hand-built region with sketch names or a face
 * of a box. Each prism is read back through its handle for volume and face names, in some tests
 * also for face frames, and the side names must lead back to the edges they were swept from.
 */
#include "kernel/nk.h"
#include "tests/kernel/fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A 10 x 10 square region on the XY plane as a sketch stores it: the face
// named under tag 5, its edges after the drawn curves 5:E:1000 to 5:E:1003.
int storeRegion() {
  const TopoDS_Wire wire = BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0),
                                                      gp_Pnt(10, 10, 0), gp_Pnt(0, 10, 0), true)
                               .Wire();
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire).Face();
  nk::NameMap faces, edges;
  faces.Bind(face, "5:R:region");
  TopTools_IndexedMapOfShape edgeMap;
  TopExp::MapShapes(face, TopAbs_EDGE, edgeMap);
  // The map counts from 1, so the first edge gets 999 + 1 = 1000 and the fourth 1003.
  for (int i = 1; i <= edgeMap.Extent(); ++i)
    edges.Bind(edgeMap(i), "5:E:" + std::to_string(999 + i));
  return nk::storeRecord(nk::buildShapeRecord(face, faces, "5", &edges));
}

// z of the face's centre and of its normal.
std::pair<double, double> heightAndNormalZ(int h, const std::string& name) {
  // Four triples: centre, x axis, y axis, normal. Index 2 is therefore the centre's z and 11 the
  // normal's z.
  double f[12];
  EXPECT_TRUE(nk_face_frame(h, nk_find_face(h, name.c_str()), f));
  return {f[2], f[11]};
}

TEST(Extrude, RegionGetsStartEndAndSideNames) {
  const int region = storeRegion();
  const double up[3] = {0, 0, 4};
  const struct {
    const char* endName;
    // A null and an empty end name both fall back to the tag plus ":end"; any other name is taken
    // as it stands.
    std::string expected;
  } cases[] = {{nullptr, "7:end"}, {"", "7:end"}, {"3:f2", "3:f2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const int prism = nk_extrude(region, "5:R:region", up, "7", c.endName);
    ASSERT_NE(prism, 0) << nk_last_error();
    EXPECT_TRUE(nk_has_solid(prism));
    EXPECT_NEAR(nk_volume(prism), 400, 1e-6);
    EXPECT_EQ(nvtest::faceNames(prism),
              (std::set<std::string>{"7:start", c.expected, "7:side:5:E:1000", "7:side:5:E:1001",
                                     "7:side:5:E:1002", "7:side:5:E:1003"}));
    // The start face looks down, out of the prism and against the sweep. These pairs are compared
    // exactly, without a tolerance.
    EXPECT_EQ(heightAndNormalZ(prism, "7:start"), std::make_pair(0.0, -1.0));
    EXPECT_EQ(heightAndNormalZ(prism, c.expected), std::make_pair(4.0, 1.0));
    nk_release(prism);
  }
  nk_release(region);
}

TEST(Extrude, BodyFaceSidesAreNamedAfterTheBodysEdges) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 20, 30, "2");
  const int top = 5;  // the face at z = 30
  double f[12];
  ASSERT_TRUE(nk_face_frame(box, top, f));
  ASSERT_EQ(f[11], 1.0);
  const std::string topName = nk_face_name(box, top);

  int edges[8];
  // The count is asserted before the entries are read, because the array starts uninitialised.
  ASSERT_EQ(nk_face_edges(box, top, edges, 8), 4);
  std::set<std::string> expected = {"9:start", topName};
  for (int e : {edges[0], edges[1], edges[2], edges[3]})
    expected.insert("9:side:" + std::string(nk_edge_name(box, e)));

  const double up[3] = {0, 0, 5};
  // Passing the source face's own name as the end name lets the moved face keep it, while the face
  // left behind becomes 9:start.
  const int prism = nk_extrude(box, topName.c_str(), up, "9", topName.c_str());
  ASSERT_NE(prism, 0) << nk_last_error();
  EXPECT_EQ(nvtest::faceNames(prism), expected);
  EXPECT_NEAR(nk_volume(prism), 1000, 1e-6);
  nk_release(prism);
  nk_release(box);
}

TEST(Extrude, VolumeIsNeverNegative) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 20, 30);
  const std::string top = nk_face_name(box, 5);
  // The top face measures 10 x 20 = 200, so the volume is 200 times the size of the vector's z:
  // the slanted case gives 200 * 4 = 800.
  const struct {
    double vector[3];
    double volume;
  } cases[] = {
      {{0, 0, 5}, 1000},    // along the face's normal
      {{0, 0, -5}, 1000},   // against it, into the box
      {{3, 0, -4}, 800},    // slanted: only the normal part counts
      {{0, 0, 1e-3}, 0.2},  // thin
  };
  for (const auto& c : cases) {
    const int prism = nk_extrude(box, top.c_str(), c.vector, "4", "");
    ASSERT_NE(prism, 0) << nk_last_error();
    EXPECT_NEAR(nk_volume(prism), c.volume, 1e-6) << c.vector[0] << " " << c.vector[2];
    nk_release(prism);
  }
  nk_release(box);
}

TEST(Extrude, FailuresReportAndUseUpNoHandle) {
  const int region = storeRegion();
  const double up[3] = {0, 0, 1};
  const double tiny[3] = {0, 0, 5e-8};
  const struct {
    int handle;
    const char* face;
    const double* vector;
    const char* error;
  } cases[] = {
      {0, "5:R:region", up, "missing body"},
      {region + 1000, "5:R:region", up, "missing body"},
      {region, "nope", up, "face not found: nope"},
      {region, "nope", tiny, "face not found: nope"},  // the face is looked up first
      {region, "5:R:region", tiny, "zero distance"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nk_extrude(c.handle, c.face, c.vector, "7", ""), 0);
    EXPECT_STREQ(nk_last_error(), c.error);
  }
  // Handles are given out consecutively, so the next body getting region + 1 proves that none of
  // the failed calls took one.
  const int next = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(next, region + 1);
  nk_release(next);

  // Just long enough to be attempted.
  nk::setLastError("");
  const double shortest[3] = {0, 0, 1e-7};
  // Only the reason is checked, not whether a prism results. The error was cleared above because
  // the last case left "zero distance" behind.
  nk_release(nk_extrude(region, "5:R:region", shortest, "7", ""));
  EXPECT_STRNE(nk_last_error(), "zero distance");
  nk_release(region);
}

}  // namespace
