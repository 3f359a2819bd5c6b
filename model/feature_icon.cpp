/*
 * Picks a step's timeline icon from its kind, with moves split by their angle.
 */
#include "model/feature.h"

namespace nv {

namespace {

// Tool-table rows whose icons stand for steps.
constexpr int kEraserIcon = 1;
constexpr int kRectangleIcon = 4;
constexpr int kPushPullIcon = 6;
constexpr int kMoveIcon = 7;
constexpr int kRotateIcon = 8;
constexpr int kFilletIcon = 10;
constexpr int kBevelIcon = 11;
constexpr int kShellIcon = 12;
constexpr int kLoftIcon = 13;

}  // namespace

int Feature::iconIndex() const {
  switch (kind) {
    case kPushPull: return kPushPullIcon;
    case kFillet: return kFilletIcon;
    case kBevel: return kBevelIcon;
    case kShell: return kShellIcon;
    case kLoft: return kLoftIcon;
    // Same test as in featureLabel, so icon and label agree: -0 shows a move, NaN a rotation.
    case kMove: return angle == 0 ? kMoveIcon : kRotateIcon;
    case kDeleteBody: return kEraserIcon;
    // Sketches land here along with any unknown kind.
    default: return kRectangleIcon;
  }
}

}  // namespace nv
