// A seeded random differential of joins and cuts on rounded, shelled and
// cusped bodies: rounded boxes, brackets and cylinders, shelled boxes,
// crescents and lofts on random planes, a flat face or a small region on one
// pushed from 1e-4 to 100 mm out or in. Every step ends, and gives the volume Open
// CASCADE's own Boolean gives on the same shapes, or both refuse.
#include "tests/kernel/own_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

class Draw {
 public:
  explicit Draw(unsigned seed) : random_(seed) {}
  double between(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  int below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  nv::V3 direction() {
    for (;;) {
      const nv::V3 d{between(-1, 1), between(-1, 1), between(-1, 1)};
      const double length = std::sqrt(dot(d, d));
      if (length > 0.1 && length < 1) return d * (1 / length);
    }
  }
  nv::Plane plane() {
    nv::Plane plane;
    plane.origin = {between(-60, 60), between(-60, 60), between(-60, 60)};
    plane.x = direction();
    nv::V3 y = direction();
    y = y - plane.x * dot(y, plane.x);
    plane.y = y * (1 / std::sqrt(dot(y, y)));
    plane.n = cross(plane.x, plane.y);
    return plane;
  }

 private:
  std::mt19937 random_;
};

std::vector<std::string> allEdges(const nv::Body& body) {
  std::vector<std::string> edges;
  for (int e = 0; e < body.edgeCount(); ++e) edges.push_back(body.edgeName(e));
  return edges;
}

std::vector<SketchCurve> rectangle(double width, double depth) {
  return nvtest::polygon({{0, 0}, {width, 0}, {width, depth}, {0, depth}});
}

// One body of each kind, its size and place drawn.
nv::BodyPtr body(int kind, Draw& draw, std::string& what) {
  const nv::Plane plane = draw.plane();
  const double scale = std::exp(draw.between(std::log(0.5), std::log(80)));
  const double w = scale * draw.between(0.6, 1.4), d = scale * draw.between(0.6, 1.4),
               h = scale * draw.between(0.3, 1.0);
  const double smallest = std::min({w, d, h});
  switch (kind) {
    case 0: {  // a box with every edge rounded
      const double r = smallest * draw.between(0.05, 0.3);
      what = "rounded box r " + std::to_string(r);
      const nv::BodyPtr box = nvtest::prismOn(plane, rectangle(w, d), h);
      return box ? box->fillet(allEdges(*box), r, "3") : nullptr;
    }
    case 1: {  // an L bracket, three of its edges rounded
      const double r = 0.2 * scale * draw.between(0.2, 1.0);
      what = "rounded bracket r " + std::to_string(r);
      const nv::BodyPtr bracket = nvtest::prismOn(
          plane,
          nvtest::polygon({{0, 0}, {w, 0}, {w, 0.3 * d}, {0.35 * w, 0.3 * d}, {0.35 * w, d}, {0, d}}),
          h);
      return bracket ? bracket->fillet({"2:side:1:E:1001|2:side:1:E:1002", "2:end|2:side:1:E:1005",
                                        "2:end|2:side:1:E:1003"},
                                       r, "3")
                     : nullptr;
    }
    case 2: {  // a box opened at its end and shelled
      const double t = smallest * draw.between(0.05, 0.25);
      what = "shelled box t " + std::to_string(t);
      const nv::BodyPtr box = nvtest::prismOn(plane, rectangle(w, d), h);
      return box ? box->shell({"2:end"}, t, "3") : nullptr;
    }
    case 3: {  // a crescent
      const double degrees = draw.between(0, 360);
      what = "crescent at " + std::to_string(degrees);
      return nvtest::prismOn(plane, nvtest::crescent(0, 0, degrees, scale / 7), h);
    }
    case 4: {  // a cylinder with its top edge rounded: a torus
      const double r = smallest * draw.between(0.05, 0.4);
      what = "rounded cylinder r " + std::to_string(r);
      const nv::BodyPtr cylinder =
          nvtest::prismOn(plane, {nvtest::circle(1000, 0, 0, smallest)}, h);
      return cylinder ? cylinder->fillet({"2:end|2:side:1:E:1000"}, r, "3") : nullptr;
    }
    default: {  // a loft from a circle to a rectangle above it
      what = "loft";
      const nv::BodyPtr bottom =
          nv::Body::fromSketch(plane, {nvtest::circle(1000, 0, 0, smallest / 2)}, "1");
      nv::Plane above = plane;
      above.origin = plane.origin + plane.n * h;
      const nv::BodyPtr top = nv::Body::fromSketch(
          above, nvtest::polygon({{-w / 2, -d / 2}, {w / 2, -d / 2}, {w / 2, d / 2}, {-w / 2, d / 2}}),
          "2");
      return bottom && top ? bottom->loft(bottom->faceName(0), *top, top->faceName(0), "3")
                           : nullptr;
    }
  }
}

// A flat face of the body pushed, or a small circle or rectangle drawn on it
// and pushed, by the distance; joined outwards, cut inwards. The case's
// verdict (nvtest::Verdict), or 20 when the tool could not be made.
int push(const nv::Body& body, const std::vector<int>& flat, Draw& draw, std::string& what) {
  const int face = flat[draw.below(static_cast<int>(flat.size()))];
  const double distance =
      (draw.below(2) ? 1 : -1) * std::exp(draw.between(std::log(1e-4), std::log(100)));
  const int region = draw.below(3);
  const double size = draw.between(0.05, 0.4);
  what += " face " + body.faceName(face) + (region ? " region " : " ") + std::to_string(distance);
  return nvtest::inAChild(nvtest::kCaseSeconds, [&] {
    nv::Plane frame;
    if (!body.facePlane(face, frame)) return 20;
    nv::BodyPtr tool;
    if (region == 0) {
      tool = body.extrude(body.faceName(face), frame.n * distance, "9", body.faceName(face));
    } else {
      // Sized after the body: it may stand out over the face's edge.
      nv::V3 min, max;
      body.bounds(min, max);
      const nv::V3 span = max - min;
      const double r = size * std::sqrt(dot(span, span)) / 2;
      tool = nvtest::prismOn(frame,
                             region == 1 ? std::vector<SketchCurve>{nvtest::circle(1000, 0, 0, r)}
                                         : rectangle(r, 1.3 * r),
                             distance, "9");
    }
    if (!tool) return 20;
    return nvtest::comparedWithOwn(body, *tool, distance > 0 ? 0 : 1);
  });
}

TEST(RoundedBooleanDifferential, EveryPushEndsAndGivesOpenCascadesOwnVolume) {
  Draw draw(41);
  int cases = 0;
  for (int round = 0; round < 10; ++round)
    for (int kind = 0; kind < 6; ++kind) {
      std::string what;
      const nv::BodyPtr solid = body(kind, draw, what);
      if (!solid) continue;
      std::vector<int> flat;
      nv::Plane frame;
      for (int f = 0; f < solid->faceCount(); ++f)
        if (solid->facePlane(f, frame)) flat.push_back(f);
      if (flat.empty()) continue;
      for (int p = 0; p < 2; ++p) {
        std::string pushed = what;
        const int verdict = push(*solid, flat, draw, pushed);
        ++cases;
        if (verdict != 20) {
          EXPECT_EQ(verdict, nvtest::kSame) << pushed;
        }
      }
    }
  // Most bodies could be made: the test covers what it says.
  EXPECT_GT(cases, 80);
}

}  // namespace
