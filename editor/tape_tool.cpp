// The tape measure: the straight distance between two inferred points, shown
// in the value box and the tip; the model is never changed.
#include "editor/sketch_drawing.h"
#include "model/number_text.h"

namespace nv {

namespace {

class TapeTool : public Tool {
 public:
  using Tool::Tool;

  void activate() override {
    reset();
    prompt = "Click two points to measure the distance between them.";
  }

  void reset() override {
    Tool::reset();
    start.reset();
    label = "Length";
    valueText.clear();
  }

  void hover(V2 point) override {
    const Inference q = inferPoint(point, std::nullopt, start);
    preview = Preview();
    preview.inference = q;
    if (!start) return;
    preview.guides.push_back(topGuide({*start, q.point}, bandColor(q), 1.0f, true));
    const double d = length(q.point - *start);
    valueText = formatNumber(d);
    preview.tipLabel = formatLength(d);
  }

  // The first click starts a measurement, the second ends it and leaves the
  // distance in the value box.
  void click(V2 point, const MouseEvent&) override {
    if (start) {
      start.reset();
    } else {
      start = inferPoint(point, std::nullopt, std::nullopt).point;
    }
    hover(point);
  }

 private:
  std::optional<V3> start;  // while a measurement is under way
};

}  // namespace

std::unique_ptr<Tool> makeTapeTool(int, Editor& editor) { return std::make_unique<TapeTool>(editor); }

}  // namespace nv
