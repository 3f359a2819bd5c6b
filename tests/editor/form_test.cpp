/*
 * Covers the form that edits a step's numbers. Editor::form turns a step into rows of text;
 * applyForm takes the edited texts back, together with the form they came from and a result mode.
 * The caller keeps that form while the model may change, so applyForm has to check that it still
 * fits the step. It writes all rows or none, and takes an undo snapshot only when a value really
 * changes.
 */
#include "editor/form.h"
#include "editor_fixtures.h"
#include "fake_host.h"
#include "model/model_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nvtest::circle;
using nvtest::rectangle;

nv::Shape2D polyline(int id, std::vector<nv::P2> points) {
  nv::Shape2D s;
  s.id = id;
  s.kind = nv::kPolyline;
  s.pts = std::move(points);
  return s;
}

nv::Shape2D arc(int id) {
  nv::Shape2D s;
  s.id = id;
  s.kind = nv::kArc;
  s.pts = {{60, 0}, {80, 0}, {70, 10}};
  return s;
}

struct FormTest : ::testing::Test {
  nvtest::FakeHost host;
  nv::Editor editor{host};

  // The step goes in as a user's step would, with an undo snapshot.
  const nv::Feature& add(const nv::Feature& step) {
    editor.model.nextId = step.id;
    EXPECT_TRUE(editor.commitFeature(step));
    // Looked up again, as the model holds its own copy. The reference lasts only until the step
    // list changes.
    return *editor.model.findFeature(step.id);
  }
  // The id must be in the model; there is no check for a missing step.
  const nv::Feature& step(int id) { return *editor.model.findFeature(id); }
};

nv::Feature withDistance(int id, int kind, double distance) {
  nv::Feature f;
  f.id = id;
  f.kind = kind;
  f.distance = distance;
  return f;
}

TEST_F(FormTest, RowsTitleResultChoiceAndIconByKind) {
  struct Row {
    const char* label;
    const char* value;
    bool editable;
  };
  struct Case {
    nv::Feature step;
    std::vector<Row> rows;
    bool hasResult;
    int icon;
  };
  // Lines and arcs are listed but cannot be edited. A rectangle drawn leftwards shows its width as
  // 20, without the sign, while a push/pull shows −10. A move with an angle shows only the angle,
  // even when it also holds a shift of {3, 4, 0}.
  const Case cases[] = {
      {nvtest::sketchStep(1, {polyline(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}}), arc(2),
                              circle(3, 30, 30, 4)}),
       {{"Lines 1", "5 points", false}, {"Arc 2", "", false}, {"Circle 3 radius", "4", true}},
       false, 4},
      {nvtest::rectSketch(1, 0, 0, -20, 10),
       {{"Rectangle 1 width", "20", true}, {"Rectangle 1 height", "10", true}}, false, 4},
      {nvtest::pushPull(1, {}, -10), {{"Distance", "-10", true}}, true, 6},
      {withDistance(1, nv::kFillet, 1.5), {{"Radius", "1.5", true}}, false, 10},
      {withDistance(1, nv::kBevel, 0.5), {{"Distance", "0.5", true}}, false, 11},
      {withDistance(1, nv::kShell, 2), {{"Wall thickness", "2", true}}, false, 12},
      {nvtest::loft(1, {}, {}), {}, true, 13},
      {nvtest::move(1, 2, {3, 4, 0}),
       {{"Red (x)", "3", true}, {"Green (y)", "4", true}, {"Blue (z)", "0", true}}, false, 7},
      {nvtest::move(1, 2, {3, 4, 0}, 90), {{"Angle (\u00b0)", "90", true}}, false, 8},
      {nvtest::move(1, 2, {}, 15), {{"Angle (\u00b0)", "15", true}}, false, 8},
      {nvtest::deleteStep(1, 2), {}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nv::featureLabel(c.step));
    nvtest::FakeHost h;
    nv::Editor e(h);
    // The bodies these steps refer to do not exist in this empty model; the form must describe a
    // step from its own fields alone.
    e.model.addFeature(c.step);
    const nv::FormSpec form = e.form(1);
    EXPECT_EQ(form.title, nv::featureLabel(c.step));
    ASSERT_EQ(form.rows.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(form.rows[i].label, c.rows[i].label);
      EXPECT_EQ(form.rows[i].value, c.rows[i].value);
      EXPECT_EQ(form.rows[i].editable, c.rows[i].editable);
      // An editable row must carry a setter, and a read-only row none.
      EXPECT_EQ(static_cast<bool>(form.rows[i].setter), c.rows[i].editable);
    }
    EXPECT_EQ(form.hasResult, c.hasResult);
    EXPECT_EQ(c.step.iconIndex(), c.icon);
  }
}

TEST_F(FormTest, NoStepGivesTheEmptyFormAndAppliesNothing) {
  const nv::FormSpec form = editor.form(7);
  EXPECT_TRUE(form.title.empty());
  EXPECT_TRUE(form.rows.empty());
  EXPECT_FALSE(form.hasResult || form.suppressed);
  EXPECT_EQ(form.result, 0);
  EXPECT_FALSE(editor.applyForm(7, form, {}, 0));
}

TEST_F(FormTest, ARectangleDrawnLeftwardsKeepsItsDirection) {
  add(nvtest::rectSketch(1, 0, 0, -20, 10));
  const nv::FormSpec form = editor.form(1);
  ASSERT_TRUE(editor.applyForm(1, form, {"30", "10"}, 0));
  // The row showed 20 for a width of −20. The typed 30 sets the size and the old sign stays, so
  // the width becomes −30.
  EXPECT_EQ(step(1).sketch->shapes[0].w, -30);
  EXPECT_EQ(step(1).sketch->shapes[0].h, 10);
  EXPECT_EQ(editor.form(1).rows[0].value, "30");
}

TEST_F(FormTest, AnUnchangedFormTakesNoUndoSnapshot) {
  add(nvtest::move(1, 2, {3, 4, 0}));
  const nv::FormSpec form = editor.form(1);
  host.forget();
  // A move has no result mode, so the 2 passed here is not a change either.
  EXPECT_TRUE(editor.applyForm(1, form, {"3", "4", "0"}, 2));
  EXPECT_EQ(editor.undoStack.size(), 1u);
  EXPECT_EQ(host.count("historyChanged"), 0);
  // "4mm" reads as 4: the value decides whether something changed, not the text.
  EXPECT_TRUE(editor.applyForm(1, form, {"3", "4mm", "0"}, 0));
  EXPECT_EQ(editor.undoStack.size(), 1u);
}

TEST_F(FormTest, ABadTextInAnyRowLeavesTheStepAsItWas) {
  // A copy is needed: add returns the model's own step, and comparing that with itself would prove
  // nothing.
  const nv::Feature before = add(nvtest::move(1, 2, {3, 4, 0}));
  const nv::FormSpec form = editor.form(1);
  // The bad text stands in the second, third and first row in turn. Good values ahead of it would
  // show up in the step if rows were written as they are read.
  for (std::vector<std::string> texts : {std::vector<std::string>{"5", "abc", "7"},
                                         {"5", "7", "nan"},
                                         {"1e999", "7", "7"}}) {
    SCOPED_TRACE(texts[0] + " " + texts[1] + " " + texts[2]);
    const int beeps = host.beeps;
    EXPECT_FALSE(editor.applyForm(1, form, texts, 0));
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(step(1), before);
    EXPECT_EQ(editor.undoStack.size(), 1u);
  }
  // Fewer texts than rows: the rows left over keep their values.
  ASSERT_TRUE(editor.applyForm(1, form, {"5"}, 0));
  EXPECT_EQ(step(1).translate, (nv::V3{5, 4, 0}));
}

TEST_F(FormTest, TheResultModeAppliesToPushPullAndLoftOnly) {
  nvtest::rectangleSketch(editor);
  add(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 20));
  add(withDistance(3, nv::kFillet, 1));
  // The distance is typed back unchanged, so the mode is the only change.
  ASSERT_TRUE(editor.applyForm(2, editor.form(2), {"20"}, nv::kJoin));
  EXPECT_EQ(step(2).op, nv::kJoin);
  EXPECT_EQ(editor.form(2).result, nv::kJoin);
  const size_t snapshots = editor.undoStack.size();
  ASSERT_TRUE(editor.applyForm(3, editor.form(3), {"1"}, nv::kCut));
  EXPECT_EQ(step(3).op, 0);
  EXPECT_EQ(editor.undoStack.size(), snapshots);
  // Out of range: the mode stays.
  ASSERT_TRUE(editor.applyForm(2, editor.form(2), {"20"}, 4));
  // The call still returned true: a mode out of range is ignored, while a bad text refuses the
  // whole form.
  EXPECT_EQ(step(2).op, nv::kJoin);
}

TEST_F(FormTest, AFormLeftOpenOnADeletedOrReplacedStepWritesNothing) {
  add(nvtest::sketchStep(1, {rectangle(1, 0, 0, 10, 10), circle(2, 30, 0, 5)}));
  const nv::FormSpec form = editor.form(1);
  // The rectangle erased while the form was open: the circle is now first.
  nv::Feature erased = step(1);
  erased.sketch->shapes.erase(erased.sketch->shapes.begin());
  ASSERT_TRUE(editor.updateFeature(erased));
  const size_t snapshots = editor.undoStack.size();
  // The form has rows for width, height and radius, but the step now holds only the circle.
  // Writing by position would put the rectangle's numbers into the circle, so the form must be
  // refused, without a snapshot.
  EXPECT_FALSE(editor.applyForm(1, form, {"12", "12", "6"}, 0));
  EXPECT_EQ(step(1), erased);
  EXPECT_EQ(editor.undoStack.size(), snapshots);

  // Still the same drawn items: the form applies, and applies again.
  editor.undo();
  ASSERT_TRUE(editor.applyForm(1, form, {"12", "12", "6"}, 0));
  // The first apply changed the sizes, yet the same form still fits: what must match is the drawn
  // items, not their values.
  ASSERT_TRUE(editor.applyForm(1, form, {"12", "12", "7"}, 0));
  EXPECT_EQ(step(1).sketch->shapes[1].r, 7);

  // A step of another kind under the same id, then none at all.
  editor.model.setFeatures({withDistance(1, nv::kFillet, 1)});
  EXPECT_FALSE(editor.applyForm(1, form, {"12", "12", "6"}, 0));
  EXPECT_EQ(step(1).distance, 1);
  editor.deleteStep(1);
  EXPECT_FALSE(editor.applyForm(1, form, {"12", "12", "6"}, 0));
  EXPECT_TRUE(editor.model.features.empty());
}

// Every field is read as a length, the angle too: a unit converts it.
TEST_F(FormTest, TheAngleFieldReadsLengths) {
  add(nvtest::move(1, 2, {}, 90));
  ASSERT_TRUE(editor.applyForm(1, editor.form(1), {"1in"}, 0));
  // One inch is 25.4 mm, and that number becomes the angle.
  EXPECT_DOUBLE_EQ(step(1).angle, 25.4);
}

TEST_F(FormTest, SuppressingAStepRebuildsWithoutItAndKeepsItInTheFile) {
  nvtest::rectangleSketch(editor);
  add(nvtest::pushPull(2, nvtest::regionRef(editor.scene(), 1), 20));
  ASSERT_TRUE(editor.scene().bodyAt(2));
  editor.toggleSuppressed(2);
  EXPECT_TRUE(step(2).suppressed);
  EXPECT_TRUE(editor.form(2).suppressed);
  EXPECT_FALSE(editor.scene().bodyAt(2));
  // The file must carry the flag as well as the distance, or a suppressed step would come back
  // active or without its value.
  const std::string file = nv::saveModel(editor.model, {}, {});
  int nextId = 0;
  std::vector<nv::Feature> read;
  nv::loadModel(file, nextId, read, nullptr, nullptr);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[1].suppressed);
  EXPECT_EQ(read[1].distance, 20);

  editor.toggleSuppressed(2);
  EXPECT_TRUE(editor.scene().bodyAt(2));
  editor.toggleSuppressed(99);  // no such step: nothing
  EXPECT_EQ(editor.model.features.size(), 2u);
}

TEST_F(FormTest, TheNoteIsTheStepsBuildError) {
  // The empty reference gives the push/pull nothing to pull. The commit still succeeds, and the
  // failed build leaves an error under the step's id.
  add(nvtest::pushPull(1, {}, 20));
  ASSERT_TRUE(editor.model.errors.count(1));
  EXPECT_EQ(editor.form(1).note, editor.model.errors.at(1));
}

}  // namespace
