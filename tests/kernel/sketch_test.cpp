// Sketch regions: which regions the drawn curves enclose, how the faces and
// curve pieces are named, and what is kept as free edges.
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const double xyPlane[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
const double pi = std::acos(-1.0);

SketchCurve line(int id, double u0, double v0, double u1, double v1) {
  return {0, id, {u0, v0}, {u1, v1}, {0, 0}};
}

SketchCurve arc(int id, double u0, double v0, double uThrough, double vThrough, double u1,
                double v1) {
  return {1, id, {u0, v0}, {u1, v1}, {uThrough, vThrough}};
}

SketchCurve circle(int id, double u, double v, double radius) {
  return {2, id, {u, v}, {radius, 0}, {0, 0}};
}

// Four lines (item * 1000 + 0..3) from (u, v) along the width first; a
// negative width draws them clockwise.
std::vector<SketchCurve> rectangle(int item, double u, double v, double width, double height) {
  const int id = item * 1000;
  const double u1 = u + width;
  const double v1 = v + height;
  return {line(id, u, v, u1, v), line(id + 1, u1, v, u1, v1), line(id + 2, u1, v1, u, v1),
          line(id + 3, u, v1, u, v)};
}

std::vector<SketchCurve> join(std::initializer_list<std::vector<SketchCurve>> parts) {
  std::vector<SketchCurve> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

int sketch(const std::vector<SketchCurve>& curves, const char* tag = "7",
           const double* plane = xyPlane) {
  return nk_sketch(plane, curves.data(), static_cast<int>(curves.size()), tag);
}

double faceArea(int handle, int face) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(nk::findRecord(handle)->faces[face], props);
  return props.Mass();
}

// Face name to area.
std::map<std::string, double> regions(int handle) {
  std::map<std::string, double> out;
  for (int f = 0; f < nk_face_count(handle); ++f) out[nk_face_name(handle, f)] = faceArea(handle, f);
  return out;
}

std::set<std::string> edgeNames(int handle) {
  std::set<std::string> out;
  for (int e = 0; e < nk_edge_count(handle); ++e) out.insert(nk_edge_name(handle, e));
  return out;
}

// Names of the edges that bound no face.
std::set<std::string> freeEdgeNames(int handle) {
  std::set<int> bounding;
  for (int f = 0; f < nk_face_count(handle); ++f) {
    std::vector<int> edges(nk_face_edges(handle, f, nullptr, 0));
    nk_face_edges(handle, f, edges.data(), static_cast<int>(edges.size()));
    bounding.insert(edges.begin(), edges.end());
  }
  std::set<std::string> out;
  for (int e = 0; e < nk_edge_count(handle); ++e)
    if (!bounding.count(e)) out.insert(nk_edge_name(handle, e));
  return out;
}

// Area of the part of a disc of radius r beyond a chord at distance d.
double segmentArea(double r, double d) { return r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d); }

struct RegionCase {
  const char* what;
  std::vector<SketchCurve> curves;
  std::map<std::string, double> regions;  // name to area
};

TEST(SketchRegions, NamesAndAreasOfTheEnclosedRegions) {
  const RegionCase cases[] = {
      {"rectangle drawn counter-clockwise", rectangle(1, 0, 0, 10, 5),
       {{"7:R:+1000,+1001,+1002,+1003", 50}}},
      {"rectangle drawn clockwise", rectangle(1, 0, 0, -10, 5),
       {{"7:R:-1000,-1001,-1002,-1003", 50}}},
      {"rectangle inside a rectangle",
       join({rectangle(1, 0, 0, 100, 100), rectangle(2, 25, 25, 50, 50)}),
       {{"7:R:+2000,+2001,+2002,+2003", 2500},
        {"7:R:+1000,+1001,+1002,+1003,-2000,-2001,-2002,-2003", 7500}}},
      {"three nested rectangles: each hole goes to the smallest region around it",
       join({rectangle(1, 0, 0, 100, 100), rectangle(2, 10, 10, 80, 80),
             rectangle(3, 40, 40, 20, 20)}),
       {{"7:R:+3000,+3001,+3002,+3003", 400},
        {"7:R:+2000,+2001,+2002,+2003,-3000,-3001,-3002,-3003", 6000},
        {"7:R:+1000,+1001,+1002,+1003,-2000,-2001,-2002,-2003", 3600}}},
      {"two disjoint circles", {circle(1000, 0, 0, 5), circle(2000, 20, 0, 3)},
       {{"7:R:+1000", pi * 25}, {"7:R:+2000", pi * 9}}},
      {"circle inside a circle", {circle(1000, 0, 0, 10), circle(2000, 2, 0, 3)},
       {{"7:R:+2000", pi * 9}, {"7:R:+1000,-2000", pi * 91}}},
      {"chord with tails through a circle", {line(1000, -15, 3, 15, 3), circle(2000, 0, 0, 10)},
       {{"7:R:+1000,+2000", segmentArea(10, 3)},
        {"7:R:+2000,-1000", pi * 100 - segmentArea(10, 3)}}},
      {"arc closed by a line",
       {arc(1000, 10, 0, 0, 10, -10, 0), line(2000, -10, 0, 10, 0)},
       {{"7:R:+1000,+2000", pi * 50}}},
      {"rectangle with a dangling line",
       join({rectangle(1, 0, 0, 10, 10), {line(2000, 10, 5, 20, 5)}}),
       {{"7:R:+1000,+1001,+1002,+1003", 100}}},
      {"open polyline", {line(1000, 0, 0, 10, 0), line(1001, 10, 0, 10, 10)}, {}},
      {"curves too small to draw, arc through three points on a line",
       {line(1000, 1, 1, 1 + 5e-8, 1), circle(2000, 0, 0, 5e-8), arc(3000, 0, 0, 1, 1, 2, 2)},
       {}},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int handle = sketch(c.curves);
    ASSERT_NE(handle, 0) << nk_last_error();
    const std::map<std::string, double> got = regions(handle);
    ASSERT_EQ(got.size(), c.regions.size());
    for (const auto& [name, area] : c.regions) {
      ASSERT_EQ(got.count(name), 1u) << name;
      EXPECT_NEAR(got.at(name), area, 1e-6 * std::max(1.0, area)) << name;
    }
    nk_release(handle);
  }
}

// A plane tilted off every axis, its origin off the grid.
const double slantedPlane[12] = {46.483, 39.264, 4.8917,
                                 0.9766566786145213, -0.09828158263429489, 0.19100382884264328,
                                 0, 0.8891911394185374, 0.45753591944191957,
                                 -0.21480626647668247, -0.4468555114289864, 0.8684344648779707};

// Curves that touch a circle of radius R about a centre at the point at
// angle a on it: a circle of radius r inside or outside, a line along the
// tangent, and a half circle of radius r inside closed by its diameter.
struct Touching {
  double centre[2];
  double R, r;
  double angle;

  double tu(double reach) const { return centre[0] + reach * std::cos(angle); }
  double tv(double reach) const { return centre[1] + reach * std::sin(angle); }
  SketchCurve outer() const { return circle(1000, centre[0], centre[1], R); }

  std::vector<RegionCase> cases() const {
    const double du = -std::sin(angle) * 2 * R, dv = std::cos(angle) * 2 * R;
    const double cu = tu(R - r), cv = tv(R - r);  // the inner circle's centre
    const double side = angle + pi / 2;
    const SketchCurve halfCircle = arc(2000, tu(R), tv(R), cu + r * std::cos(side),
                                       cv + r * std::sin(side), tu(R - 2 * r), tv(R - 2 * r));
    return {
        {"circle inside", {outer(), circle(2000, cu, cv, r)},
         {{"7:R:+2000", pi * r * r}, {"7:R:+1000,-2000", pi * (R * R - r * r)}}},
        {"circle outside", {outer(), circle(2000, tu(R + r), tv(R + r), r)},
         {{"7:R:+2000", pi * r * r}, {"7:R:+1000", pi * R * R}}},
        {"tangent line", {outer(), line(2000, tu(R) - du, tv(R) - dv, tu(R) + du, tv(R) + dv)},
         {{"7:R:+1000", pi * R * R}}},
        {"half circle inside",
         {outer(), halfCircle, line(3000, tu(R - 2 * r), tv(R - 2 * r), tu(R), tv(R))},
         {{"7:R:+2000,+3000", pi * r * r / 2},
          {"7:R:+1000,-2000,-3000", pi * (R * R - r * r / 2)}}},
    };
  }
};

// Where two curves touch, their uses leave the point along one tangent, and
// only how they bend away tells the regions apart; that must not depend on
// where on the circle they touch, nor on where its parameter starts.
TEST(SketchRegions, CurvesTouchingAtAPointBoundTheirRegionsWhereverTheyTouch) {
  const struct {
    const double* plane;
    Touching pair;
  } pairs[] = {
      {xyPlane, {{0, 0}, 7, 4, 0}},
      {xyPlane, {{0, 0}, 5, 2, 0}},
      {slantedPlane, {{8.3, -6.1}, 7, 4, 0}},
      {slantedPlane, {{-3.7, 2.9}, 5, 2, 0}},
  };
  for (const auto& p : pairs) {
    for (int degrees = 0; degrees < 360; degrees += 15) {
      Touching pair = p.pair;
      pair.angle = degrees * pi / 180;
      for (const RegionCase& c : pair.cases()) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(degrees) + " degrees, R " +
                     std::to_string(pair.R) + (p.plane == xyPlane ? "" : ", slanted"));
        const int handle = sketch(c.curves, "7", p.plane);
        ASSERT_NE(handle, 0) << nk_last_error();
        const std::map<std::string, double> got = regions(handle);
        EXPECT_EQ(got.size(), c.regions.size());
        // Each region pushed along the plane's normal holds its area times the distance.
        const double push[3] = {7 * p.plane[9], 7 * p.plane[10], 7 * p.plane[11]};
        for (const auto& [name, area] : c.regions) {
          ASSERT_EQ(got.count(name), 1u) << name;
          EXPECT_NEAR(got.at(name), area, 1e-6 * area) << name;
          const int prism = nk_extrude(handle, name.c_str(), push, "8", "");
          EXPECT_NEAR(nk_volume(prism), 7 * area, 1e-6 * area) << name << " " << nk_last_error();
          nk_release(prism);
        }
        nk_release(handle);
      }
    }
  }
}

// A circle close to another's rim, without touching it, is a hole of the
// region around it wherever it lies: the test is made on the exact circle,
// not on a polygon through it, which cuts inside the rim by up to 0.86% of
// the radius.
TEST(SketchRegions, ACircleCloseToTheRimOfTheRegionAroundItIsAHole) {
  for (const double gap : {1e-5, 5e-6, 0.05}) {
    for (int step = 0; step < 120; ++step) {
      const double angle = step * pi / 60;
      const double reach = 10 - 5 - gap;
      SCOPED_TRACE(std::to_string(gap) + " mm from the rim at " + std::to_string(step * 3) +
                   " degrees");
      const int handle =
          sketch({circle(1000, 0, 0, 10), circle(2000, reach * std::cos(angle), reach * std::sin(angle), 5)});
      ASSERT_NE(handle, 0) << nk_last_error();
      const std::map<std::string, double> got = regions(handle);
      ASSERT_EQ(got.size(), 2u);
      ASSERT_EQ(got.count("7:R:+1000,-2000"), 1u);
      EXPECT_NEAR(got.at("7:R:+1000,-2000"), pi * 75, 1e-9);
      EXPECT_NEAR(got.at("7:R:+2000"), pi * 25, 1e-9);
      nk_release(handle);
    }
  }
}

// A drawn curve that bounds a region the kernel cannot make is never left
// out without a word: the sketch fails, naming the curve.
TEST(SketchRegions, ACurveThatCanBoundNoRegionIsReported) {
  const struct {
    const char* what;
    std::vector<SketchCurve> curves;
    const char* error;
  } cases[] = {
      {"a circle too small for a region", {circle(2000, 3, 4, 1.5e-5)},
       "curve 2000 bounds a region too small to make"},
      {"the same inside a rectangle", join({rectangle(1, 0, 0, 10, 10), {circle(2000, 3, 4, 1.5e-5)}}),
       "curve 2000 bounds a region too small to make"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = sketch({});
    EXPECT_EQ(sketch(c.curves), 0);
    EXPECT_STREQ(nk_last_error(), c.error);
    // The failure used up no handle.
    const int after = sketch({});
    EXPECT_EQ(after, before + 1);
    nk_release(before);
    nk_release(after);
  }
}

TEST(SketchRegions, SingleCircleIsOneFaceAndOneEdgeNamedAfterTheCurve) {
  const int handle = sketch({circle(3000, 1, 2, 4)}, "4");
  ASSERT_NE(handle, 0);
  ASSERT_EQ(nk_face_count(handle), 1);
  EXPECT_STREQ(nk_face_name(handle, 0), "4:R:+3000");
  EXPECT_EQ(edgeNames(handle), std::set<std::string>{"4:E:3000"});
  EXPECT_TRUE(freeEdgeNames(handle).empty());
  nk_release(handle);
}

TEST(SketchRegions, LinesThatBoundNoRegionAreKeptAsFreeEdges) {
  struct Case {
    const char* what;
    std::vector<SketchCurve> curves;
    std::set<std::string> freeEdges;
  };
  const Case cases[] = {
      {"open polyline",
       {line(1000, 0, 0, 10, 0), line(1001, 10, 0, 10, 10), line(1002, 10, 10, 20, 10)},
       {"7:E:1000", "7:E:1001", "7:E:1002"}},
      // Equal names are numbered by the pieces' centres, left to right: the
      // chord between the tails is 7:E:1000#1.
      {"tails of a chord through a circle", {line(1000, -15, 3, 15, 3), circle(2000, 0, 0, 10)},
       {"7:E:1000", "7:E:1000#2"}},
      {"line joining two separate rectangles",
       join({rectangle(1, 0, 0, 10, 10), rectangle(2, 20, 0, 10, 10), {line(3000, 10, 5, 20, 5)}}),
       {"7:E:3000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int handle = sketch(c.curves);
    ASSERT_NE(handle, 0) << nk_last_error();
    EXPECT_EQ(freeEdgeNames(handle), c.freeEdges);
    nk_release(handle);
  }
}

TEST(SketchRegions, JoiningLineLeavesBothRegionsIntact) {
  const int handle = sketch(join(
      {rectangle(1, 0, 0, 10, 10), rectangle(2, 20, 0, 10, 10), {line(3000, 10, 5, 20, 5)}}));
  ASSERT_NE(handle, 0);
  const std::map<std::string, double> got = regions(handle);
  const std::map<std::string, double> want = {{"7:R:+1000,+1001,+1002,+1003", 100},
                                              {"7:R:+2000,+2001,+2002,+2003", 100}};
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [name, area] : want) EXPECT_NEAR(got.at(name), area, 1e-6) << name;
  nk_release(handle);
}

TEST(SketchRegions, EveryPieceOfEveryCurveIsNamedAfterItsCurve) {
  const int handle = sketch({line(1000, -15, 3, 15, 3), circle(2000, 0, 0, 10)});
  ASSERT_NE(handle, 0);
  const std::set<std::string> names = edgeNames(handle);
  ASSERT_GE(names.size(), 4u);
  for (const std::string& name : names)
    EXPECT_TRUE(name.rfind("7:E:1000", 0) == 0 || name.rfind("7:E:2000", 0) == 0) << name;
  nk_release(handle);
}

TEST(SketchRegions, NothingToDrawGivesAnEmptyShape) {
  const SketchCurve tiny[] = {line(1000, 0, 0, 0, 5e-8), circle(2000, 0, 0, 0)};
  for (int count : {0, -1, 2}) {
    SCOPED_TRACE(count);
    const int handle = nk_sketch(xyPlane, count > 0 ? tiny : nullptr, count, "7");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(nk_face_count(handle), 0);
    EXPECT_EQ(nk_edge_count(handle), 0);
    nk_release(handle);
  }
}

// Points out of range of a double (a rectangle whose corner overflows) would
// keep the intersection from ever returning; such curves are dropped.
TEST(SketchRegions, CurvesReachingPointsThatAreNotFiniteAreDropped) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<SketchCurve> curves = join({
      rectangle(1, 1e308, 0, 1e308, 5),  // only the left side 1003 stays finite
      {circle(2000, 0, 0, nan), circle(3000, inf, 0, 5), circle(4000, 1e308, 0, 1e308),
       arc(5000, 0, 0, nan, 1, 2, 0), line(6000, 0, 0, 0, inf)},
  });
  const int handle = sketch(curves);
  ASSERT_NE(handle, 0) << nk_last_error();
  EXPECT_EQ(nk_face_count(handle), 0);
  EXPECT_EQ(edgeNames(handle), std::set<std::string>{"7:E:1003"});
  double box[6];
  nk_bounds(handle, box);
  for (double v : box) EXPECT_TRUE(std::isfinite(v));
  nk_release(handle);

  const double nanPlane[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, nan};
  const int onNanPlane = sketch(rectangle(1, 0, 0, 10, 5), "7", nanPlane);
  EXPECT_EQ(nk_face_count(onNanPlane), 0);
  EXPECT_EQ(nk_edge_count(onNanPlane), 0);
  nk_release(onNanPlane);
}

// Three points that span no arc make no curve, like a line or a circle too
// small to draw, whatever else the sketch holds.
TEST(SketchRegions, ArcsThroughCoincidentOrCollinearPointsAreDropped) {
  const struct {
    const char* what;
    SketchCurve arc;
  } cases[] = {
      {"all three at the origin", arc(2000, 0, 0, 0, 0, 0, 0)},
      {"all three at one point inside", arc(2000, 3.25, 3.25, 3.25, 3.25, 3.25, 3.25)},
      {"both ends at one point", arc(2000, 2, 2, 5, 5, 2, 2)},
      {"through point on an end", arc(2000, 2, 2, 2, 2, 8, 8)},
      {"on one line", arc(2000, 1, 1, 5, 5, 9, 9)},
      {"off the line by less than the smallest curve", arc(2000, 1, 1, 5, 1 + 5e-8, 9, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int handle = sketch(join({rectangle(1, 0, 0, 10, 10), {c.arc}}));
    ASSERT_NE(handle, 0) << nk_last_error();
    EXPECT_EQ(nk_face_count(handle), 1);
    EXPECT_EQ(edgeNames(handle),
              (std::set<std::string>{"7:E:1000", "7:E:1001", "7:E:1002", "7:E:1003"}));
    nk_release(handle);
  }
}

TEST(SketchRegions, PlanePointsMapThroughTheRightHandedFrame) {
  // Normal along +x, x axis not yet perpendicular and neither normalised:
  // X = +y, Y = normal x X = +z.
  const double plane[12] = {1, 2, 3, 1, 1, 0, 0, 0, 0, 2, 0, 0};
  const int handle = sketch(rectangle(1, 0, 0, 10, 20), "7", plane);
  ASSERT_NE(handle, 0) << nk_last_error();
  ASSERT_EQ(nk_face_count(handle), 1);
  double box[6];
  nk_bounds(handle, box);
  const double want[6] = {1, 2, 3, 1, 12, 23};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], want[i], 1e-6) << i;

  // A counter-clockwise region faces along the plane's normal.
  const TopoDS_Face& face = nk::findRecord(handle)->faces[0];
  gp_Dir normal = BRepAdaptor_Surface(face).Plane().Axis().Direction();
  if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
  EXPECT_NEAR(normal.X(), 1.0, 1e-9);
  nk_release(handle);
}

TEST(SketchRegions, ZeroLengthPlaneAxesFailWithOpenCascadesMessage) {
  const std::vector<SketchCurve> square = rectangle(1, 0, 0, 10, 10);
  const double zeroNormal[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  const double zeroXAxis[12] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
  const int before = sketch({});
  for (const double* plane : {zeroNormal, zeroXAxis}) {
    EXPECT_EQ(sketch(square, "7", plane), 0);
    EXPECT_STREQ(nk_last_error(), "kernel: gp_Dir() - input vector has zero norm");
  }
  // The failures used up no handle.
  const int after = sketch({});
  EXPECT_EQ(after, before + 1);
  nk_release(before);
  nk_release(after);
}

}  // namespace
