/*
 * Right-clicks points of a small scene, compares the menu that reaches the fake host, then chooses
 * entries and checks what the editor did. The clicked object and the selection together decide the
 * labels and the objects acted on. World points are projected through the fixed camera into mouse
 * positions, so a click lands where that camera shows the point.
 */
#include "command_fixtures.h"

#include <gtest/gtest.h>

namespace {

using Labels = std::vector<std::string>;

// Cubes: bodies 2, 4, 6 at x = 0, 20, 40 and body 9 at x = 60; a loose
// sketch 10 of one rectangle at (0, 30).
struct ContextMenu : nvtest::EditorTest {
  ContextMenu() {
    nvtest::cubeAt(editor, 1, 0, 0);
    nvtest::cubeAt(editor, 3, 20, 0);
    nvtest::cubeAt(editor, 5, 40, 0);
    nvtest::cubeAt(editor, 8, 60, 0);
    editor.model.addFeature(nvtest::rectSketch(10, 0, 30, 10, 10));
    // Replaces the fixture's 100 with the id just past sketch 10, the highest one used in this
    // scene.
    editor.model.nextId = 11;
  }
  nv::MouseEvent at(nv::V3 point) {
    const nv::V2 p = nvtest::pixelOf(editor.view, point);
    nv::MouseEvent e;
    e.x = p.x;
    e.y = p.y;
    return e;
  }
  Labels labels() const {
    Labels out;
    for (const nv::MenuItem& item : host.menu) out.push_back(item.label);
    return out;
  }
};

TEST_F(ContextMenu, EntriesAndTheirObjectsFollowTheClick) {
  const Labels forBodies{"Hide", "Isolate", "Check Fit", "Export as 3MF…", "Export as STL…", "Delete Body"};
  Labels forMixed = forBodies;
  forMixed.back() = "Delete Sketch";
  const nv::SelectionItem regionFace{0, 10, true, 0};
  struct Case {
    const char* name;
    std::vector<nv::SelectionItem> selection;
    nv::V3 click;  // world point under the cursor; far away for empty space
    Labels labels;
    std::set<int> hiddenBodies, hiddenSketches;  // after choosing "Hide"
  };
  // The point {25, 5, 10} is the middle of the top of body 4, and {45, 5, 10} that of body 6.
  // Clicking inside the selection acts on all of it: 4 hides 2, 4 and 6. Clicking outside acts on
  // the clicked object alone: 6 hides only 6.
  const Case cases[] = {
      {"body in a selection of three", {whole(2), whole(4), whole(6)}, {25, 5, 10}, forBodies, {2, 4, 6}, {}},
      {"body outside the selection", {whole(2), whole(4)}, {45, 5, 10}, forBodies, {6}, {}},
      {"body selected alone", {whole(4)}, {25, 5, 10}, forBodies, {4}, {}},
      {"sketch region", {}, {5, 35, 0}, {"Hide", "Isolate", "Delete Sketch"}, {}, {10}},
      {"sketch region selected with a body", {whole(2), regionFace}, {5, 35, 0}, forMixed, {2}, {10}},
      {"empty space", {whole(2), whole(4), whole(6)}, {-200, 300, 0}, {"Check Fit"}, {}, {}},
  };
  for (bool somethingHidden : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (somethingHidden ? ", with a hidden body" : ""));
      editor.hiddenBodies = somethingHidden ? std::set<int>{9} : std::set<int>{};
      editor.hiddenSketches.clear();
      editor.selection = c.selection;
      editor.rightClick(at(c.click));
      Labels want = c.labels;
      if (somethingHidden) want.push_back("Unhide All");
      EXPECT_EQ(labels(), want);
      // The menu for empty space has no Hide entry, so that row ends with the label check.
      if (!host.choose("Hide")) continue;
      std::set<int> hidden = c.hiddenBodies;
      if (somethingHidden) hidden.insert(9);
      EXPECT_EQ(editor.hiddenBodies, hidden);
      EXPECT_EQ(editor.hiddenSketches, c.hiddenSketches);
    }
  }
}

TEST_F(ContextMenu, ActionsKeepTheObjectsTheMenuWasShownFor) {
  editor.selection = {whole(2), whole(4), whole(6)};
  editor.rightClick(at({25, 5, 10}));
  // The selection and the model change before an entry is chosen.
  editor.selection = {whole(9)};
  editor.model.addFeature(nvtest::rectSketch(11, 90, 90, 5, 5));
  ASSERT_TRUE(host.choose("Check Fit"));
  // Bodies 2, 4 and 6 span x = 0 to 10, 20 to 30 and 40 to 50, so neighbours are 10 apart.
  EXPECT_EQ(editor.message, "No overlap. Closest gap 10 mm (dashed line).");
  ASSERT_TRUE(host.choose("Delete Body"));
  const nv::Feature& step = editor.model.features.back();
  EXPECT_EQ(step.kind, nv::kDeleteBody);
  // Unlike Hide, Delete takes just the clicked body 4, though three were selected.
  EXPECT_EQ(step.target, 4);
  EXPECT_FALSE(step.targetIsSketch);
  ASSERT_TRUE(host.choose("Isolate"));
  EXPECT_EQ(editor.hiddenBodies, (std::set<int>{9}));
}

TEST_F(ContextMenu, UnhideAllAndDeleteSketchAct) {
  editor.hiddenBodies = {9};
  editor.rightClick(at({5, 35, 0}));
  ASSERT_TRUE(host.choose("Unhide All"));
  EXPECT_TRUE(editor.hiddenBodies.empty());
  ASSERT_TRUE(host.choose("Delete Sketch"));
  EXPECT_EQ(editor.model.features.back().target, 10);
  EXPECT_TRUE(editor.model.features.back().targetIsSketch);
}

}  // namespace
