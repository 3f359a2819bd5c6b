/*
 * Pins down the editor's own bookkeeping: switching tools, scene bounds, undo snapshots, fit
 * results, the composed preview and the reaction to a rebuild. A spy tool and a fake host log the
 * calls they get, and the tests compare these logs in exact order. The logs keep growing until
 * forget is called, so a test that measures one step clears them after its setup and just before
 * that step.
 */
#include "editor/editor.h"
#include "editor_fixtures.h"
#include "expect_v3.h"
#include "fake_host.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

struct EditorCore : ::testing::Test {
  nvtest::FakeHost host;
  nv::Editor editor{host};
};

TEST_F(EditorCore, NewEditorHasSelectActiveAndToldTheHostOnce) {
  EXPECT_EQ(editor.activeIndex, 0);
  EXPECT_EQ(editor.activeTool, editor.tools[0].get());
  EXPECT_EQ(editor.model.nextId, 1);
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_FALSE(editor.dirty);
  EXPECT_EQ(editor.view.editor, &editor);
  // These are the same four calls, in the same order, that a later setTool makes.
  EXPECT_EQ(host.calls, (Calls{"redraw", "statusChanged", "cursorChanged", "toolChanged"}));
}

TEST_F(EditorCore, SetToolDeactivatesActivatesHoversRefreshesThenTellsTheHost) {
  nvtest::SpyTool& outgoing = nvtest::installSpy(editor, 9);
  auto incoming = std::make_unique<nvtest::SpyTool>(editor);
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
  // reference stays valid once the editor holds the tool.
  nvtest::SpyTool& spy = *incoming;
  editor.tools[10] = std::move(incoming);
  // The last known pointer position is what the incoming tool gets as its hover, before the host
  // hears of the change.
  editor.view.mousePoint = nv::V2{30, 40};
  editor.typedText = "12";
  outgoing.forget();
  host.forget();

  editor.setTool(10);
  EXPECT_EQ(outgoing.calls, (Calls{"deactivate", "reset"}));
  EXPECT_EQ(spy.calls, (Calls{"activate", "reset", "hover 30 40"}));
  EXPECT_EQ(host.calls, (Calls{"redraw", "statusChanged", "cursorChanged", "toolChanged"}));
  EXPECT_EQ(editor.activeIndex, 10);
  EXPECT_EQ(editor.activeTool, &spy);
  EXPECT_EQ(editor.typedText, "");

  // The same tool again abandons its input: deactivated and activated again.
  spy.forget();
  editor.setTool(10);
  EXPECT_EQ(spy.calls, (Calls{"deactivate", "reset", "activate", "reset", "hover 30 40"}));
}

TEST_F(EditorCore, ToolsAreMadeOnceAndKept) {
  for (int i = 0; i < nv::kToolCount; ++i) {
    editor.setTool(i);
    ASSERT_NE(editor.tools[i], nullptr) << i;
    EXPECT_EQ(editor.tools[i]->editor, &editor);
  }
  nv::Tool* line = editor.tools[2].get();
  // An address could be reused after a delete, so the label marks the object itself and shows that
  // switching away and back leaves it alone.
  line->label = "kept";
  editor.setTool(3);
  editor.setTool(2);
  EXPECT_EQ(editor.tools[2].get(), line);
  EXPECT_EQ(line->label, "kept");
}

TEST_F(EditorCore, BoundsAndSceneRadius) {
  nv::V3 lo, hi;
  editor.modelBounds(lo, hi);
  nvtest::expectNear(lo, {-60, -60, 0}, 0);
  nvtest::expectNear(hi, {60, 60, 40}, 0);
  // Half the diagonal of the default box of 120 x 120 x 40: sqrt(60*60 + 60*60 + 20*20) =
  // sqrt(7600).
  EXPECT_DOUBLE_EQ(editor.sceneRadius(), 87.17797887081348);

  nvtest::twoCubes(editor, 0);
  editor.hiddenBodies = {4};
  editor.hiddenSketches = {3};
  editor.modelBounds(lo, hi);
  nvtest::expectNear(lo, {0, 0, 0}, 1e-6);
  nvtest::expectNear(hi, {10, 10, 10}, 1e-6);
  // Half the diagonal of the one visible cube is only about 8.7, so this is the lower limit of the
  // radius.
  EXPECT_EQ(editor.sceneRadius(), 50);

  // With every body and sketch hidden the default box comes back.
  editor.hiddenBodies = {2, 4};
  editor.hiddenSketches = {1, 3};
  editor.modelBounds(lo, hi);
  nvtest::expectNear(lo, {-60, -60, 0}, 0);
  // A hidden sketch alone still counts when it is visible.
  editor.hiddenSketches = {3};
  editor.modelBounds(lo, hi);
  // Both bodies are still hidden, so the flat sketch 1 sets the box alone and its top is at z = 0.
  nvtest::expectNear(hi, {10, 10, 0}, 1e-6);
}

TEST_F(EditorCore, UndoStackKeepsTheLatest200Snapshots) {
  // Gives pushUndo something to drop: a new step makes the old redo entries invalid.
  editor.redoStack.push_back({});
  for (int k = 1; k <= 201; ++k) {
    nv::Feature f;
    f.id = k;
    editor.model.features = {f};  // a marker, not rebuilt
    editor.pushUndo();
  }
  ASSERT_EQ(editor.undoStack.size(), 200u);
  // The 201st push goes one past the limit, so the oldest snapshot, id 1, is gone and id 2 is at
  // the front.
  EXPECT_EQ(editor.undoStack.front().front().id, 2);
  EXPECT_EQ(editor.undoStack.back().front().id, 201);
  EXPECT_TRUE(editor.redoStack.empty());
  EXPECT_TRUE(editor.dirty);
}

TEST_F(EditorCore, RebuildDropsSelectionAndFitResultAndTellsTheHost) {
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  editor.view.mousePoint = nv::V2{5, 6};
  editor.selection = {{nv::SelectionItem::kBody, 2, false, 0}};
  editor.fit = nv::FitResult{};
  editor.fitMessage = "No overlap.";
  // The same text as fitMessage marks the shown message as the fit result's own, so it goes away
  // with the result. The next test gives the two different texts, and there the message stays.
  editor.message = "No overlap.";
  spy.forget();
  host.forget();

  editor.model.deleteFeature(99);  // no such step: no rebuild
  EXPECT_EQ(editor.selection.size(), 1u);

  editor.model.rebuildFrom(0);  // changes nothing visible
  EXPECT_TRUE(editor.selection.empty());
  EXPECT_FALSE(editor.fit);
  EXPECT_EQ(editor.message, "");
  EXPECT_EQ(editor.fitMessage, "");
  EXPECT_EQ(spy.calls, (Calls{"hover 5 6"}));
  // The middle three calls are those of one refresh; historyChanged comes last, when the selection
  // and the tool's hover are already up to date.
  EXPECT_EQ(host.calls,
            (Calls{"statusChanged", "redraw", "statusChanged", "cursorChanged", "historyChanged"}));
}

TEST_F(EditorCore, ClearFitResultLeavesANewerMessage) {
  editor.fit = nv::FitResult{};
  editor.fitMessage = "No overlap.";
  editor.message = "Something newer";
  host.forget();
  editor.clearFitResult();
  EXPECT_FALSE(editor.fit);
  EXPECT_EQ(editor.message, "Something newer");
  EXPECT_EQ(editor.fitMessage, "");
  EXPECT_TRUE(host.calls.empty());
  // Without a result nothing happens, not even to the texts.
  editor.fitMessage = "stale";
  // The fit was reset by the call above, so this one must return before it touches fitMessage.
  editor.clearFitResult();
  EXPECT_EQ(editor.fitMessage, "stale");
}

TEST_F(EditorCore, RefreshComposesToolPreviewSelectionAndFit) {
  nvtest::box(editor);  // body 2 (6 faces, 12 edges), sketch 1 (one region, 4 edges)
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  nv::Guide toolGuide;
  toolGuide.points = {{0, 0, 0}, {1, 0, 0}};
  spy.preview.guides = {toolGuide};
  spy.preview.faceHighlights = {{7, false, 1, false}};
  editor.selection = {
      {nv::SelectionItem::kFace, 2, false, 3},   {nv::SelectionItem::kEdge, 1, true, 2},
      {nv::SelectionItem::kBody, 2, false, 0},   {nv::SelectionItem::kSketch, 1, true, 0},
      {nv::SelectionItem::kBody, 42, false, 0},  // gone: adds nothing
      {nv::SelectionItem::kSketch, 42, true, 0},
  };
  nv::FitResult fit;
  fit.overlaps = {editor.scene().bodyAt(2)};
  nv::Guide gap;
  gap.dashed = true;
  fit.gap = gap;
  editor.fit = fit;
  host.forget();
  editor.refresh();

  const nv::Preview& p = editor.preview;
  // One highlight from the tool, one for the selected face and six for the faces of the whole body
  // 2, in that order. Only the face picked by itself is strong.
  ASSERT_EQ(p.faceHighlights.size(), 1u + 1 + 6);
  EXPECT_EQ(p.faceHighlights[0].owner, 7);
  EXPECT_TRUE(p.faceHighlights[1].strong);
  EXPECT_EQ(p.faceHighlights[1].face, 3);
  for (size_t i = 2; i < p.faceHighlights.size(); ++i) {
    EXPECT_FALSE(p.faceHighlights[i].strong);
    EXPECT_EQ(p.faceHighlights[i].face, static_cast<int>(i - 2));
  }
  // One selected edge at index 0, then the 12 edges of body 2 at 1 to 12, then the 4 edges of
  // sketch 1 from 13 on.
  ASSERT_EQ(p.edgeHighlights.size(), 1u + 12 + 4);
  EXPECT_TRUE(p.edgeHighlights[0].isRegion);
  EXPECT_EQ(p.edgeHighlights[0].edge, 2);
  EXPECT_EQ(p.edgeHighlights[1].owner, 2);
  EXPECT_FALSE(p.edgeHighlights[1].isRegion);
  EXPECT_EQ(p.edgeHighlights[13].owner, 1);
  EXPECT_TRUE(p.edgeHighlights[13].isRegion);
  // The tool's guide comes first and the dashed gap line of the fit result after it.
  ASSERT_EQ(p.guides.size(), 2u);
  EXPECT_FALSE(p.guides[0].dashed);
  EXPECT_TRUE(p.guides[1].dashed);
  EXPECT_EQ(p.overlaps.size(), 1u);
  // The tool's own preview is left as it was.
  EXPECT_EQ(spy.preview.guides.size(), 1u);
  EXPECT_EQ(host.calls, (Calls{"redraw", "statusChanged", "cursorChanged"}));
}

TEST_F(EditorCore, Queries) {
  EXPECT_FALSE(editor.selectedBody());
  EXPECT_FALSE(editor.lastSketch());
  editor.selection = {{nv::SelectionItem::kFace, 2, false, 0},
                      {nv::SelectionItem::kBody, 5, false, 0},
                      {nv::SelectionItem::kBody, 6, false, 0}};
  // The face does not count as a selected body, and of the two whole bodies the first one wins.
  // The model is still empty here, so the answer comes from the selection alone.
  EXPECT_EQ(editor.selectedBody(), 5);

  nvtest::box(editor);
  nv::Feature later = nvtest::rectSketch(3, 50, 0, 5, 5);
  later.suppressed = true;
  editor.model.addFeature(later);
  editor.model.addFeature(nvtest::deleteStep(4, 2));
  // Step 3 is found although it is suppressed and a delete step follows it.
  EXPECT_EQ(editor.lastSketch(), 3);
}

TEST_F(EditorCore, SceneIsTheLastStateOrOneKeptEmptyState) {
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  const nv::ModelState& empty = spy.scene();
  EXPECT_TRUE(empty.bodies.empty());
  EXPECT_TRUE(empty.sketches.empty());
  // Addresses are compared, not contents: callers may hold the reference, so an empty model must
  // give the same object each time.
  EXPECT_EQ(&spy.scene(), &empty);
  EXPECT_EQ(&empty, &nv::emptyModelState());
  nvtest::rectangleSketch(editor);
  EXPECT_EQ(&spy.scene(), &editor.model.states.back());
  EXPECT_EQ(&spy.view(), &editor.view);
}

}  // namespace
