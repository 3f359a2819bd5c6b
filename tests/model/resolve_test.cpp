/*
 * Builds small boxes and cylinders by applying sketch and push steps, then asks the resolver which
 * face, edge or profile a stored reference means. A reference is tried by its name first and by
 * its point, within a tolerance that grows with the body, when the name leads nowhere. The tests
 * cover both ways, and the cases where nothing may be chosen: -1 for a single face or edge, an
 * empty list for several edges, an invalid profile.
 */
#include "model/resolve.h"

#include "model/apply_feature.h"
#include "model/model_error.h"
#include "step_fixtures.h"
#include "tests/expect_v3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nvtest;
using nv::ModelState;
using nv::ShapeRef;
using nv::V3;

// Sketch 1 with a w x d rectangle on the ground, pushed up by h as body 2.
ModelState boxState(double w, double d, double h) {
  ModelState s;
  // The sketch must be applied first, since regionRef looks up its region in the state that the
  // push then changes.
  nv::applyFeature(rectSketch(1, 0, 0, w, d), s);
  nv::applyFeature(pushPull(2, regionRef(s, 1), h), s);
  return s;
}

// Sketch 1 with a circle of radius 5 about the origin, pushed up by 10 as body 2.
ModelState cylinderState() {
  ModelState s;
  nv::applyFeature(sketchStep(1, {circle(1, 0, 0, 5)}), s);
  nv::applyFeature(pushPull(2, regionRef(s, 1), 10), s);
  return s;
}

// Index of the first flat face whose normal lies within about 2.5 degrees of the given unit
// vector, or -1. Finding faces by direction keeps the tests independent of how the body numbers
// them.
int faceAt(const nv::Body& body, V3 normal) {
  for (int i = 0; i < body.faceCount(); ++i) {
    nv::Plane p;
    if (body.facePlane(i, p) && nv::dot(p.n, normal) > 0.999) return i;
  }
  return -1;
}

// A face that yields no plane counts as curved; -1 means that the body has flat faces only.
int curvedFace(const nv::Body& body) {
  for (int i = 0; i < body.faceCount(); ++i) {
    nv::Plane p;
    if (!body.facePlane(i, p)) return i;
  }
  return -1;
}

// A reference to body 2 that carries a point in place of a name. Leaving the normal at zero
// accepts a face of any orientation.
ShapeRef byPoint(V3 point, V3 normal = {}) { return {2, false, "", point, normal}; }

TEST(ResolveFace, TakesTheNameWhereverThePointLies) {
  ModelState s = boxState(10, 10, 10);
  const nv::Body& box = *s.bodyAt(2);
  ShapeRef top = faceRef(s, 2, {0, 0, 1});
  // Point and normal are both made wrong, the point far outside the box and the normal that of
  // another side, so only the name can lead to the top.
  top.point = {500, 500, 500};
  top.normal = {1, 0, 0};
  EXPECT_EQ(nv::resolveFace(top, box), box.faceIndex(top.name));
}

TEST(ResolveFace, FallsBackToTheNearestFaceWithinTolerance) {
  ModelState s = boxState(10, 10, 10);
  const nv::Body& box = *s.bodyAt(2);
  const int top = faceAt(box, {0, 0, 1});
  const int front = faceAt(box, {0, -1, 0});
  // The point 0.02 mm off the front is well within the tolerance, so the upward normal alone turns
  // that match into -1. At {5, 0.01, 9.99} both faces are 0.01 mm away and the normal decides.
  struct Case {
    const char* what;
    ShapeRef ref;
    int face;
  } cases[] = {
      {"near the top", byPoint({5, 5, 10.01}), top},
      {"near the front, any orientation", byPoint({5, 0.02, 5}), front},
      {"near the front, upward normal passes it over", byPoint({5, 0.02, 5}, {0, 0, 1}), -1},
      {"top and front both near, upward normal picks the top",
       byPoint({5, 0.01, 9.99}, {0, 0, 1}), top},
      // Tolerance of a 10 mm cube: 17.32 * 0.002 + 0.05 = 0.0846 mm.
      {"beyond the tolerance", byPoint({5, 5, 10.09}), -1},
      {"a normal that is not a number keeps the test on but skips nothing",
       byPoint({5, 0.02, 5}, {std::nan(""), 0, 0}), front},
  };
  for (const Case& c : cases) EXPECT_EQ(nv::resolveFace(c.ref, box), c.face) << c.what;
}

TEST(ResolveFace, ToleranceGrowsWithTheBody) {
  // A 48 x 60 x 64 box has a 100 mm diagonal: tolerance 0.25 mm.
  ModelState s = boxState(48, 60, 64);
  const nv::Body& box = *s.bodyAt(2);
  const int top = faceAt(box, {0, 0, 1});
  // 0.2 mm off is accepted here, though it would be too far on the 10 mm cube with its 0.0846 mm;
  // 0.3 mm exceeds the 0.25 mm of this box.
  EXPECT_EQ(nv::resolveFace(byPoint({24, 30, 64.2}), box), top);
  EXPECT_EQ(nv::resolveFace(byPoint({24, 30, 64.3}), box), -1);
}

TEST(ResolveFace, NeverSkipsACurvedFaceForItsNormal) {
  ModelState s = cylinderState();
  const nv::Body& cylinder = *s.bodyAt(2);
  // The wall faces along x at this point, square to the normal given. A flat face would be passed
  // over for that, but a curved one has no single normal to compare.
  EXPECT_EQ(nv::resolveFace(byPoint({5, 0, 5}, {0, 0, 1}), cylinder), curvedFace(cylinder));
}

TEST(ResolveEdge, TakesTheNameOrAnEdgeThePointLiesOnWithItsMidpointCloserThanHalfAMillimetre) {
  ModelState s = boxState(10, 10, 10);
  const nv::Body& box = *s.bodyAt(2);
  ShapeRef named = edgeRef(s, 2, {5, 0, 10});
  const int front = box.edgeIndex(named.name);
  // Without this, a name that is not found would give -1 on both sides and the comparison below
  // would pass.
  ASSERT_GE(front, 0);
  named.point = {100, 100, 100};
  EXPECT_EQ(nv::resolveEdge(named, box), front);

  // The point must lie on the edge within the tolerance of a 10 mm cube,
  // 17.32 * 0.002 + 0.05 = 0.0846 mm, and the edge's midpoint must be less
  // than 0.5 mm from it.
  struct Case {
    V3 point;
    int edge;
  } cases[] = {
      {{5, 0, 10}, front},
      {{5.45, 0, 10}, front},
      {{4.55, 0, 10}, front},
      {{5.55, 0, 10}, -1},  // on the edge, its midpoint too far
      {{5, -0.08, 10}, front},
      {{5.3, -0.05, 10.06}, front},
      {{5, -0.09, 10}, -1},  // the nearest midpoint, but off the edge
      {{5, -0.4, 10}, -1},
      {{5, -0.3, 10.3}, -1},
      {{5, 0, 10.6}, -1},
  };
  // {5.3, -0.05, 10.06} passes both limits: it is 0.078 mm off the edge and 0.31 mm from the
  // midpoint. {5, -0.3, 10.3} is 0.42 mm from the midpoint, near enough, but just as far off the
  // edge, so it fails.
  for (const Case& c : cases) {
    EXPECT_EQ(nv::resolveEdge(byPoint(c.point), box), c.edge)
        << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(ResolveEdges, NoTwoReferencesOfAStepTakeOneEdge) {
  ModelState s = boxState(10, 10, 10);
  const nv::Body& box = *s.bodyAt(2);
  const ShapeRef front = edgeRef(s, 2, {5, 0, 10});
  const ShapeRef back = edgeRef(s, 2, {5, 10, 10});
  const int f = box.edgeIndex(front.name), b = box.edgeIndex(back.name);
  ASSERT_GE(f, 0);
  ASSERT_GE(b, 0);
  // One reference that fails empties the whole list, so a caller never gets part of the edges. A
  // point may not share an edge with another reference, even one listed after it, while the same
  // name given twice is kept twice.
  struct Case {
    const char* what;
    std::vector<ShapeRef> refs;
    std::vector<int> edges;
  } cases[] = {
      {"names and points, in reference order", {byPoint({5, 10, 10}), front}, {b, f}},
      {"a point on an edge another reference names", {byPoint({5, 0, 10}), front}, {}},
      {"two points on one edge", {byPoint({5, 0, 10}), byPoint({5.2, 0, 10})}, {}},
      {"a point that lies on no edge", {front, byPoint({5, 0.3, 10})}, {}},
      {"one pick given twice", {front, front}, {f, f}},
  };
  for (const Case& c : cases) EXPECT_EQ(nv::resolveEdges(c.refs, box), c.edges) << c.what;
}

TEST(ResolveEdges, ARoundingWhoseSecondPointLiesOnTheFirstEdgeFailsWhole) {
  ModelState s = boxState(10, 10, 10);
  const ModelState before = s;
  const ShapeRef front = edgeRef(s, 2, {5, 0, 10});
  for (int kind : {nv::kFillet, nv::kBevel}) {
    // Stays empty if nothing is thrown, so a step that wrongly succeeds fails the message check.
    // The body must be the same object afterwards, which also gives the second kind an unchanged
    // box to start from.
    std::string error;
    try {
      nv::applyFeature(blend(3, kind, {front, byPoint({5, 0, 10})}, 1), s);
    } catch (const nv::ModelError& e) {
      error = e.message;
    }
    EXPECT_EQ(error, "an edge it rounded is gone");
    EXPECT_EQ(s.bodyAt(2), before.bodyAt(2));
  }
}

TEST(ResolveProfile, ASketchRegionPushesAlongTheSketchNormal) {
  ModelState s;
  nv::Plane plane;
  plane.origin = {0, 0, 3};
  plane.x = {0, 1, 0};
  plane.y = {-1, 0, 0};
  // The rectangle's centre is (4, 3) in the sketch. With x along world y and y along world -x,
  // that lands at {0 - 3, 0 + 4, 3}, the origin expected below.
  nv::applyFeature(rectSketch(1, 2, 2, 4, 2, plane), s);
  ShapeRef region = regionRef(s, 1);
  nv::ResolvedProfile r = nv::resolveProfile(region, s);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.body, s.sketches.at(1).profile);
  EXPECT_EQ(r.face, 0);
  expectNear(r.plane.origin, V3{-3, 4, 3}, 1e-9);  // centroid of the region
  EXPECT_EQ(r.plane.n, plane.n);
  EXPECT_EQ(r.plane.x, plane.x);

  ShapeRef renamed = region;
  renamed.name = "gone";
  EXPECT_TRUE(nv::resolveProfile(renamed, s).valid) << "found again by its point";

  // Deleting the sketch takes its region away, so neither the name nor the point has anything left
  // to find.
  nv::applyFeature(deleteStep(2, 1, true), s);
  EXPECT_FALSE(nv::resolveProfile(region, s).valid);
}

TEST(ResolveProfile, ABodyFacePushesAlongItsOutwardNormal) {
  ModelState s = boxState(10, 10, 10);
  ShapeRef side = faceRef(s, 2, {1, 0, 0});
  nv::ResolvedProfile r = nv::resolveProfile(side, s);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.body, s.bodyAt(2));
  EXPECT_EQ(r.face, s.bodyAt(2)->faceIndex(side.name));
  expectNear(r.plane.origin, V3{10, 5, 5}, 1e-9);
  EXPECT_NEAR(r.plane.n.x, 1, 1e-12);

  // The name and point still fit a face of body 2, but the owner decides where to look, and 9 does
  // not exist.
  ShapeRef missing = side;
  missing.owner = 9;
  EXPECT_FALSE(nv::resolveProfile(missing, s).valid);
  ShapeRef nowhere = byPoint({50, 50, 50});
  EXPECT_FALSE(nv::resolveProfile(nowhere, s).valid);
}

TEST(ResolveProfile, ACurvedFaceIsNoProfile) {
  ModelState s = cylinderState();
  const nv::Body& cylinder = *s.bodyAt(2);
  // The wall's real name is used, so the face can be found; the profile is refused because a
  // curved face has no plane to push from.
  ShapeRef wall{2, false, cylinder.faceName(curvedFace(cylinder)), {5, 0, 5}, {}};
  EXPECT_FALSE(nv::resolveProfile(wall, s).valid);
}

}  // namespace
