/*
 * Applies modelling steps to a ModelState one at a time and checks the bodies, sketches, order
 * lists and used profiles they leave, together with the curve and matrix arithmetic beneath them.
 * Many tests start from boxState(), where sketch 1 has been pushed up into body 2, so later steps
 * take other ids. References to faces, edges and regions are looked up in the state before the
 * step that uses them runs. Refusals come back as text through apply(), which lets a table hold
 * building and failing steps side by side. The failure tables run each case on its own copy and
 * compare that with the untouched state.
 */
#include "model/apply_feature.h"

#include "model/move_transform.h"
#include "model/sketch_curves.h"
#include "step_fixtures.h"
#include "tests/expect_v3.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace nvtest;
using nv::Feature;
using nv::ModelState;
using nv::V3;

// Applies the step; "" when it built, else the error text.
std::string apply(const Feature& step, ModelState& work) {
  // Only a ModelError turns into text. Any other exception passes through and fails the test, so a
  // step cannot hide an unexpected throw behind an error string.
  try {
    nv::applyFeature(step, work);
    return "";
  } catch (const nv::ModelError& e) {
    return e.message;
  }
}

// Used where the kernel's own wording follows a fixed beginning. A text shorter than the head
// compares unequal, and an empty head matches any text, so a case expecting "" needs an exact
// comparison instead.
bool startsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// Sketch 1 with a w x d rectangle on the ground, pushed up by h as body 2.
ModelState boxState(double w = 10, double d = 10, double h = 10) {
  // The checks here are EXPECT because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns one. If a step fails, the caller still receives the state as
  // far as it got.
  ModelState s;
  EXPECT_EQ(apply(rectSketch(1, 0, 0, w, d), s), "");
  EXPECT_EQ(apply(pushPull(2, regionRef(s, 1), h), s), "");
  return s;
}

// The body must exist: the result of bodyAt() is dereferenced at once. Tests in which the step may
// have stored nothing under the id check bodyAt() first.
double volumeOf(const ModelState& s, int id) { return s.bodyAt(id)->volume(); }

V3 boxMin(const ModelState& s, int id) {
  V3 min, max;
  s.bodyAt(id)->bounds(min, max);
  return min;
}

V3 boxMax(const ModelState& s, int id) {
  V3 min, max;
  s.bodyAt(id)->bounds(min, max);
  return max;
}

// ---- curves and transforms: plain arithmetic --------------------------------

TEST(SketchCurves, TurnsEachDrawnKindIntoNumberedCurves) {
  auto r = nv::sketchCurves(rectangle(4, 1, 2, 10, -5));
  ASSERT_EQ(r.size(), 4u);
  // The first corner is repeated at the end, so corners[i + 1] also serves the fourth side, which
  // returns to the start. The height of -5 is kept as drawn: from y = 2 the sides run down to y =
  // -3 and are not reordered.
  const double corners[5][2] = {{1, 2}, {11, 2}, {11, -3}, {1, -3}, {1, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].type, 0);
    EXPECT_EQ(r[i].id, 4000 + i);
    EXPECT_EQ(r[i].a[0], corners[i][0]);
    EXPECT_EQ(r[i].a[1], corners[i][1]);
    EXPECT_EQ(r[i].b[0], corners[i + 1][0]);
    EXPECT_EQ(r[i].b[1], corners[i + 1][1]);
  }

  auto c = nv::sketchCurves(circle(2, 3, 4, 5));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].type, 2);
  EXPECT_EQ(c[0].id, 2000);
  // For a circle, a is the centre and b[0] the radius.
  EXPECT_EQ(c[0].a[0], 3);
  EXPECT_EQ(c[0].a[1], 4);
  EXPECT_EQ(c[0].b[0], 5);

  nv::Shape2D arc;
  arc.id = 7;
  arc.kind = nv::kArc;
  arc.pts = {{0, 0}, {10, 0}, {5, 5}};  // start, end, through
  auto a = nv::sketchCurves(arc);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].type, 1);
  EXPECT_EQ(a[0].id, 7000);
  // An arc keeps the order of its points: a is the start, b the end and c the point it passes
  // through.
  EXPECT_EQ(a[0].b[0], 10);
  EXPECT_EQ(a[0].c[1], 5);

  nv::Shape2D other;
  // A kind the conversion does not know gives no curves, even though the points are there.
  other.kind = 9;
  other.pts = {{0, 0}, {1, 1}, {2, 0}};
  EXPECT_TRUE(nv::sketchCurves(other).empty());

  // A loaded file may hold any int as a shape id: the curve ids wrap around
  // (a signed overflow here would be undefined behaviour).
  auto big = nv::sketchCurves(rectangle(INT_MAX, 0, 0, 1, 1));
  ASSERT_EQ(big.size(), 4u);
  // Worked with 32-bit ints: INT_MAX * 1000 wraps to 2^32 - 1000, adding 3 gives 2^32 - 997, and
  // as an int that is -997.
  EXPECT_EQ(big[3].id, static_cast<int>(static_cast<unsigned>(INT_MAX) * 1000u + 3u));
}

TEST(SketchCurves, PolylineClosesOnlyWithThreePointsOrMore) {
  // An open line of n points has n - 1 segments; closing adds one more, but only from three points
  // on. With two points the closing segment would run back over the first, so {0, 0}, {5, 0} gives
  // the single curve 3000 whether closed or not.
  struct Case {
    std::vector<nv::P2> pts;
    bool closed;
    std::vector<int> ids;
  } cases[] = {
      {{{0, 0}, {5, 0}, {5, 5}}, false, {3000, 3001}},
      {{{0, 0}, {5, 0}, {5, 5}}, true, {3000, 3001, 3002}},
      {{{0, 0}, {5, 0}}, true, {3000}},
      {{{0, 0}}, true, {}},
      {{}, false, {}},
  };
  for (const Case& c : cases) {
    nv::Shape2D s;
    s.id = 3;
    s.kind = nv::kPolyline;
    s.pts = c.pts;
    s.closed = c.closed;
    auto curves = nv::sketchCurves(s);
    std::vector<int> ids;
    for (const auto& curve : curves) ids.push_back(curve.id);
    EXPECT_EQ(ids, c.ids) << c.pts.size() << " points, closed " << c.closed;
  }
  nv::Shape2D closedTriangle;
  closedTriangle.id = 1;
  closedTriangle.kind = nv::kPolyline;
  closedTriangle.pts = {{0, 0}, {5, 0}, {5, 5}};
  closedTriangle.closed = true;
  auto last = nv::sketchCurves(closedTriangle).back();
  EXPECT_EQ(last.a[0], 5);
  EXPECT_EQ(last.a[1], 5);
  EXPECT_EQ(last.b[0], 0);
  EXPECT_EQ(last.b[1], 0);
}

// Reads the matrix the way the tests expect it: m[0] to m[8] are the rotation row by row, m[9] to
// m[11] the translation added afterwards.
V3 applyTransform(const nv::Transform& t, V3 p) {
  const double* m = t.m;
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[9], m[3] * p.x + m[4] * p.y + m[5] * p.z + m[10],
          m[6] * p.x + m[7] * p.y + m[8] * p.z + m[11]};
}

TEST(MoveTransform, RotatesAboutTheAxisLineThenTranslates) {
  nv::Transform plain = nv::moveTransform(move(1, 1, {1, 2, 3}));
  const double expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
  // Without a turn the matrix has to be exact, hence EXPECT_EQ. The quarter turn below needs a
  // tolerance, because the cosine of 90 degrees computed from a rounded pi is not exactly 0.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(plain.m[i], expected[i]) << i;

  nv::Transform quarter = nv::moveTransform(move(1, 1, {}, 90));
  const double rows[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(quarter.m[i], rows[i], 1e-15) << i;

  // An unnormalised axis rotates the same way.
  nv::Transform longAxis = nv::moveTransform(move(1, 1, {}, 90, {0, 0, 2}));
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(longAxis.m[i], quarter.m[i], 1e-15) << i;

  // About the vertical line through (10, 0, 0), then up by 5: (20, 0, 0) -> (10, 10, 5).
  nv::Transform about = nv::moveTransform(move(1, 1, {0, 0, 5}, 90, {0, 0, 1}, {10, 0, 0}));
  expectNear(applyTransform(about, {20, 0, 0}), {10, 10, 5}, 1e-12);
  // A point on the axis line is not turned at all and only takes the translation: z goes from 7 to
  // 12.
  expectNear(applyTransform(about, {10, 0, 7}), {10, 0, 12}, 1e-12);

  // Right-handed about +x: y goes to z.
  nv::Transform aboutX = nv::moveTransform(move(1, 1, {}, 90, {1, 0, 0}));
  expectNear(applyTransform(aboutX, {0, 1, 0}), {0, 0, 1}, 1e-12);
}

// ---- sketches ------------------------------------------------------------------

TEST(ApplySketch, StoresTheRegionsUnderTheStepId) {
  ModelState s;
  EXPECT_EQ(apply(rectSketch(4, 0, 0, 10, 5), s), "");
  ASSERT_EQ(s.sketches.count(4), 1u);
  const nv::SketchEntry& e = s.sketches.at(4);
  EXPECT_EQ(e.profile->faceCount(), 1);
  EXPECT_EQ(e.profile->faceName(0).rfind("4:R:", 0), 0u) << "the step id is the naming tag";
  EXPECT_EQ(e.attachBody, 0);
  EXPECT_FALSE(e.onFace);
  EXPECT_EQ(s.sketchOrder, std::vector<int>{4});

  // Building the same id again replaces the entry and keeps one place in the order.
  EXPECT_EQ(apply(rectSketch(4, 0, 0, 20, 5), s), "");
  EXPECT_EQ(s.sketchOrder, std::vector<int>{4});
  nv::V3 c;
  s.sketches.at(4).profile->faceCentroid(0, c);
  // Half of the new width of 20. The first sketch, 10 wide, would give 5, so this shows that the
  // profile itself was replaced.
  EXPECT_NEAR(c.x, 10, 1e-6);

  Feature empty;
  empty.id = 5;
  // A step with an id but no shapes succeeds and leaves no entry behind, so later code cannot
  // count on every sketch step having one.
  EXPECT_EQ(apply(empty, s), "");
  EXPECT_EQ(s.sketches.count(5), 0u);
}

TEST(ApplySketch, AKernelRefusalCarriesItsDetail) {
  nv::Plane flat;
  flat.n = {0, 0, 0};
  ModelState s;
  std::string error = apply(rectSketch(3, 0, 0, 5, 5, flat), s);
  EXPECT_TRUE(startsWith(error, "sketch could not be built (kernel: ")) << error;
  EXPECT_TRUE(s.sketches.empty());
}

// A drawn circle too small to bound a region is the sketch's error, naming
// the curve, and never silently left out.
TEST(ApplySketch, ACurveThatCanBoundNoRegionIsTheSketchsError) {
  ModelState s;
  // The rectangle alone would bound a region, yet the whole sketch is refused. The message says
  // 2000 because the circle is shape 2 and its first curve is 2 * 1000 + 0.
  const std::string error =
      apply(sketchStep(3, {rectangle(1, 0, 0, 10, 10), circle(2, 4, 4, 1.5e-5)}), s);
  EXPECT_EQ(error, "sketch could not be built (curve 2000 bounds a region too small to make)");
  EXPECT_TRUE(s.sketches.empty());
}

TEST(ApplySketch, ReBasesOntoTheAttachFace) {
  ModelState s = boxState();
  nv::ShapeRef top = faceRef(s, 2, {0, 0, 1});
  // Stored where the top face was before the box grew: 3 mm too low, x tilted.
  nv::Plane stored;
  stored.origin = {2, 2, 7};
  stored.x = {1, 0, 0.2};
  EXPECT_EQ(apply(rectSketch(3, 1, 1, 2, 2, stored, top), s), "");
  const nv::SketchEntry& e = s.sketches.at(3);
  // The origin moves straight along the face normal, from z = 7 to 10, and keeps its x and y. The
  // tilted x axis (1, 0, 0.2) loses its part along the normal and is brought back to length 1, and
  // y follows as n cross x.
  expectNear(e.plane.origin, {2, 2, 10});
  expectNear(e.plane.n, {0, 0, 1});
  expectNear(e.plane.x, {1, 0, 0});
  expectNear(e.plane.y, {0, 1, 0});
  EXPECT_EQ(e.attachBody, 2);
  EXPECT_TRUE(e.onFace);
}

TEST(ApplySketch, KeepsTheStoredPlaneWhenTheAttachFaceIsNotThere) {
  ModelState s = boxState();
  nv::Plane stored;
  stored.origin = {0, 0, 40};

  // The body exists but the face is gone: still on the body.
  nv::ShapeRef lost{2, false, "no such face", {100, 100, 100}, {0, 0, 1}};
  EXPECT_EQ(apply(rectSketch(3, 1, 1, 2, 2, stored, lost), s), "");
  EXPECT_EQ(s.sketches.at(3).plane, stored);
  // attachBody and onFace depend on the body being there, not on the face being found. A push of
  // this region will therefore still try to combine with body 2.
  EXPECT_EQ(s.sketches.at(3).attachBody, 2);
  EXPECT_TRUE(s.sketches.at(3).onFace);

  // The body was deleted.
  nv::ShapeRef top = faceRef(s, 2, {0, 0, 1});
  // The reference to the top face is taken while body 2 still exists; the sketch below then names
  // a body that has gone.
  EXPECT_EQ(apply(deleteStep(4, 2), s), "");
  EXPECT_EQ(apply(rectSketch(5, 1, 1, 2, 2, stored, top), s), "");
  EXPECT_EQ(s.sketches.at(5).plane, stored);
  EXPECT_EQ(s.sketches.at(5).attachBody, 0);
  EXPECT_FALSE(s.sketches.at(5).onFace);
}

// ---- push/pull -------------------------------------------------------------------

// What a push starts from: a 2 x 2 region on the ground or on the top of
// boxState()'s 10 mm cube (body 2), drawn as sketch 3, or that top itself.
enum PushSource { kGroundRegion, kFaceRegion, kBodyFace };

// kFaceRegion and kBodyFace need a state from boxState(), while kGroundRegion also works on an
// empty one. The region sources add sketch 3 to the state, so a copy meant for comparison has to
// be made after this call.
nv::ShapeRef pushed(PushSource source, ModelState& s) {
  if (source == kBodyFace) return faceRef(s, 2, {0, 0, 1});
  nv::Plane plane;
  plane.origin = {0, 0, source == kFaceRegion ? 10.0 : 0.0};
  auto attach = source == kFaceRegion ? std::optional(faceRef(s, 2, {0, 0, 1})) : std::nullopt;
  EXPECT_EQ(apply(rectSketch(3, 2, 2, 2, 2, plane, attach), s), "");
  return regionRef(s, 3);
}

TEST(ApplyPushPull, RegionsAndFacesByResultMode) {
  enum Effect { kNewUnderStep, kCombined };
  struct Case {
    const char* name;
    PushSource source;
    double distance;
    // 0 lets source and direction decide, 1 makes a new body, 2 joins and 3 cuts. A join with no
    // body to join falls back to a new body.
    int op;
    Effect effect;
    // The region is 2 x 2, so 10 mm gives 40 and 5 mm gives 20, added to or taken from the cube's
    // 1000. The forced cut upwards removes nothing, as its prism stands on top of the cube. The
    // whole top is 100 mm², so pushing it down by 4 leaves 600.
    double volume;  // of the body the step produced or changed
  } cases[] = {
      {"ground region up", kGroundRegion, 10, 0, kNewUnderStep, 40},
      {"ground region down", kGroundRegion, -10, 0, kNewUnderStep, 40},
      {"ground region join, no body", kGroundRegion, 10, 2, kNewUnderStep, 40},
      {"face region up joins", kFaceRegion, 10, 0, kCombined, 1000 + 40},
      {"face region down cuts", kFaceRegion, -5, 0, kCombined, 1000 - 20},
      {"face region as new body", kFaceRegion, 10, 1, kNewUnderStep, 40},
      {"face region forced cut upwards", kFaceRegion, 10, 3, kCombined, 1000},
      {"body face up joins", kBodyFace, 5, 0, kCombined, 1500},
      {"body face down cuts", kBodyFace, -4, 0, kCombined, 600},
      {"body face as new body", kBodyFace, 5, 1, kNewUnderStep, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelState s = c.source == kGroundRegion ? ModelState() : boxState();
    const nv::ShapeRef profile = pushed(c.source, s);
    // boxState() has already used the region of sketch 1, so the check at the end compares with
    // this set plus the new entry, not with an empty one.
    const nv::PersistentSet<std::string> usedBefore = s.usedProfiles;
    ASSERT_EQ(apply(pushPull(9, profile, c.distance, c.op), s), "");
    EXPECT_TRUE(orderMatchesKeys(s));
    if (c.effect == kNewUnderStep) {
      ASSERT_TRUE(s.bodyAt(9));
      EXPECT_NEAR(volumeOf(s, 9), c.volume, 1e-6);
      // Body 2 exists only for the sources on the cube. A new body made from its face or from a
      // region on it must leave its volume alone.
      if (c.source != kGroundRegion) {
        EXPECT_NEAR(volumeOf(s, 2), 1000, 1e-6);
      }
    } else {
      EXPECT_FALSE(s.bodyAt(9)) << "a combined solid is not stored under the step id";
      EXPECT_NEAR(volumeOf(s, 2), c.volume, 1e-6);
    }
    nv::PersistentSet<std::string> usedNow = usedBefore;
    // Only a sketch region is recorded as used, under the key "sketch id/region name". A pushed
    // body face adds no entry.
    if (profile.sketch) usedNow.insert("3/" + profile.name);
    EXPECT_EQ(s.usedProfiles, usedNow);
  }
}

TEST(ApplyPushPull, APushedBodyFaceKeepsItsName) {
  ModelState s = boxState();
  nv::ShapeRef top = faceRef(s, 2, {0, 0, 1});
  ASSERT_EQ(apply(pushPull(3, top, 5), s), "");
  const nv::Body& body = *s.bodyAt(2);
  // A negative index stands for a name that is not on the body, so the ASSERT has to come before
  // the index is used. The face found by its old name now lies at 10 + 5 = 15.
  int face = body.faceIndex(top.name);
  ASSERT_GE(face, 0);
  nv::Plane frame;
  ASSERT_TRUE(body.facePlane(face, frame));
  EXPECT_NEAR(frame.origin.z, 15, 1e-6);
}

TEST(ApplyPushPull, ACutThroughTheWholeBodyRemovesIt) {
  ModelState s = boxState();
  // A second body shows that only body 2 leaves the order list. The cut is as deep as the box is
  // high, and a body with nothing left is removed rather than stored empty.
  s.setBody(7, boxState(5, 5, 5).bodyAt(2));
  ASSERT_EQ(apply(pushPull(3, faceRef(s, 2, {0, 0, 1}), -10), s), "");
  EXPECT_FALSE(s.bodyAt(2));
  EXPECT_EQ(s.bodyOrder, std::vector<int>{7});
}

TEST(ApplyPushPull, TinyDistancesChangeNothing) {
  // Up to at least 5e-7 either way the step succeeds and does nothing, and the region stays free
  // for a later push. A cut of 2e-6 is already past this and is refused as too thin in the next
  // test.
  for (double d : {0.0, 5e-7, -5e-7}) {
    ModelState s = boxState();
    ASSERT_EQ(apply(rectSketch(3, 20, 0, 2, 2), s), "");
    ModelState before = s;
    EXPECT_EQ(apply(pushPull(4, regionRef(s, 3), d), s), "") << d;
    EXPECT_EQ(s.bodies, before.bodies);
    EXPECT_EQ(s.bodyOrder, before.bodyOrder);
    EXPECT_EQ(s.usedProfiles, before.usedProfiles);
  }
}

TEST(ApplyPushPull, PrismsTooThinToCombineAreRefused) {
  // The floor itself is allowed: 9.9e-5 is refused and 1e-4 builds. It holds only when the prism
  // is combined with a body, so 5e-5 passes for a new body and for a region on the ground.
  const char* const tooThin = "too thin to combine with the body (under 0.0001 mm)";
  const struct Case {
    const char* name;
    PushSource source;
    double distance;
    int op;
    const char* error;  // "" when the step builds
    double volume;      // of body 2, or of the new body 9
  } cases[] = {
      {"body face joined", kBodyFace, 9.9e-5, 0, tooThin, 0},
      {"body face cut", kBodyFace, -2e-6, 0, tooThin, 0},
      {"face region joined", kFaceRegion, 5e-5, 0, tooThin, 0},
      {"face region forced cut", kFaceRegion, 5e-5, nv::kCut, tooThin, 0},
      {"body face as a new body", kBodyFace, 5e-5, nv::kNewBody, "", 100 * 5e-5},
      {"ground region, nothing to combine", kGroundRegion, 5e-5, 0, "", 4 * 5e-5},
      {"body face joined at the floor", kBodyFace, 1e-4, 0, "", 1000 + 100 * 1e-4},
      {"body face joined by 0.01", kBodyFace, 0.01, 0, "", 1000 + 100 * 0.01},
      {"face region cut by 0.01", kFaceRegion, -0.01, 0, "", 1000 - 4 * 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelState s = c.source == kGroundRegion ? ModelState() : boxState();
    const nv::ShapeRef profile = pushed(c.source, s);
    const ModelState before = s;
    EXPECT_EQ(apply(pushPull(9, profile, c.distance, c.op), s), c.error);
    if (*c.error) {
      EXPECT_EQ(s.bodies, before.bodies);
      EXPECT_EQ(s.usedProfiles, before.usedProfiles);
    } else {
      // The step's own id exists only when a new body was made; otherwise the result is in body 2.
      // The tolerance is finer than in the other tests because the smallest volume here is 4 *
      // 5e-5 = 0.0002.
      EXPECT_NEAR(volumeOf(s, s.bodyAt(9) ? 9 : 2), c.volume, 1e-9);
    }
  }
}

TEST(ApplyPushPull, FailuresLeaveTheStateAsItWas) {
  ModelState s = boxState();
  ASSERT_EQ(apply(rectSketch(3, 20, 0, 2, 2), s), "");
  const nv::ShapeRef region = regionRef(s, 3);
  Feature noProfile = pushPull(4, region, 5);
  noProfile.profile.reset();
  nv::ShapeRef gone = region;
  // No sketch has the id 99, so the lookup fails although the region's name is still a real one.
  gone.owner = 99;
  struct Case {
    Feature step;
    const char* error;
  } cases[] = {
      {noProfile, "nothing to push or pull"},
      {pushPull(4, gone, 5), "the face it pulled is gone"},
      // A region on the ground has no body to cut from: the region stays unused.
      {pushPull(4, region, -5, nv::kCut), "nothing to cut"},
      {pushPull(4, region, 1e200), "push/pull failed (kernel: "},
  };
  for (const Case& c : cases) {
    ModelState work = s;
    std::string error = apply(c.step, work);
    // Compared by prefix, since the last case ends in the kernel's own text. That push fails only
    // in the kernel, later than the others, and must still leave the region unused.
    EXPECT_TRUE(startsWith(error, c.error)) << error;
    EXPECT_EQ(work.bodies, s.bodies);
    EXPECT_EQ(work.sketches.size(), s.sketches.size());
    EXPECT_EQ(work.usedProfiles, s.usedProfiles) << c.error;
  }
}

// A sketch drawn on a "body" that no solid can be fused with: the join fails
// after the extrusion succeeded, and the region must not count as consumed.
TEST(ApplyPushPull, AFailedJoinLeavesTheRegionUnused) {
  ModelState s;
  nv::Shape2D stroke;
  stroke.id = 1;
  stroke.kind = nv::kPolyline;
  stroke.pts = {{0, 0}, {5, 5}};
  ASSERT_EQ(apply(sketchStep(1, {stroke}), s), "");
  s.setBody(2, s.sketches.at(1).profile);  // free edges only: fusing with it fails
  nv::ShapeRef onIt{2, false, "", {0, 0, 0}, {0, 0, 1}};
  ASSERT_EQ(apply(rectSketch(3, 0, 0, 2, 2, {}, onIt), s), "");
  // Without this the push would take the region as standing alone, store a new body 4 and never
  // reach the join that is meant to fail.
  ASSERT_TRUE(s.sketches.at(3).onFace);
  const ModelState before = s;

  std::string error = apply(pushPull(4, regionRef(s, 3), 5), s);
  EXPECT_TRUE(startsWith(error, "could not combine with the body (")) << error;
  EXPECT_TRUE(s.usedProfiles.empty());
  EXPECT_EQ(s.bodies, before.bodies);
  EXPECT_FALSE(s.bodyAt(4));
}

// ---- fillet, bevel, shell ---------------------------------------------------------

TEST(ApplyBlend, RoundsAndBevelsNamedEdgesInPlace) {
  for (int kind : {nv::kFillet, nv::kBevel}) {
    ModelState s = boxState();
    // Body 5 comes after body 2, so a blend that removed body 2 and added it again would show up
    // as the order 5, 2.
    s.setBody(5, boxState(3, 3, 3).bodyAt(2));
    nv::ShapeRef a = edgeRef(s, 2, {5, 0, 10});
    nv::ShapeRef b = edgeRef(s, 2, {10, 5, 10});
    ASSERT_EQ(apply(blend(6, kind, {a, b}, 1), s), "");
    EXPECT_EQ(s.bodyOrder, (std::vector<int>{2, 5})) << "the body keeps its id and place";
    EXPECT_LT(volumeOf(s, 2), 1000 - 1e-3);
    EXPECT_GT(s.bodyAt(2)->faceCount(), 6);
    EXPECT_FALSE(s.bodyAt(6));
  }
}

TEST(ApplyBlend, RoundsATangentChainWhetherItNamesOneEdgeOfItOrAll) {
  // The box's right front vertical edge rounded first: the top front edge,
  // the top of that rounding and the top right edge then run on tangent.
  ModelState rounded = boxState();
  ASSERT_EQ(apply(blend(6, nv::kFillet, {edgeRef(rounded, 2, {10, 0, 5})}, 3), rounded), "");
  // The middle of the rounding lies 3 * (1 - 1 / sqrt(2)) = 0.879 in from both sides, at (9.121,
  // 0.879). The front edge now ends at x = 7 and the right one starts at y = 3, which puts their
  // middles at 3.5 and 6.5.
  const double r = 3, corner = r * (1 - 1 / std::sqrt(2.0));
  const nv::ShapeRef front = edgeRef(rounded, 2, {3.5, 0, 10});
  const nv::ShapeRef arc = edgeRef(rounded, 2, {10 - corner, corner, 10});
  const nv::ShapeRef right = edgeRef(rounded, 2, {10, 6.5, 10});
  // The three points must find three different edges. If two found the same one, the longer list
  // below would not name the whole chain.
  ASSERT_EQ(std::set<std::string>({front.name, arc.name, right.name}).size(), 3u);
  for (int kind : {nv::kFillet, nv::kBevel}) {
    for (const std::vector<nv::ShapeRef>& refs :
         {std::vector<nv::ShapeRef>{arc}, std::vector<nv::ShapeRef>{front, arc, right}}) {
      ModelState s = rounded;
      EXPECT_EQ(apply(blend(7, kind, refs, 1), s), "") << kind << " " << refs.size();
      // A fillet of 1 takes about 0.215 mm² off each mm of edge. Over the chain of 7 + 4.7 + 7 mm
      // that is about 4 mm³, while the arc alone would lose just under 1, so the bound shows that
      // the rounding spread to its neighbours.
      EXPECT_LT(volumeOf(s, 2), volumeOf(rounded, 2) - 1);
    }
  }
}

TEST(ApplyBlend, FailsAsAWholeWithoutTouchingTheBody) {
  ModelState s = boxState();
  nv::ShapeRef a = edgeRef(s, 2, {5, 0, 10});
  nv::ShapeRef lost{2, false, "no such edge", {5, 5, 5}, {}};
  nv::ShapeRef otherBody = a;
  otherBody.owner = 42;
  struct Case {
    // The body is found through the references, so an empty list gives the same error as one
    // naming the missing body 42. One lost edge or face refuses the step even when the others are
    // found. The sizes 50 and 20 are too large for a 10 mm box and fail in the kernel.
    Feature step;
    const char* error;
  } cases[] = {
      {blend(6, nv::kFillet, {}, 1), "the body is gone"},
      {blend(6, nv::kBevel, {otherBody}, 1), "the body is gone"},
      {blend(6, nv::kFillet, {a, lost}, 1), "an edge it rounded is gone"},
      {blend(6, nv::kBevel, {a, lost}, 1), "an edge it rounded is gone"},
      {blend(6, nv::kFillet, {a}, 50), "fillet failed ("},
      {blend(6, nv::kBevel, {a}, 50), "bevel failed ("},
      {blend(6, nv::kShell, {}, 1), "the body is gone"},
      {blend(6, nv::kShell, {faceRef(s, 2, {0, 0, 1}), lost}, 1), "an opened face is gone"},
      {blend(6, nv::kShell, {faceRef(s, 2, {0, 0, 1})}, 20), "shell failed ("},
  };
  for (const Case& c : cases) {
    ModelState work = s;
    std::string error = apply(c.step, work);
    EXPECT_TRUE(startsWith(error, c.error)) << c.error << " / " << error;
    EXPECT_EQ(work.bodyAt(2), s.bodyAt(2));
  }
}

TEST(ApplyShell, OpensTheNamedFaces) {
  ModelState s = boxState();
  ASSERT_EQ(apply(blend(3, nv::kShell, {faceRef(s, 2, {0, 0, 1})}, 1), s), "");
  // Walls of 1 mm inside a 10 mm box, open at the top: 1000 - 8 * 8 * 9.
  EXPECT_NEAR(volumeOf(s, 2), 1000 - 8 * 8 * 9, 1e-6);
  EXPECT_EQ(s.bodyOrder, std::vector<int>{2});
}

// ---- loft -----------------------------------------------------------------------------

nv::Plane at(double z) {
  // Only the origin is set, so sketches at different heights keep the same default axes and lie
  // parallel, one straight above the other.
  nv::Plane p;
  p.origin = {0, 0, z};
  return p;
}

TEST(ApplyLoft, BetweenTwoRegionsMakesANewBody) {
  ModelState s;
  ASSERT_EQ(apply(rectSketch(1, 0, 0, 10, 10), s), "");
  ASSERT_EQ(apply(rectSketch(2, 0, 0, 10, 10, at(5)), s), "");
  nv::ShapeRef a = regionRef(s, 1), b = regionRef(s, 2);
  ASSERT_EQ(apply(loft(3, a, b), s), "");
  EXPECT_NEAR(volumeOf(s, 3), 500, 1e-6);
  // Both regions count as used. They are compared as sets, so the order in which the step recorded
  // them does not matter.
  EXPECT_EQ(std::set<std::string>(s.usedProfiles.begin(), s.usedProfiles.end()),
            (std::set<std::string>{"1/" + a.name, "2/" + b.name}));
}

TEST(ApplyLoft, FromABodyFaceJoinsThatBody) {
  ModelState s = boxState();
  ASSERT_EQ(apply(rectSketch(3, 0, 0, 10, 10, at(15)), s), "");
  nv::ShapeRef top = faceRef(s, 2, {0, 0, 1});
  nv::ShapeRef region = regionRef(s, 3);
  // The body face is the second profile here, so the target body is found whichever end it is on.
  // The loft fills the 5 mm between the top at 10 and the sketch at 15, adding 10 * 10 * 5 = 500.
  ASSERT_EQ(apply(loft(4, region, top), s), "");
  EXPECT_NEAR(volumeOf(s, 2), 1500, 1e-6);
  EXPECT_FALSE(s.bodyAt(4));
  EXPECT_EQ(s.usedProfiles.count("3/" + region.name), 1u);
  EXPECT_EQ(s.usedProfiles.size(), 2u) << "the box's own region and the lofted one";
}

TEST(ApplyLoft, FailuresLeaveNoRegionUsed) {
  ModelState s;
  ASSERT_EQ(apply(rectSketch(1, 0, 0, 10, 10), s), "");
  ASSERT_EQ(apply(rectSketch(2, 0, 0, 10, 10, at(5)), s), "");
  nv::ShapeRef a = regionRef(s, 1), b = regionRef(s, 2);
  nv::ShapeRef gone = b;
  gone.owner = 77;
  Feature onlyOne = loft(3, a, b);
  onlyOne.profile2.reset();
  // A loft needs two profiles that can both be found. Between a region and itself there is no
  // height and so no solid, and a cut finds no target because neither region belongs to a body.
  struct Case {
    Feature step;
    const char* error;
  } cases[] = {
      {onlyOne, "a loft profile is gone"},
      {loft(3, gone, a), "a loft profile is gone"},
      {loft(3, a, gone), "a loft profile is gone"},
      {loft(3, a, a), "loft failed"},
      {loft(3, a, b, nv::kCut), "nothing to cut"},
  };
  for (const Case& c : cases) {
    ModelState work = s;
    std::string error = apply(c.step, work);
    EXPECT_TRUE(startsWith(error, c.error)) << c.error << " / " << error;
    EXPECT_TRUE(work.bodies.empty());
    EXPECT_TRUE(work.usedProfiles.empty()) << c.error;
  }
}

// ---- move and delete ---------------------------------------------------------------------

TEST(ApplyMove, MovesAndRotatesABodyInPlaceOfItself) {
  ModelState s = boxState();
  s.setBody(5, boxState(2, 2, 2).bodyAt(2));
  ASSERT_EQ(apply(move(6, 2, {1, 2, 3}), s), "");
  expectNear(boxMin(s, 2), {1, 2, 3});
  EXPECT_EQ(s.bodyOrder, (std::vector<int>{2, 5}));

  ModelState a = boxState(), b = boxState();
  ASSERT_EQ(apply(move(6, 2, {}, 90), a), "");
  ASSERT_EQ(apply(move(6, 2, {}, 90, {0, 0, 2}), b), "");
  // A quarter turn about z takes (x, y) to (-y, x), so the box from 0 to 10 ends up between -10
  // and 0 in x and stays between 0 and 10 in y. The axis of length 2 must give the same box.
  expectNear(boxMin(a, 2), {-10, 0, 0});
  expectNear(boxMax(a, 2), {0, 10, 10});
  expectNear(boxMin(b, 2), boxMin(a, 2));
  expectNear(boxMax(b, 2), boxMax(a, 2));
}

TEST(ApplyMove, MovesASketchOffItsFace) {
  ModelState s = boxState();
  nv::Plane plane;
  plane.origin = {0, 0, 10};
  ASSERT_EQ(apply(rectSketch(3, 2, 2, 2, 2, plane, faceRef(s, 2, {0, 0, 1})), s), "");
  ASSERT_TRUE(s.sketches.at(3).onFace);
  ASSERT_EQ(apply(move(4, 3, {0, 0, 5}, 90, {1, 0, 0}, {0, 0, 10}, true), s), "");
  const nv::SketchEntry& e = s.sketches.at(3);
  // A moved sketch no longer counts as lying on the face it was drawn on, even though body 2 is
  // still there.
  EXPECT_FALSE(e.onFace);
  expectNear(e.plane.origin, {0, 0, 15});
  expectNear(e.plane.n, {0, -1, 0});
  expectNear(e.plane.y, {0, 0, 1});
  expectNear(e.plane.x, {1, 0, 0});
  nv::V3 c;
  ASSERT_TRUE(e.profile->faceCentroid(0, c));
  // The region's centre starts at (3, 3, 10), which is 3 from the axis in y. The turn about x
  // makes that 3 in z, giving (3, 0, 13), and the translation lifts it to 18. The profile must
  // move along with the stored plane.
  expectNear(c, {3, 0, 18});
}

TEST(ApplyMove, FailuresLeaveTheStateAsItWas) {
  ModelState s = boxState();
  struct Case {
    Feature step;
    const char* error;
  } cases[] = {
      {move(6, 9, {1, 0, 0}), "the body is gone"},
      {move(6, 9, {1, 0, 0}, 0, {0, 0, 1}, {}, true), "the sketch is gone"},
      // A zero axis would make a scaling or mirroring matrix, no rotation.
      {move(6, 2, {1, 0, 0}, 90, {0, 0, 0}), "move failed"},
      {move(6, 2, {}, 180, {0, 0, 0}), "move failed"},
      {move(6, 1, {}, 30, {0, 0, 0}, {}, true), "move failed"},
      {move(6, 2, {std::nan(""), 0, 0}), "move failed"},
  };
  for (const Case& c : cases) {
    ModelState work = s;
    EXPECT_EQ(apply(c.step, work), c.error);
    EXPECT_EQ(work.bodies, s.bodies);
    // The sketch is compared too, since one of the cases turns sketch 1 and not the body.
    EXPECT_EQ(work.sketches.at(1).profile, s.sketches.at(1).profile);
  }
}

TEST(ApplyDelete, RemovesABodyOrASketch) {
  ModelState s = boxState();
  ASSERT_EQ(apply(rectSketch(3, 20, 0, 2, 2), s), "");
  // Deleting sketch 1 leaves body 2, which was pushed from it, in place: the next delete still
  // finds it and empties the list.
  ASSERT_EQ(apply(deleteStep(4, 1, true), s), "");
  EXPECT_EQ(s.sketchOrder, std::vector<int>{3});
  EXPECT_EQ(s.sketches.count(1), 0u);
  ASSERT_EQ(apply(deleteStep(5, 2), s), "");
  EXPECT_TRUE(s.bodies.empty());
  EXPECT_TRUE(s.bodyOrder.empty());
  EXPECT_EQ(apply(deleteStep(6, 2), s), "") << "a missing target is no error";
  EXPECT_EQ(apply(deleteStep(7, 1, true), s), "");
  EXPECT_TRUE(orderMatchesKeys(s));
}

TEST(ApplyFeature, UnknownKindsChangeNothing) {
  ModelState s = boxState();
  Feature odd = move(8, 2, {5, 0, 0});
  // The rest of the step is a valid move by 5 in x, so if the kind were taken for a move the box's
  // lowest corner would no longer be at the origin.
  odd.kind = 8;
  EXPECT_EQ(apply(odd, s), "");
  expectNear(boxMin(s, 2), {0, 0, 0});
}

// ---- applySolid ---------------------------------------------------------------------

TEST(ApplySolid, StoresBySolidMode) {
  // A 4 mm cube in the corner of the 10 mm box and wholly inside it: joining adds nothing and
  // leaves 1000, cutting takes out 4 * 4 * 4 = 64.
  const nv::BodyPtr tool = boxState(4, 4, 4).bodyAt(2);
  struct Case {
    int op;
    // No target and a target that does not exist (42) are treated alike: a join then stores the
    // tool as a body of its own, while a cut is an error.
    std::optional<int> target;
    const char* error;
    double targetVolume;  // volume under id 2 afterwards, 0 when removed
    bool stored;          // the tool is stored under the step id
  } cases[] = {
      {0, 2, "", 1000, true},          {1, 2, "", 1000, true},
      {2, 2, "", 1000, false},         {3, 2, "", 1000 - 64, false},
      {2, std::nullopt, "", 1000, true}, {2, 42, "", 1000, true},
      {3, std::nullopt, "nothing to cut", 1000, false},
      {3, 42, "nothing to cut", 1000, false},
  };
  for (const Case& c : cases) {
    ModelState s = boxState();
    std::string error;
    try {
      nv::applySolid(tool, c.op, c.target, 9, s);
    } catch (const nv::ModelError& e) {
      error = e.message;
    }
    EXPECT_EQ(error, c.error) << c.op;
    EXPECT_NEAR(volumeOf(s, 2), c.targetVolume, 1e-6) << c.op;
    EXPECT_EQ(s.bodyAt(9) == tool, c.stored) << c.op;
  }
}

TEST(ErrorWithDetail, AppendsTheKernelText) {
  ModelState s;
  // The result is ignored because the step runs only to fail: its plane has a zero x axis, and the
  // refusal leaves the kernel text that errorWithDetail() picks up. The text is read through a
  // static function, so another kernel call in between could change it.
  apply(rectSketch(1, 0, 0, 1, 1, [] {
          nv::Plane p;
          p.x = {0, 0, 0};
          return p;
        }()),
        s);
  std::string kernel = nv::Body::kernelError();
  ASSERT_FALSE(kernel.empty());
  EXPECT_EQ(nv::errorWithDetail("loft failed"), "loft failed (" + kernel + ")");
}

}  // namespace
