/*
 * Checks rounding and bevelling of box edges through the kernel's handle-based calls. Each test
 * stores a 10 mm box, passes edges by name with a tag for the new faces, and compares the result's
 * face names and its volume against closed formulas. Calls meant to fail must return 0, leave
 * their reason in nk_last_error and take up no handle.
 */
#include "tests/kernel/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Fillet, AllEdgesOfABoxGetBlendAndCornerFacesNamed) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  std::vector<const char*> edges;
  // These pointers are kept through the later name lookups and the blend call, so each must stay
  // valid that long.
  for (int i = 0; i < nk_edge_count(box); ++i) edges.push_back(nk_edge_name(box, i));
  ASSERT_EQ(edges.size(), 12u);

  const int rounded = nk_fillet(box, edges.data(), 12, 1.0, "5");
  ASSERT_NE(rounded, 0) << nk_last_error();

  // 26 names in all: the six box faces keep theirs, each of the 12 edges gives one blend named
  // after it, and the eight corners share a name, told apart by #1 to #7 after the first.
  std::set<std::string> expected = {"1:f1", "1:f2", "1:f3", "1:f4", "1:f5", "1:f6", "5:corner"};
  for (const char* edge : edges) expected.insert(std::string("5:fillet:") + edge);
  for (int k = 1; k <= 7; ++k) expected.insert("5:corner#" + std::to_string(k));
  EXPECT_EQ(nvtest::faceNames(rounded), expected);

  // A box of side a with every edge rounded by r.
  const double a = 10, r = 1, core = a - 2 * r;
  // The core cube (512), six slabs on its sides (384), twelve quarter cylinders making three whole
  // ones (75.40) and eight ball octants making one sphere (4.19): about 975.59.
  const double volume = core * core * core + 2 * r * 3 * core * core + kPi * r * r * 3 * core +
                        4.0 / 3 * kPi * r * r * r;
  EXPECT_NEAR(nk_volume(rounded), volume, 1e-3);
}

struct OneEdgeCase {
  bool bevel;
  double size;
  double volume;
  const char* blendName;
};

TEST(Fillet, OneEdgeKeepsTheBoxFacesAndNamesTheBlend) {
  // The fillet removes a 2 x 2 square less a quarter disc of area pi along 10 mm, leaving about
  // 991.42; the bevel removes a triangle of area 2, leaving 980.
  const OneEdgeCase cases[] = {
      {false, 2.0, 1000 - (4 - kPi) * 10, "5:fillet:1:f1|1:f3"},
      {true, 2.0, 1000 - 0.5 * 2 * 2 * 10, "5:bevel:1:f1|1:f3"},
  };
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  const char* edge[] = {"1:f1|1:f3"};
  ASSERT_GE(nk_find_edge(box, edge[0]), 0);
  // Both cases blend the same stored box, so the second also depends on the first leaving it
  // unchanged.
  for (const OneEdgeCase& c : cases) {
    SCOPED_TRACE(c.blendName);
    const int result =
        c.bevel ? nk_bevel(box, edge, 1, c.size, "5") : nk_fillet(box, edge, 1, c.size, "5");
    ASSERT_NE(result, 0) << nk_last_error();
    EXPECT_NEAR(nk_volume(result), c.volume, 1e-3);
    const std::set<std::string> expected = {"1:f1", "1:f2", "1:f3",     "1:f4",
                                            "1:f5", "1:f6", c.blendName};
    EXPECT_EQ(nvtest::faceNames(result), expected);
  }
}

struct FailureCase {
  const char* what;
  bool knownHandle;
  std::vector<const char*> edges;
  double size;
  bool bevel;
  const char* error;
};

TEST(Fillet, FailuresReportTheirReasonAndStoreNothing) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The case with both a bad edge and a zero size fixes the order of the checks. NaN has its own
  // case because it compares false with everything, so a plain size <= 0 test would let it
  // through.
  const FailureCase cases[] = {
      {"unknown handle", false, {"1:f1|1:f3"}, 1, false, "missing body"},
      {"unknown edge", true, {"1:f1|1:f3", "nope"}, 1, false, "edge not found: nope"},
      {"edge checked before size", true, {"nope"}, 0, true, "edge not found: nope"},
      {"zero radius", true, {"1:f1|1:f3"}, 0, false, "nothing to round"},
      {"negative distance", true, {"1:f1|1:f3"}, -1, true, "nothing to round"},
      {"size not a number", true, {"1:f1|1:f3"}, nan, false, "nothing to round"},
      {"no edges", true, {}, 1, false, "nothing to round"},
      {"radius too large", true, {"1:f1|1:f3"}, 20, false, "fillet failed: try a smaller radius"},
      {"distance too large", true, {"1:f1|1:f3"}, 20, true, "bevel failed: try a smaller distance"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int handle = c.knownHandle ? box : 9999;
    const int before = nvtest::probeHandle();
    const int count = static_cast<int>(c.edges.size());
    const int result = c.bevel ? nk_bevel(handle, c.edges.data(), count, c.size, "5")
                               : nk_fillet(handle, c.edges.data(), count, c.size, "5");
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(nk_last_error(), c.error);
    // Two probes in a row get consecutive handles, so a shape stored by the failed call would show
    // as a gap.
    EXPECT_EQ(nvtest::probeHandle(), before + 1);
  }
}

TEST(Fillet, BlendsTooLargeForTheWholeBoxFail) {
  // Every edge of a 10 mm box rounded by more than half its side cannot
  // make a valid solid, although the blend itself may report success.
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  std::vector<const char*> edges;
  for (int i = 0; i < nk_edge_count(box); ++i) edges.push_back(nk_edge_name(box, i));
  for (double radius : {5.1, 6.0, 7.0}) {
    SCOPED_TRACE(radius);
    EXPECT_EQ(nk_fillet(box, edges.data(), 12, radius, "5"), 0);
    EXPECT_STREQ(nk_last_error(), "fillet failed: try a smaller radius");
  }
}

}  // namespace
