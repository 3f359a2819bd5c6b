// The line tool: a polyline of straight segments in a sketch plane, point by
// point or at typed lengths along the rubber band. Clicking the start point
// closes it; Return, Escape or another tool ends it open.
#include "editor/sketch_drawing.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>

namespace nv {

namespace {

// Points closer than this to the last one add nothing.
constexpr double kSamePoint = 1e-9;

class LineTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first point again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = "Select start point. Arrow keys lock the drawing plane (Right red, Left green, Up blue).";
    points.clear();
    place.clear();
    hoverPoint.reset();
    label = "Length";
    valueText.clear();
  }

  // An unfinished polyline of two or more points is kept, open.
  void deactivate() override {
    commit(false);
    reset();
  }

  void cancel() override {
    commit(false);
    reset();
  }

  void finish() override {
    commit(false);
    activate();
  }

  void hover(V2 point) override {
    if (points.empty()) {
      const StartPlane s = showStartPoint(*this, point);
      hoverPoint = Inference{s.point, s.kind, s.axis};
      return;
    }
    const Inference i = inferPoint(point, *place.plane, points.back());
    hoverPoint = i;
    preview = Preview();
    preview.inference = i;
    preview.guides.push_back(topGuide(points, kBlack, 1.5f, false));
    preview.guides.push_back(topGuide({points.back(), i.point}, bandColor(i), 1.5f, false));
    valueText = formatNumber(length(i.point - points.back()));
  }

  void click(V2 point, const MouseEvent&) override {
    if (points.empty()) {
      points.push_back(place.begin(*this, point));
      prompt = "Select end point. Click the start point to close the shape; Return or Esc to finish.";
    } else if (hoverPoint) {
      addPoint(hoverPoint->point);
    }
    hover(point);
  }

  // A length along the rubber band; refused when it would add no point.
  bool typedValue(const std::string& text) override {
    const std::optional<double> typed = parseLength(text);
    if (!typed || points.empty() || !hoverPoint) return false;
    const std::optional<V3> d = typedDirection(points.back(), hoverPoint->point);
    if (!d) return false;
    const V3 p = points.back() + *d * *typed;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    if (!addPoint(p)) return false;
    if (editor->view.mousePoint) hover(*editor->view.mousePoint);
    return true;
  }

 private:
  // Adds p, on the plane; false when it adds nothing (no plane, or p lies on
  // the last point). On the first point, with three or more placed, it
  // closes the shape instead.
  bool addPoint(V3 p) {
    if (!place.plane) return false;
    const V3 q = ontoPlane(p, *place.plane);
    const double closeReach = std::max(editor->view.sceneRadius(), 1.0) * 1e-6;
    if (points.size() >= 3 && length(q - points.front()) < closeReach) {
      commit(true);
      return true;
    }
    if (length(q - points.back()) < kSamePoint) return false;
    points.push_back(q);
    return true;
  }

  void commit(bool closed) {
    if (!place.plane || points.size() < 2) return;
    const std::vector<V3> placed = points;
    const DrawingPlace target = place;
    activate();
    target.commit(*editor, [placed, closed](const Plane& plane, int id) {
      Shape2D s;
      s.id = id;
      s.kind = kPolyline;
      for (const V3& p : placed) s.pts.push_back(planePoint(plane, p));
      s.closed = closed;
      return s;
    });
  }

  std::vector<V3> points;  // placed, on the plane
  DrawingPlace place;
  std::optional<Inference> hoverPoint;  // its point is what a click adds
};

}  // namespace

std::unique_ptr<Tool> makeLineTool(int, Editor& editor) { return std::make_unique<LineTool>(editor); }

}  // namespace nv
