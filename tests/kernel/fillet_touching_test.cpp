// Fillets and bevels on edges of holes and bosses whose circles touch: where
// two faces leave a vertex along one tangent, Open CASCADE's builder could
// gather an edge's contour for ever. Every case runs in a child process with
// a limit of CPU time, so one that never ends fails rather than holding up
// the run; each must end with a body or its error.
#include "kernel/body.h"
#include "tests/kernel/own_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string kTouching = "an edge meets a point where two faces touch";

// CPU seconds a case may take in its child: many times what one takes.
constexpr int kCaseSeconds = 20;

// How a case ended, as its child's exit code.
enum Outcome { kBody = 0, kRefused = 1, kRefusedAtTouch = 2, kUnexpected = 3 };

// The edge `name` of the body filleted or bevelled by `size`, in a child.
int blendInAChild(const nv::Body& body, const std::string& name, double size, bool bevel) {
  return nvtest::inAChild(kCaseSeconds, [&] {
    const nv::BodyPtr result =
        bevel ? body.bevel({name}, size, "9") : body.fillet({name}, size, "9");
    if (result) return result->isSolid() && result->volume() > 0 ? kBody : kUnexpected;
    const std::string error = nv::Body::kernelError();
    const std::string failed = bevel ? "bevel failed: " : "fillet failed: ";
    if (error == failed + kTouching) return kRefusedAtTouch;
    if (error.rfind(failed, 0) == 0 || error.rfind("kernel: ", 0) == 0) return kRefused;
    std::fprintf(stderr, "unexpected error: %s\n", error.c_str());
    return kUnexpected;
  });
}

// A right-handed plane turned by `degrees` about the unit axis, at `origin`.
nv::Plane turnedPlane(nv::V3 axis, double degrees, nv::V3 origin) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  const auto turn = [&](nv::V3 v) {
    return v * c + nv::cross(axis, v) * s + axis * (nv::dot(axis, v) * (1 - c));
  };
  nv::Plane plane;
  plane.origin = origin;
  plane.x = turn({1, 0, 0});
  plane.y = turn({0, 1, 0});
  plane.n = turn({0, 0, 1});
  return plane;
}

nv::Plane shifted(nv::Plane plane, double along) {
  plane.origin = plane.origin + plane.n * along;
  return plane;
}

// Each region of the circles on `top` pushed by its depth (into the body,
// as a hole, for cut; out of it, as a boss, for join) and combined with the
// body one after another, as separate push steps do; the tag of the last
// region's prism is 3 + the number of regions.
nv::BodyPtr withRegions(nv::BodyPtr body, const nv::Plane& top,
                        const std::vector<SketchCurve>& circles, const std::vector<double>& depths,
                        bool cut) {
  const nv::BodyPtr sketch = nv::Body::fromSketch(top, circles, "3");
  if (!sketch) return nullptr;
  for (int f = 0; f < sketch->faceCount() && body; ++f) {
    const double depth = depths[static_cast<size_t>(f) % depths.size()];
    const nv::BodyPtr prism = sketch->extrude(sketch->faceName(f), top.n * (cut ? -depth : depth),
                                              std::to_string(4 + f), "");
    if (!prism) return nullptr;
    body = body->boolean(*prism, cut ? 1 : 0);
  }
  return body;
}

// The edges of `body` on the end face of the prism tagged `tag`: the floor
// edges of a hole, the top edges of a boss.
std::vector<std::string> endEdges(const nv::Body& body, int tag) {
  const std::string end = std::to_string(tag) + ":end";
  std::vector<std::string> names;
  for (int e = 0; e < body.edgeCount(); ++e) {
    const std::string name = body.edgeName(e);
    if (name.rfind(end + "|", 0) == 0 || name.find("|" + end) != std::string::npos)
      names.push_back(name);
  }
  return names;
}

// A seeded sweep over the shapes makers draw: two circles outside each
// other, a row of three, a circle touching the side of its face with one
// touching it, as holes and as bosses of one depth or two, on a block, a
// turned block and the end of a cylinder, at sizes from under a millimetre
// to hundreds. The floor (or top) edge of the last circle is rounded or
// bevelled.
TEST(FilletTouching, EveryRoundingOfTouchingHolesAndBossesEnds) {
  std::mt19937 random(47);
  std::uniform_real_distribution<double> unit(0, 1);
  int refusedAtTouch = 0, cases = 0;
  for (int shape = 0; shape < 12; ++shape) {
    const int layout = shape % 3, base = shape / 3 % 3;
    const double scale = std::pow(10.0, unit(random) * 2.5 - 1);  // 0.1 to 30
    const nv::Plane plane = base == 1
                                ? turnedPlane(nv::normalizedOrSame(nv::V3{unit(random), 1, 0.3}),
                                              20 + unit(random) * 50, {unit(random) * 9, -3, 5})
                                : nv::Plane{};
    // The body: a 40 x 30 x 20 block (plain or turned) or a cylinder of
    // radius 15 and height 20, with its top face's centre at (20, 15).
    const nv::BodyPtr solid =
        base == 2
            ? nvtest::prismOn(plane, {nvtest::circle(1000, 20 * scale, 15 * scale, 15 * scale)},
                              20 * scale)
            : nvtest::prismOn(
                  plane,
                  nvtest::polygon(
                      {{0, 0}, {40 * scale, 0}, {40 * scale, 30 * scale}, {0, 30 * scale}}),
                  20 * scale);
    ASSERT_TRUE(solid) << nv::Body::kernelError();
    const double r1 = (1.6 + unit(random) * 5) * scale, r2 = (1.6 + unit(random) * 5) * scale;
    const double turn = unit(random) * 2 * kPi;
    const double cx = 20 * scale, cy = 15 * scale;
    std::vector<SketchCurve> circles;
    if (layout == 0) {
      circles = {nvtest::circle(1000, cx, cy, r1),
                 nvtest::circle(2000, cx + (r1 + r2) * std::cos(turn),
                                cy + (r1 + r2) * std::sin(turn), r2)};
    } else if (layout == 1) {
      for (int i = 0; i < 3; ++i)
        circles.push_back(nvtest::circle(1000 * (i + 1), cx + (i - 1) * 2 * r2, cy, r2));
    } else {
      // Touching the front side of the block, or the rim of the cylinder.
      const double side = base == 2 ? cy - 15 * scale : 0;
      circles = {nvtest::circle(1000, cx, side + r1, r1),
                 nvtest::circle(2000, cx + 2 * r1, side + r1, r1)};
    }
    const bool cut = unit(random) < 0.8;
    const double depth = (0.5 + unit(random) * 6.9) * scale;
    const std::vector<double> depths =
        unit(random) < 0.75 ? std::vector<double>{depth}
                            : std::vector<double>{depth, (0.5 + unit(random) * 6.9) * scale};
    const nv::BodyPtr body = withRegions(solid, shifted(plane, 20 * scale), circles, depths, cut);
    if (!body) continue;  // a layout the sketch or the Boolean refuses is not this test's
    const int lastTag = 3 + static_cast<int>(circles.size());
    for (const std::string& edge : endEdges(*body, lastTag)) {
      const double size = (0.16 + unit(random) * 1.84) * scale;
      const bool bevel = unit(random) < 0.4;
      SCOPED_TRACE("shape " + std::to_string(shape) + ", " + (bevel ? "bevel " : "fillet ") +
                   std::to_string(size) + " on " + edge);
      const int outcome = blendInAChild(*body, edge, size, bevel);
      EXPECT_TRUE(outcome == kBody || outcome == kRefused || outcome == kRefusedAtTouch)
          << "outcome " << outcome << (outcome == nvtest::kRanOutOfTime ? " (never ended)" : "");
      refusedAtTouch += outcome == kRefusedAtTouch;
      ++cases;
    }
  }
  // The sweep must still reach the vertices it is about.
  EXPECT_GT(refusedAtTouch, 0) << "of " << cases;
}

// The edges of `body` whose midpoints lie near the circle of `radius` about
// `centre` (plane coordinates) parallel to the plane: an edge's midpoint is
// that of its drawn polyline, which cuts short an arc.
std::vector<std::string> edgesOnCircle(const nv::Body& body, const nv::Plane& plane, nv::V3 centre,
                                       double radius) {
  std::vector<std::string> names;
  for (int e = 0; e < body.edgeCount(); ++e) {
    nv::V3 mid;
    if (!body.edgeMidpoint(e, mid)) continue;
    const nv::V3 d = mid - plane.origin;
    const double u = nv::dot(d, plane.x) - centre.x, v = nv::dot(d, plane.y) - centre.y;
    if (std::fabs(nv::dot(d, plane.n) - centre.z) < 1e-3 &&
        std::fabs(std::hypot(u, v) - radius) < 0.02 * radius)
      names.push_back(body.edgeName(e));
  }
  return names;
}

// The band where two holes' circles go from apart to touching to crossing:
// a hole of radius 5 and one of radius 4 beside it, both 4 deep, the second
// `gap` further than touching, its floor edge rounded or bevelled by 1, on
// the ground and on a turned plane. Apart, the blend is a ring of closed
// form round the second floor. Touching (exactly, or within the merge
// distance) or all but touching, the step ends with its error or with that
// ring, or with rings round both floors where the two floor circles share a
// vertex and the contour runs on into the first; crossing, with a body or
// its error.
TEST(FilletTouching, TheBandFromApartToCrossingEnds) {
  const double r1 = 5, r2 = 4, depth = 4, size = 1;
  const double gaps[] = {1e-3, 1e-5, 2e-6, 5e-7, 0, -5e-7, -1e-3};
  const nv::Plane planes[] = {
      nv::Plane{}, turnedPlane(nv::normalizedOrSame({0.3, 0.8, 0.52}), 37.3, {4.1, -2.7, 1.3})};
  // The spandrel between a quarter circle of radius r and its square has
  // area r^2 (1 - pi/4) and its centre (10 - 3 pi) r / (3 (4 - pi)) from
  // the corner; a bevel's triangle r^2 / 2 and r / 3.
  const double holes = 40 * 30 * 20 - kPi * (r1 * r1 + r2 * r2) * depth;
  const auto ring = [&](double radius, bool bevel) {
    return bevel ? 2 * kPi * (radius - size / 3) * size * size / 2
                 : 2 * kPi * (radius - (10 - 3 * kPi) / (3 * (4 - kPi)) * size) * size * size *
                       (1 - kPi / 4);
  };
  for (const nv::Plane& plane : planes) {
    const nv::BodyPtr block =
        nvtest::prismOn(plane, nvtest::polygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}}), 20);
    ASSERT_TRUE(block) << nv::Body::kernelError();
    for (double gap : gaps) {
      const std::vector<SketchCurve> circles = {nvtest::circle(1000, 15, 15, r1),
                                                nvtest::circle(2000, 15 + r1 + r2 + gap, 15, r2)};
      const nv::BodyPtr body = withRegions(block, shifted(plane, 20), circles, {depth}, true);
      ASSERT_TRUE(body) << nv::Body::kernelError();
      const std::vector<std::string> floor =
          edgesOnCircle(*body, plane, {15 + r1 + r2 + gap, 15, 20 - depth}, r2);
      ASSERT_FALSE(floor.empty());
      for (bool bevel : {false, true}) {
        SCOPED_TRACE(std::string(bevel ? "bevel" : "fillet") + " with a gap of " +
                     std::to_string(gap));
        const double one = holes + ring(r2, bevel), both = one + ring(r1, bevel);
        const int outcome = nvtest::inAChild(kCaseSeconds, [&] {
          const nv::BodyPtr result =
              bevel ? body->bevel(floor, size, "9") : body->fillet(floor, size, "9");
          if (!result) return gap >= 1e-3 ? 1 : 0;
          if (!result->isSolid()) return 2;
          const double volume = result->volume();
          const bool ringed = std::fabs(volume - one) < 1e-6 * one;
          const bool bothRinged = gap < 1e-3 && std::fabs(volume - both) < 1e-6 * both;
          if (gap < 0 || ringed || bothRinged) return 0;
          std::fprintf(stderr, "volume %.9g, one ring %.9g, both %.9g\n", volume, one, both);
          return 3;
        });
        // 1: refused a blend apart from the other hole, 2: no solid,
        // 3: another volume.
        EXPECT_EQ(outcome, 0);
      }
    }
  }
}

}  // namespace
