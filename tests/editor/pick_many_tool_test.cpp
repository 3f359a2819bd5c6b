// The Fillet, Bevel and Shell tools, on the 40 x 30 x 20 box (body 2) and on
// two cubes (bodies 2 and 4).
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "solid_tool_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using nv::V3;

// Clicks edges and faces given as points in space, and checks that the Fillet, Bevel and Shell
// tools gather them into a single step. Clicks only collect references and update the preview.
// Return or a change of tool adds the step, while Escape throws the picks away. A typed value
// applies to the current picks, or with nothing picked to the step the tool made last. The value
// typed is also remembered for that kind of step.
constexpr int kFilletTool = 10, kBevelTool = 11, kShellTool = 12;
constexpr int kSelectTool = 0;
const V3 kTopEdge{20, 0, 20};     // middle of the box's top front edge
const V3 kSideEdge{40, 0, 10};    // middle of its front right edge
const V3 kTopFace{20, 15, 20};    // middle of its top face

// Fixes the gap, so that the function fits the fixture pointer in ToggleCase, which takes only the
// editor. The second cube then spans x 20 to 30, with the middle of its top front edge at x 25.
void twoCubesTenApart(nv::Editor& editor) { nvtest::twoCubes(editor, 10); }

using PickManyTools = nvtest::SolidToolTest;

// Clicks made one after another with the fillet tool, then Return.
struct ToggleCase {
  const char* what;
  void (*fixture)(nv::Editor&);
  std::vector<V3> clicks;
  size_t refs;    // of the fillet step added; 0: no step
  int owner;      // the solid the step's references name
};

TEST_F(PickManyTools, FilletClicksToggleEdgesOnOneSolid) {
  const V3 cube2Edge{5, 0, 10}, cube4Edge{25, 0, 10};
  // A face click adds whichever of its edges are missing, and removes them all only when all were
  // picked. Face, edge, face therefore counts 4, then 3, then 4 again. An edge click toggles that
  // edge alone. A pick on another solid drops the earlier ones, so the last case keeps one
  // reference, owned by body 4.
  const ToggleCase cases[] = {
      {"an edge", nvtest::box, {kTopEdge}, 1, 2},
      {"a face gives its four edges", nvtest::box, {kTopFace}, 4, 2},
      {"the same edge twice", nvtest::box, {kTopEdge, kTopEdge}, 0, 0},
      {"the same face twice", nvtest::box, {kTopFace, kTopFace}, 0, 0},
      {"a face, then one of its edges removed", nvtest::box, {kTopFace, kTopEdge}, 3, 2},
      {"and the face again adds that one back", nvtest::box, {kTopFace, kTopEdge, kTopFace}, 4, 2},
      {"an edge, then an edge of another face", nvtest::box, {kTopEdge, kSideEdge}, 2, 2},
      {"a second solid starts over", twoCubesTenApart, {cube2Edge, cube4Edge}, 1, 4},
  };
  for (const ToggleCase& c : cases) {
    SCOPED_TRACE(c.what);
    editor.setTool(kFilletTool);
    restart(c.fixture);
    // Counted after the restart, since the fixtures need not have the same number of steps.
    const size_t before = steps();
    for (V3 p : c.clicks) click(p);
    key(nv::KeyEvent::kReturn);
    if (c.refs == 0) {
      EXPECT_EQ(steps(), before);
      continue;
    }
    ASSERT_EQ(steps(), before + 1);
    const nv::Feature& step = lastStep();
    EXPECT_EQ(step.kind, nv::kFillet);
    EXPECT_EQ(step.distance, 1);
    ASSERT_EQ(step.refs.size(), c.refs);
    for (const nv::ShapeRef& ref : step.refs) {
      EXPECT_EQ(ref.owner, c.owner);
      EXPECT_FALSE(ref.sketch);
      // Picks made through a face are stored as its edges too, and an edge reference has no
      // normal.
      EXPECT_EQ(ref.normal, (V3{0, 0, 0}));
    }
    EXPECT_EQ(editor.model.errors.count(step.id), 0u);
  }
}

// A 60 x 40 x 25 box in the default view, zoomed to fit: its back right
// edge is seen beside the steep right face. A click anywhere across it
// within the pick distance, over the face, on the line or over the
// background, takes that edge and not the face's four.
TEST_F(PickManyTools, AClickBesideABoxsOutlineEdgeTakesTheEdge) {
  auto enclosure = [](nv::Editor& e) {
    e.model.addFeature(nvtest::rectSketch(1, 0, 0, 60, 40));
    e.model.addFeature(nvtest::pushPull(2, nvtest::regionRef(e.scene(), 1), 25));
    e.view.zoomExtents();
  };
  const V3 middle{60, 40, 12.5};
  editor.setTool(kFilletTool);
  for (int off = -6; off <= 6; ++off) {
    SCOPED_TRACE(testing::Message() << off << " px to the right of the edge");
    restart(enclosure);
    const nv::V2 a = at({60, 40, 0}), b = at({60, 40, 25}), m = at(middle);
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    nv::MouseEvent e;
    // The edge's direction on the screen, turned a quarter and scaled to one pixel. For an edge
    // from (100, 100) to (100, 300), an offset of 6 adds 6 to x and nothing to y.
    e.x = m.x + off * (b.y - a.y) / len;
    e.y = m.y - off * (b.x - a.x) / len;
    // Sent as raw events because the place is a pixel beside the edge, while click() takes a point
    // in space.
    editor.mouseMove(e);
    editor.mouseDown(e);
    editor.mouseUp(e);
    key(nv::KeyEvent::kReturn);
    ASSERT_EQ(lastStep().kind, nv::kFillet);
    // One reference means the edge was taken; the face would have given four. The reference holds
    // the edge's middle wherever the click fell, so the same point is expected for each offset.
    ASSERT_EQ(lastStep().refs.size(), 1u);
    nvtest::expectNear(lastStep().refs[0].point, middle, 1e-6);
  }
}

TEST_F(PickManyTools, TheReAddedEdgeComesLastAndEdgeRefsCarryTheirMidpoints) {
  editor.setTool(kFilletTool);
  build(nvtest::box);
  click(kTopEdge);
  key(nv::KeyEvent::kReturn);
  const nv::ShapeRef edge = lastStep().refs.at(0);
  EXPECT_NEAR(edge.point.x, 20, 1e-6);
  EXPECT_NEAR(edge.point.z, 20, 1e-6);
  // Takes the fillet away again, so that the sharp edge is back to be picked. Only its name is
  // kept, for the comparison at the end.
  editor.undo();

  // The face adds four edges, the edge click takes one out, and the second face click appends that
  // one after the three that stayed.
  click(kTopFace);
  click(kTopEdge);
  click(kTopFace);
  key(nv::KeyEvent::kReturn);
  EXPECT_EQ(lastStep().refs.back().name, edge.name);
}

TEST_F(PickManyTools, StartingValuesAreRememberedPerKind) {
  struct Case {
    int tool;
    const char* label;
    const char* value;
  };
  const Case cases[] = {{kFilletTool, "Radius", "1"}, {kBevelTool, "Distance", "1"}, {kShellTool, "Thickness", "2"}};
  build(nvtest::box);
  for (const Case& c : cases) {
    editor.setTool(c.tool);
    EXPECT_EQ(tool().label, c.label);
    EXPECT_EQ(tool().valueText, c.value);
  }
  editor.setTool(kShellTool);
  click(kTopFace);
  EXPECT_TRUE(typed("1.5"));
  EXPECT_EQ(tool().valueText, "2");  // the value box shows the new value once the step is in
  key(nv::KeyEvent::kReturn);
  EXPECT_EQ(lastStep().kind, nv::kShell);
  EXPECT_EQ(lastStep().distance, 1.5);
  EXPECT_EQ(tool().valueText, "1.5");
  // The fillet's own 1 must be untouched by the shell's 1.5, and the 1.5 must survive the visit to
  // another tool.
  editor.setTool(kFilletTool);
  EXPECT_EQ(tool().valueText, "1");
  editor.setTool(kShellTool);
  EXPECT_EQ(tool().valueText, "1.5");
}

TEST_F(PickManyTools, TypedValuesAboveZeroOnlyAndTheLastStepIsEditedWhenNothingIsPicked) {
  editor.setTool(kFilletTool);
  build(nvtest::box);
  EXPECT_FALSE(typed("3"));  // nothing picked and no fillet made yet
  click(kTopEdge);
  click(kSideEdge);
  // "nan" and "inf" can be read as numbers, so being a number is not enough. A NaN also compares
  // false with everything, and a plain test for zero or less would let it through.
  for (const char* bad : {"0", "-1", "nan", "inf", "two"}) EXPECT_FALSE(typed(bad)) << bad;
  EXPECT_TRUE(typed("3"));
  // Remembered as soon as the value is accepted, before the step exists.
  EXPECT_EQ(editor.lastValues.at(nv::kFillet), 3);
  ASSERT_EQ(editor.preview.ghosts.size(), 1u);
  // A preview names its faces with the tag "0".
  const std::shared_ptr<nv::Body> ghost = editor.preview.ghosts[0].body;
  bool tagged = false;
  // With a start position of 0, rfind can match only at the beginning of the name, which makes
  // this a prefix test. One such face is enough.
  for (int i = 0; i < ghost->faceCount(); ++i) tagged |= ghost->faceName(i).rfind("0:fillet:", 0) == 0;
  EXPECT_TRUE(tagged);
  // The solid is masked while its ghost stands in for it.
  EXPECT_TRUE(editor.preview.maskedBodies.count(2));

  key(nv::KeyEvent::kReturn);
  // Return has used up the picks, so the next typed value edits this step in place. The id finds
  // it again in the model.
  const int id = lastStep().id;
  EXPECT_EQ(lastStep().distance, 3);
  EXPECT_TRUE(typed("2"));
  EXPECT_EQ(editor.model.findFeature(id)->distance, 2);
  EXPECT_EQ(editor.lastValues.at(nv::kFillet), 2);
  EXPECT_EQ(tool().valueText, "2");
  EXPECT_FALSE(typed("nan"));
}

TEST_F(PickManyTools, SwitchingToolsAddsTheStepAndEscapeDropsIt) {
  editor.setTool(kBevelTool);
  build(nvtest::box);
  click(kTopEdge);
  key(nv::KeyEvent::kEscape);
  EXPECT_EQ(steps(), 2u);
  // Leaving the tool would add a step if any picks were left, so the unchanged count proves that
  // Escape dropped them.
  editor.setTool(kSelectTool);
  EXPECT_EQ(steps(), 2u);

  editor.setTool(kBevelTool);
  click(kTopEdge);
  editor.setTool(kSelectTool);
  ASSERT_EQ(steps(), 3u);
  EXPECT_EQ(lastStep().kind, nv::kBevel);
  EXPECT_EQ(lastStep().refs.size(), 1u);
}

TEST_F(PickManyTools, KernelRefusalShowsAsTheTipAndTheStepCanStillBeAdded) {
  editor.setTool(kFilletTool);
  build(nvtest::box);
  click(kTopEdge);
  // A radius of 50 cannot fit a box 40 x 30 x 20, but it is above zero and so accepted as text.
  // The refusal comes from the kernel, when the preview is made.
  ASSERT_TRUE(typed("50"));
  moveTo(kTopFace);
  const nv::Preview& p = editor.preview;
  EXPECT_TRUE(p.ghosts.empty());
  EXPECT_EQ(p.tipLabel, "fillet failed: try a smaller radius");
  // The picked edge stays highlighted on the solid.
  EXPECT_GE(p.edgeHighlights.size(), 1u);
  key(nv::KeyEvent::kReturn);
  EXPECT_EQ(steps(), 3u);
  // The step goes in despite the failure, and its error is kept under its id.
  EXPECT_TRUE(editor.model.errors.count(lastStep().id));
}

TEST_F(PickManyTools, SketchesAreNotAllowed) {
  for (int index : {kFilletTool, kBevelTool, kShellTool}) {
    editor.setTool(index);
    restart(nvtest::rectangleSketch);
    moveTo({20, 15, 0});
    // Cursor 2 shows over something the tool will not take, and 1 over empty ground.
    EXPECT_EQ(tool().cursor, 2) << index;
    click({20, 15, 0});
    key(nv::KeyEvent::kReturn);
    EXPECT_EQ(steps(), 1u) << index;
    moveTo({300, 300, 0});
    EXPECT_EQ(tool().cursor, 1) << index;
  }
}

TEST_F(PickManyTools, ShellOpensThePickedFacesWithTheirStrongHighlight) {
  editor.setTool(kShellTool);
  build(nvtest::box);
  click(kTopFace);
  const nv::Preview& p = editor.preview;
  ASSERT_EQ(p.ghosts.size(), 1u);
  // Walls of 2 on both sides leave a hollow of 36 x 26. The open top has no wall, so its depth is
  // 20 - 2 = 18, and the volume is 24000 - 16848 = 7152.
  EXPECT_NEAR(p.ghosts[0].body->volume(), 40 * 30 * 20 - 36 * 26 * 18, 1e-3);
  bool strong = false;
  for (const nv::FaceHighlight& h : p.faceHighlights) strong |= h.strong && h.owner == 2;
  EXPECT_TRUE(strong);
  key(nv::KeyEvent::kReturn);
  ASSERT_EQ(lastStep().kind, nv::kShell);
  ASSERT_EQ(lastStep().refs.size(), 1u);
  EXPECT_EQ(lastStep().distance, 2);
  // The finished body must match what the preview showed.
  EXPECT_NEAR(editor.scene().bodyAt(2)->volume(), 40 * 30 * 20 - 36 * 26 * 18, 1e-3);
}

}  // namespace
