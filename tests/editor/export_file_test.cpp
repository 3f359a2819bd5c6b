#include "command_fixtures.h"
#include "editor/export_file.h"
#include "model/file_io.h"
#include "model/number_text.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Memory running out while the export meshes are made or while the file is
// streamed: the export fails as a whole with the usual warning, and leaves
// neither the file nor its temporary one.
TEST(ExportFile, RunningOutOfMemoryWarnsAndLeavesNoFile) {
  nvtest::TempFolder folder;
  const std::string target = folder.path() + "/parts.stl";
  using Write = std::function<bool(const std::string&)>;
  const Write writes[] = {
      // while the meshes are made, before the file is begun
      [](const std::string&) -> bool { throw std::bad_alloc(); },
      // part-way through the file
      [](const std::string& file) {
        return nv::streamFileAtomic(file, [](nv::ByteSink& sink) {
          sink.append("solid", 5);
          throw std::bad_alloc();
        });
      },
  };
  for (const Write& write : writes) {
    EXPECT_EQ(nv::writeExport(target, write), "Could not write " + target);
    EXPECT_EQ(nvtest::namesIn(folder.path()), std::set<std::string>{});
  }
}

// Triangles as vertex numbers, vertices at equal positions one number.
using Triangles = std::vector<std::array<uint32_t, 3>>;

// The edges of the triangles that no edge runs back along, each as often as
// it lacks a partner: none for a closed surface.
int openEdges(const Triangles& triangles) {
  std::map<std::pair<uint32_t, uint32_t>, int> balance;
  for (const auto& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = t[k], b = t[(k + 1) % 3];
      if (a < b) ++balance[{a, b}];
      else --balance[{b, a}];
    }
  }
  int open = 0;
  for (const auto& entry : balance) open += std::abs(entry.second);
  return open;
}

// A surface read back from a file: its points and its triangles on them.
struct Surface {
  std::vector<nv::V3> points;
  Triangles triangles;
};

// The triangles of a binary STL file, its corners welded where their bytes
// are equal.
Surface stlSurface(const std::string& stl) {
  uint32_t count = 0;
  std::memcpy(&count, stl.data() + 80, 4);
  EXPECT_EQ(stl.size(), 84 + 50 * size_t{count});
  std::map<std::string, uint32_t> vertexAt;
  Surface surface;
  for (size_t t = 0; t < count && 84 + 50 * (t + 1) <= stl.size(); ++t) {
    std::array<uint32_t, 3> corners;
    for (int k = 0; k < 3; ++k) {
      const size_t at = 84 + 50 * t + 12 + 12 * k;
      const auto added = vertexAt.emplace(stl.substr(at, 12), static_cast<uint32_t>(vertexAt.size()));
      if (added.second) {
        float p[3];
        std::memcpy(p, stl.data() + at, 12);
        surface.points.push_back({p[0], p[1], p[2]});
      }
      corners[k] = added.first->second;
    }
    surface.triangles.push_back(corners);
  }
  return surface;
}

// The value of the attribute that follows `from` in the text.
double attributeAfter(const std::string& text, size_t& from) {
  from = text.find("=\"", from) + 2;
  return std::stod(text.substr(from, 24));
}

// The surface of each object of a 3MF package, as its model part lists it
// (stored, so the part's text stands in the file as it is).
std::vector<Surface> threeMfSurfaces(const std::string& package) {
  std::vector<Surface> objects;
  for (size_t at = package.find("<object "); at != std::string::npos; at = package.find("<object ", at + 1)) {
    objects.emplace_back();
    Surface& surface = objects.back();
    const size_t end = package.find("</object>", at);
    for (size_t v = package.find("<vertex ", at); v < end; v = package.find("<vertex ", v + 1)) {
      size_t value = v;
      const double x = attributeAfter(package, value), y = attributeAfter(package, value);
      surface.points.push_back({x, y, attributeAfter(package, value)});
    }
    for (size_t t = package.find("<triangle ", at); t < end; t = package.find("<triangle ", t + 1)) {
      std::array<uint32_t, 3> corners;
      size_t value = t;
      for (uint32_t& corner : corners) corner = static_cast<uint32_t>(attributeAfter(package, value));
      surface.triangles.push_back(corners);
    }
  }
  return objects;
}

// A plane through `origin` with normal `n` and the x axis along the ground.
nv::Plane slantedPlane(nv::V3 origin, nv::V3 n) {
  nv::Plane plane;
  plane.origin = origin;
  plane.n = n * (1 / nv::length(n));
  plane.x = nv::normalizedOrSame(nv::cross({0, 0, 1}, plane.n));
  plane.y = nv::cross(plane.n, plane.x);
  return plane;
}

struct Crescent {
  nv::P2 centre;
  double outer;
  nv::P2 touch;  // where the inner circle touches the outer one
  double inner;
};

// A crescent region pushed 8 mm off `plane` as body 2: the sketch holds both
// circles, and the region pushed is the one between them.
void pushCrescent(nv::Editor& editor, const Crescent& c, const nv::Plane& plane) {
  const double along = c.inner / c.outer;
  const nv::P2 inner{c.touch.x + (c.centre.x - c.touch.x) * along, c.touch.y + (c.centre.y - c.touch.y) * along};
  editor.model.addFeature(nvtest::sketchStep(
      1, {nvtest::circle(1, c.centre.x, c.centre.y, c.outer), nvtest::circle(2, inner.x, inner.y, c.inner)}, plane));
  const nv::Body& regions = *editor.scene().sketches.at(1).profile;
  ASSERT_EQ(regions.faceCount(), 2);
  // The crescent's centroid lies outside the inner disc, across the outer
  // circle's centre from it.
  const nv::V3 innerCentre = plane.origin + inner.x * plane.x + inner.y * plane.y;
  int crescent = 0;
  nv::V3 centroid;
  ASSERT_TRUE(regions.faceCentroid(crescent, centroid));
  if (nv::length(centroid - innerCentre) < c.inner) crescent = 1;
  editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1, crescent), 8, nv::kNewBody));
}

struct ExportFromEditor : nvtest::EditorTest {
  nvtest::TempFolder folder;

  // The model's one solid exported through the editor as STL and as 3MF:
  // both files are written, and `expect` holds for the surface each reads
  // back as.
  void expectExports(const std::function<void(const Surface&)>& expect) {
    host.warnings.clear();
    host.savePath = folder.path() + "/solid.stl";
    editor.exportSolids(false, {});
    ASSERT_TRUE(host.warnings.empty()) << host.warnings.front();
    std::string stl;
    ASSERT_TRUE(nv::readFile(host.savePath, stl));
    {
      SCOPED_TRACE("STL");
      expect(stlSurface(stl));
    }
    host.savePath = folder.path() + "/solid.3mf";
    editor.exportSolids(true, {});
    ASSERT_TRUE(host.warnings.empty()) << host.warnings.front();
    std::string package;
    ASSERT_TRUE(nv::readFile(host.savePath, package));
    const std::vector<Surface> objects = threeMfSurfaces(package);
    ASSERT_EQ(objects.size(), 1u);
    SCOPED_TRACE("3MF");
    expect(objects[0]);
  }

  // Every directed edge of each file is met by one running the other way.
  void expectExportsClosed() {
    expectExports([](const Surface& surface) {
      EXPECT_GT(surface.triangles.size(), 100u);
      EXPECT_EQ(openEdges(surface.triangles), 0);
    });
  }
};

// Crescents touching around the circle, on the ground and on slanted
// planes, exported through the editor as STL and 3MF: every file is written
// and closes up. The cusp where the circles touch is where the mesher left
// gaps.
TEST_F(ExportFromEditor, CrescentsExportClosed) {
  const Crescent crescents[] = {
      {{0, 0}, 7, {0, -7}, 4},
      {{8, -6}, 7, {8, 1}, 3.5},
      {{0, 0}, 7, {0, 7}, 4},
      {{0, 0}, 5, {5, 0}, 2},
      {{0, 0}, 7, {-7, 0}, 4},
  };
  const nv::Plane planes[] = {
      nv::Plane{},
      slantedPlane({3, -2, 5}, {0.3, 0, 1}),
      slantedPlane({46.48, 39.26, 4.89}, {-0.2148, -0.4469, 0.8684}),
  };
  // One case: a failed assertion ends only that case.
  const auto exportClosed = [&](const Crescent& c, const nv::Plane& plane) {
    editor.model.setFeatures({});
    pushCrescent(editor, c, plane);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(editor.model.errors.empty()) << editor.model.errors.begin()->second;
    const double volume = 8 * M_PI * (c.outer * c.outer - c.inner * c.inner);
    ASSERT_NEAR(editor.scene().bodyAt(2)->volume(), volume, 1e-6 * volume);
    expectExportsClosed();
  };
  for (const Crescent& c : crescents) {
    for (size_t p = 0; p < std::size(planes); ++p) {
      SCOPED_TRACE("touching at (" + nv::formatNumber(c.touch.x) + ", " + nv::formatNumber(c.touch.y) +
                   "), plane " + std::to_string(p));
      exportClosed(c, planes[p]);
    }
  }
}

// A crescent cut off at its cusp by an arc, so that its end faces meet the
// cusp only where two of their edges leave one vertex in one direction: the
// mesher gave those faces no triangles, and the export refused the valid
// solid. Pushed from the ground and from slanted planes, it exports closed.
TEST_F(ExportFromEditor, CrescentCutOffAtItsCuspExportsClosed) {
  const auto shape = [](int id, int kind, std::vector<nv::P2> points, double r = 0) {
    nv::Shape2D s;
    s.id = id;
    s.kind = kind;
    s.pts = std::move(points);
    s.r = r;
    return s;
  };
  const std::vector<nv::Shape2D> drawn = {
      shape(1, nv::kCircle, {{6, 8}}, 3),          shape(2, nv::kPolyline, {{8, 4}, {8, 6}}),
      shape(3, nv::kPolyline, {{4, 1}, {-3, -8}}), shape(4, nv::kCircle, {{8, -6}}, 7),
      shape(5, nv::kPolyline, {{-1, 5}, {-5, -6}}), shape(6, nv::kArc, {{-5, -6}, {7, -1}, {-2, -5}}),
      shape(7, nv::kCircle, {{8, -3}}, 4),
  };
  const nv::Plane planes[] = {
      nv::Plane{},
      slantedPlane({3, -2, 5}, {0.3, 0, 1}),
      slantedPlane({46.48, 39.26, 4.89}, {-0.2148, -0.4469, 0.8684}),
  };
  for (size_t p = 0; p < std::size(planes); ++p) {
    SCOPED_TRACE("plane " + std::to_string(p));
    editor.model.setFeatures({});
    editor.model.addFeature(nvtest::sketchStep(1, drawn, planes[p]));
    const nv::Body& regions = *editor.scene().sketches.at(1).profile;
    int region = 0;
    while (region < regions.faceCount() && regions.faceName(region) != "1:R:+4000,+6000,-7000") ++region;
    ASSERT_LT(region, regions.faceCount());
    editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1, region), 7, nv::kNewBody));
    ASSERT_TRUE(editor.model.errors.empty()) << editor.model.errors.begin()->second;
    ASSERT_TRUE(editor.scene().bodyAt(2)->mesh().closed);
    expectExportsClosed();
  }
}

// The volume a closed surface encloses, positive when its triangles wind
// counter-clockwise seen from outside.
double enclosedVolume(const Surface& s) {
  double sixTimes = 0;
  for (const auto& t : s.triangles) sixTimes += nv::dot(s.points[t[0]], nv::cross(s.points[t[1]], s.points[t[2]]));
  return sixTimes / 6;
}

double surfaceArea(const Surface& s) {
  double twice = 0;
  for (const auto& t : s.triangles) {
    twice += nv::length(nv::cross(s.points[t[1]] - s.points[t[0]], s.points[t[2]] - s.points[t[0]]));
  }
  return twice / 2;
}

// The edges that more than two triangles share, as their end points.
std::vector<std::pair<nv::V3, nv::V3>> edgesSharedByMoreThanTwo(const Surface& s) {
  std::map<std::pair<uint32_t, uint32_t>, int> uses;
  for (const auto& t : s.triangles) {
    for (int k = 0; k < 3; ++k) ++uses[std::minmax(t[k], t[(k + 1) % 3])];
  }
  std::vector<std::pair<nv::V3, nv::V3>> shared;
  for (const auto& [edge, count] : uses) {
    if (count > 2) shared.push_back({s.points[edge.first], s.points[edge.second]});
  }
  return shared;
}

// A flat face a sketch is drawn on: a corner and its two sides, the outward
// normal being u x v.
struct FaceFrame {
  nv::V3 corner, u, v;
  nv::V3 at(nv::P2 p) const { return corner + p.x * u + p.y * v; }
};

// A body (body 2, built by steps 1 to 3) and the face of it that is drawn
// on, with the body's volume and area in closed form.
struct Base {
  std::string name;
  std::function<void(nv::Editor&)> build;
  FaceFrame face;
  double volume, area;
};

nv::V3 turnedAboutX(nv::V3 p, double degrees) {
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}

// A box w x d x h on `ground` (its x and y along the box's first two
// sides), turned `turn` degrees about the world's x axis by a Move step;
// the face drawn on is its top, or with `side` its face at x = w (d x h).
Base box(std::string name, double w, double d, double h, nv::Plane ground, double turn, bool side) {
  Base base;
  base.name = std::move(name);
  base.build = [=](nv::Editor& editor) {
    editor.model.addFeature(nvtest::rectSketch(1, 0, 0, w, d, ground));
    editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), h, nv::kNewBody));
    if (turn != 0) editor.model.addFeature(nvtest::move(3, 2, {0, 0, 0}, turn, {1, 0, 0}));
  };
  const auto world = [&](nv::V3 p) {
    return turnedAboutX(ground.origin + p.x * ground.x + p.y * ground.y + p.z * ground.n, turn);
  };
  const auto along = [&](nv::V3 p) { return world(p) - world({0, 0, 0}); };
  base.face = side ? FaceFrame{world({w, 0, 0}), along({0, 1, 0}), along({0, 0, 1})}
                   : FaceFrame{world({0, 0, h}), along({1, 0, 0}), along({0, 1, 0})};
  base.volume = w * d * h;
  base.area = 2 * (w * d + w * h + d * h);
  return base;
}

// The 20 x 20 x 10 box on the ground with its four upright edges rounded
// to radius 2, drawn on at its top.
Base roundedBox() {
  Base base = box("rounded_20x20", 20, 20, 10, nv::Plane{}, 0, false);
  const auto build = base.build;
  base.build = [build](nv::Editor& editor) {
    build(editor);
    std::vector<nv::ShapeRef> edges;
    for (const nv::V3 at : {nv::V3{0, 0, 5}, nv::V3{20, 0, 5}, nv::V3{20, 20, 5}, nv::V3{0, 20, 5}}) {
      edges.push_back(nvtest::edgeRef(editor.scene(), 2, at));
    }
    editor.model.addFeature(nvtest::blend(3, nv::kFillet, edges, 2));
  };
  const double corners = 4 * (4 - M_PI);  // what rounding takes off the top
  base.volume -= corners * 10;
  base.area = 2 * (400 - corners) + (4 * 16 + 4 * M_PI) * 10;
  return base;
}

// A cylinder of radius 10 and height 10 on the ground, drawn on at its top,
// whose centre is the frame's corner.
Base cylinder() {
  Base base;
  base.name = "cylinder_end";
  base.build = [](nv::Editor& editor) {
    editor.model.addFeature(nvtest::sketchStep(1, {nvtest::circle(1, 0, 0, 10)}));
    editor.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 10, nv::kNewBody));
  };
  base.face = {{0, 0, 10}, {1, 0, 0}, {0, 1, 0}};
  base.volume = M_PI * 100 * 10;
  base.area = 2 * M_PI * 100 + 2 * M_PI * 10 * 10;
  return base;
}

// A closed outline drawn on the face, in its frame, with its area and
// boundary in closed form: the points where it touches the face's edges
// from inside at a point (where a pocket leaves a wall of no thickness along
// its depth), and the length of it that lies along the face's edges.
struct Outline {
  std::string name;
  std::vector<nv::Shape2D> shapes;
  nv::P2 centre;
  double area, boundary;
  std::vector<nv::P2> touches;
  double alongEdges = 0;
};

Outline circleOutline(std::string name, nv::P2 centre, double r, std::vector<nv::P2> touches) {
  return {std::move(name), {nvtest::circle(1, centre.x, centre.y, r)}, centre, M_PI * r * r, 2 * M_PI * r,
          std::move(touches)};
}

// A slot: the round ends' centres at u0 and u1 on the line v = v, half as wide
// as `half`.
Outline slotOutline(std::string name, double u0, double u1, double v, double half, std::vector<nv::P2> touches,
                    double alongEdges = 0) {
  const auto line = [](int id, nv::P2 a, nv::P2 b) {
    nv::Shape2D s;
    s.id = id;
    s.kind = nv::kPolyline;
    s.pts = {a, b};
    return s;
  };
  const auto arc = [](int id, nv::P2 start, nv::P2 end, nv::P2 through) {
    nv::Shape2D s;
    s.id = id;
    s.kind = nv::kArc;
    s.pts = {start, end, through};
    return s;
  };
  return {std::move(name),
          {line(1, {u0, v - half}, {u1, v - half}), arc(2, {u1, v - half}, {u1, v + half}, {u1 + half, v}),
           line(3, {u1, v + half}, {u0, v + half}), arc(4, {u0, v + half}, {u0, v - half}, {u0 - half, v})},
          {(u0 + u1) / 2, v},
          2 * half * (u1 - u0) + M_PI * half * half,
          2 * (u1 - u0) + 2 * M_PI * half,
          std::move(touches),
          alongEdges};
}

struct TouchCase {
  Base base;
  Outline outline;
  double depth;  // pulled out (> 0) into a boss, pushed in (< 0) into a pocket
};

void PrintTo(const TouchCase& c, std::ostream* os) {
  *os << c.outline.name << (c.depth > 0 ? " pulled out of " : " pushed into ") << c.base.name;
}

std::string caseName(const testing::TestParamInfo<TouchCase>& info) {
  std::string name =
      info.param.base.name + "_" + info.param.outline.name + (info.param.depth > 0 ? "_boss" : "_pocket");
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::vector<TouchCase> touchCases() {
  const nv::Plane ground;
  const nv::Plane slanted = slantedPlane({46.48, 39.26, 4.89}, {-0.2148, -0.4469, 0.8684});
  const Base square = box("plain_20x20", 20, 20, 10, ground, 0, false);
  const Base oblong = box("plain_30x20", 30, 20, 10, ground, 0, false);
  const Base turnedSquare = box("turned_20x20", 20, 20, 10, ground, 30, false);
  const Base turnedOblong = box("turned_30x20", 30, 20, 10, ground, 30, false);
  const Base slantedSquare = box("slanted_20x20", 20, 20, 10, slanted, 0, false);
  const Base slantedOblong = box("slanted_30x20", 30, 20, 10, slanted, 0, false);
  const Base side = box("box_side_20x20", 10, 20, 20, ground, 0, true);

  const Outline fourEdges = circleOutline("circle_touching_4", {10, 10}, 10, {{10, 0}, {20, 10}, {10, 20}, {0, 10}});
  const Outline twoEdges = circleOutline("circle_touching_2", {15, 10}, 10, {{15, 0}, {15, 20}});
  const Outline oneEdge = circleOutline("circle_touching_1", {10, 5}, 5, {{10, 0}});
  const Outline slotOne = slotOutline("slot_touching_1", 5, 12, 10, 5, {{0, 10}});
  const Outline slotTwo = slotOutline("slot_touching_2", 5, 25, 10, 5, {{0, 10}, {30, 10}});
  const Outline slotFour = slotOutline("slot_touching_4", 10, 20, 10, 10, {{0, 10}, {30, 10}}, 20);
  const Outline inCylinder = circleOutline("circle_touching_its_rim", {0, -5}, 5, {{0, -10}});
  // About the radius at which the circle touches the sides of the 20 x 20
  // top, and touching them within the merge distance.
  const std::vector<nv::P2> all = fourEdges.touches;
  const Outline nearby[] = {
      circleOutline("radius_9_97", {10, 10}, 9.97, {}),
      circleOutline("radius_9_999", {10, 10}, 9.999, {}),
      circleOutline("radius_short_by_5e-7", {10, 10}, 10 - 5e-7, all),
      circleOutline("radius_over_by_5e-7", {10, 10}, 10 + 5e-7, all),
      circleOutline("centre_moved_5e-7", {10 + 5e-7, 10 - 5e-7}, 10, all),
  };

  std::vector<TouchCase> cases;
  const auto both = [&](const Base& base, const Outline& outline) {
    cases.push_back({base, outline, 4});
    cases.push_back({base, outline, -4});
  };
  for (const Outline& o : {fourEdges, oneEdge, slotOne}) both(square, o);
  for (const Outline& o : {twoEdges, slotTwo, slotFour}) both(oblong, o);
  for (const Outline& o : {fourEdges, oneEdge}) both(turnedSquare, o);
  for (const Outline& o : {twoEdges, slotFour}) both(turnedOblong, o);
  for (const Outline& o : {fourEdges, slotOne}) both(slantedSquare, o);
  for (const Outline& o : {twoEdges, slotTwo}) both(slantedOblong, o);
  for (const Outline& o : {fourEdges, oneEdge}) both(side, o);
  both(roundedBox(), fourEdges);
  both(cylinder(), inCylinder);
  for (const Outline& o : nearby) both(square, o);
  return cases;
}

struct TouchingExport : ExportFromEditor, testing::WithParamInterface<TouchCase> {};

// Circles and slots touching one, two and four edges of the face they are
// drawn on, pulled into bosses and pushed into pockets, on plain, turned and
// slanted boxes, a box's side, a box with rounded corners and a cylinder's
// end, and about the radius at which they touch: the solid builds with its
// volume, and its STL and 3MF, exported through the editor and read back,
// close up (every edge met by one running back) around the solid's volume
// and area, within the export's deflection. An edge is shared by more than
// two triangles only where a pocket touches a side along its depth, leaving
// a wall of no thickness.
TEST_P(TouchingExport, ClosesUpAroundTheSolidsVolume) {
  const TouchCase& c = GetParam();
  c.base.build(editor);
  const nv::ShapeRef face = nvtest::faceRef(editor.scene(), 2, nv::cross(c.base.face.u, c.base.face.v));
  nv::Plane plane;
  plane.origin = c.base.face.corner;
  plane.x = c.base.face.u;
  plane.y = c.base.face.v;
  plane.n = nv::cross(plane.x, plane.y);
  editor.model.addFeature(nvtest::sketchStep(4, c.outline.shapes, plane, face));
  const nv::Body& regions = *editor.scene().sketches.at(4).profile;
  int region = -1;
  double nearest = 0.01;
  for (int i = 0; i < regions.faceCount(); ++i) {
    nv::V3 centroid;
    if (regions.faceCentroid(i, centroid) && nv::length(centroid - c.base.face.at(c.outline.centre)) < nearest) {
      nearest = nv::length(centroid - c.base.face.at(c.outline.centre));
      region = i;
    }
  }
  ASSERT_GE(region, 0) << "no region at the outline's centre";
  editor.model.addFeature(nvtest::pushPull(5, nvtest::regionRef(editor.scene(), 4, region), c.depth));
  ASSERT_TRUE(editor.model.errors.empty()) << editor.model.errors.begin()->second;
  const nv::Body& solid = *editor.scene().bodyAt(2);
  const bool pocket = c.depth < 0;
  const double d = std::fabs(c.depth);
  const double volume = c.base.volume + c.depth * c.outline.area;
  const double area = c.base.area + (c.outline.boundary - (pocket ? 2 * c.outline.alongEdges : 0)) * d;
  ASSERT_NEAR(solid.volume(), volume, 1e-6 * volume);
  // The display mesh closes up too, and each face's own triangles cover it:
  // their centre of area is the face's.
  const nv::BodyMesh& shown = solid.mesh();
  EXPECT_TRUE(shown.closed);
  for (int f = 0; f < solid.faceCount(); ++f) {
    nv::V3 centre, sum{0, 0, 0};
    ASSERT_TRUE(solid.faceCentroid(f, centre));
    double covered = 0;
    const nv::BodyMesh::Range range = shown.faceRanges.at(static_cast<size_t>(f));
    for (int i = range.first; i < range.first + range.count; i += 3) {
      nv::V3 corner[3];
      for (int k = 0; k < 3; ++k) {
        const float* p = &shown.positions[3 * size_t{shown.indices[static_cast<size_t>(i + k)]}];
        corner[k] = {p[0], p[1], p[2]};
      }
      const double a = nv::length(nv::cross(corner[1] - corner[0], corner[2] - corner[0])) / 2;
      sum = sum + a / 3 * (corner[0] + corner[1] + corner[2]);
      covered += a;
    }
    ASSERT_GT(covered, 0) << "face " << solid.faceName(f) << " has no triangles";
    EXPECT_LT(nv::length(sum * (1 / covered) - centre), 0.05) << "face " << solid.faceName(f);
  }

  // Within the export's deflection of 0.01 mm everywhere on the surface.
  const double deflection = 0.01;
  const auto onAWallOfNoThickness = [&](nv::V3 p) {
    const nv::V3 n = nv::cross(c.base.face.u, c.base.face.v);
    for (const nv::P2& touch : c.outline.touches) {
      const nv::V3 off = p - c.base.face.at(touch);
      const double down = -nv::dot(off, n);
      if (down > -deflection && down < d + deflection && nv::length(off + down * n) < deflection) return true;
    }
    return false;
  };
  const auto expectClosedAroundTheSolid = [&](const Surface& s) {
    EXPECT_EQ(openEdges(s.triangles), 0);
    EXPECT_NEAR(enclosedVolume(s), volume, deflection * area);
    EXPECT_NEAR(surfaceArea(s), area, 2e-3 * area);
    for (const auto& [a, b] : edgesSharedByMoreThanTwo(s)) {
      EXPECT_TRUE(pocket && onAWallOfNoThickness(a) && onAWallOfNoThickness(b))
          << "an edge from (" << a.x << ", " << a.y << ", " << a.z << ") to (" << b.x << ", " << b.y << ", " << b.z
          << ") is shared by more than two triangles";
    }
  };
  expectExports(expectClosedAroundTheSolid);
}

INSTANTIATE_TEST_SUITE_P(ShapesTouchingEdges, TouchingExport, testing::ValuesIn(touchCases()), caseName);

}  // namespace
