// The world axes and the marker of the inferred point.
#include "editor/inference.h"
#include "editor/preview.h"
#include "editor/render_draw.h"
#include "editor/view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace nv {
namespace {

const GLushort kAxisDashPattern = 0x3333;
const double kMarkerRadius = 5;  // logical pixels
const int kCircleVertices = 20;
const double kTwoPi = 6.283185307179586;

struct AxisLine {
  V3 direction;
  Rgba color;
};

const AxisLine kAxes[] = {
    {{1, 0, 0}, {0.85f, 0.1f, 0.1f, 1}},
    {{0, 1, 0}, {0.1f, 0.6f, 0.1f, 1}},
    {{0, 0, 1}, {0.1f, 0.15f, 0.9f, 1}},
};

void line(V3 a, V3 b) {
  glBegin(GL_LINES);
  glVertex3d(a.x, a.y, a.z);
  glVertex3d(b.x, b.y, b.z);
  glEnd();
}

// Fill colour of the marker, or nothing for kinds that show none.
std::optional<Rgba> markerColor(const Inference& inference) {
  switch (inference.kind) {
    case InferenceKind::Endpoint:
    case InferenceKind::Center:
      return Rgba{0.1f, 0.7f, 0.1f, 1};
    case InferenceKind::Midpoint:
      return Rgba{0, 0.7f, 0.8f, 1};
    case InferenceKind::OnEdge:
      return Rgba{0.85f, 0.1f, 0.1f, 1};
    case InferenceKind::OnFace:
      return Rgba{0.15f, 0.25f, 0.9f, 1};
    case InferenceKind::OnAxis: {
      // The clamp keeps the index between 0 and 3: an axis of 7 would read entry 3.
      Rgba color = axisColors[std::clamp(inference.axis, 0, 3)];
      color[3] = 1;
      return color;
    }
    // Free and OnPlane end here, so drawInference draws nothing for them.
    default:
      return std::nullopt;
  }
}

// The fill takes the current colour, and the outline leaves black behind as the current one.
// Corners must go in order around a convex shape, as GL_QUADS and GL_POLYGON need.
void outlinedShape(GLenum fill, const V2* corners, int count, bool outline, float scale) {
  glBegin(fill);
  for (int k = 0; k < count; ++k) glVertex2d(corners[k].x, corners[k].y);
  glEnd();
  if (!outline) return;
  glLineWidth(scale);
  glColor4f(0, 0, 0, 1);
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < count; ++k) glVertex2d(corners[k].x, corners[k].y);
  glEnd();
}

}  // namespace

void View::drawAxes(float scale) {
  // With a distance of 100 and a scene radius of 50 each half is 0.45 * (400 + 400) = 360 long, so
  // zooming out or a larger scene lengthens the axes.
  const double length = 0.45 * (4 * distance + 8 * sceneRadius());
  glLineWidth(scale);
  for (const AxisLine& axis : kAxes) {
    glColor4fv(axis.color.data());
    line({0, 0, 0}, axis.direction * length);
    // Stippling covers the negative half alone, which tells the two directions apart.
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(stippleFactor(scale), kAxisDashPattern);
    line({0, 0, 0}, axis.direction * -length);
    glDisable(GL_LINE_STIPPLE);
  }
}

void View::drawInference(const std::optional<Inference>& inference, float scale) {
  if (!inference) return;
  const std::optional<Rgba> color = markerColor(*inference);
  V2 c;
  // Leaving here, before the first push, keeps the matrix stacks balanced.
  if (!color || !project(inference->point, c)) return;

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is now one logical pixel, counted from the bottom left corner, so the marker's radius
  // of 5 becomes 10 device pixels at a scale of 2.
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glColor4fv(color->data());

  const double r = kMarkerRadius;
  switch (inference->kind) {
    case InferenceKind::Endpoint:
    case InferenceKind::Midpoint:
    case InferenceKind::Center: {
      V2 circle[kCircleVertices];
      for (int k = 0; k < kCircleVertices; ++k) {
        // Twenty vertices are 18 degrees apart; k = 5 gives a quarter turn, the point 5 pixels
        // straight above the centre.
        const double a = k * kTwoPi / kCircleVertices;
        circle[k] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
      }
      outlinedShape(GL_POLYGON, circle, kCircleVertices, true, scale);
      break;
    }
    case InferenceKind::OnEdge: {
      const V2 square[] = {{c.x - r, c.y - r}, {c.x + r, c.y - r},
                           {c.x + r, c.y + r}, {c.x - r, c.y + r}};
      outlinedShape(GL_QUADS, square, 4, true, scale);
      break;
    }
    // Only OnFace and OnAxis get here, as markerColor has already turned away the other kinds that
    // have no case above.
    default: {
      const V2 diamond[] = {{c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}};
      outlinedShape(GL_QUADS, diamond, 4, false, scale);
      break;
    }
  }

  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace nv
