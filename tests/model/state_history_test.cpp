// The cached states share their containers' unchanged parts with each other.
// Each must still read as a whole copy of the working state taken when its
// step was built: later steps, edits and rebuilds never show through.
#include "model/apply_feature.h"
#include "model/model.h"

#include "step_fixtures.h"
#include "support/failing_allocations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace nvtest;
using nv::Feature;
using nv::Model;
using nv::ModelState;

// A state read out into standard containers.
struct Plain {
  std::map<int, nv::BodyPtr> bodies;
  std::vector<int> bodyOrder;
  std::map<int, nv::SketchEntry> sketches;
  std::vector<int> sketchOrder;
  std::set<std::string> used;
};

Plain plain(const ModelState& s) {
  return {{s.bodies.begin(), s.bodies.end()},
          {s.bodyOrder.begin(), s.bodyOrder.end()},
          {s.sketches.begin(), s.sketches.end()},
          {s.sketchOrder.begin(), s.sketchOrder.end()},
          {s.usedProfiles.begin(), s.usedProfiles.end()}};
}

// Same ids, orders, used regions and sketch planes; the bodies and profiles
// the very same objects, or, for states built apart, of the same volume and
// face count.
::testing::AssertionResult same(const Plain& a, const Plain& b, bool sameObjects) {
  if (a.bodyOrder != b.bodyOrder) return ::testing::AssertionFailure() << "body order";
  if (a.sketchOrder != b.sketchOrder) return ::testing::AssertionFailure() << "sketch order";
  if (a.used != b.used) return ::testing::AssertionFailure() << "used regions";
  auto sameBody = [sameObjects](const nv::BodyPtr& x, const nv::BodyPtr& y) {
    if (sameObjects) return x == y;
    return std::fabs(x->volume() - y->volume()) < 1e-6 && x->faceCount() == y->faceCount();
  };
  if (a.bodies.size() != b.bodies.size()) return ::testing::AssertionFailure() << "body count";
  for (const auto& [id, body] : a.bodies) {
    if (!b.bodies.count(id) || !sameBody(body, b.bodies.at(id))) {
      return ::testing::AssertionFailure() << "body " << id;
    }
  }
  if (a.sketches.size() != b.sketches.size()) return ::testing::AssertionFailure() << "sketch count";
  for (const auto& [id, entry] : a.sketches) {
    if (!b.sketches.count(id)) return ::testing::AssertionFailure() << "sketch " << id << " missing";
    const nv::SketchEntry& other = b.sketches.at(id);
    if (!(entry.plane == other.plane) || entry.attachBody != other.attachBody ||
        entry.onFace != other.onFace || !sameBody(entry.profile, other.profile)) {
      return ::testing::AssertionFailure() << "sketch " << id;
    }
  }
  return ::testing::AssertionSuccess();
}

struct Expected {
  std::vector<int> bodyOrder, sketchOrder;
  size_t used;
};

TEST(StateHistory, EveryStateReadsAsACopyTakenWhenItsStepWasBuilt) {
  // Sketches, push/pulls, moves of a body and of a sketch, deletes of both, a
  // step that fails and a join that replaces a body in its place. Steps are
  // added one at a time, so each reference carries the kernel's names, and
  // each state is read out right after its step was added; the later steps
  // change the working state, which shares its containers with it.
  Model m;
  std::vector<Plain> taken;
  auto add = [&m, &taken](const Feature& f) {
    m.addFeature(f);
    taken.push_back(plain(m.states.back()));
  };
  add(rectSketch(1, 0, 0, 10, 10));
  add(pushPull(2, regionRef(m.states.back(), 1), 10));
  add(rectSketch(3, 20, 0, 5, 5));
  add(pushPull(4, regionRef(m.states.back(), 3), 5));
  add(move(5, 2, {0, 20, 0}));
  add(move(6, 3, {0, 0, 5}, 0, {0, 0, 1}, {}, true));
  add(deleteStep(7, 2));
  add(rectSketch(8, 40, 0, 5, 5));
  add(pushPull(9, regionRef(m.states.back(), 8), 5));
  const nv::ShapeRef firstRegion = regionRef(m.states[0], 1);
  add(deleteStep(10, 1, true));
  add(pushPull(11, firstRegion, 3));
  add(pushPull(12, faceRef(m.states.back(), 4, {0, 0, 1}), 5));
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.errors.at(11), "the face it pulled is gone");

  const Expected expected[] = {
      {{}, {1}, 0},        {{2}, {1}, 1},          {{2}, {1, 3}, 1},       {{2, 4}, {1, 3}, 2},
      {{2, 4}, {1, 3}, 2}, {{2, 4}, {1, 3}, 2},    {{4}, {1, 3}, 2},       {{4}, {1, 3, 8}, 2},
      {{4, 9}, {1, 3, 8}, 3}, {{4, 9}, {3, 8}, 3}, {{4, 9}, {3, 8}, 3},    {{4, 9}, {3, 8}, 3},
  };
  ASSERT_EQ(m.states.size(), std::size(expected));

  for (size_t k = 0; k < taken.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    EXPECT_EQ(taken[k].bodyOrder, expected[k].bodyOrder);
    EXPECT_EQ(taken[k].sketchOrder, expected[k].sketchOrder);
    EXPECT_EQ(taken[k].used.size(), expected[k].used);
    EXPECT_TRUE(same(plain(m.states[k]), taken[k], true));
  }
  EXPECT_NE(taken[11].bodies.at(4), taken[10].bodies.at(4)) << "the join replaced body 4";
  EXPECT_NE(taken[5].sketches.at(3).profile, taken[4].sketches.at(3).profile) << "sketch 3 moved";
  EXPECT_FALSE(taken[5].sketches.at(3).onFace);

  // Each state against a working state built apart from every cache, by
  // applying the steps up to it in order.
  for (size_t k = 0; k < m.features.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    ModelState apart;
    for (size_t i = 0; i <= k; ++i) {
      try {
        nv::applyFeature(m.features[i], apart);
      } catch (const nv::ModelError&) {
      }
    }
    EXPECT_TRUE(same(plain(m.states[k]), plain(apart), false));
  }

  // An edit in the middle keeps the states before it object for object and
  // rebuilds the later ones to read as before.
  const std::vector<Plain> before = [&m] {
    std::vector<Plain> out;
    for (const ModelState& s : m.states) out.push_back(plain(s));
    return out;
  }();
  Feature longer = m.features[3];
  longer.distance = 6;
  m.replaceFeature(longer);
  for (size_t k = 0; k < m.states.size(); ++k) {
    SCOPED_TRACE("after the edit, step " + std::to_string(k + 1));
    const Plain now = plain(m.states[k]);
    if (k < 3) {
      EXPECT_TRUE(same(now, before[k], true));
    } else {
      EXPECT_EQ(now.bodyOrder, before[k].bodyOrder);
      EXPECT_EQ(now.sketchOrder, before[k].sketchOrder);
      EXPECT_EQ(now.used, before[k].used);
    }
  }
  EXPECT_NEAR(m.states[3].bodyAt(4)->volume(), 150, 1e-6);
}

TEST(StateHistory, ACopiedStateKeepsItsOwnEntriesWhateverTheCopyDoes) {
  ModelState s;
  nv::applyFeature(rectSketch(1, 0, 0, 10, 10), s);
  nv::applyFeature(pushPull(2, regionRef(s, 1), 10), s);
  const Plain original = plain(s);
  ModelState copy = s;
  nv::applyFeature(move(3, 1, {5, 0, 0}, 0, {0, 0, 1}, {}, true), copy);
  copy.setBody(2, copy.sketches.at(1).profile);
  copy.setBody(7, s.bodyAt(2));
  nv::applyFeature(deleteStep(4, 1, true), copy);
  EXPECT_TRUE(same(plain(s), original, true));
  EXPECT_EQ(plain(copy).bodyOrder, (std::vector<int>{2, 7}));
  EXPECT_TRUE(copy.sketches.empty());
  EXPECT_TRUE(copy.sketchOrder.empty());
}

// A step that runs out of memory at any allocation it makes leaves the
// working state as it was, its maps and orders agreeing; one that gets its
// memory reads as the step applied with memory to spare.
TEST(StateHistory, AStepThatRunsOutOfMemoryLeavesTheWorkingStateAsItWas) {
  ModelState base;
  nv::applyFeature(rectSketch(1, 0, 0, 10, 10), base);
  nv::applyFeature(pushPull(2, regionRef(base, 1), 10), base);
  nv::applyFeature(rectSketch(3, 20, 0, 5, 5), base);
  const Feature steps[] = {
      rectSketch(4, 40, 0, 5, 5),
      pushPull(5, regionRef(base, 3), 5),
      move(6, 2, {0, 20, 0}),
      move(7, 3, {0, 0, 5}, 0, {0, 0, 1}, {}, true),
      deleteStep(8, 2),
      deleteStep(9, 1, true),
  };
  using nvtest::FailingAllocations;
  for (const Feature& step : steps) {
    SCOPED_TRACE("step " + std::to_string(step.id));
    ModelState spare = base;
    const long start = nvtest::allocationCount();
    nv::applyFeature(step, spare);
    const long made = nvtest::allocationCount() - start;
    const Plain want = plain(spare);
    for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
      for (long allowed = 0; allowed <= made; ++allowed) {
        SCOPED_TRACE(allowed);
        ModelState work = base;
        const bool threw = nvtest::runsOutOfMemory(allowed, refused, [&] { nv::applyFeature(step, work); });
        ASSERT_TRUE(orderMatchesKeys(work));
        ASSERT_TRUE(same(plain(work), threw ? plain(base) : want, threw));
      }
    }
  }
}

}  // namespace
