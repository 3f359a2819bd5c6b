/*
 * Turns display meshes and guides into OpenGL calls, on top of a background gradient and a light
 * setup that the frame issues first. Solids go through drawSolid, which wraps drawMesh in culling
 * and one-sided lighting when the mesh and the viewpoint allow it. The lights must be set up
 * before a lit draw, because drawMesh merely toggles lighting and its colour reaches the material
 * through the tracking enabled there. Meshes and edges share one rule for blending translucent
 * colours and switch blending off when done.
 */
#include "editor/render_draw.h"

#include <GL/gl.h>

#include <algorithm>

namespace nv {
namespace {

// Four bits on, four off, each repeated by the stipple factor: at scale 1 the factor is 2, giving
// dashes and gaps of 8 pixels.
const GLushort kDashPattern = 0x0F0F;

void blendWhenTranslucent(const Rgba& color) {
  if (color[3] >= 1) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

void drawBackground() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // With the depth test off OpenGL writes no depth either, so the scene is tested against the
  // cleared buffer and not against this quad.
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUADS);
  glColor3f(0.98f, 0.98f, 0.98f);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glColor3f(0.8f, 0.88f, 0.95f);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
}

void setupLights() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glEnable(GL_NORMALIZE);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

  const GLfloat position0[] = {0.35f, 0.6f, 1.0f, 0};
  const GLfloat diffuse0[] = {0.62f, 0.62f, 0.62f, 1};
  const GLfloat specular0[] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);

  const GLfloat position1[] = {-0.5f, -0.3f, 0.6f, 0};
  const GLfloat diffuse1[] = {0.22f, 0.22f, 0.24f, 1};
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);

  const GLfloat ambient[] = {0.38f, 0.38f, 0.38f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glDisable(GL_LIGHTING);
}

void drawMesh(const BodyMesh& mesh, const Rgba& color, int face, bool lit) {
  int first = 0;
  int count = static_cast<int>(mesh.indices.size());
  if (face >= 0) {
    if (face >= static_cast<int>(mesh.faceRanges.size())) return;
    first = mesh.faceRanges[face].first;
    count = mesh.faceRanges[face].count;
  }
  if (count <= 0) return;

  if (lit) glEnable(GL_LIGHTING);
  blendWhenTranslucent(color);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(lit ? 1.f : -1.f, lit ? 1.f : -1.f);

  glColor4fv(color.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  // Both first and count are in indices, not bytes or triangles: a face of two triangles has a
  // count of 6.
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data() + first);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);

  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
}

void drawSolid(const BodyMesh& mesh, const Rgba& color, bool seenFromOutside) {
  if (!mesh.closed || !seenFromOutside) {
    drawMesh(mesh, color, -1, true);
    return;
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Culling relies on triangles wound counterclockwise as seen from outside; the other winding
  // would remove the very faces in view.
  glFrontFace(GL_CCW);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  drawMesh(mesh, color, -1, true);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glDisable(GL_CULL_FACE);
}

void drawEdges(const BodyMesh& mesh, const Rgba& color, float width, int edge) {
  if (mesh.lineVertices.empty()) return;
  glLineWidth(width);
  blendWhenTranslucent(color);
  glColor4fv(color.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.lineVertices.data());
  // The two arrays run in parallel, and the shorter length keeps k valid in both. The scan goes on
  // after a match, since several polylines may carry the same edge index.
  const size_t polylines = std::min(mesh.edges.size(), mesh.edgeRanges.size());
  for (size_t k = 0; k < polylines; ++k) {
    if (edge >= 0 && mesh.edges[k].edge != edge) continue;
    glDrawArrays(GL_LINE_STRIP, mesh.edgeRanges[k].first, mesh.edgeRanges[k].count);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_BLEND);
}

int stippleFactor(float scale) { return static_cast<int>(std::max(1.f, 2 * scale)); }

void drawGuide(const Guide& guide, float scale) {
  if (guide.points.size() < 2) return;
  if (guide.onTop) glDisable(GL_DEPTH_TEST);
  if (guide.dashed) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(stippleFactor(scale), kDashPattern);
  }
  glLineWidth(scale * guide.width);
  glColor4fv(guide.color.data());
  glBegin(GL_LINE_STRIP);
  for (const V3& p : guide.points) glVertex3d(p.x, p.y, p.z);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
  // The depth test comes back on whatever its state was before, so guides belong after the scene
  // has enabled it.
  glEnable(GL_DEPTH_TEST);
}

}  // namespace nv
