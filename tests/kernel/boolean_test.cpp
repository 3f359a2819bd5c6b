#include "kernel/nk.h"
#include "tests/kernel/body_shapes.h"
#include "tests/kernel/fixtures.h"
#include "tests/support/in_a_child.h"

#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// Every vertex and edge tolerance of a stored shape, in explorer order, and
// its volume: what a Boolean must leave of its inputs.
std::vector<double> tolerancesAndVolume(int handle) {
  const TopoDS_Shape& shape = nk::findRecord(handle)->shape;
  std::vector<double> values;
  for (TopExp_Explorer it(shape, TopAbs_VERTEX); it.More(); it.Next())
    values.push_back(BRep_Tool::Tolerance(TopoDS::Vertex(it.Current())));
  for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
    values.push_back(BRep_Tool::Tolerance(TopoDS::Edge(it.Current())));
  values.push_back(nk_volume(handle));
  return values;
}

// Each region of a sketch of circles pushed 7 mm along the plane's normal,
// in the sketch's face order.
std::vector<int> regionPrisms(const double plane[12], const SketchCurve* circles, int count) {
  const int sketch = nk_sketch(plane, circles, count, "5");
  std::vector<int> prisms;
  if (!sketch) return prisms;
  const double push[3] = {7 * plane[9], 7 * plane[10], 7 * plane[11]};
  for (const std::string& name : nk::findRecord(sketch)->faceNames)
    prisms.push_back(nk_extrude(sketch, name.c_str(), push, "6", ""));
  nk_release(sketch);
  return prisms;
}

TEST(Boolean, OperationCodesGiveFuseCutAndCommon) {
  const int a = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  const int b = nvtest::storeBox(5, 0, 0, 10, 10, 10);
  const struct {
    int op;
    double volume;
  } cases[] = {{0, 1500}, {1, 500}, {2, 500}, {5, 500}, {-1, 500}};
  for (const auto& c : cases) {
    const int h = nk_boolean(a, b, c.op);
    ASSERT_NE(h, 0) << nk_last_error();
    EXPECT_NEAR(nk_volume(h), c.volume, 1e-6) << "op " << c.op;
    EXPECT_TRUE(nk_has_solid(h));
    nk_release(h);
  }
  nk_release(a);
  nk_release(b);
}

// Box faces come in the order x min, x max, y min, y max, z min, z max, so a
// box stored under tag T has T:f1 at x min and T:f2 at x max.
TEST(Boolean, FuseMergesCoplanarFacesUnderTheWinningName) {
  const int a = nvtest::storeBox(0, 0, 0, 10, 10, 10, "3");
  const int b = nvtest::storeBox(10, 0, 0, 10, 10, 10, "4");
  for (auto [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
    const int h = nk_boolean(first, second, 0);
    ASSERT_NE(h, 0) << nk_last_error();
    EXPECT_EQ(nvtest::faceNames(h),
              (std::set<std::string>{"3:f1", "4:f2", "3:f3", "3:f4", "3:f5", "3:f6"}));
    EXPECT_NEAR(nk_volume(h), 2000, 1e-6);
    // The merged faces leave no edges between the two boxes: a plain box's 12.
    EXPECT_EQ(nk_edge_count(h), 12);
    nk_release(h);
  }
  nk_release(a);
  nk_release(b);
}

TEST(Boolean, CutCarriesNamesOfBothInputs) {
  const int block = nvtest::storeBox(0, 0, 0, 10, 10, 10, "3");
  // A corner notch through the whole height: the tool's x min and y min
  // faces become the notch walls.
  const int notch = nvtest::storeBox(5, 5, -1, 10, 10, 12, "4");
  const int h = nk_boolean(block, notch, 1);
  ASSERT_NE(h, 0) << nk_last_error();
  EXPECT_NEAR(nk_volume(h), 750, 1e-6);
  EXPECT_EQ(nvtest::faceNames(h), (std::set<std::string>{"3:f1", "3:f2", "3:f3", "3:f4", "3:f5", "3:f6",
                                                 "4:f1", "4:f3"}));
  nk_release(h);
  nk_release(block);
  nk_release(notch);
}

TEST(Boolean, SplitFaceKeepsItsNameOnBothPieces) {
  const int bar = nvtest::storeBox(0, 0, 0, 30, 10, 10, "3");
  const int slot = nvtest::storeBox(10, -1, 5, 10, 12, 10, "4");
  const int h = nk_boolean(bar, slot, 1);
  ASSERT_NE(h, 0) << nk_last_error();
  EXPECT_NEAR(nk_volume(h), 2500, 1e-6);
  // The top is cut in two: the piece with the smaller x keeps the name.
  for (auto [name, x] : {std::pair{"3:f6", 5.0}, std::pair{"3:f6#1", 25.0}}) {
    double f[12];
    ASSERT_TRUE(nk_face_frame(h, nk_find_face(h, name), f)) << name;
    EXPECT_NEAR(f[0], x, 1e-9);
    EXPECT_NEAR(f[2], 10, 1e-9);
  }
  nk_release(h);
  nk_release(bar);
  nk_release(slot);
}

// What a push/pull on a body face does: extrude the face with its own name
// as the end name and join the prism to the body. The body keeps its names.
TEST(Boolean, PushedFaceKeepsItsNameAfterTheJoin) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "2");
  const double up[3] = {0, 0, 5};
  const int prism = nk_extrude(box, "2:f6", up, "7", "2:f6");
  ASSERT_NE(prism, 0) << nk_last_error();
  const int joined = nk_boolean(box, prism, 0);
  ASSERT_NE(joined, 0) << nk_last_error();
  EXPECT_NEAR(nk_volume(joined), 1500, 1e-6);
  EXPECT_EQ(nvtest::faceNames(joined), nvtest::faceNames(box));
  double f[12];
  ASSERT_TRUE(nk_face_frame(joined, nk_find_face(joined, "2:f6"), f));
  EXPECT_NEAR(f[2], 15, 1e-9);
  nk_release(joined);
  nk_release(prism);
  nk_release(box);
}

TEST(Boolean, CommonOfApartShapesIsEmptyNotAFailure) {
  const int a = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  const int b = nvtest::storeBox(5, 5, 5, 1, 1, 1);
  const int h = nk_boolean(a, b, 2);
  ASSERT_NE(h, 0) << nk_last_error();
  EXPECT_EQ(nk_volume(h), 0);
  EXPECT_EQ(nk_face_count(h), 0);
  EXPECT_FALSE(nk_has_solid(h));
  nk_release(h);
  nk_release(a);
  nk_release(b);
}

TEST(Boolean, UnknownHandleIsAMissingBodyAndUsesUpNoHandle) {
  const int a = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  for (auto [first, second] : {std::pair{a, 0}, std::pair{0, a}, std::pair{a + 500, a}}) {
    nk::setLastError("");
    EXPECT_EQ(nk_boolean(first, second, 0), 0);
    EXPECT_STREQ(nk_last_error(), "missing body");
  }
  const int next = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(next, a + 1);
  nk_release(next);
  nk_release(a);
}

// The side a prism sweeps from the end of a rounded edge lies on the
// rounding's cylinder, at one end of each rounding with angles that reach
// the end of the turn (3/2 pi to 2 pi): merged with the rounding, it must
// give one face, whichever end and whichever rounding.
TEST(Boolean, APrismFromTheEndOfARoundedEdgeJoinsAndCutsWithTheRounding) {
  const nv::BodyPtr block = nvtest::box({0, 0, 0}, {30, 25, 15});
  ASSERT_TRUE(block);
  // Each top edge of the block with the two side faces its rounding ends on,
  // and the width of those faces.
  const struct {
    const char* edge;
    const char* ends[2];
    double width;
  } roundings[] = {
      {"2:end|2:side:1:E:1000", {"2:side:1:E:1001", "2:side:1:E:1003"}, 25},
      {"2:end|2:side:1:E:1001", {"2:side:1:E:1000", "2:side:1:E:1002"}, 30},
      {"2:end|2:side:1:E:1002", {"2:side:1:E:1001", "2:side:1:E:1003"}, 25},
      {"2:end|2:side:1:E:1003", {"2:side:1:E:1000", "2:side:1:E:1002"}, 30},
  };
  const double radius = 3;
  for (const auto& rounding : roundings) {
    const nv::BodyPtr rounded = block->fillet({rounding.edge}, radius, "3");
    ASSERT_TRUE(rounded) << nv::Body::kernelError();
    const double endArea = rounding.width * 15 - (1 - std::acos(-1.0) / 4) * radius * radius;
    for (const char* end : rounding.ends) {
      for (double distance : {1.0, -1.0}) {
        SCOPED_TRACE(std::string(rounding.edge) + " pushing " + end + " by " +
                     std::to_string(distance));
        nv::Plane frame;
        ASSERT_TRUE(rounded->facePlane(rounded->faceIndex(end), frame));
        const nv::BodyPtr prism = rounded->extrude(end, distance * frame.n, "4", end);
        ASSERT_TRUE(prism) << nv::Body::kernelError();
        const nv::BodyPtr result = rounded->boolean(*prism, distance > 0 ? 0 : 1);
        ASSERT_TRUE(result) << nv::Body::kernelError();
        EXPECT_NEAR(result->volume(), rounded->volume() + distance * endArea, 1e-6);
        // Every side of the prism merged into the face it continues.
        EXPECT_EQ(result->faceCount(), rounded->faceCount());
        EXPECT_GE(result->faceIndex(end), 0);
      }
    }
  }
}

TEST(Boolean, AFuseThatWouldLoseBothShapesFails) {
  // A prism about as thin as the Boolean's fuzzy value fuses into nothing.
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "2");
  const double thin[3] = {1e-6, 0, 0};
  const int prism = nk_extrude(box, "2:f2", thin, "7", "2:f2");
  ASSERT_NE(prism, 0) << nk_last_error();
  const int next = nvtest::probeHandle();
  EXPECT_EQ(nk_boolean(box, prism, 0), 0);
  EXPECT_STREQ(nk_last_error(), "boolean failed");
  EXPECT_EQ(nvtest::probeHandle(), next + 1);
  nk_release(prism);
  nk_release(box);
}

// A box whose corners lie 5e-7 mm off a face of the other, inside the fuzzy
// value: the operation glues them by raising tolerances, which it must do
// on copies.
TEST(Boolean, LeavesItsInputsAsTheyWere) {
  const double gap = 5e-7;
  const struct {
    int op;
    double volume;
  } cases[] = {{0, 1250}, {1, 1000}, {2, 0}};
  for (const auto& c : cases) {
    for (bool reversed : {false, true}) {
      const int block = nvtest::storeBox(0, 0, 0, 10, 10, 10);
      const int side = nvtest::storeBox(10 + gap, 2, 2 + gap, 10, 5, 5);
      const int a = reversed ? side : block, b = reversed ? block : side;
      const std::vector<double> first = tolerancesAndVolume(a), second = tolerancesAndVolume(b);
      const int h = nk_boolean(a, b, c.op);
      ASSERT_NE(h, 0) << nk_last_error();
      const double volume = c.op == 1 && reversed ? 250 : c.volume;
      EXPECT_NEAR(nk_volume(h), volume, 1e-4) << "op " << c.op;
      EXPECT_EQ(tolerancesAndVolume(a), first) << "op " << c.op << (reversed ? ", reversed" : "");
      EXPECT_EQ(tolerancesAndVolume(b), second) << "op " << c.op << (reversed ? ", reversed" : "");
      for (int handle : {h, a, b}) nk_release(handle);
    }
  }
}

// Three circles touching at one point, one of them 5.5e-6 mm off it, at a
// size of 0.05 mm on a slanted plane: four regions, one a sliver. Fusing
// the prisms in a chain must leave each as it was, so that fusing two of
// them afterwards does what it does in a fresh process, without end.
TEST(Boolean, FusingRegionPrismsInAChainLeavesThemForLaterFuses) {
  const double plane[12] = {69.737161700033624, -35.068730207082709, -96.764126532984861,
                            -0.42242177060084152, 0.90639938643097617, 0,
                            0.11449088796669743, 0.053357762964723568, 0.99199031532772419,
                            0.89913941315851964, 0.41903830541962428, -0.1263139513118107};
  const SketchCurve circles[] = {
      {2, 1000, {0.0089062990670947442, 0.093440401682915578}, {0.025, 0}, {0, 0}},
      {2, 2000, {-0.037284372035888635, 0.093557787989568528}, {0.021185361337958855, 0}, {0, 0}},
      {2, 3000, {-0.024997584147089063, 0.09352656305569218}, {0.0089039926967779577, 0}, {0, 0}}};
  const int status = nvtest::inAChild(60, [&] {
    const std::vector<int> prisms = regionPrisms(plane, circles, 3);
    if (prisms.size() != 4 || std::count(prisms.begin(), prisms.end(), 0)) return 2;
    std::vector<std::vector<double>> before;
    for (int prism : prisms) before.push_back(tolerancesAndVolume(prism));
    int chain = prisms[0];
    for (size_t i = 1; i < prisms.size(); ++i)
      if (!(chain = nk_boolean(chain, prisms[i], 0))) return 3;
    for (size_t i = 0; i < prisms.size(); ++i)
      if (tolerancesAndVolume(prisms[i]) != before[i]) return 4;
    const int pair = nk_boolean(prisms[1], prisms[2], 0);
    const double both = before[1].back() + before[2].back();
    return pair && std::fabs(nk_volume(pair) - both) <= 1e-9 * both ? 0 : 5;
  });
  // 2: no four prisms, 3: a fuse of the chain failed, 4: the chain changed a
  // prism, 5: the later fuse went wrong, nvtest::kRanOutOfTime: it hung.
  EXPECT_EQ(status, 0);
}

// Three circles touching inside one another at one point, the middle one
// 7e-6 mm off it: Open CASCADE fused the prism of the ring between the two
// inner circles with that of the smallest disc into the ring alone and
// called it done. A fuse never holds less than its larger input; one that
// does is a failure.
TEST(Boolean, AFuseThatLosesAnInputFailsRatherThanSucceeds) {
  const double plane[12] = {0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0, -1};
  const SketchCurve circles[] = {
      {2, 1000, {93.319185072671715, 123.11646530937423}, {26.07045068377019, 0}, {0, 0}},
      {2, 2000, {88.232540123541881, 112.01790405246112}, {13.861764480416412, 0}, {0, 0}},
      {2, 3000, {86.702261817179263, 108.67898661412168}, {10.188867336871933, 0}, {0, 0}}};
  const std::vector<int> prisms = regionPrisms(plane, circles, 3);
  ASSERT_EQ(prisms.size(), 3u);
  // The outer ring, the inner ring and the smallest disc.
  const int ring = prisms[1], disc = prisms[2];
  ASSERT_TRUE(ring && disc) << nk_last_error();
  const double both = nk_volume(ring) + nk_volume(disc);
  for (auto [first, second] : {std::pair{ring, disc}, std::pair{disc, ring}}) {
    nk::setLastError("");
    const int h = nk_boolean(first, second, 0);
    if (h) {
      EXPECT_NEAR(nk_volume(h), both, 1e-6 * both);
    } else {
      EXPECT_STREQ(nk_last_error(), "boolean failed");
    }
    nk_release(h);
  }
  for (int prism : prisms) nk_release(prism);
}

}  // namespace
