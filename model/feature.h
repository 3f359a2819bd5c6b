// The records of the history: one Feature per step, sketches made of drawn
// Shape2D items, and ShapeRef references to faces and edges of earlier
// results. Plain values: copyable, movable, comparable.
#pragma once

#include "kernel/plane.h"
#include "kernel/v3.h"

#include <optional>
#include <string>
#include <vector>

namespace nv {

struct P2 {
  double x = 0, y = 0;
};
bool operator==(const P2& a, const P2& b);

enum ShapeKind { kRectangle = 0, kCircle = 1, kPolyline = 2, kArc = 3 };

// One drawn item of a sketch, in plane coordinates.
struct Shape2D {
  int id = 0;
  int kind = 0;
  // rectangle: one corner; circle: centre; polyline: vertices; arc: start, end, through
  std::vector<P2> pts;
  double w = 0;  // rectangle extent along plane x (signed)
  double h = 0;  // rectangle extent along plane y (signed)
  double r = 0;  // circle radius
  bool closed = false;
};
bool operator==(const Shape2D& a, const Shape2D& b);

// A face or edge of an earlier result: by name first, by point (and normal) when the name is gone.
struct ShapeRef {
  int owner = 0;
  bool sketch = false;
  std::string name;
  V3 point;
  V3 normal;  // all zero for an edge, or to switch the normal test off
};
bool operator==(const ShapeRef& a, const ShapeRef& b);

struct Sketch {
  Plane plane;
  std::optional<ShapeRef> attach;
  std::vector<Shape2D> shapes;
};
bool operator==(const Sketch& a, const Sketch& b);

enum FeatureKind {
  kSketch = 0,
  kPushPull = 1,
  kFillet = 2,
  kBevel = 3,
  kShell = 4,
  kLoft = 5,
  kMove = 6,
  kDeleteBody = 7,
};

enum ResultMode { kAuto = 0, kNewBody = 1, kJoin = 2, kCut = 3 };

// One step of the history.
struct Feature {
  int id = 0;
  int kind = 0;
  bool suppressed = false;
  std::optional<Sketch> sketch;
  std::optional<ShapeRef> profile;
  std::optional<ShapeRef> profile2;
  double distance = 0;
  int op = 0;
  std::vector<ShapeRef> refs;
  int target = 0;
  bool targetIsSketch = false;
  V3 translate{0, 0, 0};
  V3 axisPoint{0, 0, 0};
  V3 axisDir{0, 0, 1};
  double angle = 0;

  // The tool-table index whose icon the timeline draws for this step.
  int iconIndex() const;

  bool operator==(const Feature& other) const;
  bool operator!=(const Feature& other) const { return !(*this == other); }
};

// True when every field of the two steps holds the same value bit for bit.
// Unlike ==, -0 and 0 differ and a NaN matches its own bits: steps alike in
// this sense build alike, so the history keeps the states they built.
bool buildsAlike(const Feature& a, const Feature& b);

// Display name of a result mode; "" outside 0..3.
const char* opName(int op);
// Label of a step for the timeline and the step form title.
std::string featureLabel(const Feature& feature);

}  // namespace nv
