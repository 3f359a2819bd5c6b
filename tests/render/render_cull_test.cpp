// Closed solids are drawn with their back faces culled and lit on one side
// only. That is kept because it changes no part of a solid seen from outside:
// each frame here is drawn both ways and compared. The two differ only in
// specks along silhouettes and edge lines, where without culling a back face
// pushed less far by the polygon offset than an edge-on front face shows
// through it; a wrongly culled face would differ over a whole area. Where the
// view may start inside a solid (the eye in it, or the near plane cutting
// it), its inside shows, and it is drawn two-sided.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "render_fixture.h"
#include "tests/kernel/body_shapes.h"

namespace nvtest {
namespace {

struct RenderCull : RenderTest {
  // Pixels where something is drawn over the background.
  static int drawnPixels(const Frame& frame) {
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x)
        count += colorDistance(frame.at(x, y), backgroundAt(y)) > kTolerance;
    return count;
  }
};

// The body's cached mesh, whose closed flag the renderer reads.
nv::BodyMesh& cachedMesh(const nv::Body& body) { return const_cast<nv::BodyMesh&>(body.mesh()); }

std::set<std::pair<int, int>> differingPixels(const Frame& a, const Frame& b) {
  std::set<std::pair<int, int>> differing;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (colorDistance(a.at(x, y), b.at(x, y)) > 0) differing.insert({x, y});
  return differing;
}

// Whether some differing pixel has differing pixels all around it: a patch
// rather than a speck or a line a pixel wide.
bool hasPatch(const std::set<std::pair<int, int>>& differing) {
  for (const auto& [x, y] : differing) {
    int around = 0;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) around += static_cast<int>(differing.count({x + i, y + j}));
    if (around == 9) return true;
  }
  return false;
}

TEST_F(RenderCull, ClosedSolidsSeenFromOutsideLookTheSameWithTheirBackFacesCulled) {
  const nv::BodyPtr block = box({-60, -40, 0}, {0, 10, 25});
  const nv::BodyPtr drill = cylinder({-30, -15, -5}, 8, 40, "4");
  ASSERT_TRUE(block && drill) << nv::Body::kernelError();
  const nv::BodyPtr bodies[] = {
      block->boolean(*drill, 1),  // a hole to look into
      filletedBox({10, -30, 0}, {50, 10, 20}, 4),
      cylinder({20, 40, 0}, 12, 30)->transformed(turnAboutZ(25, {0, 0, 5})),
      block->shell({"2:end"}, 2, "5")->transformed(turnAboutZ(0, {-10, 60, 0})),  // open box
  };
  nv::ModelState state;
  int id = 1;
  for (const nv::BodyPtr& body : bodies) {
    ASSERT_TRUE(body) << nv::Body::kernelError();
    ASSERT_TRUE(body->mesh().closed);
    state.setBody(id++, body);
  }
  editor.model.states.push_back(std::move(state));

  struct Angle {
    double azimuth, elevation;
  };
  for (const Angle& a : {Angle{-1.05, 0.55}, Angle{0.4, 1.2}, Angle{2.5, -0.6}, Angle{-2.9, 0.1}}) {
    SCOPED_TRACE(testing::Message() << "azimuth " << a.azimuth << ", elevation " << a.elevation);
    view().setViewAngles(a.azimuth, a.elevation);
    const Frame culled = renderFrame();
    for (const nv::BodyPtr& body : bodies) cachedMesh(*body).closed = false;
    const Frame twoSided = renderFrame();
    for (const nv::BodyPtr& body : bodies) cachedMesh(*body).closed = true;

    const int drawn = drawnPixels(culled);
    EXPECT_GT(drawn, 20000);
    const std::set<std::pair<int, int>> differing = differingPixels(culled, twoSided);
    EXPECT_LT(differing.size(), drawn / 100u);
    EXPECT_FALSE(hasPatch(differing));
  }
}

// A 100 mm box as the only body, drawn from a camera placed by where its eye is.
struct RenderInside : RenderCull {
  static constexpr double kSide = 100, kMiddle = kSide / 2;
  nv::BodyPtr block = box({0, 0, 0}, {kSide, kSide, kSide});

  struct Camera {
    const char* name;
    bool ortho;
    double distance;
    nv::V3 eye;
    double azimuth = 0, elevation = 0;
  };

  void SetUp() override {
    RenderCull::SetUp();
    ASSERT_TRUE(block && block->mesh().closed) << nv::Body::kernelError();
    nv::ModelState state;
    state.setBody(1, block);
    editor.model.states.push_back(std::move(state));
  }

  // The frame as drawn from the camera, and as drawn with the box two-sided.
  std::pair<Frame, Frame> culledAndTwoSided(const Camera& c) {
    view().ortho = c.ortho;
    view().distance = c.distance;
    view().azimuth = c.azimuth;
    view().elevation = c.elevation;
    view().target = c.eye - view().back() * c.distance;
    Frame culled = renderFrame();
    cachedMesh(*block).closed = false;
    Frame twoSided = renderFrame();
    cachedMesh(*block).closed = true;
    return {std::move(culled), std::move(twoSided)};
  }
};

TEST_F(RenderInside, ABoxSeenFromWithinShowsItsWalls) {
  // The near plane lies 0.002 x distance in front of the eye in perspective,
  // and 4 R + 2 distance behind it in parallel projection (R the scene
  // radius), where the view then starts in the middle of the box.
  const double radius = std::sqrt(3.0) * kMiddle;
  ASSERT_NEAR(view().sceneRadius(), radius, 1e-6);
  const Camera cameras[] = {
      {"eye in the middle", false, 20, {kMiddle, kMiddle, kMiddle}, -1.05, 0.55},
      {"eye in a corner", false, 20, {1, 2, 3}, 0.3, 0.2},
      {"eye just outside, near plane inside", false, kMiddle, {kSide + 0.05, kMiddle, kMiddle}},
      {"parallel view starting in the middle", true, 100,
       {kMiddle - 4 * radius - 2 * 100, kMiddle, kMiddle}},
  };
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.name);
    const auto [culled, twoSided] = culledAndTwoSided(c);
    EXPECT_GT(drawnPixels(twoSided), kFrameWidth * kFrameHeight / 2);
    const std::set<std::pair<int, int>> differing = differingPixels(culled, twoSided);
    EXPECT_LT(differing.size(), kFrameWidth * kFrameHeight / 100u);
    EXPECT_FALSE(hasPatch(differing));
  }
}

// With the box turned inside out but still marked closed, culling shows: the
// walls facing the eye go and the far ones show their other side. So from
// outside, even with the near plane just short of a wall, it is still culled.
TEST_F(RenderInside, FromOutsideTheBoxIsStillCulled) {
  nv::BodyMesh& mesh = cachedMesh(*block);
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  const Camera cameras[] = {
      {"perspective from afar", false, 300, {kMiddle + 300, kMiddle, kMiddle}},
      {"near plane just outside", false, kMiddle, {kSide + 0.2, kMiddle, kMiddle}, 0.5, 0.3},
      {"parallel", true, 300, {kMiddle + 300, kMiddle + 100, kMiddle + 120}, 0.5, 0.4},
  };
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.name);
    const auto [culled, twoSided] = culledAndTwoSided(c);
    EXPECT_TRUE(hasPatch(differingPixels(culled, twoSided)));
  }
}

}  // namespace
}  // namespace nvtest
