// A bracket drawn on a slanted plane, three of its edges rounded, and then a
// side face pushed where two of the roundings end: pushes of every size join
// or cut, and one too thin to combine fails as a step, in a rebuild and in a
// file opened again. Each push that could spin runs in a child process with
// a time limit.
#include "model/model.h"
#include "step_fixtures.h"
#include "support/in_a_child.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using nv::Feature;
using nv::Model;
using nvtest::reopened;

// Two slanted planes: on each, one join or another of the bracket's side
// face once spun without end.
const nv::Plane kSlantedPlanes[] = {
    {{46.48300526878461, 39.26416801531715, 4.89167131004794},
     {0.9766566786145213, -0.09828158263429489, 0.19100382884264328},
     {0, 0.8891911394185374, 0.45753591944191957},
     {-0.21480626647668247, -0.4468555114289864, 0.8684344648779707}},
    {{-16.643677240987003, 28.469289834522073, -9.281133966406685},
     {0.8771811953773375, 0.44746148145749753, -0.1741590453816465},
     {0, 0.3627108148011382, 0.9319017463371844},
     {0.48015950524423123, -0.81744668782628, 0.31816310610355064}},
};

// CPU seconds a push may take in its child: many times what one takes.
constexpr int kPushSeconds = 60;

const char* const kPushedFace = "2:side:1:E:1004";

// Steps 1 to 3: the L-shaped sketch, pushed 15 mm as a new body, three of
// its edges rounded by 1.13 mm. References carry the names and places a
// user's picks would.
Model roundedBracket(const nv::Plane& plane) {
  Model model;
  nv::Shape2D outline;
  outline.id = 1;
  outline.kind = nv::kPolyline;
  outline.closed = true;
  outline.pts = {{0, 0}, {30, 0}, {30, 8}, {10, 8}, {10, 25}, {0, 25}};
  model.addFeature(nvtest::sketchStep(1, {outline}, plane));
  model.addFeature(nvtest::pushPull(2, nvtest::regionRef(model.states.back(), 1), 15));
  const nv::Body& body = *model.states.back().bodyAt(2);
  std::vector<nv::ShapeRef> edges;
  for (const char* name :
       {"2:side:1:E:1001|2:side:1:E:1002", "2:end|2:side:1:E:1005", "2:end|2:side:1:E:1003"}) {
    nv::ShapeRef edge{2, false, name, {}, {}};
    EXPECT_TRUE(body.edgeMidpoint(body.edgeIndex(name), edge.point)) << name;
    edges.push_back(edge);
  }
  model.addFeature(nvtest::blend(3, nv::kFillet, edges, 1.1306356302600211));
  EXPECT_TRUE(model.errors.empty());
  return model;
}

// Step 4: the side face between the ends of two roundings pushed by
// `distance` in automatic mode.
Feature pushOfTheSideFace(const Model& model, double distance) {
  const nv::Body& body = *model.states.back().bodyAt(2);
  nv::Plane frame;
  EXPECT_TRUE(body.facePlane(body.faceIndex(kPushedFace), frame));
  return nvtest::pushPull(4, {2, false, kPushedFace, frame.origin, frame.n}, distance);
}

double bodyVolume(const Model& model) { return model.states.back().bodyAt(2)->volume(); }

TEST(RoundedBracketPush, JoinsOrCutsAtEverySizeThatCanBeBuilt) {
  // The pushed face: 10 x 15 less the two rounded corners.
  const double r = 1.1306356302600211;
  const double area = 150 - 2 * (1 - std::acos(-1.0) / 4) * r * r;
  for (const nv::Plane& plane : kSlantedPlanes) {
    const Model rounded = roundedBracket(plane);
    const double before = bodyVolume(rounded);
    for (double distance : {10.0, 1.0, 0.01, 1e-4, -0.01, -1.0}) {
      SCOPED_TRACE(distance);
      const int outcome = nvtest::inAChild(kPushSeconds, [&] {
        Model model = rounded;
        model.addFeature(pushOfTheSideFace(model, distance));
        if (model.errors.count(4)) {
          std::fprintf(stderr, "%s\n", model.errors[4].c_str());
          return 1;
        }
        if (model.states.back().bodyOrder != std::vector<int>{2}) return 2;
        return std::fabs(bodyVolume(model) - (before + distance * area)) < 1e-6 ? 0 : 3;
      });
      EXPECT_EQ(outcome, 0);
    }
  }
}

TEST(RoundedBracketPush, APushTooThinToCombineIsAStepError) {
  const Model rounded = roundedBracket(kSlantedPlanes[0]);
  for (double distance : {1.4554050970587386e-06, 1e-6, 1.2e-6, -1.2e-6, 9.9e-5, -9.9e-5}) {
    SCOPED_TRACE(distance);
    Model model = rounded;
    model.addFeature(pushOfTheSideFace(model, distance));
    EXPECT_EQ(model.errors[4], "too thin to combine with the body (under 0.0001 mm)");
    // The body stays as the rounding left it.
    EXPECT_EQ(model.states.back().bodies, rounded.states.back().bodies);
  }
}

TEST(RoundedBracketPush, TheFileWithTheTinyPushOpensWithThatStepInError) {
  Model written = roundedBracket(kSlantedPlanes[0]);
  written.addFeature(pushOfTheSideFace(written, 1.4554050970587386e-06));
  const Model opened = reopened(written);
  ASSERT_EQ(opened.features.size(), 4u);
  EXPECT_EQ(opened.errors, (std::map<int, std::string>{
                               {4, "too thin to combine with the body (under 0.0001 mm)"}}));
  EXPECT_NEAR(bodyVolume(opened), bodyVolume(roundedBracket(kSlantedPlanes[0])), 1e-9);
}

TEST(RoundedBracketPush, TheFileWithAJoinOnTheSecondPlaneOpens) {
  const Model rounded = roundedBracket(kSlantedPlanes[1]);
  const int outcome = nvtest::inAChild(kPushSeconds, [&] {
    Model written = rounded;
    written.addFeature(pushOfTheSideFace(written, 1));
    const Model opened = reopened(written);
    if (!written.errors.empty() || opened.features.size() != 4u || !opened.errors.empty())
      return 1;
    return std::fabs(bodyVolume(opened) - bodyVolume(written)) < 1e-9 ? 0 : 2;
  });
  EXPECT_EQ(outcome, 0);
}

}  // namespace
