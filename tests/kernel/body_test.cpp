/*
 * Exercises the mesh helpers on small hand-built meshes, then bodies made by the real kernel,
 * whose volumes, bounds, names and meshes are compared with values worked out by hand. Face names
 * tie the tests to the helpers: box and cylinder draw a sketch tagged 1 and push it up under tag
 * 2, so a top face is "2:end" and a side is "2:side:1:E:" plus the curve's id. A refused factory
 * returns a null pointer and leaves its reason in nv::Body::kernelError(), which has to be read
 * before another call fails. Handles count upwards across the whole kernel, so a test that
 * compares them depends on which bodies were made just before.
 */
#include "kernel/body.h"
#include "kernel/mesh_geometry.h"
#include "tests/kernel/body_shapes.h"
#include "tests/expect_v3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using nv::BodyMesh;
using nv::V3;
using nvtest::expectNear;

struct Triangle {
  int face;
  V3 a, b, c;
};

// A mesh with its own three vertices per triangle, in the given order.
BodyMesh meshOf(const std::vector<Triangle>& triangles) {
  BodyMesh mesh;
  for (const Triangle& t : triangles) {
    for (V3 p : {t.a, t.b, t.c}) {
      // The index is taken before the position goes in, so it numbers the vertex about to be
      // added: 0, 1, 2 for the first triangle, 3, 4, 5 for the next.
      mesh.indices.push_back(static_cast<uint32_t>(mesh.positions.size() / 3));
      mesh.positions.insert(mesh.positions.end(), {float(p.x), float(p.y), float(p.z)});
      // A constant +z whatever way the triangle faces; it keeps normals as long as positions.
      mesh.normals.insert(mesh.normals.end(), {0.f, 0.f, 1.f});
    }
    mesh.triangleFace.push_back(t.face);
  }
  return mesh;
}

TEST(MeshRanges, FaceRangesFollowRunsOfTriangles) {
  const V3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
  // Face 1 is left out on purpose: faces 0 and 2 have two and three triangles, and the gap must
  // still get an entry of its own.
  BodyMesh mesh = meshOf({{0, o, x, y}, {0, o, x, y}, {2, o, x, y}, {2, o, x, y}, {2, o, x, y}});
  nv::addMeshRanges(mesh);
  ASSERT_EQ(mesh.faceRanges.size(), 3u);
  // First and count are in indices, not triangles: face 0 has 2 * 3 = 6 starting at 0, face 2 has
  // 3 * 3 = 9 starting at 6, and the absent face 1 gets {0, 0}.
  const int want[3][2] = {{0, 6}, {0, 0}, {6, 9}};
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(mesh.faceRanges[f].first, want[f][0]) << f;
    EXPECT_EQ(mesh.faceRanges[f].count, want[f][1]) << f;
  }

  BodyMesh empty;
  nv::addMeshRanges(empty);
  EXPECT_TRUE(empty.faceRanges.empty());
  EXPECT_TRUE(empty.edgeRanges.empty());
}

TEST(MeshRanges, EdgeRangesPackPolylinesInOrder) {
  BodyMesh mesh;
  // The edge ids 4 and 1 are neither sorted nor dense, so the ranges below can only match if they
  // follow the position in mesh.edges.
  mesh.edges.push_back({4, {{0, 0, 0}, {1, 0, 0}}});
  mesh.edges.push_back({1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0.5, 1}}});
  nv::addMeshRanges(mesh);
  ASSERT_EQ(mesh.edgeRanges.size(), 2u);
  EXPECT_EQ(mesh.edgeRanges[0].first, 0);
  EXPECT_EQ(mesh.edgeRanges[0].count, 2);
  EXPECT_EQ(mesh.edgeRanges[1].first, 2);
  EXPECT_EQ(mesh.edgeRanges[1].count, 5);
  // Three floats for each of the 2 + 5 points. Element 3 is thus the x of point 1, and element 19
  // = 6 * 3 + 1 the y of point 6.
  ASSERT_EQ(mesh.lineVertices.size(), 21u);
  EXPECT_FLOAT_EQ(mesh.lineVertices[3], 1);    // second point of the first edge
  EXPECT_FLOAT_EQ(mesh.lineVertices[19], 0.5);  // last point of the second edge
}

TEST(MeshEdgeMidpoint, HalfwayAlongThePolyline) {
  struct Case {
    const char* name;
    std::vector<V3> points;
    V3 mid;
  };
  // Halfway is measured by length, not by counting points: the uneven polyline is 4 long, so its
  // middle is 1 into the second segment, at x = 2, not at its middle point x = 1. The repeated
  // points would divide by zero if a segment's length were used unchecked.
  const Case cases[] = {
      {"straight edge", {{0, 0, 0}, {4, 2, 0}}, {2, 1, 0}},
      {"corner at half length", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {2, 0, 0}},
      {"uneven segments", {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, {2, 0, 0}},
      {"zero-length segment first", {{1, 1, 1}, {1, 1, 1}, {3, 1, 1}}, {2, 1, 1}},
      {"one point", {{5, 6, 7}}, {5, 6, 7}},
      {"all points equal", {{5, 6, 7}, {5, 6, 7}}, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    BodyMesh mesh;
    mesh.edges.push_back({3, c.points});
    // Starts at a value no case expects, so a call that returns true without writing the point is
    // caught.
    V3 mid{-1, -1, -1};
    EXPECT_TRUE(nv::meshEdgeMidpoint(mesh, 3, mid)) << c.name;
    expectNear(mid, c.mid);
  }
}

TEST(MeshEdgeMidpoint, TakesTheFirstNonEmptyPolylineOfTheEdge) {
  BodyMesh mesh;
  mesh.edges.push_back({0, {{0, 0, 0}, {2, 0, 0}}});
  // Edge 1 comes up three times: the empty entry must be passed over, and the last one, with its
  // middle at (9, 9, 10), must not win or be averaged in.
  mesh.edges.push_back({1, {}});
  mesh.edges.push_back({1, {{0, 4, 0}, {0, 6, 0}}});
  mesh.edges.push_back({1, {{9, 9, 9}, {9, 9, 11}}});
  V3 mid;
  ASSERT_TRUE(nv::meshEdgeMidpoint(mesh, 1, mid));
  expectNear(mid, {0, 5, 0});

  const V3 untouched{7, 7, 7};
  mid = untouched;
  // No polyline carries id 2, so the call reports false and the caller's point must keep its
  // value.
  EXPECT_FALSE(nv::meshEdgeMidpoint(mesh, 2, mid));
  EXPECT_EQ(mid, untouched);
}

TEST(Body, FaceCentroidIsTheCentreOfAreaOfTheFaceItself) {
  // A 10 x 10 square at height 3 with a disc of radius 2 drawn at (7, 5):
  // the disc and the square with a hole, whose centre lies left of the middle.
  // A mesh would put both centres a little off where the boundary is curved.
  const SketchCurve circle{2, 2000, {7, 5}, {2, 0}, {0, 0}};
  const nv::BodyPtr sketch = nv::Body::fromSketch(
      nvtest::planeAtHeight(3),
      {nvtest::sketchLine(1000, 0, 0, 10, 0), nvtest::sketchLine(1001, 10, 0, 10, 10),
       nvtest::sketchLine(1002, 10, 10, 0, 10), nvtest::sketchLine(1003, 0, 10, 0, 0), circle},
      "1");
  ASSERT_TRUE(sketch) << nv::Body::kernelError();
  ASSERT_EQ(sketch->faceCount(), 2);
  std::vector<V3> centres(2);
  for (int f = 0; f < 2; ++f) ASSERT_TRUE(sketch->faceCentroid(f, centres[f])) << f;
  // The order of the two regions is not assumed; sorting by x puts the holed square, with its
  // centre left of 5, before the disc at 7.
  if (centres[0].x > centres[1].x) std::swap(centres[0], centres[1]);
  const double disc = 4 * std::acos(-1.0);
  // The square's moment less the disc's, over the area left: (500 - 87.96) / (100 - 12.57) is
  // about 4.71.
  expectNear(centres[0], {(100 * 5 - disc * 7) / (100 - disc), 5, 3}, 1e-9);
  expectNear(centres[1], {7, 5, 3}, 1e-9);

  // A curved face: the wall of a cylinder centres on its axis, half way up.
  const nv::BodyPtr cylinder = nvtest::cylinder({1, 2, 0}, 3, 8);
  ASSERT_TRUE(cylinder);
  // The name reads as side face of prism 2, swept from curve 1000 of sketch 1, the id the cylinder
  // helper gives its circle.
  const int wall = cylinder->faceIndex("2:side:1:E:1000");
  ASSERT_GE(wall, 0);
  V3 centre;
  ASSERT_TRUE(cylinder->faceCentroid(wall, centre));
  expectNear(centre, {1, 2, 4}, 1e-9);

  const V3 untouched{7, 7, 7};
  // The two nearest invalid indices, one below the first face and one past the last.
  for (int face : {-1, cylinder->faceCount()}) {
    centre = untouched;
    EXPECT_FALSE(cylinder->faceCentroid(face, centre)) << face;
    EXPECT_EQ(centre, untouched);
  }
}

TEST(MeshDistanceToFace, NearestTriangleOfThatFaceOnly) {
  // Face 1 has triangles at heights 5 and 2, the farther one first. From height 3 the answer is 1,
  // so stopping at the first triangle would give 2 and ignoring the face number could not give
  // face 0 its 3.
  BodyMesh mesh = meshOf({
      {0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {1, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}},
      {1, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}},
  });
  const double inf = std::numeric_limits<double>::infinity();
  for (bool ranged : {false, true}) {  // scanned whole, then through the face ranges
    SCOPED_TRACE(ranged ? "with face ranges" : "without face ranges");
    if (ranged) nv::addMeshRanges(mesh);
    EXPECT_NEAR(nv::meshDistanceToFace(mesh, {0.2, 0.2, 3}, 1), 1, 1e-6);
    EXPECT_NEAR(nv::meshDistanceToFace(mesh, {0.2, 0.2, 3}, 0), 3, 1e-6);
    // A face without triangles, or a negative number, is infinitely far, so it can never win a
    // search for the nearest face.
    EXPECT_EQ(nv::meshDistanceToFace(mesh, {0, 0, 0}, 2), inf);
    EXPECT_EQ(nv::meshDistanceToFace(mesh, {0, 0, 0}, -1), inf);
  }
  EXPECT_EQ(nv::meshDistanceToFace(BodyMesh{}, {0, 0, 0}, 0), inf);
}

// ---- bodies through the kernel ----

using nvtest::box;

void expectBounds(const nv::Body& body, V3 min, V3 max, double tolerance = 1e-6) {
  V3 lo, hi;
  body.bounds(lo, hi);
  expectNear(lo, min, tolerance);
  expectNear(hi, max, tolerance);
}

TEST(Body, RefusedFactoriesGiveNoBodyAndLeaveTheKernelText) {
  const nv::BodyPtr solid = box({0, 0, 0}, {10, 10, 10});
  const nv::BodyPtr other = box({20, 0, 0}, {30, 10, 10});
  ASSERT_TRUE(solid && other);
  const std::string top = "2:end";
  ASSERT_GE(solid->faceIndex(top), 0);
  // A valid name, put before "gone" in the fillet case so that the refusal has to come from
  // checking the second name too.
  const std::string edge = solid->edgeName(0);

  nv::Plane flat;
  flat.n = {0, 0, 0};
  // Nine zeros for the rotation, then the translation: every point would land on (1, 2, 3).
  const nv::Transform collapse{{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}};
  struct Case {
    const char* name;
    // Held as a function so that each factory runs inside the loop, right before its error is
    // read. Built in the table, the later failures would overwrite the earlier texts.
    std::function<nv::BodyPtr()> make;
    std::string error;  // a trailing '*' matches any rest
  };
  const Case cases[] = {
      {"sketch on a plane without normal",
       [&] { return nv::Body::fromSketch(flat, {nvtest::sketchLine(1000, 0, 0, 1, 0)}, "1"); },
       "kernel: *"},
      {"extrude unknown face", [&] { return solid->extrude("nope", {0, 0, 1}, "4", ""); },
       "face not found: nope"},
      {"extrude by nothing", [&] { return solid->extrude(top, {0, 0, 0}, "4", ""); },
       "zero distance"},
      {"fillet unknown edge", [&] { return solid->fillet({edge, "gone"}, 1, "4"); },
       "edge not found: gone"},
      {"fillet of radius 0", [&] { return solid->fillet({edge}, 0, "4"); }, "nothing to round"},
      {"fillet of no edges", [&] { return solid->fillet({}, 1, "4"); }, "nothing to round"},
      {"bevel unknown edge", [&] { return solid->bevel({"gone"}, 1, "4"); },
       "edge not found: gone"},
      {"shell unknown face", [&] { return solid->shell({top, "gone"}, 1, "4"); },
       "face not found: gone"},
      {"loft to unknown face", [&] { return solid->loft(top, *other, "gone", "4"); },
       "face not found: gone"},
      {"transform to a point", [&] { return solid->transformed(collapse); }, "kernel: *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.make());
    const std::string error = nv::Body::kernelError();
    // For the starred cases just the prefix is fixed, but some text has to follow it.
    if (c.error.back() == '*') {
      const std::string prefix = c.error.substr(0, c.error.size() - 1);
      EXPECT_EQ(error.substr(0, prefix.size()), prefix);
      EXPECT_GT(error.size(), prefix.size());
    } else {
      EXPECT_EQ(error, c.error);
    }
  }

  // None of the refusals used up a handle.
  const nv::BodyPtr next = solid->transformed(nv::Transform{});
  ASSERT_TRUE(next);
  // The body other was the last one stored before the table ran, so the next number shows that
  // nothing in between took one.
  EXPECT_EQ(next->handle(), other->handle() + 1);
}

TEST(Body, LastOwnerReleasesTheHandle) {
  nv::BodyPtr first = box({0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(first);
  // The number is kept apart from the body, since the kernel is asked about it after the last
  // owner has gone.
  const int handle = first->handle();
  nv::BodyPtr second = first;
  first.reset();
  EXPECT_EQ(nk_face_count(handle), 6);
  second.reset();
  EXPECT_EQ(nk_face_count(handle), 0);
}

TEST(Body, TransformedRepacksRotationRowsWithTheirTranslation) {
  // +90 degrees about z, then (1, 2, 3): (x, y, z) -> (1 - y, 2 + x, 3 + z).
  const nv::BodyPtr solid = box({0, 0, 0}, {1, 2, 3});
  ASSERT_TRUE(solid);
  const nv::Transform turn{{0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 2, 3}};
  const nv::BodyPtr moved = solid->transformed(turn);
  ASSERT_TRUE(moved);
  // 1 - y runs from -1 to 1 for y in 0..2, 2 + x from 2 to 3, and 3 + z from 3 to 6. Rotation rows
  // read as columns would give x from 1 to 3 instead.
  expectBounds(*moved, {-1, 2, 3}, {1, 3, 6});
  EXPECT_GE(moved->faceIndex("2:end"), 0);
  EXPECT_NEAR(moved->volume(), 6, 1e-9);
}

TEST(Body, FactoriesPassTheirArgumentsInOrder) {
  const nv::BodyPtr a = box({0, 0, 0}, {10, 10, 10});
  const nv::BodyPtr b = box({5, 0, 0}, {15, 10, 10});
  ASSERT_TRUE(a && b);
  struct Case {
    const char* name;
    nv::BodyPtr body;
    double volume;
  };
  // The boxes overlap in 5 * 10 * 10 = 500. The extrusion gives the prism alone, 10 * 10 * 4, not
  // joined to the box. The shell keeps walls 1 thick on four sides and the bottom, so the hollow
  // is 8 * 8 * 9.
  const Case cases[] = {
      {"fuse", a->boolean(*b, 0), 1500},
      {"cut, this minus other", a->boolean(*b, 1), 500},
      {"cut, other minus this", b->boolean(*a, 1), 500},
      {"common", a->boolean(*b, 2), 500},
      {"extrude the top up", a->extrude("2:end", {0, 0, 4}, "7", "top"), 400},
      {"shell open at the top", a->shell({"2:end"}, 1, "7"), 1000 - 8 * 8 * 9},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.body) << c.name << ": " << nv::Body::kernelError();
    EXPECT_NEAR(c.body->volume(), c.volume, 1e-6) << c.name;
  }
  V3 lo, hi;
  // Both cuts have volume 500, so the bounds must tell them apart: a minus b ends at x = 5, b
  // minus a at x = 15.
  a->boolean(*b, 1)->bounds(lo, hi);
  EXPECT_NEAR(hi.x, 5, 1e-6);  // the cut keeps the first body's left half

  const nv::BodyPtr pushed = a->extrude("2:end", {0, 0, 4}, "7", "top");
  // The last argument of extrude names the end face outright, while the start face gets its name
  // from the tag.
  EXPECT_GE(pushed->faceIndex("top"), 0);
  EXPECT_GE(pushed->faceIndex("7:start"), 0);

  // Every name of a list reaches the kernel.
  const std::vector<std::string> edges = {a->edgeName(0), a->edgeName(5)};
  for (const auto& [name, rounded] :
       {std::pair{"fillet", a->fillet(edges, 1, "9")}, {"bevel", a->bevel(edges, 1, "9")}}) {
    ASSERT_TRUE(rounded) << name << ": " << nv::Body::kernelError();
    // The new face along an edge is named by tag, operation and edge name, so a list cut short
    // after its first name would fail on the second lookup.
    const std::string prefix = std::string("9:") + name + ":";
    for (const std::string& edge : edges) {
      EXPECT_GE(rounded->faceIndex(prefix + edge), 0) << prefix + edge;
    }
  }

  // Loft from a's top to a smaller square above it: this body's face first.
  const nv::BodyPtr square = nvtest::rectangleSketch({2, 2, 20}, {8, 8, 20}, "5");
  ASSERT_TRUE(square);
  const nv::BodyPtr loft = a->loft("2:end", *square, square->faceName(0), "8");
  ASSERT_TRUE(loft) << nv::Body::kernelError();
  // The volume of a frustum, h / 3 * (A + B + sqrt(A * B)), with height 10, areas 100 and 36, and
  // sqrt(3600) = 60.
  EXPECT_NEAR(loft->volume(), 10.0 / 3 * (100 + 36 + 60), 1e-6);
  expectBounds(*loft, {0, 0, 10}, {10, 10, 20});
  EXPECT_GE(loft->faceIndex("8:start"), 0);
}

TEST(Body, QueriesForwardToTheKernel) {
  const nv::BodyPtr solid = box({0, 0, 0}, {4, 6, 8});
  ASSERT_TRUE(solid);
  EXPECT_TRUE(solid->isSolid());
  EXPECT_NEAR(solid->volume(), 192, 1e-9);
  expectBounds(*solid, {0, 0, 0}, {4, 6, 8});
  EXPECT_EQ(solid->faceCount(), 6);
  EXPECT_EQ(solid->edgeCount(), 12);
  // Lookups out of range do not fail loudly: an index without a face or edge gives an empty name,
  // and an unknown name gives -1.
  EXPECT_EQ(solid->faceName(6), "");
  EXPECT_EQ(solid->edgeName(-1), "");
  EXPECT_EQ(solid->faceIndex("nope"), -1);
  const std::string edge = solid->edgeName(3);
  EXPECT_EQ(solid->edgeIndex(edge), 3);

  nv::Plane plane;
  ASSERT_TRUE(solid->facePlane(solid->faceIndex("2:end"), plane));
  expectNear(plane.origin, {2, 3, 8});
  expectNear(plane.n, {0, 0, 1});
  // The axes are right-handed, n cross x giving y, so sketch coordinates on the face are not
  // mirrored.
  expectNear(cross(plane.n, plane.x), plane.y);

  const nv::BodyPtr sketch = nvtest::rectangleSketch({0, 0, 0}, {1, 1, 0});
  ASSERT_TRUE(sketch);
  EXPECT_FALSE(sketch->isSolid());
  EXPECT_EQ(sketch->volume(), 0);
}

TEST(Body, FacePlaneOfCurvedFaceLeavesThePlaneAlone) {
  const nv::BodyPtr round = nvtest::cylinder({0, 0, 0}, 5, 10);
  ASSERT_TRUE(round);
  const std::string before = nv::Body::kernelError();
  int refused = 0;
  for (int f = 0; f < round->faceCount(); ++f) {
    nv::Plane plane;
    // A fresh marked plane for each face, so a value left over from a flat face cannot pass for an
    // untouched one.
    plane.origin = {7, 7, 7};
    if (round->facePlane(f, plane)) continue;
    ++refused;
    EXPECT_EQ(plane.origin, (V3{7, 7, 7}));  // the side face
  }
  EXPECT_EQ(refused, 1);  // only the side is curved
  nv::Plane plane;
  EXPECT_FALSE(round->facePlane(99, plane));
  // A refused facePlane is an ordinary answer, for a curved face and for a bad index alike, and
  // must not replace the last error text.
  EXPECT_EQ(nv::Body::kernelError(), before);
}

TEST(Body, FaceEdgesReturnsEveryEdgeOfALargeFace) {
  // A 600-sided polygon: its region face has 600 edges, more than a first ask holds.
  const int sides = 600;
  std::vector<SketchCurve> curves;
  const double pi = std::acos(-1.0);
  for (int k = 0; k < sides; ++k) {
    const double a0 = 2 * pi * k / sides, a1 = 2 * pi * (k + 1) / sides;
    // Neighbouring segments compute their shared corner from the same angle. The last one ends at
    // 2 pi, where sin is not quite 0, so the loop closes to within rounding and not exactly.
    curves.push_back(nvtest::sketchLine(1000 + k, 50 * std::cos(a0), 50 * std::sin(a0),
                                        50 * std::cos(a1), 50 * std::sin(a1)));
  }
  const nv::BodyPtr polygon = nv::Body::fromSketch(nv::Plane{}, curves, "1");
  ASSERT_TRUE(polygon) << nv::Body::kernelError();
  ASSERT_EQ(polygon->faceCount(), 1);
  const std::vector<int> edges = polygon->faceEdges(0);
  EXPECT_EQ(edges.size(), 600u);
  // The set drops repeats, so 600 here means distinct edges, not some returned twice.
  EXPECT_EQ(std::set<int>(edges.begin(), edges.end()).size(), 600u);

  const nv::BodyPtr solid = box({0, 0, 0}, {1, 1, 1});
  const std::vector<int> top = solid->faceEdges(solid->faceIndex("2:end"));
  EXPECT_EQ(top.size(), 4u);
  // An edge is named after the faces it joins, so every edge around the top carries the top's
  // name.
  for (int e : top) EXPECT_NE(solid->edgeName(e).find("2:end"), std::string::npos) << e;
  EXPECT_TRUE(solid->faceEdges(6).empty());
  EXPECT_TRUE(solid->faceEdges(-1).empty());
}

TEST(Body, ClosestPointsAndTheFailedMeasure) {
  const nv::BodyPtr a = box({0, 0, 0}, {1, 1, 1});
  const nv::BodyPtr b = box({6, 0, 0}, {7, 1, 1});
  ASSERT_TRUE(a && b);
  V3 p, q;
  EXPECT_NEAR(a->closestPoints(*b, p, q), 5, 1e-9);
  // Just x is checked: the facing sides are parallel, so many pairs of points are 5 apart and y
  // and z are free.
  EXPECT_NEAR(p.x, 1, 1e-9);
  EXPECT_NEAR(q.x, 6, 1e-9);

  // An empty sketch has nothing to measure from.
  const nv::BodyPtr nothing = nv::Body::fromSketch(nv::Plane{}, {}, "1");
  ASSERT_TRUE(nothing);
  p = {9, 9, 9};
  q = {9, 9, 9};
  // -1 cannot be a distance, so it marks the failure. Unlike the queries that leave their output
  // alone, this one resets both points to the origin.
  EXPECT_EQ(nothing->closestPoints(*a, p, q), -1);
  EXPECT_EQ(p, V3{});
  EXPECT_EQ(q, V3{});
}

TEST(Body, MeshOfABoxHasRangesPerFaceAndEdge) {
  const nv::BodyPtr solid = box({0, 0, 0}, {2, 2, 2});
  ASSERT_TRUE(solid);
  const BodyMesh& mesh = solid->mesh();
  EXPECT_EQ(mesh.indices.size(), 36u);
  ASSERT_EQ(mesh.faceRanges.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(mesh.faceRanges[f].first, 6 * f);
    EXPECT_EQ(mesh.faceRanges[f].count, 6);
  }
  ASSERT_EQ(mesh.edges.size(), 12u);
  ASSERT_EQ(mesh.edgeRanges.size(), 12u);
  // Each straight edge takes two points, so edge 11 starts at point 22, and all 24 points make 72
  // floats.
  EXPECT_EQ(mesh.edgeRanges[11].first, 22);
  EXPECT_EQ(mesh.lineVertices.size(), 72u);

  const std::unique_ptr<BodyMesh> fresh = solid->tessellate(0.1, 0.5);
  // Flat faces need no extra triangles for accuracy, so the indices agree; the ranges and line
  // vertices come with mesh(), not with tessellate().
  EXPECT_EQ(fresh->indices, mesh.indices);
  EXPECT_TRUE(fresh->faceRanges.empty());
  EXPECT_TRUE(fresh->edgeRanges.empty());
  EXPECT_TRUE(fresh->lineVertices.empty());
}

TEST(Body, MeshIsBuiltOnceAndSharedByEveryHolder) {
  const nv::BodyPtr first = nvtest::cylinder({0, 0, 0}, 5, 10);
  ASSERT_TRUE(first);
  const nv::BodyPtr second = first;
  const BodyMesh* mesh = &first->mesh();
  const size_t triangles = mesh->triangleFace.size();
  // A coarse tessellation in between must not replace the kept mesh.
  EXPECT_LT(second->tessellate(2, 1)->triangleFace.size(), triangles);
  // The same address shows that the mesh was not rebuilt elsewhere, and the count below that it
  // was not overwritten in place.
  EXPECT_EQ(&second->mesh(), mesh);
  EXPECT_EQ(second->mesh().triangleFace.size(), triangles);
}

TEST(Body, DisplayMeshFollowsTheBodySize) {
  // The polyline of a circular rim strays from the circle by at most the
  // linear deflection: 0.06 % of the box diagonal, at least 0.005 mm.
  struct Case {
    double radius, height, deflection;
  };
  // The large cylinder's box diagonal is about 565.8, giving 0.34 mm. The small one's is about
  // 5.74, which would give 0.0034 mm, so the lower limit of 0.005 applies.
  const Case cases[] = {
      {200, 10, 6e-4 * std::sqrt(400.0 * 400 * 2 + 100)},
      {2, 1, 0.005},
  };
  for (const Case& c : cases) {
    const nv::BodyPtr round = nvtest::cylinder({0, 0, 0}, c.radius, c.height);
    ASSERT_TRUE(round);
    double worst = 0;
    for (const BodyMesh::Edge& edge : round->mesh().edges) {
      for (size_t k = 1; k < edge.points.size(); ++k) {
        const V3 mid = 0.5 * (edge.points[k - 1] + edge.points[k]);
        // A chord strays farthest from its circle at its middle, so the radius less the middle's
        // distance from the axis is the error.
        worst = std::max(worst, c.radius - std::hypot(mid.x, mid.y));
      }
    }
    // The lower bound catches a mesh much finer than asked for, which the upper bound alone would
    // let through.
    EXPECT_GT(worst, 0.25 * c.deflection) << c.radius;
    EXPECT_LT(worst, 1.05 * c.deflection) << c.radius;
  }
}

TEST(Body, MeshMeasuresOnABox) {
  const nv::BodyPtr solid = box({0, 0, 0}, {4, 6, 8});
  ASSERT_TRUE(solid);
  const int top = solid->faceIndex("2:end");

  V3 centre;
  ASSERT_TRUE(solid->faceCentroid(top, centre));
  expectNear(centre, {2, 3, 8});
  EXPECT_FALSE(solid->faceCentroid(6, centre));

  EXPECT_NEAR(solid->distanceToFace({2, 3, 11}, top), 3, 1e-6);
  // This point is level with the top but 3 beyond its edge at x = 4; measuring to the face's
  // infinite plane would give 0.
  EXPECT_NEAR(solid->distanceToFace({7, 3, 8}, top), 3, 1e-6);
  EXPECT_EQ(solid->distanceToFace({0, 0, 0}, 6), std::numeric_limits<double>::infinity());

  for (int e = 0; e < solid->edgeCount(); ++e) {
    V3 mid;
    ASSERT_TRUE(solid->edgeMidpoint(e, mid)) << e;
    // Each box edge runs along one axis; its midpoint sits halfway along it.
    const int halfway = (mid.x == 2) + (mid.y == 3) + (mid.z == 4);
    EXPECT_EQ(halfway, 1) << solid->edgeName(e);
  }
  V3 mid;
  EXPECT_FALSE(solid->edgeMidpoint(12, mid));
}

}  // namespace
