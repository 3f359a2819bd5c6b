/*
 * Derives the camera's matrices from its angles, distance and target, and converts between world
 * points and pixels with them. The eye is never stored: back() gives the direction, and the eye,
 * view matrix, pixel size and zoom plane follow from it. project() and unproject() both go through
 * the cached viewProjection(), which compares its inputs on each call, so fields can be written
 * directly without invalidating anything. The camera moves end in moved(), which repaints and
 * re-hovers; a direct write to the fields does neither.
 */
#include "editor/view.h"

#include "editor/editor.h"
#include "kernel/picking.h"

#include <algorithm>
#include <cmath>

namespace nv {

namespace {

constexpr double kTiny = 1e-12;
constexpr double kOrbitRadiansPerPixel = 0.008;
// Just short of pi/2 (about 1.5708): straight up or down, the view direction is parallel to +Z and
// screenAxes() has no sideways vector to normalize.
constexpr double kElevationLimit = 1.55;
constexpr double kMinDistance = 0.5, kMaxDistance = 1e6;
// The scene radius a view without an editor assumes.
constexpr double kLoneSceneRadius = 200;

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
  }
  return out;
}

// out = m x (x, y, z, w).
void apply(const double m[16], double x, double y, double z, double w, double out[4]) {
  for (int r = 0; r < 4; ++r) {
    out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3] * w;
  }
}

// m x (x, y, z, 1) divided by its fourth component.
V3 transformPoint(const double m[16], double x, double y, double z) {
  double out[4];
  apply(m, x, y, z, 1, out);
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// The screen-right and screen-up vectors for a view along -back.
void screenAxes(V3 back, V3& side, V3& up) {
  V3 forward = -back;
  side = normalizedOrSame(cross(forward, V3{0, 0, 1}));
  up = cross(side, forward);
}

}  // namespace

void View::redraw() const {
  if (editor) editor->host->redraw();
}

bool View::isVisible(int id, bool isSketch) const {
  if (!editor) return true;
  const std::set<int>& hidden = isSketch ? editor->hiddenSketches : editor->hiddenBodies;
  return hidden.count(id) == 0;
}

double View::sceneRadius() const { return editor ? editor->sceneRadius() : kLoneSceneRadius; }

V3 View::back() const {
  return {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
          std::sin(elevation)};
}

V3 View::eye() const { return target + distance * back(); }

Mat4 View::viewMatrix() const {
  V3 b = back(), e = eye(), s, u;
  screenAxes(b, s, u);
  // The rows are right, up and back, so the camera looks along its own -z and the target lands at
  // (0, 0, -distance).
  return {s.x, s.y, s.z, -dot(s, e),  //
          u.x, u.y, u.z, -dot(u, e),  //
          b.x, b.y, b.z, -dot(b, e),  //
          0,   0,   0,   1};
}

Mat4 View::projectionMatrix() const {
  const double r = sceneRadius();
  const double aspect = width / height;
  const double t = std::tan(fov / 2);
  const double far = 4 * distance + 8 * r;
  Mat4 m{};
  if (!ortho) {
    const double near = std::max(0.005, 0.002 * distance);
    m[0] = (1 / t) / aspect;
    m[5] = 1 / t;
    m[10] = (far + near) / (near - far);
    m[11] = 2 * far * near / (near - far);
    // Makes the fourth component the depth in front of the eye, which project() tests and divides
    // by.
    m[14] = -1;
  } else {
    // Half the view's height at the target, equal to the perspective one there, so switching
    // projection keeps the target's size on screen.
    const double h = t * distance;
    const double near = -(4 * r + 2 * distance);  // behind the eye
    m[0] = 1 / (aspect * h);
    m[5] = 1 / h;
    m[10] = -2 / (far - near);
    m[11] = -(far + near) / (far - near);
    m[15] = 1;
  }
  return m;
}

const Mat4& View::viewProjection() {
  // Everything the two matrices read must be in this key, or a stale product is returned; fov is
  // left out because it stays constant.
  std::vector<double> key{target.x,  target.y,          target.z, distance, azimuth,
                          elevation, ortho ? 1.0 : 0.0, width,    height,   sceneRadius()};
  if (key != cacheKey) {
    cacheKey = std::move(key);
    cachedMatrix = multiply(projectionMatrix(), viewMatrix());
  }
  return cachedMatrix;
}

bool View::project(V3 p, V2& pixel) {
  double c[4];
  apply(viewProjection().data(), p.x, p.y, p.z, 1, c);
  // In parallel projection this component is 1, so points behind the eye pass too.
  if (c[3] <= 1e-9) return false;
  pixel = {width * (c[0] / c[3] + 1) / 2, height * (c[1] / c[3] + 1) / 2};
  return true;
}

void View::unproject(V2 pixel, V3& origin, V3& direction) {
  double inverse[16];
  invert4(viewProjection().data(), inverse);
  const double nx = 2 * pixel.x / width - 1, ny = 2 * pixel.y / height - 1;
  V3 nearPoint = transformPoint(inverse, nx, ny, -1);
  V3 farPoint = transformPoint(inverse, nx, ny, 1);
  origin = nearPoint;
  direction = normalizedOrSame(farPoint - nearPoint);
}

double View::pixelSize(V3 point) const {
  // Depth is measured along the view axis, not straight to the point. At depth 300 with height 600
  // a pixel spans about 2 * 0.3153 * 300 / 600 = 0.315 units.
  const double depth = ortho ? distance : std::max(0.001, dot(point - eye(), -back()));
  return 2 * std::tan(fov / 2) * depth / height;
}

void View::orbit(double dx, double dy) {
  azimuth -= kOrbitRadiansPerPixel * dx;
  elevation = std::clamp(elevation - kOrbitRadiansPerPixel * dy, -kElevationLimit, kElevationLimit);
  moved();
}

void View::pan(double dx, double dy) {
  const double k = pixelSize(target);
  V3 s, u;
  screenAxes(back(), s, u);
  // The target moves against the drag, so what lies at its depth follows the cursor.
  target = target - k * (dx * s + dy * u);
  moved();
}

void View::zoomAt(double factor, V2 pixel) {
  V3 o, r;
  unproject(pixel, o, r);
  o = o - 10 * distance * r;  // well back, so the target's plane lies ahead of the ray's start
  const V3 b = back();
  const double denom = dot(r, b);
  if (std::abs(denom) >= kTiny) {
    const double t = dot(target - o, b) / denom;
    if (t > 0) {
      V3 hit = o + t * r;
      // Keeps the hit point under the pixel: with factor 0.5 and a hit 10 to the right, the target
      // moves 5, leaving half the offset at half the distance.
      target = target + (1 - factor) * (hit - target);
    }
  }
  distance = std::clamp(factor * distance, kMinDistance, kMaxDistance);
  moved();
}

void View::zoomExtents() {
  if (!editor) return;
  V3 lo, hi;
  editor->modelBounds(lo, hi);
  target = (lo + hi) * 0.5;
  const double r = length(hi - lo) / 2;
  // Sine rather than tangent, because the sight lines must touch the bounding sphere's sides; 1.05
  // adds a margin, and the minimum radius of 5 stops tiny models from pulling the eye too close.
  distance = std::max(5.0, r) / std::sin(fov / 2) * 1.05;
  moved();
}

void View::setViewAngles(double newAzimuth, double newElevation) {
  azimuth = newAzimuth;
  elevation = newElevation;
  zoomExtents();
}

void View::moved() {
  if (!editor) return;
  editor->host->redraw();
  editor->rehover();
}

}  // namespace nv
