// The Loft tool between a 20 x 20 square on the ground (sketch 1) and a
// 10 x 10 square 20 mm above it (sketch 2).
#include "editor/form.h"
#include "editor_fixtures.h"
#include "tool_pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using nv::V3;

constexpr int kLoftTool = 13;
constexpr char kFirstPrompt[] = "Pick the first shape (a sketch region or a flat face).";
constexpr char kSecondPrompt[] = "Pick the second shape to loft to.";
const V3 kLow{2, 2, 0};      // on the ground square, not behind the upper one
const V3 kHigh{10, 10, 20};  // on the upper square
const V3 kHighElsewhere{12, 9, 20};

void twoSquares(nv::Editor& editor) {
  editor.model.addFeature(nvtest::rectSketch(1, 0, 0, 20, 20));
  nv::Plane above;
  above.origin = {0, 0, 20};
  editor.model.addFeature(nvtest::rectSketch(2, 5, 5, 10, 10, above));
}

struct LoftTest : nvtest::ToolTest {
  LoftTest() : ToolTest(kLoftTool) { build(twoSquares); }

  std::shared_ptr<nv::Body> ghost() {
    return editor.preview.ghosts.empty() ? nullptr : editor.preview.ghosts[0].body;
  }
};

TEST(LoftTool, TwoParallelRegionsPreviewAndThenMakeTheStep) {
  LoftTest t;
  EXPECT_EQ(t.tool().prompt, kFirstPrompt);
  t.click(kLow);
  EXPECT_EQ(t.tool().prompt, kSecondPrompt);
  // The same face twice does nothing.
  t.click(kLow);
  EXPECT_EQ(t.tool().prompt, kSecondPrompt);
  EXPECT_EQ(t.steps(), 2u);
  EXPECT_FALSE(t.ghost());
  ASSERT_EQ(t.editor.preview.faceHighlights.size(), 2u);
  EXPECT_TRUE(t.editor.preview.faceHighlights[0].strong);

  t.hover(kHigh);
  ASSERT_TRUE(t.ghost());
  EXPECT_EQ(t.editor.preview.ghosts[0].color, (nv::Rgba{0.55f, 0.65f, 0.95f, 0.45f}));
  // Frustum of 20 and 10 mm squares, 20 high.
  const double frustum = 20.0 / 3 * (400 + 100 + std::sqrt(400.0 * 100));
  EXPECT_NEAR(t.ghost()->volume(), frustum, 1e-3);
  // Previews name their faces with the tag "0".
  EXPECT_EQ(t.ghost()->faceName(0).rfind("0:", 0), 0u) << t.ghost()->faceName(0);

  // The pointer moving on the same pair reuses the kernel's answer.
  const std::shared_ptr<nv::Body> first = t.ghost();
  t.hover(kHighElsewhere);
  EXPECT_EQ(t.ghost(), first);

  EXPECT_FALSE(t.type("5"));
  t.key(nv::KeyEvent::kReturn);
  EXPECT_EQ(t.tool().prompt, kSecondPrompt);

  t.click(kHigh);
  ASSERT_EQ(t.steps(), 3u);
  const nv::Feature& step = t.lastStep();
  EXPECT_EQ(step.kind, nv::kLoft);
  EXPECT_EQ(step.op, nv::kAuto);
  EXPECT_EQ(step.profile->owner, 1);
  EXPECT_TRUE(step.profile->sketch);
  EXPECT_EQ(step.profile2->owner, 2);
  EXPECT_EQ(step.profile2->name, t.editor.scene().sketches.at(2).profile->faceName(0));
  ASSERT_TRUE(t.editor.scene().bodyAt(3));
  EXPECT_NEAR(t.editor.scene().bodyAt(3)->volume(), frustum, 1e-3);
  EXPECT_EQ(t.tool().prompt, kFirstPrompt);
}

TEST(LoftTool, TheCachedPreviewIsDroppedWhenTheModelChanges) {
  LoftTest t;
  t.click(kLow);
  t.hover(kHigh);
  const std::shared_ptr<nv::Body> before = t.ghost();
  ASSERT_TRUE(before);

  // The upper square made wider through its form: the same pair, a new loft.
  nv::FormSpec form = t.editor.form(2);
  ASSERT_TRUE(t.editor.applyForm(2, form, {"14", "10"}, 0));
  EXPECT_EQ(t.tool().prompt, kSecondPrompt);
  t.hover(kHigh);
  ASSERT_TRUE(t.ghost());
  EXPECT_NE(t.ghost(), before);
  EXPECT_GT(t.ghost()->volume(), before->volume() + 1);

  // Undo resets the tool; picking the pair again lofts anew.
  const std::shared_ptr<nv::Body> edited = t.ghost();
  t.editor.undo();
  EXPECT_EQ(t.tool().prompt, kFirstPrompt);
  t.click(kLow);
  t.hover(kHigh);
  ASSERT_TRUE(t.ghost());
  EXPECT_NE(t.ghost(), edited);
  EXPECT_NEAR(t.ghost()->volume(), before->volume(), 1e-6);
}

TEST(LoftTool, CurvedFacesAreNotProfiles) {
  nvtest::ToolTest t(kLoftTool);
  t.build(nvtest::boxWithCylinder);
  const V3 side{20 + 5 * std::cos(-1.05), 15 + 5 * std::sin(-1.05), 25};
  t.hover(side);
  EXPECT_EQ(t.tool().cursor, 2);
  t.click(side);
  EXPECT_EQ(t.tool().prompt, kFirstPrompt);
  t.hover({20, 0, 10});
  EXPECT_EQ(t.tool().cursor, 1);
}

}  // namespace
