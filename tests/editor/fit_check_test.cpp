/*
 * Covers the fit check from its wording to its effect on the editor. The text tests call
 * formatVolume and fitCheckText directly with chosen numbers; the FitCheck tests build cubes in an
 * editor, call checkFit and read the outcome from message, fitMessage, fit and preview. The cubes
 * are set out along X, so gaps and overlap volumes can be worked out by hand.
 */
#include "command_fixtures.h"
#include "editor/fit_check.h"
#include "expect_v3.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

// An infinite gap means that no gap was measured; fitCheckText then says nothing of touching or
// distance.
const double kNone = INFINITY;

TEST(FitCheckText, VolumesTakeTheirDecimalsBySize) {
  // Decimals drop as the volume grows: none at 100, one from 1, three below 1. 99.94 rounds to
  // 99.9 and keeps its decimal.
  const std::pair<double, const char*> cases[] = {
      {150.4, "150 mm³"}, {100, "100 mm³"}, {99.94, "99.9 mm³"}, {1, "1.0 mm³"},
      {15, "15.0 mm³"},  {0.5, "0.500 mm³"}, {0.9994, "0.999 mm³"}, {0, "0.000 mm³"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(nv::formatVolume(v), text) << v;
}

TEST(FitCheckText, VolumesKeepTheirPointInACommaLocale) {
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(",")) {
      comma = true;
      break;
    }
  }
  // The text is made while the comma locale is set and compared only after the reset, so neither
  // the skip nor a failed check leaves the locale changed for later tests.
  const std::string text = nv::formatVolume(2.25);
  std::setlocale(LC_ALL, "C");
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(text, "2.2 mm³");
}

TEST(FitCheckText, MessageFollowsOverlapsGapAndFailures) {
  struct Case {
    int overlaps;
    double volume, gap;
    int failures;
    const char* text;
  };
  // A gap is mentioned only without overlaps: the third case has a gap of 3 and still reports just
  // the volume. When pairs failed and no gap was measured, the text does not claim "No overlap."
  const Case cases[] = {
      {1, 1, kNone, 0, "The parts overlap by 1.0 mm³, shown in red."},
      {2, 15, kNone, 0, "2 overlaps, 15.0 mm³ in all, shown in red."},
      {1, 150.4, 3, 1, "The parts overlap by 150 mm³, shown in red. One pair could not be checked."},
      {0, 0, kNone, 0, "No overlap."},
      {0, 0, kNone, 1, "One pair could not be checked."},
      {0, 0, kNone, 3, "3 pairs could not be checked."},
      {0, 0, 0, 0, "No overlap. The parts touch."},
      {0, 0, 9.9e-5, 0, "No overlap. The parts touch."},
      {0, 0, 2.5, 0, "No overlap. Closest gap 2.5 mm (dashed line)."},
      {0, 0, 3, 1, "No overlap. Closest gap 3 mm (dashed line). One pair could not be checked."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nv::fitCheckText(c.overlaps, c.volume, c.gap, c.failures), c.text);
  }
}

struct FitCheck : nvtest::EditorTest {};

TEST_F(FitCheck, AGapIsMeasuredAndDrawnAsADashedLine) {
  // The cubes are 10 wide, so the facing sides lie at x = 10 and x = 12.5, where the line must
  // end.
  nvtest::twoCubes(editor, 2.5);
  editor.checkFit({});
  EXPECT_EQ(editor.message, "No overlap. Closest gap 2.5 mm (dashed line).");
  EXPECT_EQ(editor.fitMessage, editor.message);
  ASSERT_TRUE(editor.fit && editor.fit->gap);
  const nv::Guide& line = *editor.fit->gap;
  ASSERT_EQ(line.points.size(), 2u);
  EXPECT_NEAR(line.points[0].x, 10, 1e-6);
  EXPECT_NEAR(line.points[1].x, 12.5, 1e-6);
  EXPECT_EQ(line.color, (nv::Rgba{0, 0, 0, 1}));
  EXPECT_EQ(line.width, 2);
  EXPECT_TRUE(line.dashed && line.onTop);
  ASSERT_EQ(editor.preview.guides.size(), 1u);
  // The message stays: no timer is set.
  EXPECT_EQ(host.count("after 4.000000"), 0);
}

TEST_F(FitCheck, FacesTouchingGiveNoLine) {
  nvtest::twoCubes(editor, 0);
  editor.checkFit({});
  EXPECT_EQ(editor.message, "No overlap. The parts touch.");
  ASSERT_TRUE(editor.fit);
  // Touching still gives a result, but a gap of zero has no length to draw.
  EXPECT_FALSE(editor.fit->gap);
  EXPECT_TRUE(editor.fit->overlaps.empty());
}

TEST_F(FitCheck, OverlapsAreMeasuredAndSummed) {
  // A [0, 10], B [9.9, 19.9] and C [19.4, 29.4] along X: 10 and 50 mm³.
  nvtest::cubeAt(editor, 1, 0, 0);
  // B reaches 0.1 into A over a 10 by 10 face, which makes 10 mm³; C reaches 19.9 − 19.4 = 0.5
  // into B, which makes 50. A and C do not meet.
  nvtest::cubeAt(editor, 3, 9.9, 0);
  editor.checkFit({2, 4});
  EXPECT_EQ(editor.message, "The parts overlap by 10.0 mm³, shown in red.");
  nvtest::cubeAt(editor, 5, 19.4, 0);
  editor.checkFit({});
  EXPECT_EQ(editor.message, "2 overlaps, 60.0 mm³ in all, shown in red.");
  ASSERT_TRUE(editor.fit);
  EXPECT_NEAR(editor.fit->volume, 60, 1e-6);
  EXPECT_EQ(editor.preview.overlaps.size(), 2u);
}

TEST_F(FitCheck, TargetsChooseThePairsAndHiddenBodiesStayOut) {
  // A [0, 10] alone; B [20, 30] and C [25, 35] overlap.
  nvtest::cubeAt(editor, 1, 0, 0);
  nvtest::cubeAt(editor, 3, 20, 0);
  nvtest::cubeAt(editor, 5, 25, 0);
  struct Case {
    const char* name;
    std::set<int> hidden;
    std::vector<nv::SelectionItem> selection;
    std::vector<int> ids;
    const char* text;
  };
  // B and C share 5 × 10 × 10 = 500 mm³, and A ends 10 short of B. Choosing A leaves out the pair
  // of B and C, so their overlap goes unreported. When the only given id is hidden, the check
  // falls back to the visible bodies.
  const Case cases[] = {
      {"all", {}, {}, {}, "The parts overlap by 500 mm³, shown in red."},
      {"A selected: only its pairs", {}, {whole(2)}, {}, "No overlap. Closest gap 10 mm (dashed line)."},
      {"given A wins over the selection", {}, {whole(4)}, {2}, "No overlap. Closest gap 10 mm (dashed line)."},
      {"a hidden given id is dropped", {2}, {}, {2}, "The parts overlap by 500 mm³, shown in red."},
      {"one visible solid", {4, 6}, {}, {}, "The fit check needs two solid objects in view."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.hiddenBodies = c.hidden;
    editor.selection = c.selection;
    editor.checkFit(c.ids);
    EXPECT_EQ(editor.message, c.text);
  }
  // The last case leaves one solid in view; a check that cannot run also clears the result of the
  // run before.
  EXPECT_FALSE(editor.fit);
}

TEST_F(FitCheck, AnEditAHideOrEscapeDropsTheResultAndItsMessage) {
  struct Case {
    const char* name;
    std::function<void(nv::Editor&)> change;
  };
  // The edit goes straight to the model, past the undo history, and must still drop the result.
  // None of the changes moves a cube, so the next round can check the same gap again.
  const Case cases[] = {
      {"edit", [](nv::Editor& e) { e.model.addFeature(nvtest::rectSketch(9, 50, 50, 5, 5)); }},
      {"hide", [](nv::Editor& e) { e.hide({}, {1}); }},
      {"escape", [](nv::Editor& e) {
         e.keyDown(nvtest::key(nv::KeyEvent::kText, "5"));
         e.keyDown(nvtest::key(nv::KeyEvent::kEscape));
         EXPECT_TRUE(e.fit) << "the first Escape only empties the typed text";
         e.keyDown(nvtest::key(nv::KeyEvent::kEscape));
       }},
  };
  nvtest::twoCubes(editor, 2.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.checkFit({});
    ASSERT_TRUE(editor.fit);
    c.change(editor);
    EXPECT_FALSE(editor.fit);
    EXPECT_TRUE(editor.fitMessage.empty());
    EXPECT_NE(editor.message, "No overlap. Closest gap 2.5 mm (dashed line).");
    EXPECT_TRUE(editor.preview.guides.empty());
  }
}

}  // namespace
