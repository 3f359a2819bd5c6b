#include "model/feature.h"

#include "model/number_text.h"

namespace nv {

bool operator==(const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }

bool operator==(const Shape2D& a, const Shape2D& b) {
  return a.id == b.id && a.kind == b.kind && a.pts == b.pts && a.w == b.w && a.h == b.h &&
         a.r == b.r && a.closed == b.closed;
}

bool operator==(const ShapeRef& a, const ShapeRef& b) {
  return a.owner == b.owner && a.sketch == b.sketch && a.name == b.name && a.point == b.point &&
         a.normal == b.normal;
}

bool operator==(const Sketch& a, const Sketch& b) {
  return a.plane == b.plane && a.attach == b.attach && a.shapes == b.shapes;
}

bool Feature::operator==(const Feature& o) const {
  return id == o.id && kind == o.kind && suppressed == o.suppressed && sketch == o.sketch &&
         profile == o.profile && profile2 == o.profile2 && distance == o.distance && op == o.op &&
         refs == o.refs && target == o.target && targetIsSketch == o.targetIsSketch &&
         translate == o.translate && axisPoint == o.axisPoint && axisDir == o.axisDir &&
         angle == o.angle;
}

const char* opName(int op) {
  switch (op) {
    case kAuto: return "Automatic";
    case kNewBody: return "New body";
    case kJoin: return "Join";
    case kCut: return "Cut";
    default: return "";
  }
}

std::string featureLabel(const Feature& f) {
  switch (f.kind) {
    case kSketch: return "Sketch";
    case kPushPull: return "Push/Pull " + formatNumber(f.distance) + " mm";
    case kFillet: return "Fillet " + formatNumber(f.distance) + " mm";
    case kBevel: return "Bevel " + formatNumber(f.distance) + " mm";
    case kShell: return "Shell " + formatNumber(f.distance) + " mm";
    case kLoft: return "Loft";
    case kMove:
      // A NaN angle compares unequal to zero, so it reads as a rotation.
      if (f.angle != 0) return "Rotate " + formatNumber(f.angle) + "\u00b0";
      return "Move " + formatLength(length(f.translate));
    case kDeleteBody: return "Delete body";
    default: return "";
  }
}

}  // namespace nv
