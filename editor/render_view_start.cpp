#include "editor/render_view_start.h"

#include "editor/view.h"
#include "kernel/picking.h"

#include <algorithm>
#include <cmath>

namespace nv {

namespace {

// The box is grown by this fraction of its distance from the origin (and at
// least of 1 mm): the display mesh is in floats, the box in doubles, and the
// rasteriser clips in floats.
constexpr double kMargin = 1e-4;

V3 component(int axis) {
  return {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
}

}  // namespace

ViewStart::ViewStart(View& view) : perspective_(!view.ortho), eye_(view.eye()) {
  double inverse[16];
  invert4(view.viewProjection().data(), inverse);
  // The corners of the near face of the clip cube, (x, y, -1), back in the world.
  const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; ++k) {
    const double clip[4] = {corners[k][0], corners[k][1], -1, 1};
    double p[4] = {};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) p[r] += inverse[4 * r + c] * clip[c];
    near_[k] = V3{p[0], p[1], p[2]} * (1 / p[3]);
  }
}

bool ViewStart::mayStartIn(V3 min, V3 max) const {
  const double grow = kMargin * std::max({1.0, length(min), length(max)});
  min = min - V3{grow, grow, grow};
  max = max + V3{grow, grow, grow};
  if (perspective_ && eye_.x >= min.x && eye_.x <= max.x && eye_.y >= min.y &&
      eye_.y <= max.y && eye_.z >= min.z && eye_.z <= max.z) {
    return true;
  }

  // The box and the rectangle meet unless their shadows on one of these
  // axes are apart: the box's axes, the rectangle's normal, and each box
  // axis across each side of the rectangle.
  const V3 centre = (min + max) * 0.5, half = (max - min) * 0.5;
  const V3 sides[2] = {near_[1] - near_[0], near_[3] - near_[0]};
  V3 axes[13] = {component(0), component(1), component(2), cross(sides[0], sides[1])};
  int count = 4;
  for (int a = 0; a < 3; ++a)
    for (const V3& side : sides) axes[count++] = cross(component(a), side);
  for (int i = 0; i < count; ++i) {
    const V3 axis = axes[i];
    const double reach = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) +
                         half.z * std::fabs(axis.z);
    const double mid = dot(centre, axis);
    double lowest = dot(near_[0], axis), highest = lowest;
    for (int k = 1; k < 4; ++k) {
      lowest = std::min(lowest, dot(near_[k], axis));
      highest = std::max(highest, dot(near_[k], axis));
    }
    if (highest < mid - reach || lowest > mid + reach) return false;
  }
  return true;
}

}  // namespace nv
