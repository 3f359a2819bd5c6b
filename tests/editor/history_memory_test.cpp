// The history commands when memory runs out part-way: each is all or
// nothing for the steps, the undo and redo stacks and the unsaved flag.
#include "editor_fixtures.h"
#include "fake_host.h"
#include "heap/refusals.h"
#include "support/failing_allocations.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using nvtest::FailingAllocations;

// Each command is swept with a sample of its allocations smaller than the
// usual: the fault this guards against (a change of the history before the
// change of the model) shows at most of them, and seven commands are swept.
constexpr long kStretches = 30;

// Everything a history command or New may change: the steps and how many
// states and errors they built, each undo and redo snapshot, the unsaved
// flag, the current step, the hidden sets and the document's name.
struct Recorded {
  std::vector<nv::Feature> steps;
  size_t states = 0;
  std::map<int, std::string> errors;
  std::vector<std::vector<nv::Feature>> undo, redo;
  bool dirty = false;
  std::optional<int> current;
  std::set<int> hiddenBodies, hiddenSketches;
  std::string path;

  explicit Recorded(const nv::Editor& e)
      : steps(e.model.features), states(e.model.states.size()), errors(e.model.errors), undo(e.undoStack),
        redo(e.redoStack), dirty(e.dirty), current(e.currentStep), hiddenBodies(e.hiddenBodies),
        hiddenSketches(e.hiddenSketches), path(e.path) {}
  // Whether the editor holds what was recorded, compared in place.
  bool heldBy(const nv::Editor& e) const {
    return e.model.features == steps && e.model.states.size() == states && e.model.errors == errors &&
           e.undoStack == undo && e.redoStack == redo && e.dirty == dirty && e.currentStep == current &&
           e.hiddenBodies == hiddenBodies && e.hiddenSketches == hiddenSketches && e.path == path;
  }
};

// The steps, stacks and flag as text, for a report.
std::string historyText(const nv::Editor& e) {
  std::string text = "steps " + std::to_string(e.model.features.size()) + ", states " +
                     std::to_string(e.model.states.size()) + ", undo " + std::to_string(e.undoStack.size()) +
                     ", redo " + std::to_string(e.redoStack.size()) + (e.dirty ? ", changed" : ", saved");
  if (e.currentStep) text += ", current " + std::to_string(*e.currentStep);
  return text;
}

// A block pulled up 7 from a sketch and its top pulled up 5 more, each as
// the user makes a step, then a third pull of 3 undone, and saved: every
// stack holds something and the document counts as unchanged.
void blockWithHistory(nv::Editor& editor) {
  editor.commitFeature(nvtest::rectSketch(1, 0, 0, 40, 30));
  editor.commitFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 7));
  editor.commitFeature(nvtest::pushPull(3, nvtest::faceRef(editor.scene(), 2, {0, 0, 1}), 5));
  editor.commitFeature(nvtest::pushPull(4, nvtest::faceRef(editor.scene(), 2, {0, 0, 1}), 3));
  editor.undo();
  editor.model.nextId = 5;
  editor.dirty = false;
  ASSERT_TRUE(editor.model.errors.empty());
  ASSERT_EQ(editor.undoStack.size(), 3u);
  ASSERT_EQ(editor.redoStack.size(), 1u);
}

// Each history command, from the block with its history (or with a full
// undo stack), with each of its allocations refused in turn in a copy of
// the process, by operator new (that one only): the command leaves the
// steps, the stacks, the unsaved flag and the current step exactly as they
// were, or completes as it does with memory to spare. A new step also with
// the C library's malloc family refused (that one and every later, as at an
// address-space limit), which the kernel's Booleans allocate from.
TEST(HistoryMemory, ACommandThatRunsOutOfMemoryChangesNothingOrCompletes) {
  struct Case {
    const char* name;
    bool fullUndo;  // the undo stack at its limit: a new step drops its oldest snapshot
    std::function<void(nv::Editor&)> command;
    bool mallocToo;
  };
  const nv::ShapeRef top = [] {
    nvtest::FakeHost host;
    nv::Editor editor(host);
    blockWithHistory(editor);
    return nvtest::faceRef(editor.scene(), 2, {0, 0, 1});
  }();
  const Case cases[] = {
      {"undo", false, [](nv::Editor& e) { e.undo(); }, false},
      {"redo", false, [](nv::Editor& e) { e.redo(); }, false},
      {"a new step", false, [&](nv::Editor& e) { e.commitFeature(nvtest::pushPull(5, top, 2)); }, true},
      {"a new step on a full undo stack", true,
       [&](nv::Editor& e) { e.commitFeature(nvtest::pushPull(5, top, 2)); }, false},
      {"an edit by a typed value", false, [](nv::Editor& e) { e.setLiveValue(nv::kPushPull, 11); }, false},
      {"delete", false, [](nv::Editor& e) { e.deleteStep(3); }, false},
      {"suppress", false, [](nv::Editor& e) { e.toggleSuppressed(3); }, false},
  };
  const auto prepare = [](nv::Editor& editor, bool fullUndo) {
    blockWithHistory(editor);
    if (fullUndo) {
      // The oldest snapshot is the empty list, the rest alike.
      while (editor.undoStack.size() < nv::Editor::kUndoLimit) editor.undoStack.push_back(editor.model.features);
    }
    editor.currentStep = 3;
    editor.hiddenSketches = {1};
    editor.path = "block";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nvtest::FakeHost host;
    nv::Editor done(host);
    prepare(done, c.fullUndo);
    const Recorded unchanged(done);
    c.command(done);
    const Recorded after(done);
    ASSERT_FALSE(unchanged.heldBy(done));
    if (c.fullUndo) {
      ASSERT_EQ(done.undoStack.size(), nv::Editor::kUndoLimit);
      ASSERT_FALSE(done.undoStack.front().empty());
    }
    for (const auto kind : {FailingAllocations::kOperatorNew, FailingAllocations::kMallocFamily}) {
      if (kind == FailingAllocations::kMallocFamily && (!c.mallocToo || !heap::countsRefusals())) continue;
      const auto refused =
          kind == FailingAllocations::kOperatorNew ? FailingAllocations::kOnlyThatOne : FailingAllocations::kThatAndEveryLater;
      SCOPED_TRACE(kind == FailingAllocations::kOperatorNew ? "operator new, that one only"
                                                            : "malloc family, that one and every later");
      nv::Editor editor(host);
      prepare(editor, c.fullUndo);
      ASSERT_TRUE(unchanged.heldBy(editor));
      const nvtest::RefusalSweep sweep = nvtest::refuseEachInTurn(
          refused, kind, [&] { c.command(editor); },
          [&](bool outOfMemory) -> std::string {
            if (after.heldBy(editor)) return "";
            if (!outOfMemory) return "the command ended without its change: " + historyText(editor);
            return unchanged.heldBy(editor) ? "" : "half a command: " + historyText(editor);
          },
          kStretches);
      EXPECT_EQ(sweep.wrong, 0) << sweep.firstWrong;
      EXPECT_GT(sweep.outOfMemory, 0);
    }
  }
}

// Push/Pull 7, Push/Pull 5, saved, then an Undo that runs out of memory:
// it changes nothing, so the next Undo goes back one change, not two, and
// Redo brings it again once.
TEST(HistoryMemory, ARefusedUndoKeepsEveryStepReachable) {
  nvtest::FakeHost host;
  nv::Editor editor(host);
  editor.commitFeature(nvtest::rectSketch(1, 0, 0, 40, 30));
  editor.commitFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 7));
  editor.commitFeature(nvtest::pushPull(3, nvtest::faceRef(editor.scene(), 2, {0, 0, 1}), 5));
  const std::vector<nv::Feature> both = editor.model.features;
  editor.dirty = false;
  const Recorded saved(editor);

  EXPECT_TRUE(nvtest::runsOutOfMemory(0, FailingAllocations::kThatAndEveryLater, [&] { editor.undo(); }));
  EXPECT_TRUE(saved.heldBy(editor)) << historyText(editor);

  const auto topOf = [&] {
    nv::V3 min, max;
    editor.scene().bodyAt(2)->bounds(min, max);
    return max.z;
  };
  editor.undo();
  EXPECT_EQ(editor.model.features.size(), 2u);
  EXPECT_NEAR(topOf(), 7, 1e-9);
  EXPECT_TRUE(editor.dirty);
  editor.redo();
  EXPECT_EQ(editor.model.features, both);
  EXPECT_NEAR(topOf(), 12, 1e-9);
  EXPECT_TRUE(editor.redoStack.empty());
  const int beeps = host.beeps;
  editor.redo();
  EXPECT_EQ(host.beeps, beeps + 1);
  EXPECT_EQ(editor.model.features, both);

  // A refused new step neither ends the redo history nor counts as a change.
  editor.undo();
  editor.dirty = false;
  const Recorded undone(editor);
  const nv::Feature step = nvtest::pushPull(4, nvtest::faceRef(editor.scene(), 2, {0, 0, 1}), 2);
  EXPECT_TRUE(nvtest::runsOutOfMemory(0, FailingAllocations::kThatAndEveryLater, [&] { editor.commitFeature(step); }));
  EXPECT_TRUE(undone.heldBy(editor)) << historyText(editor);
  editor.redo();
  EXPECT_EQ(editor.model.features, both);
}

}  // namespace

namespace {

// A host whose timeline runs out of memory while the change is told.
struct ShortTimeline : nvtest::FakeHost {
  bool shortOfMemory = false;
  void historyChanged() override {
    if (shortOfMemory) throw std::bad_alloc();
    FakeHost::historyChanged();
  }
};

// New with memory running out as the panels are told of the empty model:
// the new document is whole by then (no steps, no history, no hidden ids,
// untitled and unchanged), so no old name stays for a save to overwrite.
TEST(HistoryMemory, ANewToldShortOfMemoryIsWholeNonetheless) {
  ShortTimeline host;
  nv::Editor editor(host);
  blockWithHistory(editor);
  editor.hiddenSketches = {1};
  editor.path = "block";
  editor.dirty = true;
  host.shortOfMemory = true;
  EXPECT_THROW(editor.clear(), std::bad_alloc);
  host.shortOfMemory = false;
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_TRUE(editor.undoStack.empty() && editor.redoStack.empty());
  EXPECT_TRUE(editor.hiddenSketches.empty());
  EXPECT_EQ(editor.path, "");
  EXPECT_FALSE(editor.dirty);
  EXPECT_FALSE(editor.currentStep);
}

}  // namespace
