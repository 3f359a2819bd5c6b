// The arc tool driven through the editor on the fixed camera.
#include "user_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int kArcTool = 3;
// Compared with the tool's prompt as a whole, so a change of wording there has to be made here
// too.
const char* const kEndPrompt = "Select end point of the arc, or type its length.";
const char* const kBulgePrompt = "Move to set the bulge and click, or type the bulge distance.";

// A chord of 20 from the world origin along +X; positive bulges go to +Y.
struct ArcTool : nvtest::UserTest {
  const nv::V3 start{0, 0, 0}, end{20, 0, 0};

  // Runs before each test, so each one begins with the arc tool waiting for its start point.
  void SetUp() override {
    UserTest::SetUp();
    editor.setTool(kArcTool);
  }

  // A failed ASSERT leaves only this helper, not the test that called it.
  void chord() {
    click(start);
    click(end);
    ASSERT_EQ(tool().prompt, kBulgePrompt);
  }

  // The committed arc's start, end and peak in plane coordinates.
  const std::vector<nv::P2>& arcPoints() {
    // at() throws when nothing was committed, which fails the test. The reference returned points
    // into the model, so it must be read before the features change.
    const nv::Shape2D& s = shapesOf(editor.model.features.at(0).id).at(0);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(s.kind, nv::kArc);
    return s.pts;
  }
};

// The chord is 20, so a half circle has a bulge of 10. The cases put the edge of the snap between
// 0.3 and 0.5 away from 10, on both sides, and show that a negative bulge keeps its sign.
TEST_F(ArcTool, BulgeNearHalfTheChordSnapsToAHalfCircle) {
  struct Case {
    double pointer;  // bulge the pointer gives
    double bulge;    // bulge committed
    bool snapped;
  };
  const Case cases[] = {
      {9.5, 9.5, false}, {9.7, 10, true},   {10.3, 10, true},     {10.5, 10.5, false},
      {-9.8, -10, true}, {4, 4, false},     {14, 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    // Clears the arc of the previous case, so that features.at(0) is the one drawn now. The tool
    // is not taken again: after a commit it has to be ready for a new start point.
    editor.model.setFeatures({});
    chord();
    moveTo({10, c.pointer, 0});
    EXPECT_EQ(tool().preview.tipLabel, c.snapped ? "Half Circle" : "");
    ASSERT_EQ(tool().preview.guides.size(), 1u);
    const std::vector<nv::V3>& guide = tool().preview.guides[0].points;
    // 49 points make 48 segments, so index 24 is the middle of the arc.
    ASSERT_EQ(guide.size(), 49u);
    nvtest::expectNear(guide.front(), start);
    nvtest::expectNear(guide.back(), end);
    nvtest::expectNear(guide[24], {10, c.bulge, 0}, 1e-6);  // through the peak
    click({10, c.pointer, 0});
    const std::vector<nv::P2>& pts = arcPoints();
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[1].x, 20, 1e-9);
    EXPECT_NEAR(pts[2].x, 10, 1e-9);
    EXPECT_NEAR(pts[2].y, c.bulge, 1e-6);
  }
}

// With no bulge the guide is just the two ends of the chord. The click is refused and the tool
// keeps waiting for a bulge.
TEST_F(ArcTool, ABulgeOfZeroDrawsTheChordAndCommitsNothing) {
  chord();
  moveTo({10, 0, 0});
  ASSERT_EQ(tool().preview.guides.size(), 1u);
  EXPECT_EQ(tool().preview.guides[0].points.size(), 2u);
  click({10, 0, 0});
  EXPECT_TRUE(editor.model.features.empty());
  EXPECT_EQ(tool().label, "Bulge");
}

TEST_F(ArcTool, AnEndOnTheStartIsIgnored) {
  click(start);
  click(start);
  EXPECT_EQ(tool().label, "Length");
  EXPECT_EQ(tool().prompt, kEndPrompt);
}

// A typed length runs from the start towards the pointer, and a negative one runs away from it:
// -30 with the pointer on +Y ends at y -30. A refused text beeps once and leaves the tool asking
// for the length.
TEST_F(ArcTool, TypedChord) {
  struct Case {
    const char* text;
    nv::V3 pointer;
    bool accepted;
    nv::V3 endAt;
  };
  const Case cases[] = {
      {"30", {40, 0, 0}, true, {30, 0, 0}},
      {"-30", {0, 40, 0}, true, {0, -30, 0}},
      {"0", {40, 0, 0}, false, {}},        // a chord too short to make an arc
      {"5e-7", {40, 0, 0}, false, {}},
      {"30", start, false, {}},            // no direction
      {"nan", {40, 0, 0}, false, {}},
      {"far", {40, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A refused case leaves its start point picked, so the tool is taken afresh each time.
    editor.setTool(kArcTool);
    editor.model.setFeatures({});
    host.beeps = 0;
    click(start);
    moveTo(c.pointer);
    type(c.text);
    EXPECT_EQ(host.beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(tool().label, c.accepted ? "Bulge" : "Length");
    if (!c.accepted) continue;
    // The end can be read only from a committed arc, so a bulge is typed to finish it.
    type("5");
    const std::vector<nv::P2>& pts = arcPoints();
    EXPECT_NEAR(pts.at(1).x, c.endAt.x, 1e-9);
    EXPECT_NEAR(pts.at(1).y, c.endAt.y, 1e-9);
  }
}

// The pointer gives a typed length its direction, so once it has left the view the text is
// refused.
TEST_F(ArcTool, TypedChordNeedsThePointerInTheView) {
  click(start);
  moveTo({40, 0, 0});
  editor.mouseLeave();
  type("30");
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(tool().label, "Length");
}

// The pointer gives the side and the text the size: 5 with the pointer at -3 commits -5. A typed 0
// commits nothing, yet does not beep.
TEST_F(ArcTool, TypedBulgeGoesToThePointersSide) {
  struct Case {
    const char* text;
    double pointer;
    double bulge;  // 0: nothing committed
  };
  const Case cases[] = {{"5", -3, -5}, {"5", 3, 5}, {"0", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.pointer);
    editor.model.setFeatures({});
    editor.setTool(kArcTool);
    chord();
    moveTo({10, c.pointer, 0});
    type(c.text);
    EXPECT_EQ(host.beeps, 0);
    if (c.bulge == 0) {
      EXPECT_TRUE(editor.model.features.empty());
      continue;
    }
    EXPECT_NEAR(arcPoints().at(2).y, c.bulge, 1e-9);
  }
}

// The click at y 15 must still end the chord at y 0. The bulge then reaches y 3, so the hold on
// the axis no longer applies to it.
TEST_F(ArcTool, RightArrowHoldsTheEndToXButNotTheBulge) {
  click(start);
  key(nv::KeyEvent::kRight);
  click({20, 15, 0});
  moveTo({10, 3, 0});
  EXPECT_EQ(tool().valueText, "3");
  click({10, 3, 0});
  const std::vector<nv::P2>& pts = arcPoints();
  EXPECT_GT(pts.at(1).x, 1);
  EXPECT_NEAR(pts.at(1).y, 0, 1e-9);
  EXPECT_NEAR(pts.at(2).y, 3, 1e-6);
}

}  // namespace
