#include "win/icon_table.h"

#include "win/icon_art.h"

#include <cstring>
#include <map>

namespace win {

namespace {

// Artwork names by icon index; the built icons have none.
constexpr const char* kArtworkNames[kIconCount] = {
    "arrow_selector_tool",  // 0 Select
    "ink_eraser",           // 1 Eraser
    "pen_size_2",           // 2 Line
    "line_curve",           // 3 Arc
    "square",               // 4 Rectangle
    "circle",               // 5 Circle
    "height",               // 6 Push/Pull
    "open_with",            // 7 Move
    "rotate_right",         // 8 Rotate
    "straighten",           // 9 Tape Measure
    "rounded_corner",       // 10 Fillet
    nullptr,                // 11 Bevel
    nullptr,                // 12 Shell
    nullptr,                // 13 Loft
    "3d_rotation",          // 14 Orbit
    "pan_tool",             // 15 Pan
    "zoom_in",              // 16 Zoom
    "fit_screen",           // 17 Zoom Extents
    "undo",                 // 18 Undo
    "redo",                 // 19 Redo
    "download",             // 20 Export 3MF
};

constexpr unsigned artworkMask() {
  unsigned mask = 0;
  for (int i = 0; i < kIconCount; ++i) {
    if (kArtworkNames[i]) mask |= 1u << i;
  }
  return mask;
}
static_assert(artworkMask() == kIconArtworkMask, "artwork names and mask disagree");

PathCmd point(char op, float x, float y) {
  PathCmd cmd;
  cmd.op = op;
  cmd.p1 = {x, y};
  return cmd;
}

PathCmd cubic(PathPoint c1, PathPoint c2, PathPoint end) { return PathCmd{'C', c1, c2, end}; }

PathCmd close() { return PathCmd{'Z', {}, {}, {}}; }

// Every row with the name gives one filled path, mapped from its view box
// into the 24-unit box.
std::vector<IconPath> artworkIcon(const char* name) {
  std::vector<IconPath> icon;
  for (std::size_t r = 0; r < kIconArtCount; ++r) {
    const IconArt& art = kIconArt[r];
    if (std::strcmp(art.name, name) != 0) continue;
    const auto map = [&art](PathPoint& p) {
      p.x = (p.x - art.origin[0]) * 24 / art.size[0];
      p.y = (p.y - art.origin[1]) * 24 / art.size[1];
    };
    IconPath path;
    path.cmds = parseSvgPath(art.path);
    for (PathCmd& cmd : path.cmds) {
      if (cmd.op == 'M' || cmd.op == 'L' || cmd.op == 'C') map(cmd.p1);
      if (cmd.op == 'C') {
        map(cmd.p2);
        map(cmd.p3);
      }
    }
    icon.push_back(std::move(path));
  }
  return icon;
}

// A dotted left and bottom edge, and a top edge running into a 45-degree
// chamfer and down the right edge.
std::vector<IconPath> bevelIcon() {
  IconPath dots;
  const float squares[][2] = {{3, 3},   {3, 7},   {3, 11},  {3, 15}, {3, 19},
                              {7, 19}, {11, 19}, {15, 19}, {19, 19}};
  for (const auto& s : squares) addRectPath(dots.cmds, s[0], s[1], 2, 2);
  IconPath edge;
  edge.stroke = true;
  edge.cmds = {point('M', 11, 4), point('L', 13, 4), point('L', 20, 11), point('L', 20, 16)};
  return {dots, edge};
}

// An open-topped box section with 4-unit walls and floor.
std::vector<IconPath> shellIcon() {
  IconPath wall;
  wall.cmds = {point('M', 3, 5),  point('L', 3, 20),  point('L', 21, 20), point('L', 21, 5),
               point('L', 17, 5), point('L', 17, 16), point('L', 7, 16),  point('L', 7, 5),
               close()};
  return {wall};
}

// An ellipse over a rectangle, joined by two side lines.
std::vector<IconPath> loftIcon() {
  IconPath loft;
  loft.stroke = true;
  loft.cmds = {point('M', 17, 5.5f),
               cubic({17, 6.880712f}, {14.761424f, 8}, {12, 8}),
               cubic({9.238576f, 8}, {7, 6.880712f}, {7, 5.5f}),
               cubic({7, 4.119288f}, {9.238576f, 3}, {12, 3}),
               cubic({14.761424f, 3}, {17, 4.119288f}, {17, 5.5f}),
               close()};
  addRectPath(loft.cmds, 4, 16, 16, 5);
  loft.cmds.insert(loft.cmds.end(),
                   {point('M', 7, 5.5f), point('L', 4, 16), point('M', 17, 5.5f), point('L', 20, 16)});
  return {loft};
}

std::vector<IconPath> buildIcon(int index) {
  if (kArtworkNames[index]) return artworkIcon(kArtworkNames[index]);
  switch (index) {
    case 11: return bevelIcon();
    case 12: return shellIcon();
    case 13: return loftIcon();
    default: return {};
  }
}

}  // namespace

const std::vector<IconPath>& toolIcon(int index) {
  static const std::vector<IconPath> none;
  static std::map<int, std::vector<IconPath>> cache;
  if (index < 0 || index >= kIconCount) return none;
  auto it = cache.find(index);
  if (it == cache.end()) it = cache.emplace(index, buildIcon(index)).first;
  return it->second;
}

}  // namespace win
