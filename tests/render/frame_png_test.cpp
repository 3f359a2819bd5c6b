#include "render_fixture.h"

namespace nvtest {
namespace {

using RenderPng = RenderTest;

// A frame with a bit of everything, for a person to look at.
TEST_F(RenderPng, WritesAFrameIntoTheBuildFolder) {
  const int box = addBox(10, 10, 40, 30, 20);
  const int plate = addRectangle(-70, -10, 40, 25);
  addRectangle(-20, -70, 25, 25);
  nv::Preview& p = editor.preview;
  p.faceHighlights.push_back({box, false, 0, true});
  p.edgeHighlights.push_back({plate, true, 0});
  nv::Guide guide;
  guide.points = {{10, 10, 20}, {50, 40, 20}};
  guide.dashed = true;
  guide.width = 2;
  p.guides.push_back(guide);
  p.inference = nv::Inference{{50, 40, 20}, nv::InferenceKind::Endpoint, 0};

  const Frame frame = renderFrame();
  EXPECT_TRUE(writePng(frame, NV_FRAME_PNG)) << NV_FRAME_PNG;
}

}  // namespace
}  // namespace nvtest
