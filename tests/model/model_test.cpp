#include "model/model.h"
#include "heap/refusals.h"

#include "step_fixtures.h"
#include "support/failing_allocations.h"
#include "support/state_text.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace nvtest;
using nv::Feature;
using nv::Model;
using nv::ShapeRef;
using nv::V3;

// Sketch 1 (10 x 10), pushed up 10 as body 2, front-top edge rounded by step
// 3, sketch 4 (5 x 5 at x = 20), pushed up 5 as body 5, body 5 moved by step 6.
std::vector<Feature> sampleHistory() {
  Model m;
  m.addFeature(rectSketch(1, 0, 0, 10, 10));
  m.addFeature(pushPull(2, regionRef(m.states.back(), 1), 10));
  m.addFeature(blend(3, nv::kFillet, {edgeRef(m.states.back(), 2, {5, 0, 10})}, 1));
  m.addFeature(rectSketch(4, 20, 0, 5, 5));
  m.addFeature(pushPull(5, regionRef(m.states.back(), 4), 5));
  m.addFeature(move(6, 5, {0, 20, 0}));
  EXPECT_TRUE(m.errors.empty());
  return m.features;
}

std::string errorOf(const Model& m, int id) {
  auto it = m.errors.find(id);
  return it == m.errors.end() ? "" : it->second;
}

// Every state before `index` still holds the very bodies and sketch profiles it held.
void expectKept(const std::vector<nv::ModelState>& before, const Model& m, size_t index) {
  for (size_t k = 0; k < index && k < before.size(); ++k) {
    ASSERT_LT(k, m.states.size());
    EXPECT_EQ(m.states[k].bodies, before[k].bodies) << "state " << k;
    EXPECT_EQ(m.states[k].sketches.size(), before[k].sketches.size()) << "state " << k;
    for (const auto& [id, entry] : before[k].sketches) {
      EXPECT_EQ(m.states[k].sketches.at(id).profile, entry.profile) << "state " << k;
    }
  }
}

TEST(Model, EveryOperationKeepsOneStatePerStepAndReplaysOnlyFromItsStep) {
  const std::vector<Feature> history = sampleHistory();
  Feature longer = history[1];
  longer.distance = 15;
  Feature suppressed = history[2];
  suppressed.suppressed = true;
  Feature stranger = history[0];
  stranger.id = 99;

  struct Op {
    const char* what;
    std::function<void(Model&)> run;
    int firstReplayed;  // -1: nothing happens, not even the callback
  };
  std::vector<Op> ops;
  for (size_t i = 0; i < history.size(); ++i) {
    ops.push_back({"append", [&history, i](Model& m) { m.addFeature(history[i]); },
                   static_cast<int>(i)});
  }
  std::vector<Op> more = {
      {"lengthen the push/pull", [&](Model& m) { m.replaceFeature(longer); }, 1},
      {"suppress the fillet", [&](Model& m) { m.replaceFeature(suppressed); }, 2},
      {"replace a missing id", [&](Model& m) { m.replaceFeature(stranger); }, -1},
      {"delete sketch 4: its push/pull and move fail", [](Model& m) { m.deleteFeature(4); }, 3},
      {"delete a missing id", [](Model& m) { m.deleteFeature(42); }, -1},
      {"rebuild beyond the end", [](Model& m) { m.rebuildFrom(100); }, 5},
      {"rebuild from step 2", [](Model& m) { m.rebuildFrom(1); }, 1},
      {"install the list itself", [](Model& m) { m.setFeatures(m.features); }, 0},
      {"install a shorter list: its second step is not the lengthened one",
       [&history](Model& m) { m.setFeatures({history.begin(), history.begin() + 2}); }, 1},
      {"install nothing", [](Model& m) { m.setFeatures({}); }, 0},
      {"install the whole history", [&history](Model& m) { m.setFeatures(history); }, 0},
      {"install it with its last step changed",
       [&history, &longer](Model& m) {
         std::vector<Feature> edited = history;
         edited.back().translate.z = 1;
         m.setFeatures(edited);
       },
       5},
      {"delete the first step", [](Model& m) { m.deleteFeature(1); }, 0},
  };
  ops.insert(ops.end(), more.begin(), more.end());

  Model m;
  int calls = 0;
  m.onChange = [&calls] { ++calls; };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    const std::vector<nv::ModelState> before = m.states;
    const std::vector<Feature> featuresBefore = m.features;
    const int callsBefore = calls;
    op.run(m);

    ASSERT_EQ(m.states.size(), m.features.size());
    for (const nv::ModelState& s : m.states) EXPECT_TRUE(orderMatchesKeys(s));
    if (op.firstReplayed < 0) {
      EXPECT_EQ(calls, callsBefore);
      EXPECT_EQ(m.features, featuresBefore);
      expectKept(before, m, before.size());
    } else {
      EXPECT_EQ(calls, callsBefore + 1);
      expectKept(before, m, op.firstReplayed);
    }
  }
}

TEST(Model, AnEditReplaysTheEditedStepAndTheOnesAfterIt) {
  Model m;
  m.setFeatures(sampleHistory());
  const std::vector<nv::ModelState> before = m.states;
  Feature wider = m.features[3];
  wider.sketch->shapes[0].w = 6;
  m.replaceFeature(wider);

  expectKept(before, m, 3);
  EXPECT_NE(m.states[3].sketches.at(4).profile, before[3].sketches.at(4).profile);
  EXPECT_NE(m.states[5].bodyAt(5), before[5].bodyAt(5));
  EXPECT_NEAR(m.states.back().bodyAt(5)->volume(), 150, 1e-6);
  EXPECT_TRUE(m.errors.empty());
}

TEST(Model, AFailedStepKeepsItsErrorAndTheRestBuildsOnTheStateBeforeIt) {
  Model m;
  std::vector<Feature> list = {rectSketch(1, 0, 0, 10, 10),
                               pushPull(2, ShapeRef{99, true, "gone", {}, {}}, 5),
                               rectSketch(3, 20, 0, 4, 4), move(4, 3, {0, 0, 1}, 0, {}, {}, true)};
  m.setFeatures(list);
  ASSERT_EQ(m.states.size(), 4u);
  EXPECT_EQ(errorOf(m, 2), "the face it pulled is gone");
  EXPECT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.states[1].bodies, m.states[0].bodies);
  EXPECT_EQ(m.states[1].sketches.at(1).profile, m.states[0].sketches.at(1).profile);
  EXPECT_EQ(m.states[3].sketchOrder, (std::vector<int>{1, 3}));

  // Suppressing the failed step drops its error; its state is the one before it.
  Feature off = m.features[1];
  off.suppressed = true;
  m.replaceFeature(off);
  EXPECT_EQ(errorOf(m, 2), "");
  EXPECT_EQ(m.states[1].bodies, m.states[0].bodies);
  EXPECT_EQ(m.states[1].sketches.at(1).profile, m.states[0].sketches.at(1).profile);

  // Deleted, the failed step leaves no error behind.
  m.replaceFeature(list[1]);
  EXPECT_EQ(errorOf(m, 2), "the face it pulled is gone");
  m.deleteFeature(2);
  EXPECT_TRUE(m.errors.empty());
}

TEST(Model, InstallingAListRaisesTheNextIdAndNeverLowersIt) {
  struct Case {
    int nextId;
    std::vector<int> ids;
    int expected;
  } cases[] = {
      {20, {3, 9}, 20}, {4, {3, 9}, 10}, {4, {}, 4}, {1, {-5, 0}, 1}, {1, {7, 2}, 8},
      {1, {std::numeric_limits<int>::max()}, std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    Model m;
    m.nextId = c.nextId;
    int calls = 0;
    m.onChange = [&calls] { ++calls; };
    std::vector<Feature> list;
    for (int id : c.ids) list.push_back(deleteStep(id, 1000));
    m.setFeatures(list);
    EXPECT_EQ(m.nextId, c.expected) << c.nextId;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.states.size(), c.ids.size());
  }
}

TEST(Model, FindsStepsById) {
  Model m;
  m.setFeatures({deleteStep(5, 1), deleteStep(8, 1), deleteStep(5, 2)});
  EXPECT_EQ(m.indexOf(8), 1);
  EXPECT_EQ(m.indexOf(5), 0);
  EXPECT_EQ(m.indexOf(6), -1);
  ASSERT_NE(m.findFeature(5), nullptr);
  EXPECT_EQ(m.findFeature(5)->target, 1);
  EXPECT_EQ(m.findFeature(6), nullptr);
  m.deleteFeature(5);
  EXPECT_EQ(m.findFeature(5)->target, 2);
}

TEST(Model, RebuildingBeyondTheCachedStatesStartsAtTheFirstMissingOne) {
  Model m;
  m.setFeatures({rectSketch(1, 0, 0, 10, 10)});
  const nv::BodyPtr first = m.states[0].sketches.at(1).profile;
  m.features.push_back(rectSketch(2, 20, 0, 5, 5));
  m.features.push_back(deleteStep(3, 1, true));
  m.rebuildFrom(7);
  ASSERT_EQ(m.states.size(), 3u);
  EXPECT_EQ(m.states[0].sketches.at(1).profile, first);
  EXPECT_EQ(m.states[2].sketchOrder, std::vector<int>{2});
}

bool holdsTheSameObjects(const nv::ModelState& a, const nv::ModelState& b) {
  if (a.bodies != b.bodies || a.sketches.size() != b.sketches.size()) return false;
  for (const auto& [id, entry] : a.sketches) {
    auto other = b.sketches.find(id);
    if (other == b.sketches.end() || other->second.profile != entry.profile) return false;
  }
  return true;
}

// Box 2 with rounded upright edges, shelled open at the top; a loft 7
// between two squares, moved; a step that fails; a sketch on the loft's top
// pushed up into it.
std::vector<Feature> blendedHistory() {
  Model m;
  m.addFeature(rectSketch(1, 0, 0, 20, 20));
  m.addFeature(pushPull(2, regionRef(m.states.back(), 1), 10));
  m.addFeature(blend(3, nv::kFillet,
                     {edgeRef(m.states.back(), 2, {0, 0, 5}), edgeRef(m.states.back(), 2, {20, 0, 5})},
                     2));
  m.addFeature(blend(4, nv::kShell, {faceRef(m.states.back(), 2, {0, 0, 1})}, 1));
  m.addFeature(rectSketch(5, 40, 0, 10, 10));
  nv::Plane high;
  high.origin = {0, 0, 15};
  m.addFeature(rectSketch(6, 42, 2, 6, 6, high));
  m.addFeature(loft(7, regionRef(m.states.back(), 5), regionRef(m.states.back(), 6)));
  m.addFeature(pushPull(8, ShapeRef{99, true, "gone", {}, {}}, 5));
  m.addFeature(move(9, 7, {0, 30, 0}, 90, {0, 0, 1}, {45, 5, 0}));
  const ShapeRef top = faceRef(m.states.back(), 7, {0, 0, 1});
  nv::Plane onTop;
  onTop.origin = top.point;
  m.addFeature(rectSketch(10, -2, -2, 4, 4, onTop, top));
  m.addFeature(pushPull(11, regionRef(m.states.back(), 10), 3));
  EXPECT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.states.back().bodies.size(), 2u);
  return m.features;
}

// The kept states, and the errors, equal those of a model built from the
// new list alone; a step that left the list takes its error with it.
TEST(Model, InstallingAListKeepsTheLeadingStatesAsARebuildWouldMakeThem) {
  const std::vector<Feature> full = blendedHistory();  // step 8 fails
  const std::vector<Feature> undone(full.begin(), full.end() - 1);
  const std::vector<Feature> upToTheFailure(full.begin(), full.begin() + 8);
  const std::vector<Feature> beforeTheFailure(full.begin(), full.begin() + 7);
  const std::vector<Feature> shorter(full.begin(), full.begin() + 3);
  std::vector<Feature> turned = full;
  turned[8].angle = 45;
  std::vector<Feature> signedZero = full;
  signedZero[8].translate.z = -0.0;  // equal by value, yet not the same bits
  std::vector<Feature> wider = full;
  wider[0].sketch->shapes[0].w = 22;
  const struct {
    const char* what;
    const std::vector<Feature>& from;
    const std::vector<Feature>& to;
    size_t firstDifference;
    std::vector<int> failed;
  } cases[] = {
      {"undo of the last step", full, undone, 10, {8}},
      {"redo of it", undone, full, 10, {8}},
      {"a changed move", full, turned, 8, {8}},
      {"a move with -0 in place of 0", full, signedZero, 8, {8}},
      {"a changed first sketch", full, wider, 0, {8}},
      {"undo of the step that failed", upToTheFailure, beforeTheFailure, 7, {}},
      {"a shorter list without the failed step", full, shorter, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    m.setFeatures(c.from);
    const std::vector<nv::ModelState> before = m.states;
    m.setFeatures(c.to);
    Model fresh;
    fresh.setFeatures(c.to);

    expectKept(before, m, c.firstDifference);
    const size_t first = c.firstDifference;
    if (first < before.size() && first < m.states.size()) {
      EXPECT_FALSE(holdsTheSameObjects(m.states[first], before[first])) << "rebuilt";
    }
    ASSERT_EQ(m.states.size(), fresh.states.size());
    for (size_t k = 0; k < m.states.size(); ++k)
      EXPECT_EQ(describe(m.states[k]), describe(fresh.states[k])) << "state " << k;
    EXPECT_EQ(m.errors, fresh.errors);
    std::vector<int> failed;
    for (const auto& [id, text] : m.errors) failed.push_back(id);
    EXPECT_EQ(failed, c.failed);
  }
}

// ---- references after an earlier step changed --------------------------------------

TEST(ModelReferences, NamesSurviveAnEditOfAnEarlierStep) {
  Model m;
  m.setFeatures(sampleHistory());
  const std::string edge = m.features[2].refs[0].name;
  Feature taller = m.features[1];
  taller.distance = 20;
  m.replaceFeature(taller);
  EXPECT_TRUE(m.errors.empty());
  // The rounded edge is found by name although its stored point is now 10 mm off.
  const nv::Body& body = *m.states.back().bodyAt(2);
  V3 min, max;
  body.bounds(min, max);
  EXPECT_NEAR(max.z, 20, 1e-6);
  EXPECT_GT(body.faceCount(), 6);
  EXPECT_LT(body.volume(), 2000 - 1e-3);
}

TEST(ModelReferences, APointFindsARegionWhoseNameChanged) {
  Model m;
  m.addFeature(rectSketch(1, 0, 0, 10, 10));
  const nv::ShapeRef region = regionRef(m.states.back(), 1);
  m.addFeature(pushPull(2, region, 10));
  ASSERT_TRUE(m.errors.empty());

  // A hole drawn into the rectangle renames its region; the stored centroid
  // still lies on it.
  Feature holed = m.features[0];
  holed.sketch->shapes.push_back(circle(2, 2, 2, 1));
  m.replaceFeature(holed);
  const nv::ModelState& now = m.states.back();
  EXPECT_LT(now.sketches.at(1).profile->faceIndex(region.name), 0) << "the name is gone";
  EXPECT_EQ(errorOf(m, 2), "");
  ASSERT_TRUE(now.bodyAt(2));
  EXPECT_NEAR(now.bodyAt(2)->volume(), (100 - M_PI) * 10, 0.05);

  // Moved far away, neither name nor point finds it.
  Feature away = m.features[0];
  away.sketch->shapes = {rectangle(1, 50, 50, 10, 10), circle(2, 52, 52, 1)};
  m.replaceFeature(away);
  EXPECT_EQ(errorOf(m, 2), "the face it pulled is gone");
  EXPECT_TRUE(m.states.back().bodies.empty());
}

// ---- memory running out ----------------------------------------------------------

// Sketch 1 pushed up 10 as body 2, sketch 3 pushed up 20 as body 4.
std::vector<Feature> twoBlocks() {
  Model m;
  m.addFeature(rectSketch(1, 0, 0, 10, 10));
  m.addFeature(pushPull(2, regionRef(m.states.back(), 1), 10));
  m.addFeature(rectSketch(3, 20, 0, 10, 10));
  m.addFeature(pushPull(4, regionRef(m.states.back(), 3), 20));
  EXPECT_TRUE(m.errors.empty());
  return m.features;
}

// Each operation, with memory refused at every allocation it makes (that
// one only, or that and every later one), either throws std::bad_alloc and
// leaves the steps, states, errors and next id as they were, without a
// call of the callback, or gives what it gives with memory to spare. After
// a throw, the operation run again gives that too: nothing half-done stays
// behind for the next call to build on.
TEST(Model, AnOperationThatRunsOutOfMemoryChangesNothing) {
  const std::vector<Feature> blocks = twoBlocks();
  Model base;
  base.setFeatures({blocks.begin(), blocks.begin() + 3});
  std::vector<Feature> taller = blocks;
  taller[1].distance = 30;  // body 2 of 3000 mm3 in place of 1000
  const std::vector<Feature> failing = {blocks[0], pushPull(2, ShapeRef{9, true, "gone", {}, {}}, 5)};
  const struct {
    const char* what;
    std::function<void(Model&)> run;
  } ops[] = {
      {"append a step", [&](Model& m) { m.addFeature(blocks[3]); }},
      {"edit a step", [&](Model& m) { m.replaceFeature(taller[1]); }},
      {"delete a step", [](Model& m) { m.deleteFeature(1); }},
      {"install a changed list", [&](Model& m) { m.setFeatures(taller); }},
      {"install a list with a failing step", [&](Model& m) { m.setFeatures(failing); }},
      {"rebuild all", [](Model& m) { m.rebuildFrom(0); }},
  };
  for (const auto& op : ops) {
    SCOPED_TRACE(op.what);
    Model spare = base;
    const long start = allocationCount();
    op.run(spare);
    const long made = allocationCount() - start;
    const std::string want = describe(spare);

    int threw = 0;
    for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
      for (long allowed = 0; allowed <= made; ++allowed) {
        SCOPED_TRACE("refused from allocation " + std::to_string(allowed) +
                     (refused == FailingAllocations::kOnlyThatOne ? " only" : " on"));
        Model m = base;
        int calls = 0;
        m.onChange = [&calls] { ++calls; };
        const bool outOfMemory = nvtest::runsOutOfMemory(allowed, refused, [&] { op.run(m); });
        if (!outOfMemory) {
          ASSERT_EQ(describe(m), want);
          ASSERT_EQ(calls, 1);
          continue;
        }
        ++threw;
        ASSERT_EQ(calls, 0);
        ASSERT_EQ(m.features, base.features);
        ASSERT_EQ(m.nextId, base.nextId);
        ASSERT_EQ(m.errors, base.errors);
        ASSERT_EQ(m.states.size(), base.states.size());
        for (size_t k = 0; k < m.states.size(); ++k) {
          ASSERT_TRUE(holdsTheSameObjects(m.states[k], base.states[k])) << "state " << k;
          ASSERT_TRUE(orderMatchesKeys(m.states[k])) << "state " << k;
        }
        op.run(m);
        ASSERT_EQ(describe(m), want) << "run again";
      }
    }
    EXPECT_GT(threw, 0);
  }
}

// A fillet too big for its cylinder appended with each allocation of the
// malloc family refused in turn (that one only; every later one too is the
// open's test): Open CASCADE may come through a refusal and report the
// fillet as failed, as it does with memory to spare. The append throws
// std::bad_alloc and leaves the model as it was, without a call of the
// callback, or gives the step its ordinary error, as with memory to spare.
TEST(Model, AStepThatFailsWhileMemoryIsRefusedRunsOutOfMemory) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  Model base;
  base.setFeatures({sketchStep(1, {circle(1, 0, 0, 5)})});
  base.addFeature(pushPull(2, regionRef(base.states.back(), 1), 10));
  const Feature tooBig = blend(3, nv::kFillet, {edgeRef(base.states.back(), 2, {5, 0, 10})}, 20);
  Model spare = base;
  spare.addFeature(tooBig);
  ASSERT_EQ(spare.errors.count(3), 1u);
  const std::string want = describe(spare);

  Model m = base;
  int calls = 0;
  m.onChange = [&calls] { ++calls; };
  auto outcome = [&](bool outOfMemory) -> std::string {
    if (!outOfMemory) return describe(m) == want && calls == 1 ? "" : "another model:\n" + describe(m);
    if (calls != 0 || m.features != base.features || m.errors != base.errors || m.nextId != base.nextId ||
        m.states.size() != base.states.size())
      return "the model changed";
    for (size_t k = 0; k < m.states.size(); ++k) {
      if (!holdsTheSameObjects(m.states[k], base.states[k])) return "state " + std::to_string(k) + " was rebuilt";
    }
    return "";
  };
  const RefusalSweep sweep = refuseEachInTurn(FailingAllocations::kOnlyThatOne, FailingAllocations::kMallocFamily,
                                              [&] { m.addFeature(tooBig); }, outcome);
  EXPECT_EQ(sweep.wrong, 0) << sweep.firstWrong;
  EXPECT_GT(sweep.outOfMemory, sweep.tried / 2);
}

size_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Runs in a child process: with the address space capped, a sketch of four
// million points cannot get memory for its curves. That is no error of the
// step: the rebuild gives up with std::bad_alloc and the model keeps the
// list and states it had.
[[noreturn]] void rebuildOutOfMemory() {
  nv::Shape2D huge;
  huge.id = 1;
  huge.kind = nv::kPolyline;
  huge.pts.resize(4'000'000);
  for (size_t i = 0; i < huge.pts.size(); ++i) huge.pts[i] = {double(i), double(i % 2)};
  Model m;
  m.setFeatures({rectSketch(2, 0, 0, 5, 5)});
  const std::vector<Feature> bigger = {sketchStep(1, {huge}), rectSketch(2, 0, 0, 5, 5)};
  const nv::BodyPtr kept = m.states[0].sketches.at(2).profile;
  // Room for one copy of the list, not for 224 MB of curves.
  rlimit cap{addressSpaceInUse() + (120u << 20), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &cap);
  bool outOfMemory = false;
  try {
    m.setFeatures(bigger);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  const bool asItWas = m.features.size() == 1 && m.states.size() == 1 &&
                       m.states[0].sketches.at(2).profile == kept && m.errors.empty();
  std::exit(outOfMemory && asItWas ? 0 : 1);
}

TEST(ModelDeathTest, RunningOutOfAddressSpaceInAStepKeepsTheModel) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a capped address space and the address sanitizer do not mix";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(rebuildOutOfMemory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
