// The interactive tools: the 17-row tool table shared by the menus, the
// toolbar, the shortcut keys and the cursors; the mouse record; and the tool
// base class with its default behaviour. Concrete tools are made only by
// makeTool.
#pragma once

#include "editor/inference.h"
#include "editor/preview.h"
#include "editor/v2.h"

#include <memory>
#include <optional>
#include <string>

namespace nv {

class Editor;
class View;
struct ModelState;

constexpr int kToolCount = 17;

// One row of the tool table; the row index is the tool index everywhere.
struct ToolInfo {
  const char* name;  // UTF-8
  const char* key;   // shortcut key text
  int icon;
};

// The row for `index`, which must be 0..16.
const ToolInfo& toolInfo(int index);

struct MouseEvent {
  double x = 0;  // logical pixels from the left edge of the view
  double y = 0;  // logical pixels from the bottom edge (y grows upwards)
  int clicks = 1;
  bool shift = false;
  bool ctrl = false;

  V2 point() const { return {x, y}; }
};

class Tool {
 public:
  explicit Tool(Editor& editor);
  virtual ~Tool() = default;
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  // The order of these virtual operations is part of the tools' contract.
  // Becoming active; default: reset.
  virtual void activate();
  // Back to the starting state; default: empty preview, axis lock off.
  virtual void reset();
  // Stopping being active; default: reset.
  virtual void deactivate();
  // Escape with nothing typed, or the model changed under the tool; default: reset.
  virtual void cancel();
  virtual void hover(V2 point);
  virtual void click(V2 point, const MouseEvent& event);
  // A typed value; false makes the editor beep. Default: false.
  virtual bool typedValue(const std::string& text);
  // Return with nothing typed.
  virtual void finish();
  // The same axis again switches the lock off; then hovers at the pointer.
  virtual void setAxisLock(std::optional<int> axis);
  virtual void mouseMove(const MouseEvent& event);
  // Records the press and clicks.
  virtual void mouseDown(const MouseEvent& event);
  // Marks a drag once the pointer is more than 6 px from the press; hovers.
  virtual void mouseDrag(const MouseEvent& event);
  // After a drag, a second click at the release when dragClicks answers true.
  virtual void mouseUp(const MouseEvent& event);
  virtual bool dragClicks() const;

  // The editor's camera and picking object.
  View& view() const;
  // The model's last rebuilt state, or one empty state kept for the program's life.
  const ModelState& scene() const;

  // The point the cursor infers: snapped to a point, an edge, a face, the
  // drawing plane or the ground, or an axis line through `reference`. A
  // plane restricts snaps to it and is where free points land.
  Inference inferPoint(V2 cursor, std::optional<Plane> plane, std::optional<V3> reference) const;
  // The first point of a sketch shape and the plane it is drawn on.
  StartPlane inferStartPlane(V2 cursor) const;

  Preview preview;
  std::string prompt;
  std::string label;            // value label ("Length", "Radius", ...)
  std::string valueText;        // shown in the value box while nothing is typed
  int cursor = 1;               // 0 plain arrow, 1 arrow with the tool's badge, 2 not allowed
  std::optional<int> axisLock;  // 0 X, 1 Y, 2 Z
  Editor* editor;               // never null
  std::optional<V2> pressPoint;
  bool dragged = false;
};

// The tool for a table index, made for `editor`; an index outside the table
// makes a camera tool that remembers it.
std::unique_ptr<Tool> makeTool(int index, Editor& editor);

}  // namespace nv
