#include "kernel/unmatched_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using Triangles = std::vector<std::array<uint32_t, 3>>;

// The unmatched edges of the triangles, sorted, as (from, to) pairs.
std::vector<std::pair<uint32_t, uint32_t>> unmatched(const Triangles& triangles, uint32_t first, uint32_t count) {
  std::vector<nv::DirectedEdge> edges;
  nv::appendUnmatchedEdges(
      first, count,
      [&](const auto& visit) {
        for (const auto& t : triangles) {
          for (int k = 0; k < 3; ++k) visit(t[k], t[(k + 1) % 3]);
        }
      },
      edges);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const nv::DirectedEdge& e : edges) pairs.emplace_back(e.from, e.to);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// A tetrahedron on vertices 5..8, wound outward, and what each fault leaves
// unmatched: every edge short of a partner is listed as often as it is
// short, the way it runs; edges from a vertex to itself never count.
TEST(UnmatchedEdges, ListEachEdgeAsOftenAsItIsShortOfPartners) {
  const Triangles tetrahedron = {{5, 6, 7}, {5, 8, 6}, {6, 8, 7}, {5, 7, 8}};
  const auto with = [&](Triangles extra, size_t drop = 4) {
    Triangles t = tetrahedron;
    if (drop < t.size()) t.erase(t.begin() + static_cast<std::ptrdiff_t>(drop));
    t.insert(t.end(), extra.begin(), extra.end());
    return t;
  };
  const struct {
    std::string name;
    Triangles triangles;
    std::vector<std::pair<uint32_t, uint32_t>> open;
  } cases[] = {
      {"closed", tetrahedron, {}},
      {"one triangle missing", with({}, 0), {{5, 7}, {6, 5}, {7, 6}}},
      {"one triangle twice", with({{5, 6, 7}}), {{5, 6}, {6, 7}, {7, 5}}},
      {"one triangle turned over", with({{5, 7, 6}}, 0), {{5, 7}, {5, 7}, {6, 5}, {6, 5}, {7, 6}, {7, 6}}},
      {"collapsed triangles added", with({{5, 5, 6}, {7, 7, 7}}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unmatched(c.triangles, 5, 4), c.open);
  }
}

}  // namespace
