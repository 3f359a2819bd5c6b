// Joins and cuts on rounded and cusped bodies, each held against Open
// CASCADE's own Boolean on the same shapes, each in a child process with a
// time limit: the ends of roundings pushed on many planes and scales, and
// crescents (a circle with a smaller one touching it inside) at every touch
// angle.
#include "tests/kernel/body_shapes.h"
#include "tests/kernel/own_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using nvtest::kSame;
using nvtest::planeOf;

// The ground, two axis planes and three slanted ones; the first slanted
// plane is where a join of a rounding's end used to spin without end.
const nv::Plane kPlanes[] = {
    planeOf({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
    planeOf({0, 0, 0}, {1, 0, 0}, {0, 0, 1}),
    planeOf({5, -3, 2}, {0, 1, 0}, {0, 0, 1}),
    planeOf({-16.643677240987003, 28.469289834522073, -9.281133966406685},
            {0.8771811953773375, 0.44746148145749753, -0.1741590453816465},
            {0, 0.3627108148011382, 0.9319017463371844}),
    planeOf({46.48300526878461, 39.26416801531715, 4.89167131004794},
            {0.9766566786145213, -0.09828158263429489, 0.19100382884264328},
            {0, 0.8891911394185374, 0.45753591944191957}),
    planeOf({-7.25, 11.5, 30.125}, {0.6, 0.8, 0}, {-0.48, 0.36, 0.8}),
};

// An L-shaped bracket pushed 15 mm, three of its edges rounded: two ending on
// the side face 1004, one running the bracket's height. All lengths times
// `scale`.
nv::BodyPtr roundedBracket(const nv::Plane& plane, double scale) {
  std::vector<std::pair<double, double>> outline = {{0, 0},  {30, 0},  {30, 8},
                                                    {10, 8}, {10, 25}, {0, 25}};
  for (auto& p : outline) p = {p.first * scale, p.second * scale};
  const nv::BodyPtr bracket = nvtest::prismOn(plane, nvtest::polygon(outline), 15 * scale);
  if (!bracket) return nullptr;
  return bracket->fillet(
      {"2:side:1:E:1001|2:side:1:E:1002", "2:end|2:side:1:E:1005", "2:end|2:side:1:E:1003"},
      1.1306356302600211 * scale, "3");
}

class RoundedEnds : public testing::TestWithParam<int> {};

TEST_P(RoundedEnds, PushesOfTheFacesWhereRoundingsEndJoinAndCutAsOpenCascadeDoes) {
  const nv::Plane& plane = kPlanes[GetParam()];
  for (double scale : {0.49, 1.0, 7.3}) {
    const nv::BodyPtr bracket = roundedBracket(plane, scale);
    ASSERT_TRUE(bracket) << nv::Body::kernelError();
    for (const char* face : {"2:side:1:E:1004", "2:side:1:E:1000", "2:side:1:E:1002"})
      for (double distance : {10.0, 1.0, 0.01, -0.01, -1.0}) {
        SCOPED_TRACE(std::string(face) + " by " + std::to_string(distance) + " at scale " +
                     std::to_string(scale));
        EXPECT_EQ(nvtest::pushComparedInAChild(*bracket, face, distance), kSame);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(OnPlanes, RoundedEnds, testing::Range(0, 6));

// A crescent's outline runs once round its outer circle from the touching
// point back to it; at every touch angle it is a body of its own, and joins
// onto and cuts from a block and a rounded block.
TEST(Crescents, AtEveryTouchAngleJoinAndCutAsOpenCascadeDoes) {
  const nv::BodyPtr block = nvtest::box({0, 0, 0}, {40, 30, 20});
  const nv::BodyPtr rounded = nvtest::filletedBox({0, 0, 0}, {40, 30, 20}, 2);
  const nv::BodyPtr plate = nvtest::box({50, -15, 10}, {80, 15, 13}, "5");
  ASSERT_TRUE(block && rounded && plate) << nv::Body::kernelError();
  const nv::Plane top = planeOf({0, 0, 20}, {1, 0, 0}, {0, 1, 0});
  const double area = std::acos(-1.0) * (49 - 16);
  for (int degrees = 0; degrees < 360; degrees += 45) {
    SCOPED_TRACE(degrees);
    const nv::BodyPtr alone = nvtest::prismOn(kPlanes[0], nvtest::crescent(65, 0, degrees), 12);
    ASSERT_TRUE(alone) << nv::Body::kernelError();
    EXPECT_NEAR(alone->volume(), 12 * area, 1e-6 * area);
    EXPECT_EQ(nvtest::comparedInAChild(*alone, *plate, 0), kSame) << "with a plate";

    // On the top face, and moved off it by less than the Boolean's fuzzy
    // value.
    for (double off : {0.0, 4e-7}) {
      nv::Plane start = top;
      start.origin.z += off;
      const nv::BodyPtr up = nvtest::prismOn(start, nvtest::crescent(20, 15, degrees), 5, "4");
      const nv::BodyPtr down = nvtest::prismOn(start, nvtest::crescent(20, 15, degrees), -5, "4");
      ASSERT_TRUE(up && down) << nv::Body::kernelError();
      for (const nv::BodyPtr& body : {block, rounded}) {
        EXPECT_EQ(nvtest::comparedInAChild(*body, *up, 0), kSame) << "joined " << off;
        EXPECT_EQ(nvtest::comparedInAChild(*body, *down, 1), kSame) << "cut " << off;
      }
    }
  }
}

}  // namespace
