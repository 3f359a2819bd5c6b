// The one rule by which a triangle mesh closes up: every directed edge
// between two distinct vertices is met by as many edges running the other
// way. The display mesh check, the kernel's hole fills and the export check
// all ask it, each on vertices welded its own way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nv {

struct DirectedEdge {
  uint32_t from = 0;
  uint32_t to = 0;
};

// Appends to `out` the directed edges that no edge running the other way
// meets, each as often as it is short of partners. `forEachEdge(visit)`
// must call visit(from, to) for every directed edge, with both vertex
// numbers in [first, first + count), the same edges each time: it is called
// twice. Edges from a vertex to itself are left out.
template <typename ForEachEdge>
void appendUnmatchedEdges(uint32_t first, uint32_t count, const ForEachEdge& forEachEdge,
                          std::vector<DirectedEdge>& out);

// ---- Implementation ---------------------------------------------------------

// Every edge is filed under its lower vertex (a counting sort, two passes
// over the edges) as its higher vertex with its direction in the lowest bit;
// a vertex has a handful, so matching them is a small sort each. At the
// million triangles of a fine export this is several times quicker than
// sorting or hashing all edges at once.
template <typename ForEachEdge>
void appendUnmatchedEdges(uint32_t first, uint32_t count, const ForEachEdge& forEachEdge,
                          std::vector<DirectedEdge>& out) {
  std::vector<uint32_t> start(size_t{count} + 2, 0);
  forEachEdge([&](uint32_t from, uint32_t to) {
    if (from != to) ++start[std::min(from, to) - first + 2];
  });
  for (size_t v = 2; v < start.size(); ++v) start[v] += start[v - 1];
  std::vector<uint64_t> edges(start.back());
  forEachEdge([&](uint32_t from, uint32_t to) {
    if (from != to) {
      edges[start[std::min(from, to) - first + 1]++] = uint64_t{std::max(from, to)} << 1 | (from < to ? 0u : 1u);
    }
  });
  // start[v + 1] now ends vertex v's edges, and start[v] begins them.
  for (uint32_t v = 0; v < count; ++v) {
    const auto begin = edges.begin() + start[v], end = edges.begin() + start[v + 1];
    std::sort(begin, end);
    for (auto e = begin; e != end;) {
      int balance = 0;
      const uint32_t lower = first + v, other = static_cast<uint32_t>(*e >> 1);
      for (; e != end && (*e >> 1) == other; ++e) balance += (*e & 1) ? -1 : 1;
      for (; balance > 0; --balance) out.push_back({lower, other});
      for (; balance < 0; ++balance) out.push_back({other, lower});
    }
  }
}

}  // namespace nv
