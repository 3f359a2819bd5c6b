// A model rebuilt again and again in one running program, with unrelated
// memory taken in between, builds the same every time: the steps after a
// shell find the same faces and edges by name.
#include "model/model.h"

#include "step_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nvtest;

// A cross 30 x 30 pushed up 20 (body 2) with a round boss joined on top,
// hollowed from below, and then the rim edge where the bottom meets the wall
// rounding the cross's concave corner at (20, 10) is rounded. No input face
// names the walls that round the concave corners and the boss's foot, so the
// rim edge is named after a wall that the shell numbers itself.
std::vector<nv::Feature> shellThenFillet() {
  nv::Shape2D cross;
  cross.id = 1;
  cross.kind = nv::kPolyline;
  cross.closed = true;
  cross.pts = {{10, 0},  {20, 0},  {20, 10}, {30, 10}, {30, 20}, {20, 20},
               {20, 30}, {10, 30}, {10, 20}, {0, 20},  {0, 10},  {10, 10}};
  nv::Model m;
  m.addFeature(sketchStep(1, {cross}));
  m.addFeature(pushPull(2, regionRef(m.states.back(), 1), 20));
  nv::Plane top;
  top.origin = {0, 0, 20};
  m.addFeature(sketchStep(3, {circle(1, 15, 15, 4)}, top, faceRef(m.states.back(), 2, {0, 0, 1})));
  m.addFeature(pushPull(4, regionRef(m.states.back(), 3), 10));
  m.addFeature(blend(5, nv::kShell, {faceRef(m.states.back(), 2, {0, 0, -1})}, 2));
  m.addFeature(blend(6, nv::kFillet, {edgeRef(m.states.back(), 2, {18.6, 11.4, 0})}, 0.5));
  EXPECT_EQ(m.errors, (std::map<int, std::string>()));
  return m.features;
}

// The final body's face and edge names, each with where its face or edge is.
std::map<std::string, std::string> namedPlaces(const nv::Model& m) {
  std::map<std::string, std::string> places;
  const nv::Body& body = *m.states.back().bodyAt(2);
  const auto text = [](nv::V3 p) {
    char out[80];
    std::snprintf(out, sizeof out, "%.4f %.4f %.4f", p.x + 0.0, p.y + 0.0, p.z + 0.0);
    return std::string(out);
  };
  for (int f = 0; f < body.faceCount(); ++f) {
    nv::V3 centre;
    if (body.faceCentroid(f, centre)) places["face " + body.faceName(f)] = text(centre);
  }
  for (int e = 0; e < body.edgeCount(); ++e) {
    nv::V3 mid;
    if (body.edgeMidpoint(e, mid)) places["edge " + body.edgeName(e)] = text(mid);
  }
  return places;
}

TEST(RepeatedRebuilds, AFilletAfterAShellBuildsTheSameEveryTime) {
  const std::vector<nv::Feature> steps = shellThenFillet();
  // The rounded edge is named after a wall of the shell's own numbering.
  ASSERT_EQ(steps[5].refs.size(), 1u);
  EXPECT_EQ(steps[5].refs[0].name.find("5:f"), steps[5].refs[0].name.find('|') + 1)
      << steps[5].refs[0].name;

  std::mt19937 random(5);
  std::vector<std::unique_ptr<char[]>> clutter;
  std::map<std::string, std::string> first;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 40; ++i) clutter.emplace_back(new char[16 + random() % 3000]);
    nv::Model m;
    m.setFeatures(steps);
    ASSERT_EQ(m.errors, (std::map<int, std::string>())) << "rebuild " << round;
    const std::map<std::string, std::string> places = namedPlaces(m);
    if (round == 0) first = places;
    EXPECT_EQ(places, first) << "rebuild " << round;
  }
}

}  // namespace
