// The arc tool: a circular arc in a sketch plane from its start, its end (or
// a typed chord length) and its bulge, the signed distance of the arc's
// middle from the middle of the chord. A bulge of about half the chord snaps
// to a half circle.
#include "editor/sketch_drawing.h"
#include "model/number_text.h"

#include <cmath>

namespace nv {

namespace {

// A bulge within this share of half the chord snaps to a half circle.
constexpr double kHalfCircleShare = 0.04;
// Segments of the arc guide.
constexpr int kGuideSegments = 48;

bool finite(V3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The arc from s to e through p, all in plane coordinates, as points along it;
// the straight chord when the three points are collinear.
std::vector<P2> arcThrough(P2 s, P2 e, P2 p) {
  const double d = 2 * (p.x * (s.y - e.y) + s.x * (e.y - p.y) + e.x * (p.y - s.y));
  if (std::fabs(d) < 1e-12) return {s, e};
  const double pp = p.x * p.x + p.y * p.y, ss = s.x * s.x + s.y * s.y, ee = e.x * e.x + e.y * e.y;
  const P2 c{(pp * (s.y - e.y) + ss * (e.y - p.y) + ee * (p.y - s.y)) / d,
             (pp * (e.x - s.x) + ss * (p.x - e.x) + ee * (s.x - p.x)) / d};
  const double r = std::hypot(s.x - c.x, s.y - c.y);
  const double a0 = std::atan2(s.y - c.y, s.x - c.x);
  auto turn = [&](P2 q) {
    double a = std::atan2(q.y - c.y, q.x - c.x) - a0;
    while (a < 0) a += 2 * M_PI;
    while (a >= 2 * M_PI) a -= 2 * M_PI;
    return a;
  };
  const double toEnd = turn(e), toPeak = turn(p);
  // Counter-clockwise unless the peak lies outside that way round.
  const double sweep = toEnd < toPeak ? toEnd - 2 * M_PI : toEnd;
  std::vector<P2> points;
  for (int k = 0; k <= kGuideSegments; ++k) {
    const double a = a0 + k * sweep / kGuideSegments;
    points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return points;
}

class ArcTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first point again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = "Select start point of the arc.";
    start.reset();
    end.reset();
    place.clear();
    bulge = 0;
    label = "Length";
    valueText.clear();
  }

  void hover(V2 point) override {
    if (!start) {
      showStartPoint(*this, point);
    } else if (!end) {
      hoverEnd(point);
    } else {
      hoverBulge(point);
    }
  }

  void click(V2 point, const MouseEvent&) override {
    if (!start) {
      start = place.begin(*this, point);
      prompt = "Select end point of the arc, or type its length.";
    } else if (!end) {
      // An end on the start makes no chord: the click is ignored.
      const V3 e = endUnder(point);
      if (length(e - *start) < kShortestChord) return;
      setEnd(e);
      prompt = "Move to set the bulge and click, or type the bulge distance.";
    } else {
      commit();
    }
    hover(point);
  }

  // The chord length while the end is open, else the bulge (to the side the
  // pointer is on).
  bool typedValue(const std::string& text) override {
    const std::optional<double> typed = parseLength(text);
    if (!typed || !start) return false;
    if (end) {
      const double b = bulge < 0 ? -*typed : *typed;
      if (!finite(peakAt(b))) return false;
      bulge = b;
      commit();
      return true;
    }
    if (!editor->view.mousePoint) return false;
    const std::optional<V3> d = typedDirection(*start, endUnder(*editor->view.mousePoint));
    if (!d) return false;
    const V3 e = *start + *d * *typed;
    // A chord this short would give an arc of three coinciding points.
    if (!finite(e) || !(length(e - *start) >= kShortestChord)) return false;
    setEnd(e);
    hover(*editor->view.mousePoint);
    return true;
  }

 private:
  static constexpr double kShortestChord = 1e-6;
  // Bulges up to this are no arc.
  static constexpr double kLeastBulge = 1e-6;

  // The end point the cursor gives, on the plane, held by the axis lock.
  V3 endUnder(V2 point) const {
    return ontoPlane(inferPoint(point, *place.plane, *start).point, *place.plane);
  }

  void setEnd(V3 e) {
    end = e;
    label = "Bulge";
  }

  void hoverEnd(V2 point) {
    const Inference i = inferPoint(point, *place.plane, *start);
    const V3 e = ontoPlane(i.point, *place.plane);
    preview = Preview();
    preview.inference = i;
    preview.guides.push_back(topGuide({*start, e}, bandColor(i), 1.5f, false));
    valueText = formatNumber(length(e - *start));
  }

  void hoverBulge(V2 point) {
    const Plane& plane = *place.plane;
    const Inference i = inferUnlocked(*this, point, plane, std::nullopt);
    preview = Preview();
    preview.inference = i;
    bulge = dot(ontoPlane(i.point, plane) - middle(), side());
    const double half = length(*end - *start) / 2;
    if (std::fabs(std::fabs(bulge) - half) < kHalfCircleShare * half) {
      bulge = bulge < 0 ? -half : half;
      preview.tipLabel = "Half Circle";
    }
    // A bulge too small to commit shows the chord: the circle through three
    // nearly collinear points is too large to draw from its centre.
    std::vector<V3> arc{*start, *end};
    if (std::fabs(bulge) > kLeastBulge) {
      arc.clear();
      for (P2 q : arcThrough(planePoint(plane, *start), planePoint(plane, *end),
                             planePoint(plane, peakAt(bulge)))) {
        arc.push_back(worldPoint(plane, q.x, q.y));
      }
    }
    preview.guides.push_back(topGuide(std::move(arc), kBlack, 1.5f, false));
    valueText = formatNumber(bulge);
  }

  V3 middle() const { return (*start + *end) * 0.5; }

  // The side a positive bulge goes to: left of the chord seen from the normal.
  V3 side() const {
    V3 u = *end - *start;
    const double chord = length(u);
    if (chord > 1e-12) u = u * (1 / chord);
    return cross(place.plane->n, u);
  }

  V3 peakAt(double b) const { return middle() + side() * b; }

  void commit() {
    if (!start || !end || !place.plane || !(std::fabs(bulge) > kLeastBulge)) return;
    const V3 s = *start, e = *end, peak = peakAt(bulge);
    const DrawingPlace target = place;
    activate();
    target.commit(*editor, [s, e, peak](const Plane& plane, int id) {
      Shape2D shape;
      shape.id = id;
      shape.kind = kArc;
      shape.pts = {planePoint(plane, s), planePoint(plane, e), planePoint(plane, peak)};
      return shape;
    });
  }

  std::optional<V3> start;  // on the plane
  std::optional<V3> end;    // on the plane
  DrawingPlace place;
  double bulge = 0;  // signed, mm
};

}  // namespace

std::unique_ptr<Tool> makeArcTool(int, Editor& editor) { return std::make_unique<ArcTool>(editor); }

}  // namespace nv
