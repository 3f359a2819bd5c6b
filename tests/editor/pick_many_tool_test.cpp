// The Fillet, Bevel and Shell tools, on the 40 x 30 x 20 box (body 2) and on
// two cubes (bodies 2 and 4).
#include "editor_fixtures.h"
#include "tool_pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nv::V3;

constexpr int kFilletTool = 10, kBevelTool = 11, kShellTool = 12;
constexpr int kSelectTool = 0;
const V3 kTopEdge{20, 0, 20};     // middle of the box's top front edge
const V3 kSideEdge{40, 0, 10};    // middle of its front right edge
const V3 kTopFace{20, 15, 20};    // middle of its top face

void twoCubesTenApart(nv::Editor& editor) { nvtest::twoCubes(editor, 10); }

// Clicks made one after another with the fillet tool, then Return.
struct ToggleCase {
  const char* what;
  void (*fixture)(nv::Editor&);
  std::vector<V3> clicks;
  size_t refs;    // of the fillet step added; 0: no step
  int owner;      // the solid the step's references name
};

TEST(PickManyTools, FilletClicksToggleEdgesOnOneSolid) {
  const V3 cube2Edge{5, 0, 10}, cube4Edge{25, 0, 10};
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
    nvtest::ToolTest t(kFilletTool);
    t.build(c.fixture);
    const size_t before = t.steps();
    for (V3 p : c.clicks) t.click(p);
    t.key(nv::KeyEvent::kReturn);
    if (c.refs == 0) {
      EXPECT_EQ(t.steps(), before);
      continue;
    }
    ASSERT_EQ(t.steps(), before + 1);
    const nv::Feature& step = t.lastStep();
    EXPECT_EQ(step.kind, nv::kFillet);
    EXPECT_EQ(step.distance, 1);
    ASSERT_EQ(step.refs.size(), c.refs);
    for (const nv::ShapeRef& ref : step.refs) {
      EXPECT_EQ(ref.owner, c.owner);
      EXPECT_FALSE(ref.sketch);
      EXPECT_EQ(ref.normal, (V3{0, 0, 0}));
    }
    EXPECT_EQ(t.editor.model.errors.count(step.id), 0u);
  }
}

TEST(PickManyTools, TheReAddedEdgeComesLastAndEdgeRefsCarryTheirMidpoints) {
  nvtest::ToolTest t(kFilletTool);
  t.build(nvtest::box);
  t.click(kTopEdge);
  t.key(nv::KeyEvent::kReturn);
  const nv::ShapeRef edge = t.lastStep().refs.at(0);
  EXPECT_NEAR(edge.point.x, 20, 1e-6);
  EXPECT_NEAR(edge.point.z, 20, 1e-6);
  t.editor.undo();

  t.click(kTopFace);
  t.click(kTopEdge);
  t.click(kTopFace);
  t.key(nv::KeyEvent::kReturn);
  EXPECT_EQ(t.lastStep().refs.back().name, edge.name);
}

TEST(PickManyTools, StartingValuesAreRememberedPerKind) {
  struct Case {
    int tool;
    const char* label;
    const char* value;
  };
  const Case cases[] = {{kFilletTool, "Radius", "1"}, {kBevelTool, "Distance", "1"}, {kShellTool, "Thickness", "2"}};
  nvtest::ToolTest t(kSelectTool);
  t.build(nvtest::box);
  for (const Case& c : cases) {
    t.editor.setTool(c.tool);
    EXPECT_EQ(t.tool().label, c.label);
    EXPECT_EQ(t.tool().valueText, c.value);
  }
  t.editor.setTool(kShellTool);
  t.click(kTopFace);
  EXPECT_TRUE(t.type("1.5"));
  EXPECT_EQ(t.tool().valueText, "2");  // the value box shows the new value once the step is in
  t.key(nv::KeyEvent::kReturn);
  EXPECT_EQ(t.lastStep().kind, nv::kShell);
  EXPECT_EQ(t.lastStep().distance, 1.5);
  EXPECT_EQ(t.tool().valueText, "1.5");
  t.editor.setTool(kFilletTool);
  EXPECT_EQ(t.tool().valueText, "1");
  t.editor.setTool(kShellTool);
  EXPECT_EQ(t.tool().valueText, "1.5");
}

TEST(PickManyTools, TypedValuesAboveZeroOnlyAndTheLastStepIsEditedWhenNothingIsPicked) {
  nvtest::ToolTest t(kFilletTool);
  t.build(nvtest::box);
  EXPECT_FALSE(t.type("3"));  // nothing picked and no fillet made yet
  t.click(kTopEdge);
  t.click(kSideEdge);
  for (const char* bad : {"0", "-1", "nan", "inf", "two"}) EXPECT_FALSE(t.type(bad)) << bad;
  EXPECT_TRUE(t.type("3"));
  EXPECT_EQ(t.editor.lastValues.at(nv::kFillet), 3);
  ASSERT_EQ(t.editor.preview.ghosts.size(), 1u);
  // A preview names its faces with the tag "0".
  const std::shared_ptr<nv::Body> ghost = t.editor.preview.ghosts[0].body;
  bool tagged = false;
  for (int i = 0; i < ghost->faceCount(); ++i) tagged |= ghost->faceName(i).rfind("0:fillet:", 0) == 0;
  EXPECT_TRUE(tagged);
  EXPECT_TRUE(t.editor.preview.maskedBodies.count(2));

  t.key(nv::KeyEvent::kReturn);
  const int id = t.lastStep().id;
  EXPECT_EQ(t.lastStep().distance, 3);
  EXPECT_TRUE(t.type("2"));
  EXPECT_EQ(t.editor.model.findFeature(id)->distance, 2);
  EXPECT_EQ(t.editor.lastValues.at(nv::kFillet), 2);
  EXPECT_EQ(t.tool().valueText, "2");
  EXPECT_FALSE(t.type("nan"));
}

TEST(PickManyTools, SwitchingToolsAddsTheStepAndEscapeDropsIt) {
  nvtest::ToolTest t(kBevelTool);
  t.build(nvtest::box);
  t.click(kTopEdge);
  t.key(nv::KeyEvent::kEscape);
  EXPECT_EQ(t.steps(), 2u);
  t.editor.setTool(kSelectTool);
  EXPECT_EQ(t.steps(), 2u);

  t.editor.setTool(kBevelTool);
  t.click(kTopEdge);
  t.editor.setTool(kSelectTool);
  ASSERT_EQ(t.steps(), 3u);
  EXPECT_EQ(t.lastStep().kind, nv::kBevel);
  EXPECT_EQ(t.lastStep().refs.size(), 1u);
}

TEST(PickManyTools, KernelRefusalShowsAsTheTipAndTheStepCanStillBeAdded) {
  nvtest::ToolTest t(kFilletTool);
  t.build(nvtest::box);
  t.click(kTopEdge);
  ASSERT_TRUE(t.type("50"));
  t.hover(kTopFace);
  const nv::Preview& p = t.editor.preview;
  EXPECT_TRUE(p.ghosts.empty());
  EXPECT_EQ(p.tipLabel, "fillet failed: try a smaller radius");
  // The picked edge stays highlighted on the solid.
  EXPECT_GE(p.edgeHighlights.size(), 1u);
  t.key(nv::KeyEvent::kReturn);
  EXPECT_EQ(t.steps(), 3u);
  EXPECT_TRUE(t.editor.model.errors.count(t.lastStep().id));
}

TEST(PickManyTools, SketchesAreNotAllowed) {
  for (int tool : {kFilletTool, kBevelTool, kShellTool}) {
    nvtest::ToolTest t(tool);
    t.build(nvtest::rectangleSketch);
    t.hover({20, 15, 0});
    EXPECT_EQ(t.tool().cursor, 2) << tool;
    t.click({20, 15, 0});
    t.key(nv::KeyEvent::kReturn);
    EXPECT_EQ(t.steps(), 1u) << tool;
    t.hover({300, 300, 0});
    EXPECT_EQ(t.tool().cursor, 1) << tool;
  }
}

TEST(PickManyTools, ShellOpensThePickedFacesWithTheirStrongHighlight) {
  nvtest::ToolTest t(kShellTool);
  t.build(nvtest::box);
  t.click(kTopFace);
  const nv::Preview& p = t.editor.preview;
  ASSERT_EQ(p.ghosts.size(), 1u);
  EXPECT_NEAR(p.ghosts[0].body->volume(), 40 * 30 * 20 - 36 * 26 * 18, 1e-3);
  bool strong = false;
  for (const nv::FaceHighlight& h : p.faceHighlights) strong |= h.strong && h.owner == 2;
  EXPECT_TRUE(strong);
  t.key(nv::KeyEvent::kReturn);
  ASSERT_EQ(t.lastStep().kind, nv::kShell);
  ASSERT_EQ(t.lastStep().refs.size(), 1u);
  EXPECT_EQ(t.lastStep().distance, 2);
  EXPECT_NEAR(t.editor.scene().bodyAt(2)->volume(), 40 * 30 * 20 - 36 * 26 * 18, 1e-3);
}

}  // namespace
