// One frame of the 3-D view: background, solids, sketch regions, the tool's
// preview, the fit-check overlaps, the axes, guides and the inferred point.
#include "editor/editor.h"
#include "editor/render_draw.h"
#include "editor/render_view_start.h"

#include <GL/gl.h>

#include <cmath>

namespace nv {
namespace {

const Rgba kSolidColor{0.93f, 0.93f, 0.91f, 1};
const Rgba kRegionColor{0.86f, 0.88f, 0.93f, 1};
const Rgba kEdgeColor{0, 0, 0, 1};
const Rgba kGhostEdgeColor{0, 0, 0, 0.8f};
const Rgba kStrongTint{0.1f, 0.35f, 1.0f, 0.4f};
const Rgba kHoverTint{0.1f, 0.35f, 1.0f, 0.22f};
const Rgba kEdgeHighlightColor{0.05f, 0.3f, 1.0f, 1};
const Rgba kOverlapColor{0.9f, 0.1f, 0.1f, 0.55f};
const Rgba kOverlapEdgeColor{0.7f, 0, 0, 1};

// Camera matrices are row-major for column vectors; OpenGL reads columns.
void multTransposed(const Mat4& m) {
  // Element (r, c) sits at m[4 * r + c] and moves to columns[4 * c + r]: the x translation, m[3],
  // ends up in columns[12]. The result multiplies the current matrix, so it acts on vertices
  // before what is already there.
  GLdouble columns[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) columns[4 * c + r] = m[4 * r + c];
  glMultMatrixd(columns);
}

void loadTransposed(const Mat4& m) {
  glLoadIdentity();
  multTransposed(m);
}

// A Transform keeps its 3x3 part row by row in m[0] to m[8] and its translation in m[9] to m[11].
// Here each translation entry closes its row, so m[9] lands at index 3.
Mat4 transformMatrix(const Transform& t) {
  const double* m = t.m;
  return {m[0], m[1], m[2], m[9], m[3], m[4], m[5], m[10],
          m[6], m[7], m[8], m[11], 0, 0, 0, 1};
}

// The region body of a built sketch, or null.
const Body* regionBody(const ModelState& state, int id) {
  auto it = state.sketches.find(id);
  return it == state.sketches.end() ? nullptr : it->second.profile.get();
}

// The body a highlight names: a solid, or the region body of a sketch.
const Body* highlightBody(const ModelState& state, int owner, bool isRegion) {
  return isRegion ? regionBody(state, owner) : state.bodyAt(owner).get();
}

bool allFacesConsumed(const ModelState& state, int id, const Body& region) {
  const int faces = region.faceCount();
  // Without this the loop would pass for a region body with no faces, and the sketch's outline
  // would vanish as if its regions had been pushed.
  if (faces == 0) return false;
  for (int i = 0; i < faces; ++i)
    if (!state.hasFaceName(id, region.faceName(i))) return false;
  return true;
}

}  // namespace

void View::render() {
  if (!editor) return;
  const Editor& ed = *editor;
  const ModelState& state = ed.scene();
  const Preview& preview = ed.preview;
  const float scale = static_cast<float>(dpiScale);
  auto visible = [&](int id, bool sketch) {
    const std::set<int>& masked = sketch ? preview.maskedRegions : preview.maskedBodies;
    return !masked.count(id) && isVisible(id, sketch);
  };

  // Width and height are logical pixels: 801 at a scale of 1.25 is 1001.25, rounded to 1001 device
  // pixels.
  glViewport(0, 0, static_cast<GLsizei>(std::lround(width * dpiScale)),
             static_cast<GLsizei>(std::lround(height * dpiScale)));
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackground();

  glMatrixMode(GL_PROJECTION);
  loadTransposed(projectionMatrix());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // OpenGL transforms a light's position by the modelview matrix current at the call. With the
  // view matrix multiplied in first, the lights would stay fixed to the model and no longer to the
  // eye.
  setupLights();
  multTransposed(viewMatrix());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_MULTISAMPLE);

  const ViewStart start(*this);
  for (int id : state.bodyOrder) {
    const Body* body = visible(id, false) ? state.bodyAt(id).get() : nullptr;
    if (!body) continue;
    V3 min, max;
    body->bounds(min, max);
    drawSolid(body->mesh(), kSolidColor, !start.mayStartIn(min, max));
  }

  glDisable(GL_CULL_FACE);
  for (int id : state.sketchOrder) {
    const Body* region = visible(id, true) ? regionBody(state, id) : nullptr;
    if (!region) continue;
    const int faces = region->faceCount();
    // Faces are tested one by one: if a sketch has three and the state holds the name of the
    // second, the first and third are still filled.
    for (int i = 0; i < faces; ++i)
      if (!state.hasFaceName(id, region->faceName(i)))
        drawMesh(region->mesh(), kRegionColor, i, true);
  }

  for (const Ghost& ghost : preview.ghosts) {
    const BodyMesh* mesh = ghost.displayMesh();
    if (!mesh) continue;
    if (ghost.transform) {
      glPushMatrix();
      multTransposed(transformMatrix(*ghost.transform));
    }
    drawMesh(*mesh, ghost.color, -1, true);
    if (ghost.edges) drawEdges(*mesh, kGhostEdgeColor, scale, -1);
    if (ghost.transform) glPopMatrix();
  }

  // Tints leave the depth buffer alone. They are pulled towards the viewer, so their depth, if
  // stored, could hide the edges drawn next.
  glDepthMask(GL_FALSE);
  for (const FaceHighlight& h : preview.faceHighlights) {
    if (const Body* body = highlightBody(state, h.owner, h.isRegion))
      drawMesh(body->mesh(), h.strong ? kStrongTint : kHoverTint, h.face, false);
  }
  glDepthMask(GL_TRUE);

  for (int id : state.bodyOrder) {
    const Body* body = visible(id, false) ? state.bodyAt(id).get() : nullptr;
    if (body) drawEdges(body->mesh(), kEdgeColor, scale, -1);
  }

  // An empty optional differs from every id, so with no last sketch each fully consumed one is
  // skipped below.
  const std::optional<int> lastSketch = ed.lastSketch();
  for (int id : state.sketchOrder) {
    const Body* region = visible(id, true) ? regionBody(state, id) : nullptr;
    if (!region) continue;
    // A sketch whose regions were all pushed is gone from view, except the
    // last one drawn, so the user can go on from its outline.
    if (allFacesConsumed(state, id, *region) && lastSketch != id) continue;
    drawEdges(region->mesh(), kEdgeColor, scale, -1);
  }

  for (const EdgeHighlight& h : preview.edgeHighlights) {
    const Body* body = highlightBody(state, h.owner, h.isRegion);
    if (!body) continue;
    glDepthFunc(GL_ALWAYS);
    drawEdges(body->mesh(), kEdgeHighlightColor, 2.5f * scale, h.edge);
    glDepthFunc(GL_LEQUAL);
  }

  if (!preview.overlaps.empty()) {
    // Overlaps lie inside solids, so they ignore depth. They do not write it either, which leaves
    // the axes and guides to be tested against the real scene.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    for (const std::shared_ptr<Body>& body : preview.overlaps) {
      if (!body) continue;
      drawMesh(body->mesh(), kOverlapColor, -1, true);
      drawEdges(body->mesh(), kOverlapEdgeColor, 1.5f * scale, -1);
    }
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
  }

  drawAxes(scale);
  for (const Guide& guide : preview.guides) drawGuide(guide, scale);
  // The marker comes last so that no axis or guide is painted over it.
  drawInference(preview.inference, scale);
}

}  // namespace nv
