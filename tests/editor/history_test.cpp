/*
 * Drives the editor's history on the real model, with a fake host and its virtual clock. Commits,
 * updates, drawn items, erasures and deletions push the earlier step list onto undoStack, and a
 * new change empties redoStack; undo and redo exchange whole lists between the stacks and the
 * model. Fixtures and model.addFeature go past the history, so a test can build a scene and still
 * start with empty stacks, setting model.nextId by hand where later steps need fresh ids. Refused
 * changes must leave both steps and stacks alone.
 */
#include "editor/editor.h"
#include "editor/sketch_edit.h"
#include "editor_fixtures.h"
#include "fake_host.h"
#include "model/number_text.h"
#include "spy_tool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using Calls = std::vector<std::string>;

struct History : ::testing::Test {
  nvtest::FakeHost host;
  nv::Editor editor{host};

  std::vector<int> stepIds() const {
    std::vector<int> ids;
    for (const nv::Feature& f : editor.model.features) ids.push_back(f.id);
    return ids;
  }

  // A sketch item builder: a rectangle at (x, y) in whatever plane it is given.
  static nv::Editor::ShapeBuilder rect(double x, double y, double w = 4, double h = 4) {
    // Captures by value, since the builder runs later, inside addSketchShape, which supplies the
    // plane and the shape id.
    return [=](const nv::Plane&, int id) { return nvtest::rectangle(id, x, y, w, h); };
  }

  // Needs a sketch step with at least one shape. New items go to the end of the list, so this is
  // the one drawn last.
  const nv::Shape2D& lastShape(int stepId) {
    return editor.model.findFeature(stepId)->sketch->shapes.back();
  }
};

TEST_F(History, FlashedMessagesClearOnlyThemselves) {
  editor.flash("first", 4);
  host.advance(1);
  editor.flash("second", 4);
  host.advance(3);  // t = 4: the first timer fires and leaves the second message
  EXPECT_EQ(editor.message, "second");
  host.advance(0.999);
  EXPECT_EQ(editor.message, "second");
  host.advance(0.001);  // t = 5
  EXPECT_EQ(editor.message, "");
  EXPECT_EQ(host.count("after 4"), 2);
  // Both timers were set and both flashes counted: a new message does not call off the timer of
  // the old one.
  EXPECT_EQ(editor.flashSerial, 2);

  host.forget();
  // Zero seconds means no timer, so the status change is the only call the host gets.
  editor.flash("stays", 0);
  host.advance(1000);
  EXPECT_EQ(editor.message, "stays");
  EXPECT_EQ(host.calls, (Calls{"statusChanged"}));
}

TEST_F(History, UndoAndRedoWithNothingToTakeBeep) {
  editor.undo();
  EXPECT_EQ(host.beeps, 1);
  // An undo that finds nothing must not mark the document as changed.
  EXPECT_FALSE(editor.dirty);
  editor.redo();
  EXPECT_EQ(host.beeps, 2);
  EXPECT_TRUE(editor.model.features.empty());
}

TEST_F(History, UndoAndRedoExchangeWholeListsOnTheRealKernel) {
  nvtest::rectangleSketch(editor);
  editor.model.nextId = 2;
  editor.commitFeature(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 20));
  ASSERT_EQ(editor.scene().bodyOrder, std::vector<int>{2});
  editor.model.nextId = 3;
  editor.commitFeature(nvtest::rectSketch(3, 50, 0, 5, 5));
  editor.model.nextId = 4;
  editor.commitFeature(nvtest::rectSketch(4, 70, 0, 5, 5));
  // Kept for a comparison by pointer. The undos below remove only steps after 2, so the scene must
  // still hold this very body, not an equal one built again.
  const nv::BodyPtr box = editor.scene().bodyAt(2);

  editor.undo();
  editor.undo();
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2}));
  EXPECT_EQ(editor.scene().bodyOrder, std::vector<int>{2});
  EXPECT_EQ(editor.scene().bodyAt(2), box) << "the steps left are not rebuilt";
  EXPECT_EQ(editor.redoStack.size(), 2u);
  EXPECT_EQ(editor.model.nextId, 4);  // never goes down
  editor.redo();
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(editor.scene().sketchOrder, (std::vector<int>{1, 3}));

  // A new change empties the redo stack.
  editor.undo();
  // Cleared so that the flag checked below can only come from the delete.
  editor.dirty = false;
  editor.deleteStep(2);
  EXPECT_TRUE(editor.redoStack.empty());
  EXPECT_EQ(editor.undoStack.size(), 2u);  // the commit of 2 and the delete
  EXPECT_TRUE(editor.dirty);
  // Step 3 was undone just before the delete, so only the first sketch is left.
  EXPECT_EQ(stepIds(), std::vector<int>{1});
  EXPECT_EQ(editor.message, "");
}

TEST_F(History, UndoCancelsTheToolBeforeTouchingTheStacks) {
  // A tool that commits on cancel, as the line tool commits an open polyline.
  nvtest::SpyTool& spy = nvtest::installSpy(editor);
  const nv::Plane ground;
  editor.addSketchShape(ground, std::nullopt, std::nullopt, rect(0, 0));
  editor.addSketchShape(ground, std::nullopt, std::nullopt, rect(10, 0));  // joins step 1
  const std::vector<nv::Feature> withTwo = editor.model.features;
  spy.onCancel = [&] {
    editor.addSketchShape(ground, std::nullopt, std::nullopt, rect(20, 0));
    // This must stay the last statement, as the assignment lets go of the running lambda and its
    // captures. It also makes the commit happen once; otherwise later undo and redo calls would
    // add more items.
    spy.onCancel = nullptr;
  };
  // The snapshot taken before the second item joined, so its sketch holds one rectangle.
  const std::vector<nv::Feature> withOne = editor.undoStack.back();

  // The cancel comes first and adds a third rectangle with its own snapshot. Undo then takes that
  // snapshot and goes back to two rectangles; had it picked its snapshot before the cancel, it
  // would have gone back to one.
  editor.undo();  // removes the line the cancel just committed
  ASSERT_EQ(editor.model.features, withTwo);
  ASSERT_EQ(editor.redoStack.size(), 1u);
  EXPECT_EQ(editor.redoStack.back().front().sketch->shapes.size(), 3u);
  editor.redo();  // and redo brings it back
  EXPECT_EQ(editor.model.features.front().sketch->shapes.size(), 3u);
  editor.undo();
  editor.undo();
  EXPECT_EQ(editor.model.features, withOne);

  // Redo while the tool still holds input: the tool's commit is a new change,
  // kept, and it ends the redo history.
  spy.onCancel = [&] {
    editor.commitFeature(nvtest::rectSketch(editor.model.nextId++, 0, 50, 3, 3));
  };
  const int beeps = host.beeps;
  editor.redo();
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(editor.redoStack.empty());
  // Redo found nothing to take, yet it stays silent: the tool's commit has just emptied the stack,
  // and the new change is the outcome.
  EXPECT_EQ(host.beeps, beeps);
}

TEST_F(History, ThreeCommitsUndoThenANewCommit) {
  for (int id = 1; id <= 3; ++id) {
    editor.commitFeature(nvtest::rectSketch(*editor.takeStepId(), 10.0 * id, 0, 2, 2));
  }
  editor.undo();
  // The undo dropped step 3, but its id is not given out again, so this step gets 4. The undo left
  // two snapshots and this commit adds the third.
  editor.commitFeature(nvtest::rectSketch(*editor.takeStepId(), 0, 40, 2, 2));
  EXPECT_TRUE(editor.redoStack.empty());
  EXPECT_EQ(editor.undoStack.size(), 3u);
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2, 4}));
}

TEST_F(History, CommitAndUpdateFlashTheStepsBuildError) {
  nvtest::box(editor);
  editor.model.nextId = 3;
  // The name fits no face and the point lies far outside the 40 × 30 × 20 box, so the push/pull
  // cannot find its face.
  nv::ShapeRef missing{2, false, "2:nowhere", {500, 500, 500}, {0, 0, 1}};
  editor.commitFeature(nvtest::pushPull(3, missing, 5));
  // A build error is not a refusal: the step stays in the model and becomes the current one, ready
  // to be mended by an update.
  EXPECT_EQ(editor.currentStep, 3);
  ASSERT_TRUE(editor.model.errors.count(3));
  EXPECT_EQ(editor.message, editor.model.errors.at(3));
  host.advance(4);
  EXPECT_EQ(editor.message, "");

  // A good step flashes nothing; an update keeps the current step.
  editor.currentStep = 2;
  nv::Feature fixed = nvtest::pushPull(3, nvtest::faceRef(editor.scene(), 2, {0, 0, 1}), 5);
  editor.updateFeature(fixed);
  EXPECT_FALSE(editor.model.errors.count(3));
  EXPECT_EQ(editor.message, "");
  EXPECT_EQ(editor.currentStep, 2);
  // One snapshot for the commit and one for the update; the box fixture took none.
  EXPECT_EQ(editor.undoStack.size(), 2u);
}

// addSketchShape takes the plane drawn on, the face it lies on if there is one, and the sketch
// whose region was hit if there is one. These decide whether the item joins a sketch or starts a
// new step.
TEST_F(History, SketchItemsJoinOrStartSketches) {
  const nv::Plane ground;
  editor.addSketchShape(ground, std::nullopt, std::nullopt, rect(0, 0));
  EXPECT_EQ(stepIds(), std::vector<int>{1});
  EXPECT_EQ(lastShape(1).id, 1);
  EXPECT_EQ(editor.currentStep, 1);

  // Ground after ground joins with the next shape id.
  editor.addSketchShape(ground, std::nullopt, std::nullopt, rect(10, 0));
  EXPECT_EQ(stepIds(), std::vector<int>{1});
  EXPECT_EQ(lastShape(1).id, 2);

  // Just off the plane starts a new sketch step with shape id 1.
  nv::Plane above;
  above.origin = {0, 0, 1e-5};
  editor.addSketchShape(above, std::nullopt, std::nullopt, rect(20, 0));
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2}));
  EXPECT_EQ(lastShape(2).id, 1);
  EXPECT_EQ(editor.model.findFeature(2)->sketch->plane, above);

  // Landing on a region of the older sketch joins it, wherever it stands.
  editor.addSketchShape(above, std::nullopt, 1, rect(30, 0));
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2}));
  EXPECT_EQ(lastShape(1).id, 3);
  // The joined sketch becomes the current step, although step 2 is newer.
  EXPECT_EQ(editor.currentStep, 1);
  // One snapshot for each item, whether it joined a sketch or started one.
  EXPECT_EQ(editor.undoStack.size(), 4u);
}

TEST_F(History, ASketchOnAFaceJoinsTheSketchOnACoplanarFaceOfTheSameBody) {
  nvtest::twoCubes(editor, 0);  // body 2 and body 4 touching, both tops at z = 10
  editor.model.nextId = 5;
  const nv::ShapeRef top2 = nvtest::faceRef(editor.scene(), 2, {0, 0, 1});
  nv::ShapeRef elsewhere = top2;
  // A different face name on the same body: the join must rest on the body and the plane, not on
  // equal names.
  elsewhere.name = "2:other";
  nv::Plane top;
  top.origin = {5, 5, 10};
  std::optional<nv::Plane> builtPlane;
  auto onTop = [&](const nv::Plane& plane, int id) {
    builtPlane = plane;
    return nvtest::rectangle(id, 1, 1, 2, 2);
  };
  editor.addSketchShape(top, top2, std::nullopt, onTop);
  editor.addSketchShape(top, elsewhere, std::nullopt, onTop);
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(editor.model.findFeature(5)->sketch->shapes.size(), 2u);
  // The builder of a join gets the built sketch's plane.
  EXPECT_EQ(*builtPlane, editor.scene().sketches.at(5).plane);

  const nv::ShapeRef top4 = nvtest::faceRef(editor.scene(), 4, {0, 0, 1});
  editor.addSketchShape(top, top4, std::nullopt, onTop);
  editor.addSketchShape(top, std::nullopt, std::nullopt, onTop);
  // Both later items lie in the same plane as sketch 5, but one is on body 4 and the other on no
  // face. Neither may join it, so steps 6 and 7 appear.
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(History, LiveValueKeepsThePushPullSign) {
  nvtest::box(editor);
  editor.model.nextId = 3;
  struct Case {
    double distance, typed, want;
  };
  // A positive number is a size and keeps the step's direction: 5 typed on −20 gives −5. A
  // negative number is taken as it stands, so −5 typed on 20 turns the pull round.
  const Case cases[] = {{-20, 5, -5}, {20, 5, 5}, {-20, -5, -5}, {20, -5, -5}};
  for (const Case& c : cases) {
    editor.commitFeature(nvtest::pushPull(
        *editor.takeStepId(), nvtest::faceRef(editor.scene(), 2, {0, 0, 1}), c.distance));
    // The commit made its step the current one, and that is the step setLiveValue changes.
    const int id = *editor.currentStep;
    EXPECT_TRUE(editor.setLiveValue(nv::kPushPull, c.typed));
    EXPECT_EQ(editor.model.findFeature(id)->distance, c.want) << c.distance << " " << c.typed;
    EXPECT_EQ(editor.lastDistance, c.want);
    EXPECT_EQ(editor.liveValueText(nv::kPushPull), nv::formatNumber(c.want));
    EXPECT_EQ(editor.liveValueText(nv::kFillet), "");
    // The typed value and the commit each took a snapshot, so two undos bring back the plain box
    // for the next case.
    editor.undo();
    editor.undo();
  }
}

TEST_F(History, LiveValueRefusesAnotherKindNoStepAndNonFiniteValues) {
  EXPECT_FALSE(editor.setLiveValue(nv::kFillet, 1));
  EXPECT_EQ(editor.liveValueText(nv::kFillet), "");
  nvtest::box(editor);
  editor.model.nextId = 3;
  editor.commitFeature(
      nvtest::blend(3, nv::kFillet, {nvtest::edgeRef(editor.scene(), 2, {20, 0, 20})}, 1));
  // The current step is a fillet, so a value meant for a push/pull must not reach it.
  EXPECT_FALSE(editor.setLiveValue(nv::kPushPull, 2));
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {inf, -inf, std::nan("")}) EXPECT_FALSE(editor.setLiveValue(nv::kFillet, bad));
  EXPECT_EQ(editor.model.findFeature(3)->distance, 1);
  // Refused values are not remembered as the last ones used.
  EXPECT_TRUE(editor.lastValues.empty());
  EXPECT_TRUE(editor.setLiveValue(nv::kFillet, 2));
  EXPECT_EQ(editor.lastValues.at(nv::kFillet), 2);
  EXPECT_EQ(editor.liveValueText(nv::kFillet), "2");
  // The current step outlives undo; the live value then finds no step.
  editor.undo();
  editor.undo();
  EXPECT_FALSE(editor.setLiveValue(nv::kFillet, 3));
}

// The edge of the sketch's region body whose curve id is `curveId`.
int edgeWithCurve(const nv::Editor& editor, int sketchId, int curveId) {
  const nv::Body& body = *editor.scene().sketches.at(sketchId).profile;
  for (int i = 0; i < body.edgeCount(); ++i) {
    if (nv::curveIdOfEdge(body.edgeName(i)) == curveId) return i;
  }
  // ADD_FAILURE records the failure and carries on; FAIL would not compile here, because it
  // returns without a value.
  ADD_FAILURE() << "no edge with curve " << curveId;
  return -1;
}

TEST_F(History, ErasingASketchLine) {
  nv::Shape2D square;
  square.id = 1;
  square.kind = nv::kPolyline;
  square.pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  square.closed = true;
  editor.model.addFeature(nvtest::sketchStep(1, {square, nvtest::rectangle(2, 20, 0, 5, 5)}));
  editor.model.addFeature(nvtest::rectSketch(2, 50, 0, 5, 5));
  editor.model.nextId = 3;

  editor.eraseSketchLine(1, edgeWithCurve(editor, 1, 1001));
  // The reference points into the model, so it is used only before the next change.
  const std::vector<nv::Shape2D>& shapes = editor.model.findFeature(1)->sketch->shapes;
  ASSERT_EQ(shapes.size(), 2u);
  // The square is replaced rather than changed in place: its opened form goes to the end under a
  // fresh id, one past the highest in use.
  EXPECT_EQ(shapes[1].id, 3);
  EXPECT_FALSE(shapes[1].closed);
  // The erased side ran from (10, 0) to (10, 10). The loop opens there, so the line now starts at
  // one end of the gap and finishes at the other, with all four corners kept.
  EXPECT_EQ(shapes[1].pts, (std::vector<nv::P2>{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));

  // The only item of the last sketch: the step goes, with one snapshot.
  editor.eraseSketchLine(2, edgeWithCurve(editor, 2, 1002));
  EXPECT_EQ(stepIds(), std::vector<int>{1});
  EXPECT_EQ(editor.undoStack.size(), 2u);

  // The only item of an earlier sketch leaves an empty sketch step.
  editor.model.addFeature(nvtest::rectSketch(4, 50, 0, 5, 5));
  editor.model.addFeature(nvtest::rectSketch(5, 70, 0, 5, 5));
  editor.eraseSketchLine(4, edgeWithCurve(editor, 4, 1000));
  EXPECT_EQ(stepIds(), (std::vector<int>{1, 4, 5}));
  EXPECT_TRUE(editor.model.findFeature(4)->sketch->shapes.empty());

  // Nothing happens for a missing step or a body without such an edge.
  const size_t snapshots = editor.undoStack.size();
  editor.eraseSketchLine(9, 0);
  editor.eraseSketchLine(4, 99);
  EXPECT_EQ(editor.undoStack.size(), snapshots);
}

TEST_F(History, DeleteBodyAddsADeleteStep) {
  nvtest::twoCubes(editor, 3);
  editor.model.nextId = 5;
  editor.deleteBody(4, false);
  // The flag tells whether the id is that of a sketch or of a body.
  editor.deleteBody(1, true);
  // Steps 1 to 4 made the cubes and stay in the list, so the first delete stands at index 4.
  const nv::Feature& step = editor.model.features[4];
  EXPECT_EQ(step.id, 5);
  EXPECT_EQ(step.kind, nv::kDeleteBody);
  EXPECT_EQ(step.target, 4);
  EXPECT_FALSE(step.targetIsSketch);
  EXPECT_EQ(editor.model.features[5].id, 6);
  EXPECT_TRUE(editor.model.features[5].targetIsSketch);
  // Deleting sketch 1 does not take along body 2, which was pulled from it, and deleting body 4
  // leaves its sketch 3.
  EXPECT_EQ(editor.scene().bodyOrder, std::vector<int>{2});
  EXPECT_EQ(editor.scene().sketchOrder, std::vector<int>{3});
  EXPECT_EQ(editor.currentStep, 6);
}

TEST_F(History, StepsWithNumbersThatAreNotFiniteAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  nvtest::box(editor);
  editor.model.nextId = 3;
  const std::vector<nv::Feature> before = editor.model.features;

  std::vector<nv::Feature> bad;
  bad.push_back(nvtest::pushPull(3, nvtest::regionRef(editor.scene(), 1), std::nan("")));
  bad.push_back(nvtest::move(3, 2, {0, inf, 0}));
  // The product overflows a double and gives infinity.
  bad.push_back(nvtest::move(3, 2, {}, 1e308 * 10));
  bad.push_back(nvtest::rectSketch(3, 0, 0, inf, 5));
  nv::Feature badRef = nvtest::pushPull(3, nvtest::regionRef(editor.scene(), 1), 5);
  // A number buried in a reference counts as much as the step's own distance.
  badRef.profile->normal.z = std::nan("");
  bad.push_back(badRef);
  for (const nv::Feature& step : bad) {
    EXPECT_FALSE(editor.commitFeature(step));
    nv::Feature edited = step;
    // The id of an existing step, so that the update is refused for its numbers and not because
    // the step is missing.
    edited.id = 2;
    EXPECT_FALSE(editor.updateFeature(edited));
  }
  // Five bad steps, each refused once as a commit and once as an update, with a beep every time.
  EXPECT_EQ(host.beeps, 10);
  EXPECT_EQ(editor.model.features, before);
  EXPECT_TRUE(editor.undoStack.empty());

  // A drawn item whose builder gives a non-finite point never reaches a step.
  auto nanCorner = [](const nv::Plane&, int id) {
    return nvtest::rectangle(id, std::nan(""), 0, 2, 2);
  };
  editor.addSketchShape(nv::Plane(), std::nullopt, 1, nanCorner);
  editor.addSketchShape(nv::Plane(), std::nullopt, std::nullopt, nanCorner);
  EXPECT_EQ(editor.model.features, before);
  EXPECT_EQ(host.beeps, 12);
}

TEST_F(History, ANextIdAtTheIntLimitRefusesNewStepsWithAMessage) {
  nvtest::rectangleSketch(editor);
  // INT_MAX − 1 is the last id that can be given out: taking it moves the counter to INT_MAX,
  // which cannot be raised further without overflow.
  editor.model.nextId = INT_MAX - 1;
  EXPECT_EQ(editor.takeStepId(), INT_MAX - 1);
  ASSERT_EQ(editor.model.nextId, INT_MAX);
  const std::vector<nv::Feature> before = editor.model.features;

  EXPECT_EQ(editor.takeStepId(), std::nullopt);
  const std::string refusal = editor.message;
  EXPECT_FALSE(refusal.empty());
  editor.deleteBody(1, true);
  nv::Plane above;
  // Off the ground plane, so the item cannot join sketch 1 and would need a step id of its own.
  above.origin.z = 5;
  editor.addSketchShape(above, std::nullopt, std::nullopt, rect(0, 0));
  EXPECT_EQ(editor.model.features, before);
  EXPECT_EQ(editor.model.nextId, INT_MAX);
  EXPECT_EQ(editor.message, refusal);
  EXPECT_TRUE(editor.undoStack.empty());
  // Joining an existing sketch takes no step id and still works.
  editor.addSketchShape(nv::Plane(), std::nullopt, std::nullopt, rect(50, 0));
  EXPECT_EQ(editor.model.features.front().sketch->shapes.size(), 2u);
}

TEST_F(History, ASketchWithShapeIdsUsedUpTakesNoMoreItems) {
  // The next shape id is one past the highest in the sketch, and after INT_MAX there is none. The
  // item is refused with a message before a snapshot is taken.
  editor.model.addFeature(nvtest::sketchStep(1, {nvtest::rectangle(INT_MAX, 0, 0, 5, 5)}));
  editor.addSketchShape(nv::Plane(), std::nullopt, 1, rect(10, 0));
  EXPECT_EQ(editor.model.features.front().sketch->shapes.size(), 1u);
  EXPECT_FALSE(editor.message.empty());
  EXPECT_TRUE(editor.undoStack.empty());
}

}  // namespace
