/*
 * Checks the plain-data side of a feature: the text shown for its result mode and its kind, and
 * its equality. Small builders make features with only the fields a case needs, and the label
 * cases pair each with its expected text. Equality is tested by mutation: one richly filled
 * feature is rebuilt for every edit, changed in one place, and must then differ from an untouched
 * copy.
 */
#include "model/feature.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nv::Feature;

// Values on either side of 0 to 3 give an empty string rather than null, which EXPECT_STREQ would
// tell apart.
TEST(OpName, NamesTheFourResultModes) {
  EXPECT_STREQ(nv::opName(0), "Automatic");
  EXPECT_STREQ(nv::opName(1), "New body");
  EXPECT_STREQ(nv::opName(2), "Join");
  EXPECT_STREQ(nv::opName(3), "Cut");
  EXPECT_STREQ(nv::opName(4), "");
  EXPECT_STREQ(nv::opName(-1), "");
}

Feature step(int kind, double distance = 0) {
  Feature f;
  f.kind = kind;
  f.distance = distance;
  return f;
}

// A non-zero angle decides the label: {3, 4, 0} reads as a move of sqrt(9 + 16) = 5 mm at angle 0,
// but as a rotation at 90, where the shift goes unmentioned.
Feature move(nv::V3 translate, double angle) {
  Feature f = step(nv::kMove);
  f.translate = translate;
  f.angle = angle;
  return f;
}

TEST(FeatureLabel, ReadsKindAndNumber) {
  Feature deleteSketch = step(nv::kDeleteBody);
  deleteSketch.targetIsSketch = true;
  struct Case {
    Feature f;
    // Null where only the "Rotate " prefix is checked, leaving the printed form of NaN open.
    const char* label;
  } cases[] = {
      {step(nv::kSketch), "Sketch"},
      {step(nv::kPushPull, -10), "Push/Pull -10 mm"},
      {step(nv::kPushPull, 2.50049), "Push/Pull 2.5 mm"},
      {step(nv::kFillet, 1.5), "Fillet 1.5 mm"},
      {step(nv::kBevel, 0.25), "Bevel 0.25 mm"},
      {step(nv::kShell, 2), "Shell 2 mm"},
      {step(nv::kLoft), "Loft"},
      {move({3, 4, 0}, 0), "Move 5 mm"},
      {move({3, 4, 0}, 90), "Rotate 90\u00b0"},
      {move({0, 0, 0}, -45.5), "Rotate -45.5\u00b0"},
      {move({0, 0, 0}, std::nan("")), nullptr},  // a NaN angle is a rotation
      {deleteSketch, "Delete body"},
      {step(8), ""},
      {step(-1), ""},
  };
  for (const Case& c : cases) {
    std::string label = nv::featureLabel(c.f);
    if (c.label) {
      EXPECT_EQ(label, c.label) << c.f.kind;
    } else {
      EXPECT_EQ(label.rfind("Rotate ", 0), 0u) << label;
    }
  }
}

// The edits below dereference the sketch, its attachment, the profile, the third point and the
// first ref unchecked, so all of these must stay filled in; profile2 stays empty so that setting
// it counts as a change.
Feature full() {
  Feature f;
  f.id = 7;
  f.kind = nv::kPushPull;
  nv::Sketch sketch;
  sketch.attach = nv::ShapeRef{3, false, "3:f0", {1, 2, 3}, {0, 0, 1}};
  sketch.shapes.push_back({1, nv::kPolyline, {{0, 0}, {10, 0}, {10, 5}}, 0, 0, 0, true});
  f.sketch = sketch;
  f.profile = nv::ShapeRef{2, true, "2:R:1", {1, 1, 0}, {0, 0, 1}};
  f.distance = 5;
  f.refs.push_back({4, false, "4:e1", {0, 0, 1}, {}});
  return f;
}

TEST(FeatureEquality, ComparesEveryField) {
  EXPECT_EQ(full(), full());
  using Edit = void (*)(Feature&);
  // Comparison is exact, with no tolerance: moving the profile point from 1 to 1.0000001 counts.
  // An optional holding a default value also differs from an empty one.
  Edit edits[] = {
      [](Feature& f) { f.id = 8; },
      [](Feature& f) { f.kind = nv::kLoft; },
      [](Feature& f) { f.suppressed = true; },
      [](Feature& f) { f.sketch.reset(); },
      [](Feature& f) { f.sketch->plane.origin.z = 1; },
      [](Feature& f) { f.sketch->attach.reset(); },
      [](Feature& f) { f.sketch->attach->name = "3:f1"; },
      [](Feature& f) { f.sketch->shapes[0].pts[2].y = 6; },
      [](Feature& f) { f.sketch->shapes[0].pts.pop_back(); },
      [](Feature& f) { f.sketch->shapes[0].w = 1; },  // unused by a polyline, still compared
      [](Feature& f) { f.sketch->shapes[0].closed = false; },
      [](Feature& f) { f.sketch->shapes.push_back({}); },
      [](Feature& f) { f.profile->sketch = false; },
      [](Feature& f) { f.profile->point.x = 1.0000001; },
      [](Feature& f) { f.profile->normal = {}; },
      [](Feature& f) { f.profile2 = nv::ShapeRef{}; },
      [](Feature& f) { f.distance = -5; },
      [](Feature& f) { f.op = nv::kCut; },
      [](Feature& f) { f.refs[0].owner = 5; },
      [](Feature& f) { f.refs.clear(); },
      [](Feature& f) { f.target = 1; },
      [](Feature& f) { f.targetIsSketch = true; },
      [](Feature& f) { f.translate.y = 1; },
      [](Feature& f) { f.axisPoint.x = 1; },
      [](Feature& f) { f.axisDir = {0, 0, 2}; },
      [](Feature& f) { f.angle = 90; },
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    Feature changed = full();
    edits[i](changed);
    // Both operators are called, since EXPECT_FALSE on == alone would not exercise !=.
    EXPECT_FALSE(changed == full()) << "edit " << i;
    EXPECT_TRUE(changed != full()) << "edit " << i;
  }
}

TEST(FeatureEquality, NotANumberEqualsNothing) {
  Feature a = step(nv::kPushPull, std::nan(""));
  Feature b = a;
  EXPECT_FALSE(a == b);
  // Comparing an object with itself rules out a shortcut by address.
  EXPECT_FALSE(a == a);
}

}  // namespace
