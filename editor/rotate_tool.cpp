// The Rotate tool: picks a body or a sketch (or takes the selected body) and
// the centre of rotation, whose face gives the axis unless an arrow key
// locks one; then the line the angle starts from, then the angle on a
// protractor that snaps every 15 degrees, or typed degrees.
#include "editor/editor.h"
#include "editor/finite.h"
#include "editor/move_target.h"
#include "editor/tool.h"
#include "model/move_transform.h"
#include "model/number_text.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace nv {

namespace {

constexpr char kCenterPrompt[] =
    "Pick the body and the center of rotation (on a face to turn around it; arrow keys pick the axis).";
constexpr char kStartPrompt[] = "Pick a point to start the angle from.";
constexpr char kAnglePrompt[] =
    "Pick the angle (it snaps every 15\u00b0), or type degrees and press Return.";
constexpr char kDegreeSign[] = "\u00b0";
constexpr double kPi = 3.14159265358979323846;
// The protractor is this many logical pixels across its radius.
constexpr double kProtractorPixels = 40;
constexpr int kProtractorSegments = 48;
// The start and angle lines reach this far beyond the protractor.
constexpr double kLineReach = 1.4;
constexpr double kSnapStep = 15;
constexpr double kSnapReach = 2;
constexpr double kZeroAngle = 1e-9;

Guide dashedLine(V3 a, V3 b) {
  Guide guide;
  guide.points = {a, b};
  guide.dashed = true;
  guide.onTop = true;
  return guide;
}

// The angle the pointer sets: on a multiple of 15 degrees when within 2 of it.
double snappedAngle(double raw) {
  const double step = std::round(raw / kSnapStep) * kSnapStep;
  return std::fabs(raw - step) < kSnapReach ? step : raw;
}

class RotateTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first pick again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = kCenterPrompt;
    target.reset();
    center.reset();
    start.reset();
    angle = 0;
    label = "Angle";
    valueText.clear();
  }

  void hover(V2 point) override {
    preview = Preview();
    if (!center || !target) {
      const Inference q = inferPoint(point, std::nullopt, std::nullopt);
      preview.inference = q;
      V3 towards{0, 0, 1};
      if (axisLock) {
        towards = worldAxes[*axisLock];
      } else if (const std::optional<FaceHit> hit = view().pickFace(point, true, true, false, {})) {
        towards = hit->normal;
      }
      preview.guides.push_back(protractor(q.point, towards, radiusAt(q.point)));
      return;
    }
    const double r = radiusAt(*center);
    preview.guides.push_back(protractor(*center, axis, r));
    // The angle is picked in the protractor's plane: the lock chose the axis
    // and must not pull the point off that plane.
    const std::optional<int> lock = axisLock;
    axisLock.reset();
    const Inference q = inferPoint(point, planeFromNormal(*center, axis), center);
    axisLock = lock;
    preview.inference = q;
    const V3 v = normalizedOrSame(ontoPlane(q.point, planeFromNormal(*center, axis)) - *center);
    if (!start) {
      preview.guides.push_back(dashedLine(*center, *center + v * (kLineReach * r)));
      return;
    }
    const double raw = std::atan2(dot(cross(*start, v), axis), dot(*start, v)) * 180 / kPi;
    angle = snappedAngle(raw);
    preview.guides.push_back(dashedLine(*center, *center + *start * (kLineReach * r)));
    preview.guides.push_back(dashedLine(*center, *center + v * (kLineReach * r)));
    addMovedGhost(preview, scene(), *target, moveTransform(rotation(angle)));
    valueText = formatNumber(angle);
  }

  void click(V2 point, const MouseEvent&) override {
    if (!center) {
      const std::optional<FaceHit> hit = view().pickFace(point, true, true, false, {});
      if (const std::optional<int> selected = editor->selectedBody()) {
        target = MoveTarget{*selected, false};
      } else if (hit) {
        target = MoveTarget{hit->id, hit->isRegion};
      } else {
        return;
      }
      center = inferPoint(point, std::nullopt, std::nullopt).point;
      axis = axisLock ? worldAxes[*axisLock] : hit ? hit->normal : V3{0, 0, 1};
      prompt = kStartPrompt;
      hover(point);
      return;
    }
    if (!start) {
      const Plane plane = planeFromNormal(*center, axis);
      const Inference q = inferPoint(point, plane, center);
      const V3 v = ontoPlane(q.point, plane) - *center;
      if (length(v) < 1e-9) return;
      start = normalizedOrSame(v);
      prompt = kAnglePrompt;
      hover(point);
      return;
    }
    commit(angle);
    hover(point);
  }

  // Degrees, with or without the degree sign and spaces around them.
  bool typedValue(const std::string& text) override {
    std::string rest = text;
    for (size_t at; (at = rest.find(kDegreeSign)) != std::string::npos;) {
      rest.erase(at, sizeof kDegreeSign - 1);
    }
    rest.erase(rest.find_last_not_of(' ') + 1);
    rest.erase(0, rest.find_first_not_of(' '));
    if (rest.empty() || !center) return false;
    const std::optional<double> degrees = parseNumber(rest);
    if (!degrees) return false;
    commit(*degrees);
    return true;
  }

 private:
  double radiusAt(V3 point) const { return kProtractorPixels * view().pixelSize(point); }

  // A move step that turns the target by `degrees` about the tool's axis.
  Feature rotation(double degrees) const {
    Feature step;
    step.kind = kMove;
    step.target = target->id;
    step.targetIsSketch = target->isSketch;
    step.translate = {0, 0, 0};
    step.axisPoint = *center;
    step.axisDir = axis;
    step.angle = degrees;
    return step;
  }

  // A circle of 48 segments about the axis, coloured like the axis it turns about.
  static Guide protractor(V3 c, V3 a, double r) {
    const Plane frame = planeFromNormal(c, a);
    Guide guide;
    for (int k = 0; k <= kProtractorSegments; ++k) {
      const double t = k * 2 * kPi / kProtractorSegments;
      guide.points.push_back(c + frame.x * (r * std::cos(t)) + frame.y * (r * std::sin(t)));
    }
    if (std::fabs(a.z) > 0.99) {
      guide.color = axisColors[2];
    } else if (std::fabs(a.x) > 0.99) {
      guide.color = axisColors[0];
    } else if (std::fabs(a.y) > 0.99) {
      guide.color = axisColors[1];
    }
    guide.width = 1.5f;
    guide.onTop = true;
    return guide;
  }

  void commit(double degrees) {
    // A zero angle leaves the tool where it was.
    if (!target || !center || std::fabs(degrees) <= kZeroAngle) return;
    Feature step = rotation(degrees);
    reset();
    if (const std::optional<int> id = editor->takeStepId()) {
      step.id = *id;
      editor->commitFeature(step);
    }
    activate();
  }

  std::optional<MoveTarget> target;
  std::optional<V3> center;
  std::optional<V3> start;
  V3 axis{0, 0, 1};
  double angle = 0;
};

}  // namespace

std::unique_ptr<Tool> makeRotateTool(int, Editor& editor) {
  return std::make_unique<RotateTool>(editor);
}

}  // namespace nv
