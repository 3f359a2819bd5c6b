// Joins and cuts that continue a face on a cylinder, cone or torus: the
// faces on one surface that share one seam become one face again, named as
// the older one, on any plane and with the body turned; a crescent's walls,
// which meet across the end of their turn without a seam, stay as they are.
#include "tests/kernel/body_shapes.h"
#include "tests/kernel/own_boolean.h"
#include "tests/support/in_a_child.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using nvtest::planeOf;

const double kPi = std::acos(-1.0);

// The ground, a wall, and two slanted planes off the axes.
const nv::Plane kPlanes[] = {
    planeOf({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
    planeOf({4, 7, -2}, {0, 1, 0}, {0, 0, 1}),
    planeOf({-16.643677240987003, 28.469289834522073, -9.281133966406685},
            {0.8771811953773375, 0.44746148145749753, -0.1741590453816465},
            {0, 0.3627108148011382, 0.9319017463371844}),
    planeOf({-7.25, 11.5, 30.125}, {0.6, 0.8, 0}, {-0.48, 0.36, 0.8}),
};

constexpr double kRadius = 10, kHeight = 10, kPush = 5, kRound = 2;

// A cylinder of radius 10 and height 10 standing on the plane about a point
// off its origin, tagged 2: faces 2:start, 2:end and 2:side:1:E:1000.
nv::BodyPtr cylinderOn(const nv::Plane& plane) {
  const nv::BodyPtr sketch =
      nv::Body::fromSketch(plane, {nvtest::circle(1000, 3.5, -1.25, kRadius)}, "1");
  if (!sketch) return nullptr;
  return sketch->extrude(sketch->faceName(0), plane.n * kHeight, "2", "");
}

const char* const kSide = "2:side:1:E:1000";
const char* const kTopEdge = "2:end|2:side:1:E:1000";

// What a fillet of radius r and a bevel of distance d take off a cylinder's
// rim, by Pappus: the cross-section taken off turned about the axis.
double filletTakes(double r) {
  return 2 * kPi * (r * r * (kRadius - r / 2) - kPi * r * r * (kRadius - r) / 4 - r * r * r / 3);
}
double bevelTakes(double d) { return kPi * d * d * (kRadius - d / 3); }

struct Case {
  const char* what;
  // The body before the push: the cylinder, its rim rounded or bevelled.
  std::function<nv::BodyPtr(const nv::BodyPtr&)> body;
  double bodyVolume;
  const char* face;  // pushed
  double distance;   // along the face's outward normal
};

const Case kCases[] = {
    {"top pushed out", [](const nv::BodyPtr& c) { return c; }, kPi * 100 * kHeight, "2:end",
     kPush},
    {"bottom pushed out", [](const nv::BodyPtr& c) { return c; }, kPi * 100 * kHeight, "2:start",
     kPush},
    {"top pushed in", [](const nv::BodyPtr& c) { return c; }, kPi * 100 * kHeight, "2:end",
     -kPush},
    {"rounded rim, bottom pushed out",
     [](const nv::BodyPtr& c) { return c->fillet({kTopEdge}, kRound, "3"); },
     kPi * 100 * kHeight - filletTakes(kRound), "2:start", kPush},
    {"bevelled rim, bottom pushed out",
     [](const nv::BodyPtr& c) { return c->bevel({kTopEdge}, kRound, "3"); },
     kPi * 100 * kHeight - bevelTakes(kRound), "2:start", kPush},
};

// Exit codes of a case run in a child.
enum Outcome { kKept = 0, kNoBody = 1, kRefused = 2, kFaces = 3, kVolume = 4, kNames = 5 };

int pushed(const nv::BodyPtr& body, double volume, const char* face, double distance) {
  nv::Plane frame;
  if (!body->facePlane(body->faceIndex(face), frame)) return kNoBody;
  const nv::BodyPtr prism = body->extrude(face, frame.n * distance, "4", face);
  if (!prism) return kNoBody;
  const nv::BodyPtr result = body->boolean(*prism, distance > 0 ? 0 : 1);
  if (!result) return kRefused;
  const double area = kPi * kRadius * kRadius;
  const double wanted = volume + distance * area;
  if (std::fabs(result->volume() - wanted) > 1e-6 * wanted) {
    std::fprintf(stderr, "volume %.10g, wanted %.10g\n", result->volume(), wanted);
    return kVolume;
  }
  if (result->faceCount() != body->faceCount()) {
    for (int f = 0; f < result->faceCount(); ++f)
      std::fprintf(stderr, "  %s\n", result->faceName(f).c_str());
    return kFaces;
  }
  // Every face and edge keeps its name, the continued side its own.
  for (int f = 0; f < body->faceCount(); ++f)
    if (result->faceIndex(body->faceName(f)) < 0) return kNames;
  for (int e = 0; e < body->edgeCount(); ++e)
    if (result->edgeIndex(body->edgeName(e)) < 0) return kNames;
  return kKept;
}

TEST(TurnedJoins, APushedEndFaceContinuesTheSideAsOneFace) {
  for (const nv::Plane& plane : kPlanes)
    for (bool turned : {false, true})
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + " on plane " + std::to_string(&plane - kPlanes) +
                     (turned ? ", turned" : ""));
        nv::BodyPtr body = c.body(cylinderOn(plane));
        ASSERT_TRUE(body) << nv::Body::kernelError();
        if (turned) body = body->transformed(nvtest::turnAboutZ(37, {3, -2, 1}));
        ASSERT_TRUE(body) << nv::Body::kernelError();
        ASSERT_NEAR(body->volume(), c.bodyVolume, 1e-6 * c.bodyVolume);
        EXPECT_EQ(nvtest::inAChild(nvtest::kCaseSeconds,
                                   [&] { return pushed(body, c.bodyVolume, c.face, c.distance); }),
                  kKept);
      }
}

nv::V3 turnedBy(const nv::Transform& t, nv::V3 v, bool point) {
  const double* m = t.m;
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z + (point ? m[9] : 0),
          m[3] * v.x + m[4] * v.y + m[5] * v.z + (point ? m[10] : 0),
          m[6] * v.x + m[7] * v.y + m[8] * v.z + (point ? m[11] : 0)};
}

// The same circle drawn again on the cylinder's top and pushed 5 mm on as a
// join: one side, named as the cylinder's, and the top named as the
// prism's end.
TEST(TurnedJoins, ACylinderDrawnOnTheEndOfAnotherContinuesItsSide) {
  const nv::Transform turn = nvtest::turnAboutZ(37, {3, -2, 1});
  for (const nv::Plane& plane : kPlanes)
    for (bool turned : {false, true}) {
      SCOPED_TRACE("plane " + std::to_string(&plane - kPlanes) + (turned ? ", turned" : ""));
      nv::BodyPtr body = cylinderOn(plane);
      ASSERT_TRUE(body) << nv::Body::kernelError();
      nv::Plane top = plane;
      top.origin = plane.origin + plane.n * kHeight;
      if (turned) {
        body = body->transformed(turn);
        ASSERT_TRUE(body) << nv::Body::kernelError();
        top = {turnedBy(turn, top.origin, true), turnedBy(turn, top.x, false),
               turnedBy(turn, top.y, false), turnedBy(turn, top.n, false)};
      }
      const int status = nvtest::inAChild(nvtest::kCaseSeconds, [&] {
        const nv::BodyPtr sketch =
            nv::Body::fromSketch(top, {nvtest::circle(1000, 3.5, -1.25, kRadius)}, "3");
        if (!sketch) return int(kNoBody);
        const nv::BodyPtr prism = sketch->extrude(sketch->faceName(0), top.n * kPush, "4", "");
        if (!prism) return int(kNoBody);
        const nv::BodyPtr joined = body->boolean(*prism, 0);
        if (!joined) return int(kRefused);
        const double wanted = kPi * kRadius * kRadius * (kHeight + kPush);
        if (std::fabs(joined->volume() - wanted) > 1e-6 * wanted) return int(kVolume);
        if (joined->faceCount() != 3) {
          for (int f = 0; f < joined->faceCount(); ++f)
            std::fprintf(stderr, "  %s\n", joined->faceName(f).c_str());
          return int(kFaces);
        }
        for (const char* name : {kSide, "2:start", "4:end"})
          if (joined->faceIndex(name) < 0) return int(kNames);
        return int(kKept);
      });
      EXPECT_EQ(status, kKept);
    }
}

// A crescent's outline runs round its outer circle from where the circles
// touch, so its outer wall is two faces that meet there and where the
// circle starts, with no seam between them: joined onto or cut into a
// block, at any touch angle, both stay, as in the crescent's own prism.
TEST(TurnedJoins, ACrescentsWallStaysInTheFacesItWasDrawnAs) {
  const nv::BodyPtr block = nvtest::box({0, 0, 0}, {40, 30, 20});
  ASSERT_TRUE(block) << nv::Body::kernelError();
  nv::Plane top;
  top.origin = {0, 0, 20};
  const double area = kPi * (49 - 16);
  for (double degrees : {0.0, 45.0, 135.0, 270.0})
    for (double distance : {kPush, -kPush}) {
      SCOPED_TRACE(std::to_string(degrees) + " degrees, pushed " + std::to_string(distance));
      const nv::BodyPtr prism =
          nvtest::prismOn(top, nvtest::crescent(20, 15, degrees), distance, "4");
      ASSERT_TRUE(prism) << nv::Body::kernelError();
      ASSERT_NEAR(prism->volume(), std::fabs(distance) * area, 1e-6 * area);
      const int status = nvtest::inAChild(nvtest::kCaseSeconds, [&] {
        const nv::BodyPtr result = block->boolean(*prism, distance > 0 ? 0 : 1);
        if (!result) return int(kRefused);
        const double wanted = block->volume() + distance * area;
        if (std::fabs(result->volume() - wanted) > 1e-6 * wanted) return int(kVolume);
        // The block's six faces and the prism's less the one on the top.
        // The block's six faces, its top parted by the crescent into the
        // disc inside it and the rest; the prism's faces but the one on
        // the top.
        return result->faceCount() == 6 + 1 + prism->faceCount() - 1 ? int(kKept) : int(kFaces);
      });
      EXPECT_EQ(status, kKept);
    }
}

}  // namespace
