// Icon drawings as command lists: the SVG path data reader and the small
// building helpers for icons drawn from fixed coordinates.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace win {

struct PathPoint {
  float x = 0;
  float y = 0;
};

// 'M' move and 'L' line use p1; 'C' cubic Bézier uses p1 and p2 as control
// points and p3 as end point; 'Z' close uses none (all zero). Points are
// always absolute.
struct PathCmd {
  char op = 'Z';
  PathPoint p1;
  PathPoint p2;
  PathPoint p3;
};

// A stroked path is drawn with a pen 2 units wide; any other is filled with
// the winding rule. An icon is a list of these, drawn in order.
struct IconPath {
  bool stroke = false;
  std::vector<PathCmd> cmds;
};

// A parse never emits more commands than this; longer data ends there.
constexpr std::size_t kMaxPathCommands = 65536;

// Reads the next number of path data at pos, after skipping separators
// (space, comma, line feed): an optional sign, digits, one '.', and an
// exponent ('e' or 'E' with an optional sign) unless the 'e' is the last
// character. "1.5.5" reads 1.5 then .5; "-5-3" reads -5 then -3. An empty
// number text (a stray character) reads 0 without moving. pos moves past the
// scanned text. Gives nothing when the text ends before a number or the
// number does not fit a float.
std::optional<float> readPathNumber(std::string_view text, std::size_t& pos);

// Turns SVG path data into moves, lines, cubic Béziers and closes: relative
// commands become absolute, H and V lines, S, Q and T curves cubics, and arcs
// cubic pieces of at most 90 degrees each. Letters that are no command and
// stray characters are read past. Malformed data (numbers out of range,
// numbers after a command that takes none, a command cut short by the end of
// the text, a point that leaves the float range) ends the parse: the
// commands read before it are returned.
std::vector<PathCmd> parseSvgPath(std::string_view data);

// Appends the closed rectangle M (x, y), L (x + width, y),
// L (x + width, y + height), L (x, y + height), Z.
void addRectPath(std::vector<PathCmd>& cmds, float x, float y, float width, float height);

}  // namespace win
