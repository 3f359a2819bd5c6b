// The camera tools Orbit, Pan and Zoom: a left-button drag moves the camera.
// They never click, preview or change the model.
#include "editor/editor.h"
#include "editor/tool.h"

#include <cmath>

namespace nv {

namespace {

constexpr int kOrbit = 14;
constexpr int kPan = 15;
constexpr int kZoom = 16;
// Zoom factor per pixel dragged down (dragging up zooms in).
constexpr double kZoomPerPixel = 1.01;

class CameraTool : public Tool {
 public:
  CameraTool(Editor& editor, int index) : Tool(editor), index(index) {}

  void activate() override {
    Tool::reset();
    switch (index) {
      case kOrbit: prompt = "Drag to orbit. Shift-drag pans."; break;
      case kPan: prompt = "Drag to pan."; break;
      case kZoom: prompt = "Drag up to zoom in, down to zoom out."; break;
      default: break;
    }
  }

  void mouseDown(const MouseEvent& event) override { lastPoint = event.point(); }

  void mouseDrag(const MouseEvent& event) override {
    if (!lastPoint) return;
    const double dx = event.x - lastPoint->x, dy = event.y - lastPoint->y;
    lastPoint = event.point();
    View& v = view();
    if (index == kPan || (index == kOrbit && event.shift)) {
      v.pan(dx, dy);
    } else if (index == kOrbit) {
      v.orbit(dx, dy);
    } else if (index == kZoom) {
      v.zoomAt(std::pow(kZoomPerPixel, -dy), {v.width / 2, v.height / 2});
    }
  }

  void mouseUp(const MouseEvent&) override { lastPoint.reset(); }

 private:
  int index;                    // the tool-table row: 14 Orbit, 15 Pan, 16 Zoom
  std::optional<V2> lastPoint;  // at the press or the last drag step
};

}  // namespace

std::unique_ptr<Tool> makeCameraTool(int index, Editor& editor) {
  return std::make_unique<CameraTool>(editor, index);
}

}  // namespace nv
