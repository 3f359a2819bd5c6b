#include "kernel/boolean_check.h"
#include "kernel/nk.h"
#include "tests/kernel/body_shapes.h"
#include "tests/kernel/fixtures.h"
#include "tests/kernel/own_boolean.h"
#include "tests/support/in_a_child.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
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

// Three circles of radii 2.56 r, 1.36 r and r inside one another, their
// centres along `direction` from the origin of the ground: the outer two
// touching at the origin, the smallest `off` mm from it. The ring between
// the two inner circles pushed 7 mm up, tagged 6, and the smallest circle
// drawn again on the ring's top and pushed 7 mm down, tagged 8: a disc
// that fills the ring's hole. Open CASCADE glues the disc into the ring
// wherever a tolerance raised near the touching point covers the gap, and
// drops it.
struct TouchingDrawing {
  int ring = 0, disc = 0;
  double ringVolume = 0, discVolume = 0, union_ = 0;
};

TouchingDrawing touchingDrawing(double r, double off, double degrees) {
  const double a = degrees * std::acos(-1.0) / 180, c = std::cos(a), s = std::sin(a);
  const double radii[] = {2.56 * r, 1.36 * r, r};
  const double centres[] = {radii[0], radii[1], r + off};
  SketchCurve circles[3];
  for (int i = 0; i < 3; ++i)
    circles[i] =
        SketchCurve{2, 1000 * (i + 1), {centres[i] * c, centres[i] * s}, {radii[i], 0}, {0, 0}};
  const double ground[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  TouchingDrawing d;
  const double pi = std::acos(-1.0);
  d.ringVolume = 7 * pi * (radii[1] * radii[1] - r * r);
  d.discVolume = 7 * pi * r * r;
  d.union_ = 7 * pi * radii[1] * radii[1];
  for (int prism : regionPrisms(ground, circles, 3)) {
    if (!d.ring && std::fabs(nk_volume(prism) - d.ringVolume) < 1e-6 * d.ringVolume)
      d.ring = prism;
    else
      nk_release(prism);
  }
  const double top[12] = {0, 0, 7, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int sketch = nk_sketch(top, &circles[2], 1, "7");
  if (sketch) {
    const double down[3] = {0, 0, -7};
    d.disc = nk_extrude(sketch, nk_face_name(sketch, 0), down, "8", "");
    nk_release(sketch);
  }
  return d;
}

// The shape of a stored record with the tolerance of its vertices at the
// points raised to `tolerance`, and of the edges between two of them,
// stored anew: the tolerance a touching point's vertex and the edge a
// prism sweeps from it were given, whatever gave it.
int withToleranceRaisedAt(int handle, const std::vector<gp_Pnt>& points, double tolerance) {
  const TopoDS_Shape shape = BRepBuilderAPI_Copy(nk::findRecord(handle)->shape).Shape();
  BRep_Builder builder;
  TopTools_MapOfShape raised;
  for (TopExp_Explorer it(shape, TopAbs_VERTEX); it.More(); it.Next()) {
    const TopoDS_Vertex& vertex = TopoDS::Vertex(it.Current());
    for (const gp_Pnt& point : points)
      if (BRep_Tool::Pnt(vertex).Distance(point) < 1e-6 && raised.Add(vertex))
        builder.UpdateVertex(vertex, tolerance);
  }
  for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) {
    TopoDS_Vertex first, last;
    TopExp::Vertices(TopoDS::Edge(it.Current()), first, last);
    if (!first.IsSame(last) && raised.Contains(first) && raised.Contains(last))
      builder.UpdateEdge(TopoDS::Edge(it.Current()), tolerance);
  }
  return nvtest::storeShape(shape, "6");
}

// A fuse whose result lost an input, either way round, fails with "boolean
// failed"; one that succeeds holds the union of both, within `relative` of
// its volume (the gluing within a raised tolerance moves a band that thin).
void expectUnionOrFailure(int ring, int disc, double union_, double relative,
                          const std::string& what) {
  for (auto [first, second] : {std::pair{ring, disc}, std::pair{disc, ring}}) {
    nk::setLastError("");
    const int h = nk_boolean(first, second, 0);
    if (h) {
      EXPECT_NEAR(nk_volume(h), union_, relative * union_) << what;
    } else {
      EXPECT_STREQ(nk_last_error(), "boolean failed") << what;
    }
    nk_release(h);
  }
}

// The drawing at the sizes and offsets where Open CASCADE lost the disc:
// as the sketch draws it, and with the touching point's tolerance raised
// to what it was then, 2.43e-4 mm, and to 0.022 mm, what circles of radius
// 50 gave. With the tolerance raised the fuse must not come back as the
// ring alone; some rows must still show Open CASCADE losing the disc, or
// the table no longer shows the fault.
TEST(Boolean, AFuseThatLosesAnInputFailsRatherThanSucceeds) {
  {
    // Where it was first seen: the middle circle 7e-6 mm off the touching
    // point, on a plane facing down; the ring then held less than the disc.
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
    expectUnionOrFailure(ring, disc, nk_volume(ring) + nk_volume(disc), 1e-6, "first seen");
    for (int prism : prisms) nk_release(prism);
  }
  int lostByOwnFuse = 0;
  for (double r = 3; r <= 9; r += 1)
    for (double off : {7.09e-6, 1e-4})
      for (double degrees : {0.0, 65.5}) {
        const std::string what = "radius " + std::to_string(r) + ", " + std::to_string(off) +
                                 " off at " + std::to_string(degrees) + " degrees";
        const TouchingDrawing d = touchingDrawing(r, off, degrees);
        ASSERT_TRUE(d.ring && d.disc) << what << ": " << nk_last_error();
        ASSERT_NEAR(nk_volume(d.disc), d.discVolume, 1e-9 * d.discVolume);
        expectUnionOrFailure(d.ring, d.disc, d.union_, 1e-4, what);
        for (double tolerance : {2.43e-4, 0.022}) {
          const int raised = withToleranceRaisedAt(d.ring, {{0, 0, 0}, {0, 0, 7}}, tolerance);
          expectUnionOrFailure(raised, d.disc, d.union_, 1e-4,
                               what + ", tolerance " + std::to_string(tolerance));
          if (const auto own = nvtest::ownBooleanVolume(nk::findRecord(raised)->shape,
                                                        nk::findRecord(d.disc)->shape, 0))
            lostByOwnFuse += std::fabs(*own - d.ringVolume) < 1e-4 * d.ringVolume;
          nk_release(raised);
        }
        nk_release(d.ring);
        nk_release(d.disc);
      }
  EXPECT_GT(lostByOwnFuse, 0);
}

// Results that keep all of both inputs, with inputs that touch at a face,
// an edge, a point or a line, share faces, nest, or leave walls 0.02 mm
// thick: each operation either way round gives its closed-form volume, at
// the origin and moved onto a slanted axis.
TEST(Boolean, TouchingNestedAndThinInputsCombineToTheirClosedForms) {
  const double pi = std::acos(-1.0);
  const auto box = [](double x, double y, double z, double dx, double dy, double dz) {
    return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
  };
  const auto rod = [](gp_Pnt base, gp_Dir axis, double radius, double length) {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(base, axis), radius, length).Shape();
  };
  const TopoDS_Shape block = box(0, 0, 0, 10, 10, 10);
  const double hollow = 9.96 * 9.96 * 9.99;
  const struct {
    const char* what;
    TopoDS_Shape a, b;
    double common;
  } cases[] = {
      {"sharing a face", block, box(10, 0, 0, 10, 10, 10), 0},
      {"touching along an edge", block, box(10, 10, 0, 10, 10, 10), 0},
      {"touching at a corner", block, box(10, 10, 10, 10, 10, 10), 0},
      {"overlapping with faces in common", block, box(5, 0, 0, 10, 10, 10), 500},
      {"the same", block, box(0, 0, 0, 10, 10, 10), 1000},
      {"nested", block, box(2, 2, 2, 3, 3, 3), 27},
      {"nested on a face", block, box(0, 2, 2, 3, 3, 3), 27},
      {"a rod against a side", block, rod({5, -3, 0}, {0, 0, 1}, 3, 10), 0},
      {"a rod lying on the top", block, rod({-2, 5, 12}, {1, 0, 0}, 2, 14), 0},
      {"a rod through", block, rod({5, 5, -5}, {0, 0, 1}, 3, 20), pi * 9 * 10},
      {"a plate 0.02 thick on a side", block, box(10, 0, 0, 0.02, 10, 10), 0},
      {"a plate 0.02 thick inside a side", block, box(9.98, 0, 0, 0.02, 10, 10), 2},
      {"hollowed to walls 0.02 thick", block, box(0.02, 0.02, 0.01, 9.96, 9.96, 10), hollow},
      {"a pocket leaving a wall 0.02 thick", block, box(-1, 2, 2, 10.98, 6, 6), 9.98 * 36},
  };
  gp_Trsf slanted;
  slanted.SetRotation(gp_Ax1(gp_Pnt(1, 2, 3), gp_Dir(0.3, -0.5, 0.8)), 0.7);
  slanted.SetTranslationPart(gp_Vec(-31.5, 12.25, 7.125));
  for (const gp_Trsf& placed : {gp_Trsf(), slanted})
    for (const auto& c : cases) {
      const int a = nvtest::storeShape(BRepBuilderAPI_Transform(c.a, placed, true).Shape(), "3");
      const int b = nvtest::storeShape(BRepBuilderAPI_Transform(c.b, placed, true).Shape(), "4");
      const double va = nk_volume(a), vb = nk_volume(b);
      const struct {
        int first, second, op;
        double volume;
      } operations[] = {{a, b, 0, va + vb - c.common}, {b, a, 0, va + vb - c.common},
                        {a, b, 1, va - c.common},      {b, a, 1, vb - c.common},
                        {a, b, 2, c.common},           {b, a, 2, c.common}};
      for (const auto& o : operations) {
        const int h = nk_boolean(o.first, o.second, o.op);
        const std::string what = std::string(c.what) + ", op " + std::to_string(o.op) +
                                 (o.first == a ? "" : ", the other way round") +
                                 (placed.Form() == gp_Identity ? "" : ", slanted");
        ASSERT_NE(h, 0) << what << ": " << nk_last_error();
        EXPECT_NEAR(nk_volume(h), o.volume, 1e-6 * std::max(1.0, o.volume)) << what;
        nk_release(h);
      }
      nk_release(a);
      nk_release(b);
    }
}

// Seeded random pairs of boxes whose sides fall on a coarse grid, some
// moved 0.02 mm off it, so that they share faces, touch at edges and
// corners, nest and leave thin walls, turned and moved off the axes as a
// pair: every operation either way round gives its closed-form volume.
TEST(Boolean, RandomBoxesOnAGridCombineToTheirClosedForms) {
  std::mt19937 random(20261218);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto real = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const double grid[] = {0, 2.5, 5, 7.5, 10};
  const double nudges[] = {0, 0, 0, 0.02, -0.02};
  const auto span = [&](double& low, double& high) {
    int a = pick(5), b = pick(5);
    while (a == b) b = pick(5);
    low = grid[std::min(a, b)] + nudges[pick(5)];
    high = grid[std::max(a, b)] + nudges[pick(5)];
  };
  for (int pair = 0; pair < 40; ++pair) {
    double lo[2][3], hi[2][3];
    for (int box : {0, 1})
      for (int axis = 0; axis < 3; ++axis) span(lo[box][axis], hi[box][axis]);
    double common = 1;
    for (int axis = 0; axis < 3; ++axis)
      common *= std::max(0.0, std::min(hi[0][axis], hi[1][axis]) -
                                  std::max(lo[0][axis], lo[1][axis]));
    gp_Trsf placed;
    placed.SetRotation(gp_Ax1(gp::Origin(), gp_Dir(real(-1, 1), real(-1, 1), real(0.1, 1))),
                       real(0, 6.28));
    placed.SetTranslationPart(gp_Vec(real(-50, 50), real(-50, 50), real(-50, 50)));
    int handles[2];
    double volumes[2];
    for (int box : {0, 1}) {
      const TopoDS_Shape shape =
          BRepPrimAPI_MakeBox(gp_Pnt(lo[box][0], lo[box][1], lo[box][2]),
                              gp_Pnt(hi[box][0], hi[box][1], hi[box][2])).Shape();
      handles[box] = nvtest::storeShape(BRepBuilderAPI_Transform(shape, placed, true).Shape());
      volumes[box] = 1;
      for (int axis = 0; axis < 3; ++axis) volumes[box] *= hi[box][axis] - lo[box][axis];
    }
    for (int first : {0, 1})
      for (int op : {0, 1, 2}) {
        const double wanted = op == 0   ? volumes[0] + volumes[1] - common
                              : op == 1 ? volumes[first] - common
                                        : common;
        const int h = nk_boolean(handles[first], handles[1 - first], op);
        ASSERT_NE(h, 0) << "pair " << pair << ", op " << op << ", first " << first << ": "
                        << nk_last_error();
        EXPECT_NEAR(nk_volume(h), wanted, 1e-6 * std::max(1.0, wanted))
            << "pair " << pair << ", op " << op << ", first " << first;
        nk_release(h);
      }
    for (int h : handles) nk_release(h);
  }
}

// The check itself, handed results that lost an input: a fuse that is one
// input alone, a cut that ignored its tool or lost what lies outside it, a
// common that lost the input nested in the other. Each is refused, and the
// true result of the same inputs passes.
TEST(Boolean, AResultThatLostAnInputIsImpossible) {
  const auto box = [](double x, double y, double z, double dx, double dy, double dz) {
    return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
  };
  const TopoDS_Shape block = box(0, 0, 0, 10, 10, 10);
  const TopoDS_Shape side = box(10, 0, 0, 1, 10, 10);     // touching it
  const TopoDS_Shape inside = box(2, 2, 2, 3, 3, 3);      // nested
  const TopoDS_Shape corner = box(7, 7, 7, 10, 10, 10);   // overlapping at a corner
  const TopoDS_Shape pocket = box(2, 2, 3, 6, 6, 10);     // reaching out of the top
  const TopoDS_Shape plate = box(10, 2, 2, 0.02, 6, 6);   // 0.02 thick on a side
  const TopoDS_Shape nothing = TopoDS_Compound();
  const auto truly = [](const TopoDS_Shape& a, const TopoDS_Shape& b, int op) {
    if (op == 0) return BRepAlgoAPI_Fuse(a, b).Shape();
    if (op == 1) return BRepAlgoAPI_Cut(a, b).Shape();
    return BRepAlgoAPI_Common(a, b).Shape();
  };
  const struct {
    const char* what;
    int op;
    TopoDS_Shape object, tool, lost;
  } cases[] = {
      {"a fuse that is its object alone", 0, block, side, block},
      {"a fuse that is its tool alone", 0, block, side, side},
      {"a fuse that lost a plate 0.02 thick", 0, block, plate, block},
      {"a fuse that is the larger of two overlapping", 0, block, corner, corner},
      {"a cut that ignored its tool", 1, block, pocket, block},
      {"a cut that ignored a nested tool", 1, block, inside, block},
      {"a cut that lost all", 1, block, corner, nothing},
      {"a cut that left the tool's part of the other", 1, corner, block,
       truly(block, corner, 1)},
      {"a common that lost the nested input", 2, block, inside, nothing},
      {"a common that is the other input", 2, block, inside, block},
  };
  for (const auto& c : cases) {
    const double lostVolume =
        TopExp_Explorer(c.lost, TopAbs_FACE).More() ? nk::volumeOf(c.lost) : 0;
    EXPECT_FALSE(nk::possibleResult(c.op, c.object, c.tool, c.lost, lostVolume)) << c.what;
    const TopoDS_Shape right = truly(c.object, c.tool, c.op);
    const double rightVolume = TopExp_Explorer(right, TopAbs_FACE).More() ? nk::volumeOf(right) : 0;
    EXPECT_TRUE(nk::possibleResult(c.op, c.object, c.tool, right, rightVolume)) << c.what;
  }
}

}  // namespace
