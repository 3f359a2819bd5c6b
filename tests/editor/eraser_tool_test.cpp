// The eraser tool driven through the editor on the fixed camera.
#include "model/step_fixtures.h"
#include "user_fixture.h"

#include <gtest/gtest.h>

namespace {

// The box (body 2, from (0, 0, 0) to (40, 30, 20)) and beside it sketch 3,
// a 20 x 20 square on the ground that nothing has used.
struct EraserTool : nvtest::UserTest {
  void SetUp() override {
    UserTest::SetUp();
    nvtest::box(editor);
    editor.model.addFeature(nvtest::rectSketch(3, 60, 0, 20, 20));
    editor.setTool(1);
  }
};

TEST_F(EraserTool, HoverShowsAndClickRemovesWhatIsUnderThePointer) {
  enum Change { kNothing, kBodyDeleted, kSketchErased };
  struct Case {
    const char* what;
    nv::V3 at;
    int highlights;  // -1: every edge of the box
    Change change;
  };
  const Case cases[] = {
      {"inside the sketch region", {70, 10, 0}, 0, kNothing},
      {"empty space", {-40, -40, 0}, 0, kNothing},
      {"the solid's top face", {20, 15, 20}, -1, kBodyDeleted},
      {"the solid, 1 mm from its edge", {20, 1, 20}, -1, kBodyDeleted},
      {"a sketch line", {70, 0, 0}, 1, kSketchErased},
  };
  const std::vector<nv::Feature> before = editor.model.features;
  const int boxEdges = editor.scene().bodyAt(2)->edgeCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.model.setFeatures(before);
    moveTo(c.at);
    const std::vector<nv::EdgeHighlight>& shown = tool().preview.edgeHighlights;
    ASSERT_EQ(shown.size(), static_cast<size_t>(c.highlights < 0 ? boxEdges : c.highlights));
    if (c.highlights == 1) {
      EXPECT_TRUE(shown[0].isRegion);
    }
    const int nextId = editor.model.nextId;
    click(c.at);
    EXPECT_EQ(host.beeps, 0);
    const std::vector<nv::Feature>& after = editor.model.features;
    switch (c.change) {
      case kNothing:
        EXPECT_EQ(after, before);
        break;
      case kBodyDeleted:
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back().id, nextId);
        EXPECT_EQ(after.back().kind, nv::kDeleteBody);
        EXPECT_EQ(after.back().target, 2);
        EXPECT_FALSE(after.back().targetIsSketch);
        break;
      case kSketchErased:
        // The only shape of the last sketch step: the step goes.
        EXPECT_EQ(after, std::vector<nv::Feature>(before.begin(), before.end() - 1));
        break;
    }
  }
}

}  // namespace
