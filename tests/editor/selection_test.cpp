/*
 * Runs the editor's commands that act on a selection (delete, hide, isolate, unhide all) against a
 * small model and checks what each leaves behind. A selection item names an owner, says whether
 * that owner is a sketch, and may point at one face or edge of it. Deleting adds steps to the
 * model, while hiding only changes the editor's hidden sets. The tests therefore look at the steps
 * and undo snapshots in one case, and at the sets, the dirty flag, the fit result and the host's
 * notifications in the other. Many tables reuse one editor from row to row, so what a row leaves
 * behind matters to the next.
 */
#include "command_fixtures.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

namespace {

using nv::SelectionItem;

// Two cubes (bodies 2 and 4) and a loose sketch 5 of two rectangles.
struct Selection : nvtest::EditorTest {
  Selection() {
    nvtest::twoCubes(editor, 5);
    editor.model.addFeature(nvtest::sketchStep(5, {nvtest::rectangle(1, 0, 30, 10, 10),
                                                   nvtest::rectangle(2, 20, 30, 10, 10)}));
    // Sketch 5 goes straight into the model under a fixed id, so the counter is set by hand. The
    // delete test relies on the next step being 6.
    editor.model.nextId = 6;
    host.forget();
  }
  // An edge of sketch 5's regions that comes from rectangle 1.
  int edgeOfFirstRectangle() {
    // Edge names carry a curve id, which is shape id * 1000 + segment: rectangle 1 owns 1000 and
    // up, rectangle 2 owns 2000 and up. Finding either of two sides is enough, since erasing one
    // side removes the whole rectangle.
    const nv::Body& regions = *editor.scene().sketches.at(5).profile;
    for (int e = 0; e < regions.edgeCount(); ++e) {
      const std::string name = regions.edgeName(e);
      if (name.find(":1000") != std::string::npos || name.find(":1001") != std::string::npos) return e;
    }
    // ADD_FAILURE records the failure without leaving the function, so an index still has to be
    // returned.
    ADD_FAILURE() << "no edge of rectangle 1";
    return 0;
  }
  std::vector<int> deletedTargets() const {
    std::vector<int> out;
    for (const nv::Feature& f : editor.model.features) {
      // Packing both ids into one number lets a single comparison check order, step id and target:
      // step 6 deleting body 2 gives 602.
      if (f.kind == nv::kDeleteBody) out.push_back(f.id * 100 + f.target);
    }
    return out;
  }
};

// Items are handled in selection order. In the last row body 2 becomes step 6 with one snapshot,
// the sketch edge takes rectangle 1 away with a second, and body 4 is never reached.
TEST_F(Selection, DeleteTurnsWholeObjectsIntoStepsAndStopsAtASketchLine) {
  struct Case {
    const char* name;
    std::vector<SelectionItem> items;
    std::vector<int> deleted;  // step id * 100 + target
    size_t snapshots;
    const char* message;
    size_t shapesLeftInSketch5;
  };
  const Case cases[] = {
      {"faces only", {{0, 2, false, 1}, {0, 4, false, 0}}, {}, 0,
       "Select a body (triple-click) or a sketch line to delete.", 2},
      {"two bodies", {whole(2), whole(4)}, {602, 704}, 2, "", 2},
      {"body, then sketch edge, then body", {whole(2), {1, 5, true, 0}, whole(4)}, {602}, 2, "", 1},
  };
  const std::vector<nv::Feature> start = editor.model.features;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows that delete use up ids and add steps, so each row starts again from the same steps and
    // the same next id; otherwise 602 and 704 would not hold.
    editor.model.setFeatures(start);
    editor.model.nextId = 6;
    editor.undoStack.clear();
    editor.message.clear();
    editor.selection = c.items;
    // Only the three-item row holds a sketch edge. Its 0 in the table is filled in here because
    // the index depends on the regions built for the sketch.
    if (c.items.size() == 3) editor.selection[1].index = edgeOfFirstRectangle();
    editor.deleteSelection();
    EXPECT_EQ(deletedTargets(), c.deleted);
    EXPECT_EQ(editor.undoStack.size(), c.snapshots);
    EXPECT_EQ(editor.message, c.message);
    EXPECT_EQ(editor.model.findFeature(5)->sketch->shapes.size(), c.shapesLeftInSketch5);
    EXPECT_TRUE(editor.selection.empty());
  }
}

// Ids are appended to what the vectors already hold, so the 9 stays in front. Body 4 appears three
// times but is added once, ahead of 2 because it was selected first.
TEST_F(Selection, SelectedIdsGivesEachOwnerOnceInOrder) {
  editor.selection = {{0, 4, false, 1}, {1, 5, true, 2}, {1, 4, false, 3}, whole(4), whole(2),
                      whole(5, true)};
  std::vector<int> bodies{9}, sketches;
  editor.selectedIds(bodies, sketches);
  EXPECT_EQ(bodies, (std::vector<int>{9, 4, 2}));
  EXPECT_EQ(sketches, (std::vector<int>{5}));
}

// Objects hidden earlier count too, so {4} plus 2 makes two. Id 99 belongs to no object in the
// model and is left out of the count, though unhiding still clears it from the set.
TEST_F(Selection, CountsTellOneObjectFromMany) {
  struct Case {
    std::set<int> hiddenBefore;
    std::vector<int> hide;
    const char* hidden;
    const char* shown;
  };
  const Case cases[] = {
      {{}, {2}, "1 object hidden. Unhide All (Edit menu) shows them again.", "1 object shown again."},
      {{4}, {2}, "2 objects hidden. Unhide All (Edit menu) shows them again.", "2 objects shown again."},
      {{99}, {2}, "1 object hidden. Unhide All (Edit menu) shows them again.", "1 object shown again."},
  };
  for (const Case& c : cases) {
    editor.hiddenBodies = c.hiddenBefore;
    editor.hide(c.hide, {});
    EXPECT_EQ(editor.message, c.hidden);
    editor.unhideAll();
    EXPECT_EQ(editor.message, c.shown);
    EXPECT_TRUE(editor.hiddenBodies.empty());
  }
}

TEST_F(Selection, HidingDropsHiddenOwnersFromTheSelectionAndTellsEveryone) {
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  // Gives the editor a fit result, so that its loss after hiding can be seen.
  editor.checkFit({});
  ASSERT_TRUE(editor.fit);
  editor.selection = {{0, 2, false, 1}, {1, 5, true, 0}, {1, 2, false, 3}, whole(4)};
  // Drops the calls made while the spy was installed, so the front of the list is the first call
  // that hiding causes.
  spy.forget();
  host.forget();
  editor.hide({2}, {5});
  EXPECT_EQ(editor.selection, (std::vector<SelectionItem>{whole(4)}));
  EXPECT_EQ(editor.hiddenBodies, (std::set<int>{2}));
  EXPECT_EQ(editor.hiddenSketches, (std::set<int>{5}));
  EXPECT_TRUE(editor.dirty);
  EXPECT_FALSE(editor.fit);
  EXPECT_EQ(spy.calls.front(), "cancel");
  EXPECT_EQ(host.count("historyChanged"), 1);
  EXPECT_EQ(editor.hiddenCount(), 2);
}

TEST_F(Selection, NothingToActOnLeavesEverythingAlone) {
  struct Case {
    const char* name;
    std::function<void(nv::Editor&)> act;
    const char* message;
  };
  const Case cases[] = {
      {"hide nothing", [](nv::Editor& e) { e.hideSelection(); }, "Select something to hide first."},
      {"isolate nothing", [](nv::Editor& e) { e.isolateSelection(); },
       "Select the objects to keep in view first."},
      {"isolate everything", [](nv::Editor& e) { e.isolate({2, 4}, {1, 3, 5}); },
       "There is nothing else to hide."},
      {"unhide a body undo removed", [](nv::Editor& e) {
         // No body has id 77. The stale id is cleared from the set, but this counts neither as a
         // change nor as something shown again.
         e.hiddenBodies = {77};
         e.unhideAll();
       }, "Nothing is hidden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.forget();
    c.act(editor);
    EXPECT_EQ(editor.message, c.message);
    EXPECT_FALSE(editor.dirty);
    EXPECT_EQ(host.count("historyChanged"), 0);
    EXPECT_TRUE(editor.hiddenBodies.empty());
    EXPECT_TRUE(editor.hiddenSketches.empty());
  }
}

// Body 4 starts out hidden and is the one kept, so it must reappear. Body 2 and sketches 1, 3 and
// 5 make up the four in the message.
TEST_F(Selection, IsolateShowsWhatItKeepsAndHidesTheRest) {
  editor.hiddenBodies = {4};
  editor.selection = {whole(4)};
  editor.isolateSelection();
  EXPECT_EQ(editor.hiddenBodies, (std::set<int>{2}));
  EXPECT_EQ(editor.hiddenSketches, (std::set<int>{1, 3, 5}));
  EXPECT_EQ(editor.message, "4 objects hidden. Unhide All (Edit menu) shows them again.");
}

// Showing a kept object changes the saved hidden sets even when nothing else
// is left to hide: the document is changed, the fit result goes and the
// timeline and title hear of it.
TEST_F(Selection, IsolateThatOnlyShowsObjectsStillCountsAsAChange) {
  editor.checkFit({2, 4});
  ASSERT_TRUE(editor.fit);
  // Set directly because hide would itself mark the document dirty and drop the fit, hiding what
  // isolate does.
  editor.hiddenBodies = {4};
  host.forget();
  editor.isolate({2, 4}, {1, 3, 5});
  EXPECT_TRUE(editor.hiddenBodies.empty());
  EXPECT_TRUE(editor.dirty);
  EXPECT_FALSE(editor.fit);
  EXPECT_EQ(host.count("historyChanged"), 1);
  EXPECT_EQ(editor.message, "There is nothing else to hide.");
}

}  // namespace
