#include "model/apply_feature.h"

#include "model/move_transform.h"
#include "model/resolve.h"
#include "model/sketch_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace nv {

namespace {

[[noreturn]] void fail(const std::string& message) { throw ModelError(message); }
[[noreturn]] void failWithDetail(const std::string& message) {
  throw ModelError(errorWithDetail(message));
}

// The sketch plane moved onto its attach face: same side, stored x axis kept
// where it lies in the face, origin dropped onto the face's plane.
Plane rebase(const Plane& stored, const Plane& face) {
  Plane out;
  out.n = dot(face.n, stored.n) < 0 ? -face.n : face.n;
  V3 x = stored.x - dot(stored.x, out.n) * out.n;
  double len = length(x);
  out.x = len > 1e-6 ? x * (1 / len) : face.x;
  out.origin = stored.origin - dot(stored.origin - face.origin, out.n) * out.n;
  out.y = cross(out.n, out.x);
  return out;
}

void applySketch(const Feature& step, ModelState& work, const std::string& tag) {
  if (!step.sketch) return;
  const Sketch& sketch = *step.sketch;
  SketchEntry entry;
  entry.plane = sketch.plane;
  if (sketch.attach) {
    if (std::shared_ptr<Body> body = work.bodyAt(sketch.attach->owner)) {
      int face = resolveFace(*sketch.attach, *body);
      Plane frame;
      if (face >= 0 && body->facePlane(face, frame)) entry.plane = rebase(sketch.plane, frame);
      entry.attachBody = sketch.attach->owner;
      entry.onFace = true;
    }
  }
  std::vector<SketchCurve> curves;
  for (const Shape2D& shape : sketch.shapes) {
    std::vector<SketchCurve> more = sketchCurves(shape);
    curves.insert(curves.end(), more.begin(), more.end());
  }
  entry.profile = Body::fromSketch(entry.plane, curves, tag);
  if (!entry.profile) failWithDetail("sketch could not be built");
  work.sketchOrder.add(step.id);
  work.sketches.insert_or_assign(step.id, std::move(entry));
}

// The thinnest prism a push/pull joins to or cuts from a body. The Boolean
// merges what lies within 1e-6 of each other: a prism up to about 1.2e-6 mm
// thick joins into nothing (the body would vanish) and cuts nothing, and
// rounded bodies carry edge tolerances up to 1e-4 mm. A hundred times below
// the finest layer a printer lays down, so no part loses a real feature.
constexpr double kThinnestCombinedPrism = 1e-4;

// Refuses, before any geometry is made, a prism too thin to join to or cut
// from a body.
void requireCombinableThickness(double distance, int mode, const std::optional<int>& target,
                                const ModelState& work) {
  const bool combines = (mode == kJoin || mode == kCut) && target && work.bodyAt(*target);
  if (combines && std::fabs(distance) < kThinnestCombinedPrism)
    fail("too thin to combine with the body (under 0.0001 mm)");
}

void applyPushPull(const Feature& step, ModelState& work, const std::string& tag) {
  if (!step.profile) fail("nothing to push or pull");
  const ShapeRef& ref = *step.profile;
  ResolvedProfile resolved = resolveProfile(ref, work);
  if (!resolved.valid) fail("the face it pulled is gone");
  if (std::fabs(step.distance) < 1e-6) return;

  std::optional<int> target;
  if (!ref.sketch) {
    target = ref.owner;
  } else {
    auto it = work.sketches.find(ref.owner);
    if (it != work.sketches.end() && it->second.onFace) target = it->second.attachBody;
  }
  int mode = step.op;
  if (mode == kAuto) {
    mode = kNewBody;
    if (target && work.bodyAt(*target)) mode = step.distance > 0 ? kJoin : kCut;
  }
  requireCombinableThickness(step.distance, mode, target, work);

  const std::string faceName = resolved.body->faceName(resolved.face);
  const V3 direction = step.distance * resolved.plane.n;
  std::shared_ptr<Body> solid =
      resolved.body->extrude(faceName, direction, tag, ref.sketch ? std::string() : faceName);
  if (!solid) failWithDetail("push/pull failed");
  applySolid(solid, mode, target, step.id, work);
  // Only a region that really went into a solid counts as consumed.
  if (ref.sketch) work.usedProfiles.insert(ModelState::usedKey(ref.owner, faceName));
}

void applyEdgeBlend(const Feature& step, ModelState& work, const std::string& tag) {
  std::shared_ptr<Body> body = step.refs.empty() ? nullptr : work.bodyAt(step.refs[0].owner);
  if (!body) fail("the body is gone");
  const std::vector<int> edges = resolveEdges(step.refs, *body);
  if (edges.empty()) fail("an edge it rounded is gone");
  std::vector<std::string> names;
  for (int edge : edges) names.push_back(body->edgeName(edge));
  const bool fillet = step.kind == kFillet;
  std::shared_ptr<Body> result =
      fillet ? body->fillet(names, step.distance, tag) : body->bevel(names, step.distance, tag);
  if (!result) failWithDetail(fillet ? "fillet failed" : "bevel failed");
  // Every edge named must have been rounded: the kernel passes over an edge
  // it cannot round (one between two pieces of one smooth face) without a
  // word, and a step that rounds fewer edges than it names is no success.
  const std::string blend = tag + (fillet ? ":fillet:" : ":bevel:");
  for (const std::string& name : names)
    if (result->faceIndex(blend + name) < 0) fail("an edge it rounded is gone");
  work.setBody(step.refs[0].owner, result);
}

void applyShell(const Feature& step, ModelState& work, const std::string& tag) {
  std::shared_ptr<Body> body = step.refs.empty() ? nullptr : work.bodyAt(step.refs[0].owner);
  if (!body) fail("the body is gone");
  std::vector<std::string> names;
  for (const ShapeRef& ref : step.refs) {
    int face = resolveFace(ref, *body);
    if (face < 0) fail("an opened face is gone");
    names.push_back(body->faceName(face));
  }
  std::shared_ptr<Body> result = body->shell(names, step.distance, tag);
  if (!result) failWithDetail("shell failed");
  work.setBody(step.refs[0].owner, result);
}

void applyLoft(const Feature& step, ModelState& work, const std::string& tag) {
  if (!step.profile || !step.profile2) fail("a loft profile is gone");
  ResolvedProfile first = resolveProfile(*step.profile, work);
  if (!first.valid) fail("a loft profile is gone");
  ResolvedProfile second = resolveProfile(*step.profile2, work);
  if (!second.valid) fail("a loft profile is gone");

  const std::string firstName = first.body->faceName(first.face);
  const std::string secondName = second.body->faceName(second.face);
  std::shared_ptr<Body> solid = first.body->loft(firstName, *second.body, secondName, tag);
  if (!solid) failWithDetail("loft failed");

  std::optional<int> target;
  if (!step.profile->sketch) {
    target = step.profile->owner;
  } else if (!step.profile2->sketch) {
    target = step.profile2->owner;
  }
  int mode = step.op != kAuto ? step.op : (target ? kJoin : kNewBody);
  applySolid(solid, mode, target, step.id, work);
  // Only regions that really went into a solid count as consumed.
  if (step.profile->sketch)
    work.usedProfiles.insert(ModelState::usedKey(step.profile->owner, firstName));
  if (step.profile2->sketch)
    work.usedProfiles.insert(ModelState::usedKey(step.profile2->owner, secondName));
}

V3 rotate(const Transform& t, V3 v) {
  const double* r = t.m;
  return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
          r[6] * v.x + r[7] * v.y + r[8] * v.z};
}

// A rotation needs an axis with a direction; without one, or with a value
// that is not finite, the matrix would scale, mirror or void the shape.
bool isRigidMotion(const Feature& step, const Transform& t) {
  if (step.angle != 0 && !(length(step.axisDir) > 1e-12)) return false;
  return std::all_of(std::begin(t.m), std::end(t.m), [](double v) { return std::isfinite(v); });
}

void applyMove(const Feature& step, ModelState& work) {
  const Transform t = moveTransform(step);
  if (step.targetIsSketch) {
    auto it = work.sketches.find(step.target);
    if (it == work.sketches.end() || !it->second.profile) fail("the sketch is gone");
    if (!isRigidMotion(step, t)) fail("move failed");
    std::shared_ptr<Body> moved = it->second.profile->transformed(t);
    if (!moved) failWithDetail("move failed");
    SketchEntry entry = it->second;
    entry.profile = moved;
    entry.plane.origin = rotate(t, entry.plane.origin) + V3{t.m[9], t.m[10], t.m[11]};
    entry.plane.x = rotate(t, entry.plane.x);
    entry.plane.y = rotate(t, entry.plane.y);
    entry.plane.n = rotate(t, entry.plane.n);
    entry.onFace = false;
    work.sketches.insert_or_assign(step.target, std::move(entry));
    return;
  }
  std::shared_ptr<Body> body = work.bodyAt(step.target);
  if (!body) fail("the body is gone");
  if (!isRigidMotion(step, t)) fail("move failed");
  std::shared_ptr<Body> moved = body->transformed(t);
  if (!moved) failWithDetail("move failed");
  work.setBody(step.target, moved);
}

void applyDelete(const Feature& step, ModelState& work) {
  if (!step.targetIsSketch) {
    work.setBody(step.target, nullptr);
    return;
  }
  work.sketches.erase(step.target);
  work.sketchOrder.erase(step.target);
}

}  // namespace

std::string errorWithDetail(const std::string& message) {
  std::string detail = Body::kernelError();
  return detail.empty() ? message : message + " (" + detail + ")";
}

void applySolid(std::shared_ptr<Body> solid, int op, std::optional<int> target, int stepId,
                ModelState& work) {
  if (op != kJoin && op != kCut) {
    work.setBody(stepId, solid);
    return;
  }
  std::shared_ptr<Body> body = target ? work.bodyAt(*target) : nullptr;
  if (!body) {
    if (op == kCut) fail("nothing to cut");
    work.setBody(stepId, solid);
    return;
  }
  std::shared_ptr<Body> result = body->boolean(*solid, op == kJoin ? 0 : 1);
  if (!result) failWithDetail("could not combine with the body");
  if (std::fabs(result->volume()) < 1e-9) {
    work.setBody(*target, nullptr);
  } else {
    work.setBody(*target, result);
  }
}

void applyFeature(const Feature& step, ModelState& work) {
  const std::string tag = std::to_string(step.id);
  // The step changes a copy, which shares all of `work`, and the copy
  // replaces `work` only once the whole step is done: a step that fails or
  // runs out of memory part-way leaves nothing of itself.
  ModelState next = work;
  switch (step.kind) {
    case kSketch: applySketch(step, next, tag); break;
    case kPushPull: applyPushPull(step, next, tag); break;
    case kFillet:
    case kBevel: applyEdgeBlend(step, next, tag); break;
    case kShell: applyShell(step, next, tag); break;
    case kLoft: applyLoft(step, next, tag); break;
    case kMove: applyMove(step, next); break;
    case kDeleteBody: applyDelete(step, next); break;
    default: return;
  }
  static_assert(std::is_nothrow_move_assignable_v<ModelState>);
  work = std::move(next);
}

}  // namespace nv
