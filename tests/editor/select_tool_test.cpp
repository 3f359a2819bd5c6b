// The select tool driven through the editor on the fixed camera.
#include "model/step_fixtures.h"
#include "user_fixture.h"

#include <gtest/gtest.h>

namespace {

using Item = nv::SelectionItem;

// The box (body 2, from (0, 0, 0) to (40, 30, 20)) and beside it sketch 3,
// a 20 x 20 square on the ground that nothing has used.
struct SelectTool : nvtest::UserTest {
  // The middle of the box's top face, the middle of that face's front edge, the middle of the
  // square, the middle of its side on y = 0, and a ground point clear of both shapes.
  const nv::V3 topFace{20, 15, 20}, topEdge{20, 0, 20}, region{70, 10, 0}, sketchLine{70, 0, 0},
      empty{-40, -40, 0};

  void SetUp() override {
    UserTest::SetUp();
    // The box's steps take ids 1 and 2, so it has to be built before the sketch that is added as
    // 3.
    nvtest::box(editor);
    editor.model.addFeature(nvtest::rectSketch(3, 60, 0, 20, 20));
    editor.setTool(0);
  }

  // A face item's id names a sketch or a body depending on isSketchRegion, and its index counts
  // within that sketch's profile or that body. The item must refer to something still in the
  // scene, since the lookup is dereferenced unchecked.
  std::vector<int> edgesOfFace(const Item& face) {
    const nv::ModelState& state = editor.scene();
    const nv::Body& body =
        face.isSketchRegion ? *state.sketches.at(face.id).profile : *state.bodyAt(face.id);
    return body.faceEdges(face.index);
  }
};

TEST_F(SelectTool, ClicksPickFacesEdgesBodiesAndSketches) {
  struct Want {
    int kind, id;
    bool region;
  };
  struct Case {
    const char* what;
    nv::V3 at;
    int clicks;
    std::vector<Want> items;  // a double click on a face adds its edges after it
  };
  // A third click widens the pick to the whole body, or from a region to its sketch, but on a
  // sketch line it still gives just the line. A second click adds something only on a face.
  const Case cases[] = {
      {"solid face", topFace, 1, {{Item::kFace, 2, false}}},
      {"solid face", topFace, 2, {{Item::kFace, 2, false}}},
      {"solid face", topFace, 3, {{Item::kBody, 2, false}}},
      {"solid edge", topEdge, 1, {{Item::kEdge, 2, false}}},
      {"solid edge", topEdge, 2, {{Item::kEdge, 2, false}}},
      {"solid edge", topEdge, 3, {{Item::kBody, 2, false}}},
      {"sketch region", region, 1, {{Item::kFace, 3, true}}},
      {"sketch region", region, 2, {{Item::kFace, 3, true}}},
      {"sketch region", region, 3, {{Item::kSketch, 3, true}}},
      {"sketch line", sketchLine, 3, {{Item::kEdge, 3, true}}},
      {"empty space", empty, 1, {}},
  };
  // The selection is not cleared between cases: a plain click replaces what was there, and the
  // last case shows that one on empty space leaves nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " x" << c.clicks);
    click(c.at, c.clicks);
    const std::vector<Item>& got = editor.selection;
    ASSERT_GE(got.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.items[i].kind);
      EXPECT_EQ(got[i].id, c.items[i].id);
      EXPECT_EQ(got[i].isSketchRegion, c.items[i].region);
    }
    // Face first, then its edges in the order faceEdges gives them: 1 + 4 = 5 items for either
    // square-cornered face. Edges of a region carry the region flag too.
    if (c.clicks == 2 && !got.empty() && got[0].kind == Item::kFace) {
      const std::vector<int> edges = edgesOfFace(got[0]);
      ASSERT_EQ(got.size(), 1 + edges.size());
      EXPECT_EQ(edges.size(), 4u);
      for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_EQ(got[1 + i], (Item{Item::kEdge, got[0].id, got[0].isSketchRegion, edges[i]}));
      }
    } else {
      EXPECT_EQ(got.size(), c.items.size());
    }
  }
}

TEST_F(SelectTool, HoverHighlightsTheEdgeOrTheFaceUnderThePointer) {
  // This point also lies on the border of the top face, so the edge has to win over the face.
  moveTo(topEdge);
  EXPECT_EQ(tool().preview.edgeHighlights.size(), 1u);
  EXPECT_TRUE(tool().preview.faceHighlights.empty());
  moveTo(region);
  ASSERT_EQ(tool().preview.faceHighlights.size(), 1u);
  EXPECT_TRUE(tool().preview.faceHighlights[0].isRegion);
  EXPECT_FALSE(tool().preview.faceHighlights[0].strong);
  moveTo(empty);
  EXPECT_TRUE(tool().preview.faceHighlights.empty());
  EXPECT_EQ(tool().cursor, 0);
}

TEST_F(SelectTool, ShiftToggles) {
  // The count runs: one face; then the face out and its four edges in, 4; the region added, 5;
  // Shift on empty space changes nothing, 5; a plain click there clears all.
  click(topFace, 1, true);
  click(topFace, 2, true);  // the face goes again, its edges come
  ASSERT_EQ(editor.selection.size(), 4u);
  for (const Item& item : editor.selection) EXPECT_EQ(item.kind, Item::kEdge);

  click(region, 1, true);
  EXPECT_EQ(editor.selection.size(), 5u);
  click(empty, 1, true);
  EXPECT_EQ(editor.selection.size(), 5u);
  click(empty);
  EXPECT_TRUE(editor.selection.empty());
}

TEST_F(SelectTool, ADragIsOneClick) {
  struct Case {
    const char* what;
    nv::V3 to;
    bool shift;
  };
  // A second click at the release would clear the face, or toggle it off.
  const Case cases[] = {{"to empty space", empty, false}, {"along the face with Shift", {30, 20, 20}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed for the Shift case: with the top face still selected from the case before, the press
    // would toggle it off.
    editor.selection.clear();
    drag(topFace, c.to, c.shift);
    ASSERT_EQ(editor.selection.size(), 1u);
    EXPECT_EQ(editor.selection[0].kind, Item::kFace);
  }
}

TEST_F(SelectTool, SelectedItemsAreHighlighted) {
  // Three clicks select the body, which is shown by lighting every one of its edges.
  click(topFace, 3);
  const nv::Body& body = *editor.scene().bodyAt(2);
  EXPECT_EQ(editor.preview.edgeHighlights.size(), static_cast<size_t>(body.edgeCount()));
}

}  // namespace
