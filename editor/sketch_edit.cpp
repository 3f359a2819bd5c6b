/*
 * Works out changes to a sketch's shape list without touching the list it is given: results are
 * new values, and an empty optional means there is none. To erase a line, curveIdOfEdge reads the
 * curve id from an edge name, and eraseCurve finds the shape owning that id and replaces a
 * polyline by what polylineRemains leaves of it. Ids are computed in 64 bits and checked before
 * they are narrowed to int.
 */
#include "editor/sketch_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nv {

namespace {

// Planes closer than this in direction and offset are the same plane.
constexpr double kParallel = 0.99999;
constexpr double kOnPlane = 1e-6;
// Each shape owns a block of 1000 curve ids: shape 3 has 3000 to 3999.
constexpr unsigned kSegmentsPerShape = 1000;

// Starting from 0 makes an empty list, or one with only negative ids, lead to 1 as the next id.
int64_t largestId(const std::vector<Shape2D>& shapes) {
  int64_t largest = 0;
  for (const Shape2D& s : shapes) largest = std::max<int64_t>(largest, s.id);
  return largest;
}

Shape2D openPolyline(std::vector<P2> points) {
  Shape2D s;
  s.kind = kPolyline;
  s.pts = std::move(points);
  return s;
}

// The pieces a polyline leaves when its segment `segment` is taken out.
std::vector<std::vector<P2>> polylineRemains(const Shape2D& line, unsigned segment) {
  const std::vector<P2>& p = line.pts;
  const size_t n = p.size();
  std::vector<std::vector<P2>> pieces;
  if (n == 0) return pieces;
  // A closed outline stays in one piece that starts just after the gap: points 0 to 3 without
  // segment 1 become 2, 3, 0, 1.
  if (line.closed) {
    std::vector<P2> chain;
    for (size_t k = 0; k < n; ++k) chain.push_back(p[(segment + 1 + k) % n]);
    pieces.push_back(std::move(chain));
  } else {
    // Five points cut at segment 1 split into 0, 1 and 2, 3, 4. The minimum keeps the cut inside
    // the list when the segment number is too large.
    const size_t cut = std::min<size_t>(size_t(segment) + 1, n);
    pieces.emplace_back(p.begin(), p.begin() + cut);
    pieces.emplace_back(p.begin() + cut, p.end());
  }
  // A lone point has no segment, so cutting an end segment leaves one piece, and cutting a
  // two-point line leaves none.
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [](const std::vector<P2>& piece) { return piece.size() < 2; }),
               pieces.end());
  return pieces;
}

}  // namespace

bool joinsSketch(const Plane& plane, const std::optional<ShapeRef>& attach,
                 const Plane& sketchPlane, const std::optional<ShapeRef>& sketchAttach) {
  // The absolute value lets planes facing opposite ways match. For unit normals the limit allows a
  // tilt of about 0.26 degrees.
  if (std::abs(dot(sketchPlane.n, plane.n)) <= kParallel) return false;
  if (std::abs(dot(plane.origin - sketchPlane.origin, sketchPlane.n)) >= kOnPlane) return false;
  if (attach.has_value() != sketchAttach.has_value()) return false;
  // Only the owners are compared, not the faces themselves.
  return !attach || attach->owner == sketchAttach->owner;
}

std::optional<int> nextShapeId(const std::vector<Shape2D>& shapes) {
  const int64_t next = largestId(shapes) + 1;
  if (next > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(next);
}

// For example, "a:3001#2" gives 3001.
std::optional<int> curveIdOfEdge(const std::string& edgeName) {
  const size_t colon = edgeName.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const size_t end = edgeName.find('#', colon + 1);
  const std::string text =
      edgeName.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
  // Curve ids of shapes near the int limit wrap around to negative numbers.
  const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  // Ten digits are enough for any int and cannot overflow the 64-bit sum; the range check below
  // does the rest.
  if (text.size() == digits || text.size() - digits > 10) return std::nullopt;
  int64_t value = 0;
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (digits) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<std::vector<Shape2D>> eraseCurve(const std::vector<Shape2D>& shapes, int curveId) {
  // A curve id is shape id * 1000 + segment, wrapped the way the sketch
  // builder wraps it; for ordinary ids this is curveId / 1000 and % 1000.
  auto owns = [curveId](const Shape2D& s) {
    // One unsigned comparison tests both ends of the block: curve 3002 minus 3000 is 2, a match
    // for shape 3, while minus 4000 it wraps to a huge number and fails.
    return static_cast<unsigned>(curveId) - static_cast<unsigned>(s.id) * kSegmentsPerShape <
           kSegmentsPerShape;
  };
  auto found = std::find_if(shapes.begin(), shapes.end(), owns);
  if (found == shapes.end()) return std::nullopt;
  const Shape2D erased = *found;
  const unsigned segment =
      static_cast<unsigned>(curveId) - static_cast<unsigned>(erased.id) * kSegmentsPerShape;
  std::vector<Shape2D> rest(shapes.begin(), found);
  rest.insert(rest.end(), found + 1, shapes.end());
  if (erased.kind != kPolyline) return rest;
  std::vector<std::vector<P2>> pieces = polylineRemains(erased, segment);
  // Numbering continues from the shapes that remain: if 1 and 2 are left after erasing from 5, two
  // pieces become 3 and 4.
  int64_t id = largestId(rest) + 1;
  if (id + static_cast<int64_t>(pieces.size()) - 1 > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  for (std::vector<P2>& piece : pieces) {
    Shape2D s = openPolyline(std::move(piece));
    s.id = static_cast<int>(id++);
    rest.push_back(std::move(s));
  }
  return rest;
}

}  // namespace nv
