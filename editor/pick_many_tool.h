// The base of the tools that collect edges or faces of one solid and turn
// them into one step with one value (fillet, bevel, shell): clicks add and
// remove picks, the kernel previews the result after every change, and
// Return or a switch to another tool adds the step.
#pragma once

#include "editor/tool.h"
#include "model/feature.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nv {

class PickManyTool : public Tool {
 public:
  // `mode` is the step kind made; `picksFaces` picks faces instead of edges.
  PickManyTool(Editor& editor, int mode, bool picksFaces);

  // Picks dropped, the value back to the one remembered for the kind.
  void reset() override;
  // Pending picks become a step.
  void deactivate() override;
  // Pending picks are dropped.
  void cancel() override;
  void hover(V2 point) override;
  void click(V2 point, const MouseEvent& event) override;
  // A length above zero: the new value, or the value of the step just made.
  bool typedValue(const std::string& text) override;
  // Return with nothing typed: the picks become a step.
  void finish() override;

 protected:
  // The kernel's result of the picks on `solid` with `value` (naming tag
  // "0"), or an empty pointer when it refuses.
  virtual std::shared_ptr<Body> buildResult(const std::shared_ptr<Body>& solid) = 0;
  // The current names of the picks that still resolve on `solid`, in pick order.
  std::vector<std::string> pickedNames(const Body& solid) const;

  std::optional<int> body;       // the solid the picks belong to
  std::vector<ShapeRef> picked;  // in pick order, names unique
  double value = 1;              // radius, bevel distance or wall thickness
  std::shared_ptr<Body> result;  // preview of the step; empty when none or refused
  std::string error;             // the kernel's refusal, without "kernel: "
  int mode;
  bool picksFaces;

 private:
  // What a click at the point picks, and the solid it belongs to.
  std::vector<ShapeRef> clickedRefs(V2 point, int& solid);
  std::optional<ShapeRef> edgeRef(int bodyId, int edge) const;
  void updatePreview();
  void commit();
};

}  // namespace nv
