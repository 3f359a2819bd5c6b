/*
 * Turns one drawn shape into curve records: its kind decides how the points are read, and each
 * segment gets an id derived from the shape's. Too few points, or a kind not handled here, gives
 * an empty list.
 */
#include "model/sketch_curves.h"

namespace nv {

namespace {

SketchCurve curve(int type, int id, P2 a, P2 b, P2 c = {}) {
  SketchCurve out{};
  out.type = type;
  out.id = id;
  out.a[0] = a.x;
  out.a[1] = a.y;
  out.b[0] = b.x;
  out.b[1] = b.y;
  out.c[0] = c.x;
  out.c[1] = c.y;
  return out;
}

SketchCurve line(int id, P2 a, P2 b) { return curve(0, id, a, b); }

}  // namespace

std::vector<SketchCurve> sketchCurves(const Shape2D& shape) {
  std::vector<SketchCurve> out;
  // A loaded file may hold any int as a shape id: the curve ids then wrap
  // around instead of overflowing.
  const unsigned base = static_cast<unsigned>(shape.id) * 1000u;
  // Segment 2 of shape 7 gets 7 * 1000 + 2 = 7002.
  const auto id = [base](int segment) { return static_cast<int>(base + static_cast<unsigned>(segment)); };
  const std::vector<P2>& p = shape.pts;
  switch (shape.kind) {
    case kRectangle: {
      if (p.empty()) break;
      const double x = p[0].x, y = p[0].y, w = shape.w, h = shape.h;
      out.push_back(line(id(0), {x, y}, {x + w, y}));
      out.push_back(line(id(1), {x + w, y}, {x + w, y + h}));
      out.push_back(line(id(2), {x + w, y + h}, {x, y + h}));
      out.push_back(line(id(3), {x, y + h}, {x, y}));
      break;
    }
    case kCircle:
      // The radius travels in b's first slot; c stays zero.
      if (!p.empty()) out.push_back(curve(2, id(0), p[0], {shape.r, 0}));
      break;
    case kPolyline: {
      const int n = static_cast<int>(p.size());
      if (n < 2) break;
      for (int i = 0; i + 1 < n; ++i) out.push_back(line(id(i), p[i], p[i + 1]));
      // The closing side takes the next free number: four points give sides 0 to 2, then 3. With
      // two points it would only retrace side 0.
      if (shape.closed && n >= 3) out.push_back(line(id(n - 1), p[n - 1], p[0]));
      break;
    }
    case kArc:
      if (p.size() >= 3) out.push_back(curve(1, id(0), p[0], p[1], p[2]));
      break;
    default:
      break;
  }
  return out;
}

}  // namespace nv
