// The rectangle tool: an axis-aligned rectangle in a sketch plane from two
// corners, or from the first corner and a typed width and height.
#include "editor/sketch_drawing.h"
#include "model/number_text.h"

#include <cmath>

namespace nv {

namespace {

// Sides within this share of each other show the "Square" hint.
constexpr double kSquareShare = 0.01;

class RectTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first point again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = "Select first corner. Arrow keys pick the plane (Right red, Left green, Up blue).";
    corner.reset();
    hoverCorner.reset();
    place.clear();
    label = "Dimensions";
    valueText.clear();
  }

  void hover(V2 point) override {
    if (!corner) {
      showStartPoint(*this, point);
      return;
    }
    const Plane& plane = *place.plane;
    const Inference i = inferPoint(point, plane, std::nullopt);
    const V3 q = ontoPlane(i.point, plane);
    hoverCorner = q;
    preview = Preview();
    preview.inference = Inference{q, i.kind, i.axis};
    const P2 size = sizeTo(q);
    const V3 c = *corner;
    const V3 alongU = plane.x * size.x, alongV = plane.y * size.y;
    preview.guides.push_back(
        topGuide({c, c + alongU, c + alongU + alongV, c + alongV, c}, kBlack, 1.5f, false));
    const double du = std::fabs(size.x), dv = std::fabs(size.y);
    if (size.x != 0 && std::fabs(du - dv) < kSquareShare * std::max(du, dv)) {
      preview.guides.push_back(topGuide({c, q}, kBlack, 1.0f, true));
      preview.tipLabel = "Square";
    }
    valueText = formatNumber(du) + ", " + formatNumber(dv);
  }

  void click(V2 point, const MouseEvent&) override {
    if (!corner) {
      corner = place.begin(*this, point);
      prompt = "Select opposite corner, or type width, height (for example 40,20) and press Return.";
      hover(point);
    } else if (hoverCorner) {
      commit(*hoverCorner);
    }
  }

  // Width and height; each takes the sign of the pointer's side of the first corner.
  bool typedValue(const std::string& text) override {
    if (!corner) return false;
    const std::optional<std::vector<double>> sizes = parseLengthList(text);
    if (!sizes || sizes->size() != 2) return false;
    double w = (*sizes)[0], h = (*sizes)[1];
    if (hoverCorner) {
      const P2 side = sizeTo(*hoverCorner);
      if (side.x < 0) w = -w;
      if (side.y < 0) h = -h;
    }
    const V3 opposite = *corner + place.plane->x * w + place.plane->y * h;
    // Lengths near the largest double can leave the number range on a slanted plane.
    const P2 size = sizeTo(opposite);
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) return false;
    commit(opposite);
    return true;
  }

 private:
  // The signed extent from the first corner to p along the plane's x and y.
  P2 sizeTo(V3 p) const {
    const P2 a = planePoint(*place.plane, *corner), b = planePoint(*place.plane, p);
    return {b.x - a.x, b.y - a.y};
  }

  // A degenerate rectangle is not drawn and the tool keeps its first corner.
  void commit(V3 opposite) {
    const P2 size = sizeTo(opposite);
    if (!drawableSize(size.x) || !drawableSize(size.y)) return;
    const V3 first = *corner;
    const DrawingPlace target = place;
    activate();
    target.commit(*editor, [first, opposite](const Plane& plane, int id) {
      const P2 a = planePoint(plane, first), b = planePoint(plane, opposite);
      Shape2D s;
      s.id = id;
      s.kind = kRectangle;
      s.pts = {a};
      s.w = b.x - a.x;
      s.h = b.y - a.y;
      return s;
    });
  }

  std::optional<V3> corner;       // first corner, on the plane
  std::optional<V3> hoverCorner;  // opposite corner at the last hover, on the plane
  DrawingPlace place;
};

}  // namespace

std::unique_ptr<Tool> makeRectTool(int, Editor& editor) { return std::make_unique<RectTool>(editor); }

}  // namespace nv
