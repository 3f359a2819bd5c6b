/*
 * Checks the plain functions behind sketch editing, which work on values and need no editor. One
 * decides whether a new shape may join an existing sketch, and the others deal with ids and
 * erasing. An edge name yields a curve id, the curve id identifies a shape and one of its
 * segments, and erasing that curve returns a new list of shapes. Pieces split off an open polyline
 * take new ids above the largest in use, so the limit of int matters throughout.
 */
#include "editor/sketch_edit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using nv::P2;
using nv::Shape2D;

nv::ShapeRef onFace(int owner, const char* name) {
  nv::ShapeRef ref;
  ref.owner = owner;
  ref.name = name;
  return ref;
}

// The origin is shifted sideways by 3 and 4, so two planes can coincide without sharing an origin.
nv::Plane raised(double z, nv::V3 n = {0, 0, 1}) {
  nv::Plane p;
  p.origin = {3, 4, z};
  p.n = n;
  return p;
}

// A gap of 1e-7 still counts as the same plane and 1e-5 does not. A flipped normal is accepted,
// but a tilt of about half a degree is refused. Attachments are compared by owner alone, and an
// attached shape never joins a free sketch or the reverse.
TEST(SketchJoin, Table) {
  const nv::Plane ground;
  struct Case {
    const char* name;
    nv::Plane plane;
    std::optional<nv::ShapeRef> attach;
    std::optional<nv::ShapeRef> sketchAttach;
    bool joins;
  };
  const Case cases[] = {
      {"ground after ground", ground, std::nullopt, std::nullopt, true},
      {"another origin on the same plane", raised(0), std::nullopt, std::nullopt, true},
      {"a plane 1e-5 above", raised(1e-5), std::nullopt, std::nullopt, false},
      {"a plane 1e-7 above", raised(1e-7), std::nullopt, std::nullopt, true},
      {"flipped normal", raised(0, {0, 0, -1}), std::nullopt, std::nullopt, true},
      {"tilted normal", raised(0, {0, 0.01, 0.99995}), std::nullopt, std::nullopt, false},
      {"same attach owner, other face name", ground, onFace(2, "2:f1"), onFace(2, "2:f5"), true},
      {"other attach owner", ground, onFace(2, "2:f1"), onFace(4, "2:f1"), false},
      {"attached after free", ground, onFace(2, "2:f1"), std::nullopt, false},
      {"free after attached", ground, std::nullopt, onFace(2, "2:f1"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nv::joinsSketch(c.plane, c.attach, ground, c.sketchAttach), c.joins) << c.name;
  }
}

Shape2D polyline(int id, std::vector<P2> pts, bool closed) {
  Shape2D s;
  s.id = id;
  s.kind = nv::kPolyline;
  s.pts = std::move(pts);
  s.closed = closed;
  return s;
}

Shape2D rectangle(int id) {
  Shape2D s;
  s.id = id;
  s.pts = {{0, 0}};
  s.w = 5;
  s.h = 5;
  return s;
}

TEST(SketchErase, Table) {
  const P2 p0{0, 0}, p1{1, 0}, p2{1, 1}, p3{0, 1};
  struct Case {
    const char* name;
    std::vector<Shape2D> shapes;
    int curveId;
    // Empty when no shape matches the curve id.
    std::optional<std::vector<Shape2D>> after;
  };
  // Segment k runs from point k to the next. Erasing segment 1 of a closed loop opens it at p2 and
  // runs round to p1, under the same id. Splitting shape 3 drops its id: the largest is 7, so the
  // pieces become 8 and 9 at the end of the list. In the last row INT_MAX * 1000 + 2 wraps to
  // -998, so dividing by 1000 would not give back the shape id.
  const Case cases[] = {
      {"closed polyline, segment 1",
       {polyline(1, {p0, p1, p2, p3}, true)},
       1001,
       std::vector<Shape2D>{polyline(1, {p2, p3, p0, p1}, false)}},
      {"closed polyline, closing segment",
       {polyline(1, {p0, p1, p2, p3}, true)},
       1003,
       std::vector<Shape2D>{polyline(1, {p0, p1, p2, p3}, false)}},
      {"open polyline, first segment: the lone start point is dropped",
       {polyline(1, {p0, p1, p2}, false)},
       1000,
       std::vector<Shape2D>{polyline(1, {p1, p2}, false)}},
      {"open polyline, middle segment: two pieces after the other items",
       {rectangle(7), polyline(3, {p0, p1, p2, p3}, false), rectangle(2)},
       3001,
       std::vector<Shape2D>{rectangle(7), rectangle(2), polyline(8, {p0, p1}, false),
                            polyline(9, {p2, p3}, false)}},
      {"rectangle removed whole",
       {rectangle(1), rectangle(2)},
       2003,
       std::vector<Shape2D>{rectangle(1)}},
      {"first of two items with the id",
       {rectangle(4), polyline(4, {p0, p1}, false)},
       4000,
       std::vector<Shape2D>{polyline(4, {p0, p1}, false)}},
      {"no item has the id", {rectangle(1)}, 2000, std::nullopt},
      {"a wrapped curve id of the largest shape id",
       {rectangle(1), rectangle(INT_MAX)},
       static_cast<int>(static_cast<unsigned>(INT_MAX) * 1000u + 2u),
       std::vector<Shape2D>{rectangle(1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nv::eraseCurve(c.shapes, c.curveId), c.after) << c.name;
  }
}

// Two pieces need two new ids. Above INT_MAX - 2 there is room for exactly INT_MAX - 1 and
// INT_MAX; above INT_MAX there is none.
TEST(SketchErase, PiecesThatWouldNeedIdsPastTheIntLimitAreRefused) {
  const P2 a{0, 0}, b{1, 0}, c{2, 0}, d{3, 0};
  EXPECT_FALSE(nv::eraseCurve({rectangle(INT_MAX), polyline(1, {a, b, c, d}, false)}, 1001));
  EXPECT_TRUE(nv::eraseCurve({rectangle(INT_MAX - 2), polyline(1, {a, b, c, d}, false)}, 1001));
}

// A "#" suffix is ignored, but other trailing text, a leading space or a number too large for int
// gives no id. Negative numbers are accepted, as wrapped curve ids can be negative.
TEST(SketchErase, CurveIdOfEdgeName) {
  struct Case {
    const char* name;
    std::optional<int> id;
  };
  const Case cases[] = {
      {"1:E:2001", 2001},
      {"1:E:2001#2", 2001},
      {"12:E:0", 0},
      {"1:E:-5", -5},
      {"1:E:", std::nullopt},
      {"1:E:#2", std::nullopt},
      {"1:E:12x", std::nullopt},
      {"1:E: 12", std::nullopt},
      {"no colon", std::nullopt},
      {"1:E:99999999999", std::nullopt},
      {"1:E:-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(nv::curveIdOfEdge(c.name), c.id) << c.name;
}

// Ids start at 1 even if the largest is negative, and gaps are not filled: 3, 9 and 2 give 10.
// Past INT_MAX there is no id instead of an overflow.
TEST(SketchErase, NextShapeId) {
  EXPECT_EQ(nv::nextShapeId({}), 1);
  EXPECT_EQ(nv::nextShapeId({rectangle(-4)}), 1);
  EXPECT_EQ(nv::nextShapeId({rectangle(3), rectangle(9), rectangle(2)}), 10);
  EXPECT_EQ(nv::nextShapeId({rectangle(INT_MAX)}), std::nullopt);
}

}  // namespace
