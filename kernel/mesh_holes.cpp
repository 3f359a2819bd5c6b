#include "kernel/mesh_holes.h"

#include "kernel/position_key.h"
#include "kernel/unmatched_edges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nk {
namespace {

using nv::DirectedEdge;
using nv::appendUnmatchedEdges;
using nv::edgeKey;
using nv::PositionHash;
using nv::PositionKey;
using nv::positionKey;

gp_XYZ pointAt(const std::vector<float>& positions, uint32_t v) {
  return gp_XYZ(positions[3 * size_t{v}], positions[3 * size_t{v} + 1], positions[3 * size_t{v} + 2]);
}

// For each vertex, the first vertex at exactly its position.
std::vector<uint32_t> weldExact(const std::vector<float>& positions) {
  const size_t count = positions.size() / 3;
  std::vector<uint32_t> welded(count);
  std::unordered_map<PositionKey, uint32_t, PositionHash> firstAt;
  firstAt.reserve(count);
  for (size_t v = 0; v < count; ++v) {
    const float* p = &positions[3 * v];
    welded[v] = firstAt.emplace(positionKey(p), static_cast<uint32_t>(v)).first->second;
  }
  return welded;
}

// Splits the edges a hole needs (from -> list of to) into closed chains, each
// as its vertices in order without repeating the first at the end. Chains
// that meet at a vertex are joined into one (a cusp face's outer and inner
// boundary become one loop through the cusp twice).
std::vector<std::vector<uint32_t>> closedChains(std::unordered_map<uint32_t, std::vector<uint32_t>>& next) {
  std::vector<std::vector<uint32_t>> chains;
  for (auto& start : next) {
    if (start.second.empty()) continue;
    std::vector<uint32_t> stack{start.first}, circuit;
    while (!stack.empty()) {
      const auto out = next.find(stack.back());
      if (out == next.end() || out->second.empty()) {
        circuit.push_back(stack.back());
        stack.pop_back();
      } else {
        stack.push_back(out->second.back());
        out->second.pop_back();
      }
    }
    // A hole's edges run in and out of every vertex equally often, so the
    // walk ends where it began; a chain that does not is left open.
    if (circuit.size() < 4 || circuit.front() != circuit.back()) continue;
    circuit.pop_back();
    std::reverse(circuit.begin(), circuit.end());
    chains.push_back(std::move(circuit));
  }
  return chains;
}

double farthestOffPlane(const std::vector<gp_XYZ>& loop, const gp_XYZ& point, const gp_XYZ& normal) {
  double farthest = 0;
  for (const gp_XYZ& p : loop) farthest = std::max(farthest, std::fabs((p - point).Dot(normal)));
  return farthest;
}

struct P2 {
  double x, y;
};

double turn(const P2& a, const P2& b, const P2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A closed loop of mesh points in order, without repeating the first: its
// points, their vertex numbers (one number, one point: a loop may pass a
// point twice) and the points laid flat in the plane they lie in.
struct Ring {
  std::vector<gp_XYZ> points;
  std::vector<uint32_t> ids;
  std::vector<P2> flat;
};

Ring ringOf(const std::vector<float>& positions, const std::vector<uint32_t>& chain, const gp_XYZ& normal) {
  gp_XYZ u = std::fabs(normal.X()) < 0.9 ? gp_XYZ(1, 0, 0).Crossed(normal) : gp_XYZ(0, 1, 0).Crossed(normal);
  u.Normalize();
  const gp_XYZ v = normal.Crossed(u);
  Ring ring;
  ring.ids = chain;
  for (const uint32_t id : chain) {
    ring.points.push_back(pointAt(positions, id));
    ring.flat.push_back({ring.points.back().Dot(u), ring.points.back().Dot(v)});
  }
  return ring;
}

// Twice the area the ring encloses, positive when it runs counter-clockwise.
double twiceArea(const std::vector<P2>& flat) {
  double sum = 0;
  for (size_t i = 0; i < flat.size(); ++i) {
    const P2 &a = flat[i], &b = flat[(i + 1) % flat.size()];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum;
}

double length(const std::vector<P2>& flat) {
  double sum = 0;
  for (size_t i = 0; i < flat.size(); ++i) {
    sum += std::hypot(flat[(i + 1) % flat.size()].x - flat[i].x, flat[(i + 1) % flat.size()].y - flat[i].y);
  }
  return sum;
}

bool encloses(const std::vector<P2>& flat, const P2& p) {
  bool inside = false;
  for (size_t i = 0, j = flat.size() - 1; i < flat.size(); j = i++) {
    if ((flat[i].y > p.y) != (flat[j].y > p.y) &&
        p.x < flat[j].x + (p.y - flat[j].y) * (flat[i].x - flat[j].x) / (flat[i].y - flat[j].y)) {
      inside = !inside;
    }
  }
  return inside;
}

// Whether segments ab and cd cross at a point inside both.
bool cross(const P2& a, const P2& b, const P2& c, const P2& d) {
  const double c1 = turn(a, b, c), c2 = turn(a, b, d), c3 = turn(c, d, a), c4 = turn(c, d, b);
  return ((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0));
}

// Whether the segment from p to q crosses a side of the ring that ends at
// neither of them.
bool crossesSide(const Ring& ring, uint32_t p, uint32_t q, const P2& from, const P2& to) {
  for (size_t i = 0; i < ring.ids.size(); ++i) {
    const size_t j = (i + 1) % ring.ids.size();
    if (ring.ids[i] == p || ring.ids[i] == q || ring.ids[j] == p || ring.ids[j] == q) continue;
    if (cross(from, to, ring.flat[i], ring.flat[j])) return true;
  }
  return false;
}

// Joins a hole (clockwise) into the ring around it (counter-clockwise) by a
// cut from the hole's rightmost point to the nearest point of the ring it
// sees, run along both ways: the ring then bounds the area between them
// alone. The holes from `others` to `end` are still to join, and the cut may
// not cross them either. False when no point of the ring is in sight.
bool joinHole(Ring& outer, const Ring& hole, const Ring* others, const Ring* end) {
  size_t m = 0;
  for (size_t i = 1; i < hole.flat.size(); ++i) {
    if (hole.flat[i].x > hole.flat[m].x) m = i;
  }
  const P2 from = hole.flat[m];
  std::vector<size_t> candidates;
  for (size_t j = 0; j < outer.flat.size(); ++j) {
    if (outer.flat[j].x >= from.x) candidates.push_back(j);
  }
  const auto distance = [&](size_t j) { return std::hypot(outer.flat[j].x - from.x, outer.flat[j].y - from.y); };
  std::sort(candidates.begin(), candidates.end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
  const size_t n = outer.flat.size();
  for (const size_t j : candidates) {
    const P2 &before = outer.flat[(j + n - 1) % n], &at = outer.flat[j], &after = outer.flat[(j + 1) % n];
    // The cut comes in between the ring's sides at this corner.
    const bool left = turn(before, at, from) > 0, leftAfter = turn(at, after, from) > 0;
    if (!(turn(before, at, after) > 0 ? left && leftAfter : left || leftAfter)) continue;
    const uint32_t p = outer.ids[j], q = hole.ids[m];
    if (crossesSide(outer, p, q, at, from) || crossesSide(hole, p, q, at, from)) continue;
    if (std::any_of(others, end,
                    [&](const Ring& other) { return crossesSide(other, p, q, at, from); })) {
      continue;
    }
    Ring joined;
    const auto take = [&joined](const Ring& ring, size_t i) {
      joined.points.push_back(ring.points[i]);
      joined.ids.push_back(ring.ids[i]);
      joined.flat.push_back(ring.flat[i]);
    };
    for (size_t i = 0; i <= j; ++i) take(outer, i);
    for (size_t i = 0; i <= hole.flat.size(); ++i) take(hole, (m + i) % hole.flat.size());
    for (size_t i = j; i < n; ++i) take(outer, i);
    outer = std::move(joined);
    return true;
  }
  return false;
}

// Triangles over a ring that runs counter-clockwise, by ear clipping.
// Corners with one id are one point (the cusp a loop passes twice, the ends
// of a cut to a hole) and never block an ear of their own. When no corner is
// a clean ear (a loop whose sides cross within rounding), the most convex
// one is clipped, so the fill always ends and always closes the hole.
std::vector<gp_XYZ> clipEars(const Ring& loop) {
  const std::vector<P2>& flat = loop.flat;
  const std::vector<uint32_t>& ids = loop.ids;
  std::vector<size_t> ring(loop.points.size());
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = i;
  std::vector<gp_XYZ> corners;
  const auto isEar = [&](size_t k) {
    const size_t a = ring[(k + ring.size() - 1) % ring.size()], b = ring[k], c = ring[(k + 1) % ring.size()];
    if (turn(flat[a], flat[b], flat[c]) <= 0) return false;
    for (const size_t p : ring) {
      if (ids[p] == ids[a] || ids[p] == ids[b] || ids[p] == ids[c]) continue;
      if (turn(flat[a], flat[b], flat[p]) >= 0 && turn(flat[b], flat[c], flat[p]) >= 0 &&
          turn(flat[c], flat[a], flat[p]) >= 0) {
        return false;
      }
    }
    return true;
  };
  size_t k = 0, tried = 0;
  while (ring.size() > 3) {
    if (tried == ring.size()) {
      // No clean ear: the corner whose triangle is smallest goes.
      double best = INFINITY;
      for (size_t j = 0; j < ring.size(); ++j) {
        const double t = std::fabs(turn(flat[ring[(j + ring.size() - 1) % ring.size()]], flat[ring[j]],
                                        flat[ring[(j + 1) % ring.size()]]));
        if (t < best) best = t, k = j;
      }
    } else if (!isEar(k)) {
      k = (k + 1) % ring.size();
      ++tried;
      continue;
    }
    corners.insert(corners.end(), {loop.points[ring[(k + ring.size() - 1) % ring.size()]], loop.points[ring[k]],
                                   loop.points[ring[(k + 1) % ring.size()]]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
    if (k == ring.size()) k = 0;
    tried = 0;
  }
  corners.insert(corners.end(), {loop.points[ring[0]], loop.points[ring[1]], loop.points[ring[2]]});
  return corners;
}

// The fill of a bare face from the loops of its boundary: each
// counter-clockwise loop is an outer boundary, each clockwise one a hole,
// joined into the smallest boundary around it and filled with it, so that
// every point of the face is covered once. Empty when any part cannot be
// filled: a hole inside no boundary, one no cut reaches, or a fill whose
// triangles do not add up to the area (within `flatness` along the
// boundary).
HoleFill bareFaceFill(const std::vector<float>& positions, const BareFace& bare,
                      const std::vector<std::vector<uint32_t>>& chains, double flatness) {
  std::vector<Ring> outers;
  std::vector<std::vector<Ring>> holes;
  std::vector<Ring> strays;
  for (const std::vector<uint32_t>& chain : chains) {
    Ring ring = ringOf(positions, chain, bare.normal);
    (twiceArea(ring.flat) > 0 ? outers : strays).push_back(std::move(ring));
  }
  holes.resize(outers.size());
  for (Ring& hole : strays) {
    size_t around = outers.size();
    for (size_t o = 0; o < outers.size(); ++o) {
      if (encloses(outers[o].flat, hole.flat[0]) &&
          (around == outers.size() || twiceArea(outers[o].flat) < twiceArea(outers[around].flat))) {
        around = o;
      }
    }
    if (around == outers.size()) return {};
    holes[around].push_back(std::move(hole));
  }
  HoleFill fill;
  fill.face = bare.face;
  fill.wholeFace = true;
  fill.normal = bare.normal;
  for (size_t o = 0; o < outers.size(); ++o) {
    Ring ring = outers[o];
    double area = twiceArea(ring.flat) / 2, boundary = length(ring.flat);
    // Rightmost first: each cut then runs right to a boundary that already
    // holds every hole to its right.
    std::vector<Ring>& inside = holes[o];
    std::sort(inside.begin(), inside.end(), [](const Ring& a, const Ring& b) {
      const auto right = [](const Ring& r) {
        return std::max_element(r.flat.begin(), r.flat.end(), [](const P2& p, const P2& q) { return p.x < q.x; })->x;
      };
      return right(a) > right(b);
    });
    for (size_t h = 0; h < inside.size(); ++h) {
      area += twiceArea(inside[h].flat) / 2;
      boundary += length(inside[h].flat);
      if (!joinHole(ring, inside[h], inside.data() + h + 1, inside.data() + inside.size())) return {};
    }
    const std::vector<gp_XYZ> corners = clipEars(ring);
    double covered = 0;
    for (size_t t = 0; t < corners.size(); t += 3) {
      covered += (corners[t + 1] - corners[t]).Crossed(corners[t + 2] - corners[t]).Modulus() / 2;
    }
    if (std::fabs(covered - area) > flatness * boundary) return {};
    fill.corners.insert(fill.corners.end(), corners.begin(), corners.end());
  }
  return fill;
}

// The fill of a bare face from its own boundary segments, or an empty fill
// when they do not all close up into loops.
HoleFill bareFaceFill(const std::vector<float>& positions, const std::vector<uint32_t>& welded, const BareFace& bare,
                      double flatness) {
  std::unordered_map<uint32_t, std::vector<uint32_t>> next;
  size_t segments = 0;
  for (const auto& [from, to] : bare.boundary) {
    const uint32_t a = welded[static_cast<size_t>(from)], b = welded[static_cast<size_t>(to)];
    if (a == b) continue;
    next[a].push_back(b);
    ++segments;
  }
  const std::vector<std::vector<uint32_t>> chains = closedChains(next);
  size_t used = 0;
  for (const std::vector<uint32_t>& chain : chains) used += chain.size();
  if (chains.empty() || used != segments) return {};
  return bareFaceFill(positions, bare, chains, flatness);
}

}  // namespace

// Within a face the vertices are the face's own, one per point, so its edges
// pair up by index alone; only the edges left over, its boundary, are
// matched across faces by position. This keeps the check, which every
// solid's mesh goes through, far cheaper than welding and matching every
// edge.
bool meshClosesUp(const std::vector<float>& positions, const std::vector<int>& indices,
                  const std::vector<int>& triangleFace) {
  const size_t triangles = indices.size() / 3;
  std::vector<DirectedEdge> boundary;
  for (size_t first = 0, end = 0; first < triangles; first = end) {
    end = first;
    uint32_t low = UINT32_MAX, high = 0;
    for (; end < triangles && triangleFace[end] == triangleFace[first]; ++end) {
      for (int k = 0; k < 3; ++k) {
        low = std::min(low, static_cast<uint32_t>(indices[3 * end + k]));
        high = std::max(high, static_cast<uint32_t>(indices[3 * end + k]));
      }
    }
    appendUnmatchedEdges(
        low, high - low + 1,
        [&](const auto& visit) {
          for (size_t t = first; t < end; ++t) {
            for (int k = 0; k < 3; ++k) {
              visit(static_cast<uint32_t>(indices[3 * t + k]), static_cast<uint32_t>(indices[3 * t + (k + 1) % 3]));
            }
          }
        },
        boundary);
  }
  std::unordered_map<PositionKey, uint32_t, PositionHash> firstAt;
  const auto weld = [&](uint32_t v) {
    const float* p = &positions[3 * size_t{v}];
    return firstAt.emplace(positionKey(p), v).first->second;
  };
  for (DirectedEdge& edge : boundary) edge = {weld(edge.from), weld(edge.to)};
  std::vector<DirectedEdge> open;
  appendUnmatchedEdges(
      0, static_cast<uint32_t>(positions.size() / 3),
      [&](const auto& visit) {
        for (const DirectedEdge& edge : boundary) visit(edge.from, edge.to);
      },
      open);
  return open.empty();
}

std::vector<HoleFill> holeFills(const std::vector<float>& positions,
                                const std::vector<int>& indices,
                                const std::vector<int>& triangleFace,
                                const std::vector<BareFace>& bareFaces, double flatness) {
  if (bareFaces.empty() && meshClosesUp(positions, indices, triangleFace)) return {};
  const std::vector<uint32_t> welded = weldExact(positions);

  // The bare faces first, each from its own boundary. One that is filled
  // stands in the mesh as the boundary its fill runs along.
  std::vector<HoleFill> fills;
  // Per face, whether its fill stands for its own triangles.
  std::vector<bool> refilled;
  std::vector<DirectedEdge> filledBoundaries;
  for (const BareFace& bare : bareFaces) {
    HoleFill fill = bareFaceFill(positions, welded, bare, flatness);
    if (fill.corners.empty()) continue;
    if (refilled.size() <= static_cast<size_t>(bare.face)) refilled.resize(static_cast<size_t>(bare.face) + 1, false);
    refilled[static_cast<size_t>(bare.face)] = true;
    for (const auto& [from, to] : bare.boundary) {
      filledBoundaries.push_back({welded[static_cast<size_t>(from)], welded[static_cast<size_t>(to)]});
    }
    fills.push_back(std::move(fill));
  }

  const size_t triangles = indices.size() / 3;
  const auto corner = [&](size_t t, int k) { return welded[static_cast<size_t>(indices[3 * t + k])]; };
  const auto kept = [&](size_t t) {
    const auto face = static_cast<size_t>(triangleFace[t]);
    return face >= refilled.size() || !refilled[face];
  };
  const auto collapsed = [&](size_t t) {
    return corner(t, 0) == corner(t, 1) || corner(t, 1) == corner(t, 2) || corner(t, 2) == corner(t, 0);
  };
  std::vector<DirectedEdge> open;
  appendUnmatchedEdges(
      0, static_cast<uint32_t>(welded.size()),
      [&](const auto& visit) {
        for (size_t t = 0; t < triangles; ++t) {
          if (!kept(t)) continue;
          for (int k = 0; k < 3; ++k) visit(corner(t, k), corner(t, (k + 1) % 3));
        }
        for (const DirectedEdge& edge : filledBoundaries) visit(edge.from, edge.to);
      },
      open);
  // Each edge no edge runs back along asks for its reverse.
  std::unordered_map<uint32_t, std::vector<uint32_t>> next;
  std::unordered_set<uint64_t> unmatched;
  for (const DirectedEdge& edge : open) {
    unmatched.insert(edgeKey(edge.from, edge.to));
    next[edge.to].push_back(edge.from);
  }
  if (next.empty()) return fills;

  // The triangles beside the hole, by the edge they leave unmatched.
  std::unordered_map<uint64_t, size_t> besideHole;
  for (size_t t = 0; t < triangles; ++t) {
    if (!kept(t) || collapsed(t)) continue;
    for (int k = 0; k < 3; ++k) {
      const uint64_t key = edgeKey(corner(t, k), corner(t, (k + 1) % 3));
      if (unmatched.count(key)) besideHole.emplace(key, t);
    }
  }

  for (const std::vector<uint32_t>& chain : closedChains(next)) {
    std::vector<gp_XYZ> loop;
    for (const uint32_t v : chain) loop.push_back(pointAt(positions, v));
    // The plane the hole lies in comes from the face it belongs to, not from
    // the hole itself: a cusp's hole is a sliver whose own turning sense
    // rounding may flip. That face is the face of the triangle beside it
    // whose plane holds it best (that of the face the hole is in: its other
    // neighbours meet it only along a side).
    HoleFill fill;
    fill.face = -1;
    double best = flatness;
    for (size_t i = 0; i < chain.size(); ++i) {
      const auto beside = besideHole.find(edgeKey(chain[(i + 1) % chain.size()], chain[i]));
      if (beside == besideHole.end()) continue;
      const size_t t = beside->second;
      const gp_XYZ a = pointAt(positions, corner(t, 0));
      const gp_XYZ n = (pointAt(positions, corner(t, 1)) - a).Crossed(pointAt(positions, corner(t, 2)) - a);
      if (!(n.Modulus() > 0)) continue;
      const double off = farthestOffPlane(loop, a, n / n.Modulus());
      if (off < best) best = off, fill.normal = n / n.Modulus(), fill.face = triangleFace[t];
    }
    if (fill.face < 0) continue;
    fill.corners = clipEars(ringOf(positions, chain, fill.normal));
    fills.push_back(std::move(fill));
  }
  return fills;
}

std::vector<HoleFill> bareFaceFills(const std::vector<float>& positions,
                                    const std::vector<BareFace>& bareFaces, double flatness) {
  if (bareFaces.empty()) return {};
  const std::vector<uint32_t> welded = weldExact(positions);
  std::vector<HoleFill> fills;
  for (const BareFace& bare : bareFaces) {
    HoleFill fill = bareFaceFill(positions, welded, bare, flatness);
    if (!fill.corners.empty()) fills.push_back(std::move(fill));
  }
  return fills;
}

}  // namespace nk
