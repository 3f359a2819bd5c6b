/*
 * Checks nk_distance on pairs of stored boxes: the value it returns and the two closest points it
 * writes, the first body's in points[0..2] and the second's in points[3..5].
 */
#include "tests/kernel/fixtures.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Distance, LeastDistanceAndClosestPointsBetweenCubes) {
  const int cube = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  const struct {
    const char* what;
    double otherX;  // the second cube spans otherX .. otherX + 1 in x
    bool itself;
    double distance;
  } cases[] = {
      {"5 mm apart along x", 6, false, 5},
      {"touching", 1, false, 0},
      {"overlapping", 0.5, false, 0},
      {"the cube and itself", 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int other = c.itself ? cube : nvtest::storeBox(c.otherX, 0, 0, 1, 1, 1);
    double points[6] = {-7, -7, -7, -7, -7, -7};
    EXPECT_NEAR(nk_distance(cube, other, points), c.distance, 1e-9);
    const gp_Pnt onFirst(points[0], points[1], points[2]);
    const gp_Pnt onSecond(points[3], points[4], points[5]);
    EXPECT_NEAR(onFirst.Distance(onSecond), c.distance, 1e-9);
    // Only x is fixed when there is a gap: the facing sides are parallel, so y and z may lie
    // anywhere on them. For the first case x is 1 and 6.
    if (c.distance > 0) {
      EXPECT_NEAR(points[0], 1, 1e-9);
      EXPECT_NEAR(points[3], c.otherX, 1e-9);
    }
  }
}

TEST(Distance, UnknownHandleLeavesThePointsAlone) {
  const int cube = nvtest::storeBox(0, 0, 0, 1, 1, 1);
  for (const auto& pair : {std::pair<int, int>{cube, 9999}, {9999, cube}}) {
    // Six different values, so that a write to any slot shows.
    double points[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(nk_distance(pair.first, pair.second, points), -1.0);
    EXPECT_STREQ(nk_last_error(), "missing body");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(points[i], i + 1);
  }
}

}  // namespace
