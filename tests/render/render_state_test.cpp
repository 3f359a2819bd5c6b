// The GL state a frame leaves behind, whatever the preview held: the view
// window draws nothing else, but the next frame and a snapshot rely on it.
#include "render_fixture.h"

namespace nvtest {
namespace {

using RenderState = RenderTest;

GLint integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// A preview that takes every drawing path: ghosts with and without a
// transform, translucent tints, highlights, overlaps, dashed guides on top
// and an outlined marker.
void fillPreview(nv::Editor& editor, int box, int sketch) {
  nv::Preview& p = editor.preview;
  nv::Transform shift;
  shift.m[9] = 50;
  p.ghosts.push_back({editor.scene().bodyAt(box), {0.3f, 0.5f, 0.9f, 0.4f}, shift, true});
  p.ghosts.push_back({editor.scene().bodyAt(box), {0.3f, 0.5f, 0.9f, 1}, std::nullopt, false});
  p.maskedRegions.insert(sketch);
  p.faceHighlights = {{box, false, 0, true}, {sketch, true, 0, false}};
  p.edgeHighlights = {{box, false, 0}, {sketch, true, 1}};
  p.overlaps.push_back(editor.scene().bodyAt(box));
  nv::Guide guide;
  guide.points = {{0, 0, 0}, {30, 30, 30}, {60, 0, 0}};
  guide.dashed = true;
  guide.onTop = true;
  p.guides.push_back(guide);
  p.inference = nv::Inference{{30, 30, 30}, nv::InferenceKind::OnEdge, 0};
}

TEST_F(RenderState, AFrameLeavesTheStateItPromises) {
  const int sketch = addRectangle(-40, -40, 30, 30);
  const int box = addBox(10, 10, 30, 20, 20);
  fillPreview(editor, box, sketch);
  glMatrixMode(GL_PROJECTION);
  glEnable(GL_CULL_FACE);
  // Logical 803 x 601 at scale 1.5 is 1204.5 x 901.5 device pixels.
  view().width = 803;
  view().height = 601;
  view().dpiScale = 1.5;
  view().render();

  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1205);
  EXPECT_EQ(viewport[3], 902);
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
  EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 1);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  for (GLenum off : {GL_CULL_FACE, GL_LIGHTING, GL_BLEND, GL_POLYGON_OFFSET_FILL, GL_LINE_STIPPLE,
                     GL_VERTEX_ARRAY, GL_NORMAL_ARRAY})
    EXPECT_FALSE(glIsEnabled(off)) << "0x" << std::hex << off;
}

TEST_F(RenderState, DashedGuidesRepeatTheirPatternTwicePerLogicalPixel) {
  nv::Guide guide;
  guide.points = {{0, 0, 0}, {10, 0, 0}};
  guide.dashed = true;
  editor.preview.guides = {guide};
  const std::pair<double, int> cases[] = {{1, 2}, {1.5, 3}, {0.4, 1}};
  for (const auto& [scale, factor] : cases) {
    view().dpiScale = scale;
    view().render();
    EXPECT_EQ(integer(GL_LINE_STIPPLE_REPEAT), factor) << scale;
    EXPECT_EQ(integer(GL_LINE_STIPPLE_PATTERN), 0x0F0F);
  }
}

}  // namespace
}  // namespace nvtest
