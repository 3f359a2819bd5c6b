// Open CASCADE can report an operation as done and still hand back a broken
// solid; every operation that makes a solid refuses such a result with its
// own failure text.
#include "tests/kernel/body_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> edgesAtHeight(const nv::Body& body, double z) {
  std::vector<std::string> names;
  for (int e = 0; e < body.edgeCount(); ++e) {
    nv::V3 mid;
    if (body.edgeMidpoint(e, mid) && std::fabs(mid.z - z) < 1e-6) names.push_back(body.edgeName(e));
  }
  return names;
}

std::string faceFacing(const nv::Body& body, nv::V3 normal) {
  for (int f = 0; f < body.faceCount(); ++f) {
    nv::Plane plane;
    if (body.facePlane(f, plane) && nv::dot(plane.n, normal) > 0.999) return body.faceName(f);
  }
  return "";
}

TEST(SoundSolids, BrokenResultsAreTheOperationsFailure) {
  const nv::BodyPtr box = nvtest::box({0, 0, 0}, {20, 20, 10});
  ASSERT_TRUE(box);
  const nv::BodyPtr roundedBelow = box->fillet(edgesAtHeight(*box, 0), 0.55, "3");
  ASSERT_TRUE(roundedBelow) << nv::Body::kernelError();
  const nv::BodyPtr roundedTop = box->fillet(edgesAtHeight(*box, 10), 5.1, "3");
  ASSERT_TRUE(roundedTop) << nv::Body::kernelError();
  const nv::BodyPtr roundedBoth = roundedTop->fillet(edgesAtHeight(*roundedTop, 0), 0.55, "4");
  ASSERT_TRUE(roundedBoth) << nv::Body::kernelError();

  const struct {
    const char* what;
    std::function<nv::BodyPtr()> make;
    const char* error;
  } cases[] = {
      {"9.9 mm shell opened below a box rounded below: an invalid solid",
       [&] { return roundedBelow->shell({faceFacing(*roundedBelow, {0, 0, -1})}, 9.9, "5"); },
       "shell failed: try a thinner wall"},
      {"9.9 mm shell opened at the side of a box rounded on both: a volume of 2e102",
       [&] { return roundedBoth->shell({faceFacing(*roundedBoth, {1, 0, 0})}, 9.9, "5"); },
       "shell failed: try a thinner wall"},
      {"push/pull by 1e39: past the range of a mesh coordinate",
       [&] { return nvtest::pushUp(nvtest::rectangleSketch({0, 0, 0}, {1, 1, 0}), 1e39, "2"); },
       "extrude failed"},
      {"move 1e39 away: no precision left, the solid collapses",
       [&] { return box->transformed(nv::Transform{{1, 0, 0, 0, 1, 0, 0, 0, 1, 1e39, 0, 0}}); },
       "transform failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const nv::BodyPtr result = c.make();
    EXPECT_FALSE(result) << "volume " << result->volume();
    EXPECT_EQ(nv::Body::kernelError(), c.error);
  }
}

}  // namespace
