// The tape measure driven through the editor on the fixed camera.
#include "model/number_text.h"
#include "user_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kTapeTool = 9;

struct TapeTool : nvtest::UserTest {
  void SetUp() override {
    UserTest::SetUp();
    editor.setTool(kTapeTool);
  }

  // Gives an empty string when the view shows no tip, so tests can compare text directly.
  std::string tip() {
    std::string text;
    nv::V2 anchor;
    return editor.view.tipText(text, anchor) ? text : "";
  }
};

TEST_F(TapeTool, CornersOfA30By40RectangleAre50Apart) {
  nvtest::rectangleSketch(editor);  // 40 x 30 from the origin
  click({0, 0, 0});
  moveTo({40, 30, 0});
  EXPECT_EQ(tool().valueText, "50");
  EXPECT_EQ(tip(), "Endpoint");
  ASSERT_EQ(tool().preview.guides.size(), 1u);
  EXPECT_TRUE(tool().preview.guides[0].dashed);
  click({40, 30, 0});
  // The second click ends the measurement: the guide goes at once, the value stays.
  EXPECT_TRUE(tool().preview.guides.empty());
  EXPECT_EQ(tool().valueText, "50");  // kept after the measurement ends
  // Measuring adds no step and leaves the document unchanged.
  EXPECT_TRUE(editor.model.features.size() == 1u && !editor.dirty);
}

// Away from any corner the tip carries the distance, here from a 30-40-50 triangle, where a snap
// would show its name.
TEST_F(TapeTool, OnTheGroundTheTipShowsTheDistance) {
  click({0, 0, 0});
  moveTo({-30, -40, 0});
  ASSERT_TRUE(tool().preview.inference);
  EXPECT_EQ(tool().preview.inference->kind, nv::InferenceKind::OnPlane);
  EXPECT_EQ(tip(), "50 mm");
}

// The pointer moves to y = 25, but the lock keeps the point on the line y = 10. Its x depends on
// how the camera projects the pointer onto that line, so the expected length is computed from the
// inferred point.
TEST_F(TapeTool, RightArrowMeasuresAlongX) {
  click({10, 10, 0});
  key(nv::KeyEvent::kRight);
  moveTo({30, 25, 0});
  ASSERT_TRUE(tool().preview.inference);
  const nv::Inference& i = *tool().preview.inference;
  EXPECT_EQ(i.kind, nv::InferenceKind::OnAxis);
  EXPECT_NEAR(i.point.y, 10, 1e-9);
  EXPECT_NEAR(i.point.z, 0, 1e-9);
  EXPECT_EQ(tool().valueText, nv::formatNumber(i.point.x - 10));
  EXPECT_EQ(tool().preview.guides.at(0).color, nv::axisColors[0]);
}

// The third click begins a new measurement at its own point, hence "0" and not the distance from
// the second.
TEST_F(TapeTool, AThirdClickStartsAgainTypingBeepsEscapeClears) {
  click({10, 10, 0});
  click({20, 10, 0});
  click({-20, 10, 0});
  EXPECT_EQ(tool().valueText, "0");
  type("5");
  EXPECT_EQ(host.beeps, 1);
  key(nv::KeyEvent::kEscape);
  EXPECT_EQ(tool().valueText, "");
  moveTo({0, 10, 0});
  EXPECT_TRUE(tool().preview.guides.empty());
}

}  // namespace
