/*
 * Collects picks on one solid and turns them into a step. A click resolves to named references,
 * toggles them in `picked`, asks the subclass for a new result and redraws through hover(). Picks
 * are matched by name and resolved again whenever they are drawn or handed on, so no face or edge
 * index is kept. Finishing or leaving the tool commits the picks before resetting; cancelling only
 * resets.
 */
#include "editor/pick_many_tool.h"

#include "editor/editor.h"
#include "model/number_text.h"
#include "model/resolve.h"

#include <algorithm>
#include <string>

namespace nv {

namespace {

// Edge picks reach this far from the cursor, in logical pixels.
constexpr double kEdgePixels = 7;
constexpr Rgba kBodyColor{0.93f, 0.93f, 0.91f, 1};
constexpr char kKernelPrefix[] = "kernel: ";

// Compares names alone; the stored point and normal play no part.
bool hasName(const std::vector<ShapeRef>& refs, const std::string& name) {
  return std::any_of(refs.begin(), refs.end(), [&](const ShapeRef& r) { return r.name == name; });
}

}  // namespace

PickManyTool::PickManyTool(Editor& owner, int stepKind, bool faces)
    : Tool(owner), mode(stepKind), picksFaces(faces) {}

void PickManyTool::reset() {
  Tool::reset();
  body.reset();
  picked.clear();
  result.reset();
  error.clear();
  auto remembered = editor->lastValues.find(mode);
  // With no remembered value, a shell starts at 2 and the other kinds at 1.
  value = remembered != editor->lastValues.end() ? remembered->second : mode == kShell ? 2 : 1;
  valueText = formatNumber(value);
}

void PickManyTool::deactivate() {
  // Must come before reset(), which clears the picks that the step is made from.
  commit();
  reset();
}

void PickManyTool::cancel() {
  reset();
  activate();
}

void PickManyTool::finish() {
  commit();
  reset();
  activate();
}

std::optional<ShapeRef> PickManyTool::edgeRef(int bodyId, int edge) const {
  const std::shared_ptr<Body> solid = scene().bodyAt(bodyId);
  if (!solid) return std::nullopt;
  V3 middle;
  // An edge without a midpoint, such as a closed one, still gets a reference, with the origin in
  // place of its middle.
  if (!solid->edgeMidpoint(edge, middle)) middle = {0, 0, 0};
  return ShapeRef{bodyId, false, solid->edgeName(edge), middle, {0, 0, 0}};
}

// An edge within reach of the cursor wins over the face under it; failing that, the face stands
// for all its edges. `solid` is written only on a hit, so it means nothing when the list comes
// back empty.
std::vector<ShapeRef> PickManyTool::clickedRefs(V2 point, int& solid) {
  std::vector<ShapeRef> refs;
  if (!picksFaces) {
    if (const std::optional<EdgeHit> edge = view().pickEdge(point, kEdgePixels, true, false, std::nullopt)) {
      if (std::optional<ShapeRef> ref = edgeRef(edge->id, edge->edge)) refs.push_back(*ref);
      solid = edge->id;
      return refs;
    }
  }
  const std::optional<FaceHit> hit = view().pickFace(point, true, false, false, {});
  if (!hit) return refs;
  const std::shared_ptr<Body> shape = scene().bodyAt(hit->id);
  if (!shape) return refs;
  solid = hit->id;
  if (picksFaces) {
    refs.push_back({hit->id, false, shape->faceName(hit->face), hit->point, hit->normal});
  } else {
    for (int edge : shape->faceEdges(hit->face)) {
      if (std::optional<ShapeRef> ref = edgeRef(hit->id, edge)) refs.push_back(*ref);
    }
  }
  return refs;
}

void PickManyTool::click(V2 point, const MouseEvent&) {
  int solid = 0;
  const std::vector<ShapeRef> refs = clickedRefs(point, solid);
  if (refs.empty()) return;
  // Picks never span two solids.
  if (!body || *body != solid) {
    picked.clear();
    body = solid;
  }
  // A click removes its references only when all of them are already picked; otherwise it adds the
  // missing ones. On a face with edges A, B, C and D where A is picked, the first click adds B, C
  // and D, and the second removes all four.
  const bool allPicked =
      std::all_of(refs.begin(), refs.end(), [&](const ShapeRef& r) { return hasName(picked, r.name); });
  if (allPicked) {
    picked.erase(std::remove_if(picked.begin(), picked.end(),
                                [&](const ShapeRef& p) { return hasName(refs, p.name); }),
                 picked.end());
  } else {
    for (const ShapeRef& r : refs) {
      if (!hasName(picked, r.name)) picked.push_back(r);
    }
  }
  // Keeps `body` set only while there are picks, so the next click may start on another solid.
  if (picked.empty()) body.reset();
  updatePreview();
  // Redraws at once, without waiting for the mouse to move.
  hover(point);
}

std::vector<std::string> PickManyTool::pickedNames(const Body& solid) const {
  std::vector<std::string> names;
  for (const ShapeRef& ref : picked) {
    if (picksFaces) {
      const int face = resolveFace(ref, solid);
      // A negative index means the pick no longer resolves; it is left out, so the list can be
      // shorter than `picked`.
      if (face >= 0) names.push_back(solid.faceName(face));
    } else {
      const int edge = resolveEdge(ref, solid);
      if (edge >= 0) names.push_back(solid.edgeName(edge));
    }
  }
  return names;
}

void PickManyTool::updatePreview() {
  // The old result and message go first, so dropping the last pick leaves neither behind.
  result.reset();
  error.clear();
  if (!body || picked.empty()) return;
  if (const std::shared_ptr<Body> solid = scene().bodyAt(*body)) result = buildResult(solid);
  if (result) return;
  error = Body::kernelError();
  // sizeof counts the closing null, hence the minus one: 8 characters are compared and cut.
  if (error.compare(0, sizeof kKernelPrefix - 1, kKernelPrefix) == 0) {
    error.erase(0, sizeof kKernelPrefix - 1);
  }
}

void PickManyTool::hover(V2 point) {
  // The preview is rebuilt from nothing on each call, so everything to be shown has to be added
  // again below.
  preview = Preview();
  const ModelState& state = scene();
  if (body) {
    if (result) {
      preview.ghosts.push_back({result, kBodyColor, std::nullopt, true});
      preview.maskedBodies.insert(*body);
    }
    if (const std::shared_ptr<Body> solid = state.bodyAt(*body)) {
      for (const ShapeRef& ref : picked) {
        if (picksFaces) {
          const int face = resolveFace(ref, *solid);
          if (face >= 0) preview.faceHighlights.push_back({*body, false, face, true});
        } else if (!result) {
          // Picked edges are looked up on the scene's solid and highlighted only while there is no
          // result; picked faces are highlighted either way.
          const int edge = resolveEdge(ref, *solid);
          if (edge >= 0) preview.edgeHighlights.push_back({*body, false, edge});
        }
      }
    }
  }

  cursor = 1;
  bool found = false;
  // Follows the same order as clickedRefs(), edge before face, so the highlight shows what a click
  // would take.
  if (!picksFaces) {
    if (const std::optional<EdgeHit> edge = view().pickEdge(point, kEdgePixels, true, false, std::nullopt)) {
      preview.edgeHighlights.push_back({edge->id, false, edge->edge});
      found = true;
    }
  }
  if (!found) {
    if (const std::optional<FaceHit> hit = view().pickFace(point, true, false, false, {})) {
      const std::shared_ptr<Body> solid = state.bodyAt(hit->id);
      if (picksFaces || solid) {
        preview.faceHighlights.push_back({hit->id, false, hit->face, false});
        if (!picksFaces) {
          for (int edge : solid->faceEdges(hit->face)) preview.edgeHighlights.push_back({hit->id, false, edge});
        }
        found = true;
      }
    }
  }
  if (!found && (view().pickFace(point, true, true, false, {}) ||
                 view().pickEdge(point, kEdgePixels, true, true, std::nullopt))) {
    cursor = 2;  // over a sketch, or an edge this tool cannot pick
  }
  if (!error.empty()) preview.tipLabel = error;
}

bool PickManyTool::typedValue(const std::string& text) {
  const std::optional<double> v = parseLength(text);
  if (!v || *v <= 0) return false;
  // Without picks the value goes to the editor as a live change, and the tool's own value follows
  // only if that is accepted. With picks it is remembered for this kind and the preview is built
  // again.
  if (!body || picked.empty()) {
    if (!editor->setLiveValue(mode, *v)) return false;
    value = *v;
    valueText = formatNumber(value);
    return true;
  }
  value = *v;
  editor->lastValues[mode] = *v;
  updatePreview();
  if (editor->view.mousePoint) hover(*editor->view.mousePoint);
  return true;
}

void PickManyTool::commit() {
  if (!body || picked.empty()) return;
  // Taken only once there are picks, so an empty commit uses no id.
  const std::optional<int> id = editor->takeStepId();
  if (!id) return;
  Feature step;
  step.id = *id;
  step.kind = mode;
  step.refs = picked;
  step.distance = value;
  editor->lastValues[mode] = value;
  // The step already holds its own copy of the picks. Clearing them before commitFeature() means a
  // commit() reached during that call would find nothing pending and add no second step.
  picked.clear();
  body.reset();
  result.reset();
  editor->commitFeature(step);
}

}  // namespace nv
