// The Loft tool between a 20 x 20 square on the ground (sketch 1) and a
// 10 x 10 square 20 mm above it (sketch 2).
#include "editor/form.h"
#include "editor_fixtures.h"
#include "solid_tool_fixture.h"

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

struct LoftTool : nvtest::SolidToolTest {
  void SetUp() override {
    SolidToolTest::SetUp();
    editor.setTool(kLoftTool);
  }

  std::shared_ptr<nv::Body> ghost() {
    return editor.preview.ghosts.empty() ? nullptr : editor.preview.ghosts[0].body;
  }
};

TEST_F(LoftTool, TwoParallelRegionsPreviewAndThenMakeTheStep) {
  build(twoSquares);
  EXPECT_EQ(tool().prompt, kFirstPrompt);
  click(kLow);
  EXPECT_EQ(tool().prompt, kSecondPrompt);
  // The same face twice does nothing.
  click(kLow);
  EXPECT_EQ(tool().prompt, kSecondPrompt);
  EXPECT_EQ(steps(), 2u);
  EXPECT_FALSE(ghost());
  ASSERT_EQ(editor.preview.faceHighlights.size(), 2u);
  EXPECT_TRUE(editor.preview.faceHighlights[0].strong);

  moveTo(kHigh);
  ASSERT_TRUE(ghost());
  EXPECT_EQ(editor.preview.ghosts[0].color, (nv::Rgba{0.55f, 0.65f, 0.95f, 0.45f}));
  // Frustum of 20 and 10 mm squares, 20 high.
  const double frustum = 20.0 / 3 * (400 + 100 + std::sqrt(400.0 * 100));
  EXPECT_NEAR(ghost()->volume(), frustum, 1e-3);
  // Previews name their faces with the tag "0".
  EXPECT_EQ(ghost()->faceName(0).rfind("0:", 0), 0u) << ghost()->faceName(0);

  // The pointer moving on the same pair reuses the kernel's answer.
  const std::shared_ptr<nv::Body> first = ghost();
  moveTo(kHighElsewhere);
  EXPECT_EQ(ghost(), first);

  EXPECT_FALSE(typed("5"));
  key(nv::KeyEvent::kReturn);
  EXPECT_EQ(tool().prompt, kSecondPrompt);

  click(kHigh);
  ASSERT_EQ(steps(), 3u);
  const nv::Feature& step = lastStep();
  EXPECT_EQ(step.kind, nv::kLoft);
  EXPECT_EQ(step.op, nv::kAuto);
  EXPECT_EQ(step.profile->owner, 1);
  EXPECT_TRUE(step.profile->sketch);
  EXPECT_EQ(step.profile2->owner, 2);
  EXPECT_EQ(step.profile2->name, editor.scene().sketches.at(2).profile->faceName(0));
  ASSERT_TRUE(editor.scene().bodyAt(3));
  EXPECT_NEAR(editor.scene().bodyAt(3)->volume(), frustum, 1e-3);
  EXPECT_EQ(tool().prompt, kFirstPrompt);
}

TEST_F(LoftTool, TheCachedPreviewIsDroppedWhenTheModelChanges) {
  build(twoSquares);
  click(kLow);
  moveTo(kHigh);
  const std::shared_ptr<nv::Body> before = ghost();
  ASSERT_TRUE(before);

  // The upper square made wider through its form: the same pair, a new loft.
  nv::FormSpec form = editor.form(2);
  ASSERT_TRUE(editor.applyForm(2, form, {"14", "10"}, 0));
  EXPECT_EQ(tool().prompt, kSecondPrompt);
  moveTo(kHigh);
  ASSERT_TRUE(ghost());
  EXPECT_NE(ghost(), before);
  EXPECT_GT(ghost()->volume(), before->volume() + 1);

  // Undo resets the tool; picking the pair again lofts anew.
  const std::shared_ptr<nv::Body> edited = ghost();
  editor.undo();
  EXPECT_EQ(tool().prompt, kFirstPrompt);
  click(kLow);
  moveTo(kHigh);
  ASSERT_TRUE(ghost());
  EXPECT_NE(ghost(), edited);
  EXPECT_NEAR(ghost()->volume(), before->volume(), 1e-6);
}

TEST_F(LoftTool, CurvedFacesAreNotProfiles) {
  build(nvtest::boxWithCylinder);
  const V3 side{20 + 5 * std::cos(-1.05), 15 + 5 * std::sin(-1.05), 25};
  moveTo(side);
  EXPECT_EQ(tool().cursor, 2);
  click(side);
  EXPECT_EQ(tool().prompt, kFirstPrompt);
  moveTo({20, 0, 10});
  EXPECT_EQ(tool().cursor, 1);
}

}  // namespace
