#include "command_fixtures.h"
#include "editor/export_file.h"
#include "model/file_io.h"
#include "model/number_text.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <new>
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

// The triangles of a binary STL file, its corners welded where their bytes
// are equal.
Triangles stlTriangles(const std::string& stl) {
  uint32_t count = 0;
  std::memcpy(&count, stl.data() + 80, 4);
  EXPECT_EQ(stl.size(), 84 + 50 * size_t{count});
  std::map<std::string, uint32_t> vertexAt;
  Triangles triangles;
  for (size_t t = 0; t < count && 84 + 50 * (t + 1) <= stl.size(); ++t) {
    std::array<uint32_t, 3> corners;
    for (int k = 0; k < 3; ++k) {
      const std::string key = stl.substr(84 + 50 * t + 12 + 12 * k, 12);
      corners[k] = vertexAt.emplace(key, static_cast<uint32_t>(vertexAt.size())).first->second;
    }
    triangles.push_back(corners);
  }
  return triangles;
}

// The triangles of each object of a 3MF package, as its model part lists
// them (stored, so the part's text stands in the file as it is).
std::vector<Triangles> threeMfTriangles(const std::string& package) {
  std::vector<Triangles> objects;
  for (size_t at = package.find("<object "); at != std::string::npos; at = package.find("<object ", at + 1)) {
    objects.emplace_back();
    const size_t end = package.find("</object>", at);
    for (size_t t = package.find("<triangle ", at); t < end; t = package.find("<triangle ", t + 1)) {
      std::array<uint32_t, 3> corners;
      size_t value = t;
      for (uint32_t& corner : corners) {
        value = package.find("=\"", value) + 2;
        corner = static_cast<uint32_t>(std::stoul(package.substr(value, 12)));
      }
      objects.back().push_back(corners);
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
  // both files are written, and every directed edge of each is met by one
  // running the other way.
  void expectExportsClosed() {
    host.warnings.clear();
    host.savePath = folder.path() + "/solid.stl";
    editor.exportSolids(false, {});
    ASSERT_TRUE(host.warnings.empty()) << host.warnings.front();
    std::string stl;
    ASSERT_TRUE(nv::readFile(host.savePath, stl));
    const Triangles triangles = stlTriangles(stl);
    EXPECT_GT(triangles.size(), 100u);
    EXPECT_EQ(openEdges(triangles), 0);

    host.savePath = folder.path() + "/solid.3mf";
    editor.exportSolids(true, {});
    ASSERT_TRUE(host.warnings.empty()) << host.warnings.front();
    std::string package;
    ASSERT_TRUE(nv::readFile(host.savePath, package));
    const std::vector<Triangles> objects = threeMfTriangles(package);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_GT(objects[0].size(), 100u);
    EXPECT_EQ(openEdges(objects[0]), 0);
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

}  // namespace
