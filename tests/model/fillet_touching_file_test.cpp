// A block with two touching holes cut into its top and the floor edge of
// the second rounded or bevelled: the step, which once never ended, fails
// with its error, in the model and in the file opened again. Each model is
// built in a child process with a limit of CPU time.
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

constexpr double kPi = 3.14159265358979323846;

// CPU seconds a model may take in its child: many times what one takes.
constexpr int kModelSeconds = 60;

// The holes: radius 5 and radius 4, their centres 9 apart at 20 degrees,
// both 3 deep.
constexpr double kDepth = 3;
const nv::V3 kFirstCentre{20 - 4.5 * 0.93969262078590843, 15 - 4.5 * 0.34202014332566871, 20};
const nv::V3 kSecondCentre{20 + 4.5 * 0.93969262078590843, 15 + 4.5 * 0.34202014332566871, 20};

// The region of sketch 3 whose centre lies nearer `centre`.
nv::ShapeRef regionNear(const nv::ModelState& state, nv::V3 centre) {
  const nv::SketchEntry& sketch = state.sketches.at(3);
  for (int region = 0; region < sketch.profile->faceCount(); ++region) {
    const nv::ShapeRef ref = nvtest::regionRef(state, 3, region);
    if (nv::length(ref.point - centre) < 1) return ref;
  }
  ADD_FAILURE() << "no region at the centre";
  return {};
}

// Steps 1 to 5: the 40 x 30 x 20 block, the two circles drawn on its top,
// each pushed in as a hole; then step 6 rounds (or bevels) by 1 the floor
// edge of the second hole that a user picks on its far side from the first.
Model roundedHoles(int kind) {
  Model model;
  model.addFeature(nvtest::rectSketch(1, 0, 0, 40, 30));
  model.addFeature(nvtest::pushPull(2, nvtest::regionRef(model.states.back(), 1), 20));
  nv::Plane top;
  top.origin = {0, 0, 20};
  model.addFeature(nvtest::sketchStep(3,
                                      {nvtest::circle(1, kFirstCentre.x, kFirstCentre.y, 5),
                                       nvtest::circle(2, kSecondCentre.x, kSecondCentre.y, 4)},
                                      top, nvtest::faceRef(model.states.back(), 2, {0, 0, 1})));
  model.addFeature(nvtest::pushPull(4, regionNear(model.states.back(), kFirstCentre), -kDepth));
  model.addFeature(nvtest::pushPull(5, regionNear(model.states.back(), kSecondCentre), -kDepth));
  // On the floor circle, a little past its lowest point (as drawn).
  const nv::V3 picked = kSecondCentre + nv::V3{0.69, -3.94, -kDepth};
  model.addFeature(nvtest::blend(6, kind, {nvtest::edgeRef(model.states.back(), 2, picked)}, 1));
  return model;
}

// 0: the step failed with its error and the body kept both holes, in the
// model and in the file opened again.
int failsWithItsError(const Model& model, const std::string& error) {
  const double holes = 40 * 30 * 20 - kPi * (5 * 5 + 4 * 4) * kDepth;
  const std::map<int, std::string> errors{{6, error}};
  if (model.errors != errors) {
    for (const auto& [step, text] : model.errors)
      std::fprintf(stderr, "%d: %s\n", step, text.c_str());
    return 1;
  }
  if (std::fabs(model.states.back().bodyAt(2)->volume() - holes) > 1e-6 * holes) return 2;
  return 0;
}

TEST(FilletTouchingFile, RoundingAFloorEdgeBesideATouchingHoleFailsAndTheFileOpens) {
  const std::pair<int, const char*> steps[] = {
      {nv::kFillet, "fillet failed (fillet failed: an edge meets a point where two faces touch)"},
      {nv::kBevel, "bevel failed (bevel failed: an edge meets a point where two faces touch)"}};
  for (const auto& [kind, error] : steps) {
    SCOPED_TRACE(error);
    const int built = nvtest::inAChild(
        kModelSeconds, [&] { return failsWithItsError(roundedHoles(kind), error); });
    // 1: another error or none, 2: the body changed, nvtest::kRanOutOfTime:
    // the step never ended.
    EXPECT_EQ(built, 0);
    const int opened = nvtest::inAChild(
        kModelSeconds, [&] { return failsWithItsError(reopened(roundedHoles(kind)), error); });
    EXPECT_EQ(opened, 0);
  }
}

}  // namespace
