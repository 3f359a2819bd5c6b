// The circle tool: a circle in a sketch plane from its centre and a point on
// it, or from the centre and a typed radius.
#include "editor/sketch_drawing.h"
#include "model/number_text.h"

#include <cmath>

namespace nv {

namespace {

// Segments of the circle guide.
constexpr int kGuideSegments = 64;

class CircleTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first point again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = "Select center point. Arrow keys pick the plane.";
    center.reset();
    place.clear();
    radius = 0;
    label = "Radius";
    valueText.clear();
  }

  void hover(V2 point) override {
    if (!center) {
      showStartPoint(*this, point);
      return;
    }
    const Plane& plane = *place.plane;
    // The arrow-key lock picks the plane; it does not hold the edge point.
    const Inference i = inferUnlocked(*this, point, plane, *center);
    const V3 edge = ontoPlane(i.point, plane);
    radius = length(edge - *center);
    preview = Preview();
    preview.inference = i;
    std::vector<V3> ring;
    for (int k = 0; k <= kGuideSegments; ++k) {
      const double a = 2 * M_PI * k / kGuideSegments;
      ring.push_back(*center + plane.x * (radius * std::cos(a)) + plane.y * (radius * std::sin(a)));
    }
    preview.guides.push_back(topGuide(std::move(ring), kBlack, 1.5f, false));
    preview.guides.push_back(topGuide({*center, edge}, bandColor(i), 1.0f, true));
    valueText = formatNumber(radius);
  }

  void click(V2 point, const MouseEvent&) override {
    if (!center) {
      center = place.begin(*this, point);
      prompt = "Select edge point, or type the radius and press Return.";
      hover(point);
    } else {
      commit(radius);
    }
  }

  bool typedValue(const std::string& text) override {
    const std::optional<double> r = parseLength(text);
    if (!center || !r || !(*r > 0)) return false;
    commit(*r);
    return true;
  }

 private:
  // A circle too small to build is not drawn and the tool keeps its centre.
  void commit(double r) {
    if (!center || !(r > 0) || !drawableSize(r)) return;
    const V3 middle = *center;
    const DrawingPlace target = place;
    activate();
    target.commit(*editor, [middle, r](const Plane& plane, int id) {
      Shape2D s;
      s.id = id;
      s.kind = kCircle;
      s.pts = {planePoint(plane, middle)};
      s.r = r;
      return s;
    });
  }

  std::optional<V3> center;  // on the plane
  DrawingPlace place;
  double radius = 0;  // at the last hover
};

}  // namespace

std::unique_ptr<Tool> makeCircleTool(int, Editor& editor) {
  return std::make_unique<CircleTool>(editor);
}

}  // namespace nv
