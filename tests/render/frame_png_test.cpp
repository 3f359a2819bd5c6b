#include "render_fixture.h"

#include "model/file_io.h"

#include <string>

namespace nvtest {

namespace {

using RenderPng = RenderTest;

// A frame with a bit of everything, for a person to look at: a box with a
// cylinder (a picked face, a picked edge), a sketch with a translucent
// push/pull ghost above it, a dashed guide on top and an endpoint marker,
// a second sketch and a red overlap.
TEST_F(RenderPng, WritesAFrameIntoTheBuildFolder) {
  boxWithCylinder(editor);
  editor.model.nextId = 5;
  const int plate = addRectangle(-70, -10, 40, 25);
  addRectangle(-20, -70, 25, 25);
  const int body = 2;
  nv::Preview& p = editor.preview;
  p.faceHighlights.push_back({body, false, 0, true});
  p.edgeHighlights.push_back({body, false, 3});
  p.ghosts.push_back({looseBox(-70, -10, 40, 25, 15), {0.3f, 0.55f, 1.0f, 0.35f}, {}, true});
  p.maskedRegions.insert(plate);
  p.overlaps.push_back(looseBox(30, 20, 20, 20, 10));
  nv::Guide guide;
  guide.points = {{0, 0, 20}, {40, 30, 20}};
  guide.dashed = true;
  guide.onTop = true;
  guide.width = 2;
  p.guides.push_back(guide);
  p.inference = nv::Inference{{40, 30, 20}, nv::InferenceKind::Endpoint, 0};

  const Frame frame = renderFrame();
  ASSERT_TRUE(writePng(frame, NV_FRAME_PNG)) << NV_FRAME_PNG;
  // A PNG of the frame's size: the signature, then the header's width and height.
  std::string bytes;
  ASSERT_TRUE(nv::readFile(NV_FRAME_PNG, bytes));
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto word = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(word(16), uint32_t(frame.width));
  EXPECT_EQ(word(20), uint32_t(frame.height));
}

}  // namespace
}  // namespace nvtest
