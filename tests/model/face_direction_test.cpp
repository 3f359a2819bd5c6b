// Every flat face of a solid points out of it, whatever step made the face:
// its frame's normal leads out of the solid, and a push/pull of the face
// along that normal adds or removes exactly the face's prism.
#include "model/apply_feature.h"
#include "step_fixtures.h"
#include "tests/expect_v3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace nvtest;
using nv::Feature;
using nv::ModelState;
using nv::Plane;
using nv::V3;

void apply(const Feature& step, ModelState& work) {
  try {
    nv::applyFeature(step, work);
  } catch (const nv::ModelError& e) {
    FAIL() << "step " << step.id << ": " << e.message;
  }
}

Plane frame(V3 origin, V3 normal, V3 xHint) {
  Plane p;
  p.n = nv::normalizedOrSame(normal);
  p.x = nv::normalizedOrSame(xHint - nv::dot(xHint, p.n) * p.n);
  p.y = nv::cross(p.n, p.x);
  p.origin = origin;
  return p;
}

// Where the base block stands: its sketch plane.
struct Placement {
  const char* name;
  Plane plane;
};

void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

const Placement kPlacements[] = {
    {"Ground", Plane{}},
    {"Axis", frame({0, 0, 0}, {0, -1, 0}, {1, 0, 0})},
    {"Slanted", frame({3, -2, 5}, {0.3, -0.5, 0.8}, {1, 0.4, 0})},
};

// A point given in the placement's own coordinates: u, v along its axes, w
// along its normal.
V3 at(const Plane& p, double u, double v, double w) {
  return p.origin + u * p.x + v * p.y + w * p.n;
}

Plane raised(Plane p, double w) {
  p.origin = at(p, 0, 0, w);
  return p;
}

// Sketch 1, a 30 x 30 square on the placement, pushed out by 20 as body 2.
ModelState block(const Plane& p) {
  ModelState s;
  apply(rectSketch(1, 0, 0, 30, 30, p), s);
  apply(pushPull(2, regionRef(s, 1), 20), s);
  return s;
}

// The top face of the block (the one facing along the placement's normal),
// as the editor references it.
nv::ShapeRef topOf(const ModelState& s, const Plane& p) { return faceRef(s, 2, p.n); }

// A rectangle sketched on the top face of the block and pushed by `depth`.
void onTop(ModelState& s, const Plane& p, double depth) {
  apply(rectSketch(3, 10, 10, 10, 10, raised(p, 20), topOf(s, p)), s);
  apply(pushPull(4, regionRef(s, 3), depth), s);
}

// The block with its top front edge bevelled by 10 (step 3): a face of
// 30 x 10 * sqrt(2) leaning half way between front and top.
ModelState bevelled(const Plane& p) {
  ModelState s = block(p);
  apply(blend(3, nv::kBevel, {edgeRef(s, 2, at(p, 15, 0, 20))}, 10), s);
  return s;
}

V3 bevelNormal(const Plane& p) { return nv::normalizedOrSame(p.n - p.y); }

// The bevelled block with a circle of radius 4 drawn on the bevel face's own
// frame, as the editor draws it (step 4), and pushed by `depth` (step 5).
void circleOnBevel(ModelState& s, const Plane& p, double depth) {
  s = bevelled(p);
  const nv::ShapeRef bevel = faceRef(s, 2, bevelNormal(p));
  Plane onFace;
  ASSERT_TRUE(s.bodyAt(2)->facePlane(s.bodyAt(2)->faceIndex(bevel.name), onFace));
  apply(sketchStep(4, {circle(1, 2, -1, 4)}, onFace, bevel), s);
  apply(pushPull(5, regionRef(s, 4), depth), s);
}

// One way to make flat faces: builds from the placement and answers the id
// of the body to look at, which has that many flat faces.
struct StepKind {
  const char* name;
  size_t flatFaces;
  int (*build)(ModelState& s, const Plane& p);
};

void PrintTo(const StepKind& kind, std::ostream* out) { *out << kind.name; }

const StepKind kKinds[] = {
    {"Bevel", 7,
     [](ModelState& s, const Plane& p) {
       s = bevelled(p);
       return 2;
     }},
    {"FilletEnds", 6,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       apply(blend(3, nv::kFillet, {edgeRef(s, 2, at(p, 15, 0, 20))}, 6), s);
       return 2;
     }},
    {"ShellInside", 11,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       apply(blend(3, nv::kShell, {topOf(s, p)}, 3), s);
       return 2;
     }},
    {"ShellOutside", 11,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       apply(blend(3, nv::kShell, {topOf(s, p)}, -3), s);
       return 2;
     }},
    {"LoftCaps", 6,
     [](ModelState& s, const Plane& p) {
       apply(rectSketch(1, 0, 0, 30, 30, p), s);
       apply(rectSketch(2, 0, 0, 30, 30, raised(p, 20)), s);
       apply(loft(3, regionRef(s, 1), regionRef(s, 2)), s);
       return 3;
     }},
    {"Moved", 6,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       apply(move(3, 2, {7, -4, 11}), s);
       return 2;
     }},
    {"Rotated", 6,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       apply(move(3, 2, {}, 37, {1, 2, 3}, {5, -3, 2}), s);
       return 2;
     }},
    {"BevelRotated", 7,
     [](ModelState& s, const Plane& p) {
       s = bevelled(p);
       apply(move(4, 2, {1, 1, 1}, 125, {0, 1, 1}, {5, -3, 2}), s);
       return 2;
     }},
    {"BossOnBevel", 8,
     [](ModelState& s, const Plane& p) {
       circleOnBevel(s, p, 3);
       return 2;
     }},
    {"PocketInBevel", 8,
     [](ModelState& s, const Plane& p) {
       circleOnBevel(s, p, -3);
       return 2;
     }},
    {"Join", 11,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       onTop(s, p, 8);
       return 2;
     }},
    {"Cut", 11,
     [](ModelState& s, const Plane& p) {
       s = block(p);
       onTop(s, p, -8);
       return 2;
     }},
};

V3 vertexAt(const nv::BodyMesh& mesh, uint32_t i) {
  return {mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]};
}

// How many times the outward-wound closed mesh winds about the point: 1
// inside the solid, 0 outside, from the solid angles of its triangles.
double windingNumber(const nv::BodyMesh& mesh, V3 point) {
  double total = 0;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const V3 a = vertexAt(mesh, mesh.indices[t]) - point;
    const V3 b = vertexAt(mesh, mesh.indices[t + 1]) - point;
    const V3 c = vertexAt(mesh, mesh.indices[t + 2]) - point;
    const double la = nv::length(a), lb = nv::length(b), lc = nv::length(c);
    total += 2 * std::atan2(nv::dot(a, nv::cross(b, c)),
                            la * lb * lc + nv::dot(a, b) * lc + nv::dot(b, c) * la + nv::dot(c, a) * lb);
  }
  return total / (4 * M_PI);
}

double triangleArea(const nv::BodyMesh& mesh, size_t t) {
  const V3 a = vertexAt(mesh, mesh.indices[3 * t]);
  return 0.5 * nv::length(nv::cross(vertexAt(mesh, mesh.indices[3 * t + 1]) - a,
                                    vertexAt(mesh, mesh.indices[3 * t + 2]) - a));
}

// A flat face as a test sees it: its frame, its area and a point well inside
// it (the centre of its largest triangle: the centre of a face with a hole
// lies in the hole). The area is its triangles' in a mesh of 0.001 mm chord
// height, which cuts off less than 2/3 x 0.001 mm x the length of the face's
// curved edges (under 40 mm here): prisms 2 mm deep are then right to 0.05
// mm^3, while a push or pull the wrong way misses by 4 x the area.
struct FlatFace {
  int index;
  Plane frame;
  double area = 0;
  V3 inside;
};

std::vector<FlatFace> flatFaces(const nv::Body& body) {
  std::vector<FlatFace> faces;
  const std::unique_ptr<nv::BodyMesh> fine = body.tessellate(1e-3, 0.1);
  for (int i = 0; i < body.faceCount(); ++i) {
    FlatFace face{i, {}, 0, {}};
    if (!body.facePlane(i, face.frame)) continue;
    double largest = 0;
    for (size_t t = 0; t < fine->triangleFace.size(); ++t) {
      if (fine->triangleFace[t] != i) continue;
      const double area = triangleArea(*fine, t);
      face.area += area;
      if (area <= largest) continue;
      largest = area;
      face.inside = (1.0 / 3) * (vertexAt(*fine, fine->indices[3 * t]) +
                                 vertexAt(*fine, fine->indices[3 * t + 1]) +
                                 vertexAt(*fine, fine->indices[3 * t + 2]));
    }
    faces.push_back(face);
  }
  return faces;
}

class FlatFacesPointOut : public ::testing::TestWithParam<std::tuple<StepKind, Placement>> {};

TEST_P(FlatFacesPointOut, AlongTheirFramesAndPushPullByTheirArea) {
  const StepKind& kind = std::get<0>(GetParam());
  const Plane& placement = std::get<1>(GetParam()).plane;
  ModelState s;
  const int id = kind.build(s, placement);
  ASSERT_FALSE(HasFailure());
  const nv::Body& body = *s.bodyAt(id);
  const double volume = body.volume();
  const std::vector<FlatFace> faces = flatFaces(body);
  ASSERT_EQ(faces.size(), kind.flatFaces);
  for (const FlatFace& face : faces) {
    SCOPED_TRACE(body.faceName(face.index));
    const V3 n = face.frame.n;
    EXPECT_NEAR(windingNumber(body.mesh(), face.inside + 0.01 * n), 0, 1e-3) << "ahead, outside";
    EXPECT_NEAR(windingNumber(body.mesh(), face.inside - 0.01 * n), 1, 1e-3) << "behind, inside";
    for (const double distance : {2.0, -2.0}) {
      ModelState work = s;
      apply(pushPull(50, {id, false, body.faceName(face.index), face.inside, n}, distance), work);
      EXPECT_NEAR(work.bodyAt(id)->volume() - volume, distance * face.area, 0.05)
          << "by " << distance << ", area " << face.area;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, FlatFacesPointOut,
    ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kPlacements)),
    [](const ::testing::TestParamInfo<FlatFacesPointOut::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// The bevel face of the bevelled block, 16500 mm^3.
class BevelFace : public ::testing::TestWithParam<Placement> {
 protected:
  void SetUp() override { bevel = faceRef(s, 2, outward); }
  const Plane p = GetParam().plane;
  ModelState s = bevelled(p);
  const V3 outward = bevelNormal(p);
  nv::ShapeRef bevel;
};

TEST_P(BevelFace, PushesAndPullsByItsArea) {
  expectNear(bevel.normal, outward, 1e-12);
  const double area = 300 * std::sqrt(2.0);
  for (const double distance : {2.0, -2.0}) {
    ModelState work = s;
    apply(pushPull(4, bevel, distance), work);
    EXPECT_NEAR(work.bodyAt(2)->volume(), 16500 + distance * area, 1e-6) << distance;
  }
}

// A circle drawn on the bevel face pulled into a boss and pushed into a
// pocket.
TEST_P(BevelFace, CarriesASketchThatPullsABossAndPushesAPocket) {
  const double cylinder = M_PI * 16 * 3;
  for (const double depth : {3.0, -3.0}) {
    ModelState work;
    circleOnBevel(work, p, depth);
    expectNear(work.sketches.at(4).plane.n, outward, 1e-12);
    EXPECT_NEAR(work.bodyAt(2)->volume(), 16500 + (depth > 0 ? cylinder : -cylinder), 1e-6) << depth;
  }
}

// A sketch stored with the face's inward normal, as earlier versions drew
// it, keeps that plane, and its push/pulls keep their direction.
TEST_P(BevelFace, ASketchStoredFacingInKeepsItsPlane) {
  Plane inward;
  ASSERT_TRUE(s.bodyAt(2)->facePlane(s.bodyAt(2)->faceIndex(bevel.name), inward));
  inward.n = -inward.n;
  inward.y = nv::cross(inward.n, inward.x);
  nv::ShapeRef attach = bevel;
  attach.normal = inward.n;
  apply(sketchStep(4, {circle(1, 0, 0, 4)}, inward, attach), s);
  const Plane& kept = s.sketches.at(4).plane;
  expectNear(kept.n, inward.n, 1e-12);
  expectNear(kept.x, inward.x, 1e-12);
  expectNear(kept.origin, inward.origin, 1e-9);
  apply(pushPull(5, regionRef(s, 4), 3, nv::kCut), s);
  EXPECT_NEAR(s.bodyAt(2)->volume(), 16500 - M_PI * 16 * 3, 1e-6) << "3 along the stored normal";
}

INSTANTIATE_TEST_SUITE_P(OnEveryPlacement, BevelFace, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
