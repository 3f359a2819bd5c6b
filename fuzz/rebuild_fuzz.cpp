// Fuzz target for the rebuild: the input bytes choose a small model of
// sketches, push/pulls, fillets, bevels, shells, lofts and moves, added step
// by step through nv::Model as the editor adds them, with references taken
// from what the earlier steps really built. Besides crashes and sanitizer
// reports it stops on a wrong result: a live body that is not a solid of
// finite, positive volume within a mesh's range, or a replay of the same
// steps that builds something else.
#include "fuzz/choices.h"
#include "model/model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using nv::Feature;
using nv::ModelState;
using nv::ShapeRef;
using nv::V3;

// Half millimetres on a small grid, so points meet, repeat and line up.
double coord(Choices& in) { return (in.pick(41) - 20) * 0.5; }

// Sizes a user types: ordinary ones, the edge cases of the faults found so
// far, and values no part can have.
const double kSizes[] = {0.5, 1, 2, 3, 5, 10, 20, 0.55, 5.1, 9.9, 1e-7, 0, -1, 1e6};
const double kDistances[] = {5, 10, 20, -5, -10, 2, -2, 0.5, 1e-7, 0, 1e39, -1e6};
const double kAngles[] = {0, 90, 45, 180, -30, 1e39};
// Sketches and push/pulls twice as often: the other steps need their bodies.
const int kKinds[] = {nv::kSketch, nv::kSketch, nv::kPushPull, nv::kPushPull, nv::kFillet,
                      nv::kBevel,  nv::kShell,  nv::kLoft,     nv::kMove,     nv::kDeleteBody};

nv::P2 point(Choices& in) { return {coord(in), coord(in)}; }

nv::Shape2D drawnShape(Choices& in, int id) {
  nv::Shape2D s;
  s.id = id;
  s.kind = in.pick(4);
  switch (s.kind) {
    case nv::kRectangle:
      s.pts = {point(in)};
      s.w = in.from(kSizes) * (in.flip() ? -1 : 1);
      s.h = in.from(kSizes) * (in.flip() ? -1 : 1);
      break;
    case nv::kCircle:
      s.pts = {point(in)};
      s.r = in.from(kSizes);
      break;
    case nv::kPolyline:
      for (int n = 2 + in.pick(4); n > 0; --n) s.pts.push_back(point(in));
      s.closed = in.flip();
      break;
    default:
      s.pts = {point(in), point(in), point(in)};
      break;
  }
  return s;
}

// A face of the state to push, loft or attach to: a sketch region or a
// planar body face, by name, centre and normal as a pick would store it.
bool pickFace(Choices& in, const ModelState& state, bool regionsToo, ShapeRef& ref,
              nv::Plane* frame = nullptr) {
  std::vector<std::pair<int, bool>> owners;
  if (regionsToo)
    for (int id : state.sketchOrder) owners.push_back({id, true});
  for (int id : state.bodyOrder) owners.push_back({id, false});
  if (owners.empty()) return false;
  const auto [owner, sketch] = owners[in.pick(static_cast<int>(owners.size()))];
  const nv::Body& body =
      sketch ? *state.sketches.at(owner).profile : *state.bodies.at(owner);
  if (body.faceCount() == 0) return false;
  const int face = in.pick(body.faceCount());
  nv::Plane plane;
  if (!body.facePlane(face, plane)) return false;
  ref = {owner, sketch, body.faceName(face), plane.origin, plane.n};
  if (frame) *frame = plane;
  return true;
}

// One to three edges of one body, by name and midpoint.
bool pickEdges(Choices& in, const ModelState& state, std::vector<ShapeRef>& refs) {
  if (state.bodyOrder.empty()) return false;
  const int owner = state.bodyOrder[in.pick(static_cast<int>(state.bodyOrder.size()))];
  const nv::Body& body = *state.bodies.at(owner);
  if (body.edgeCount() == 0) return false;
  for (int n = 1 + in.pick(3); n > 0; --n) {
    const int edge = in.pick(body.edgeCount());
    V3 mid;
    body.edgeMidpoint(edge, mid);
    refs.push_back({owner, false, body.edgeName(edge), mid, {}});
  }
  return true;
}

bool pickFaces(Choices& in, const ModelState& state, std::vector<ShapeRef>& refs) {
  ShapeRef first;
  if (!pickFace(in, state, false, first)) return false;
  refs.push_back(first);
  const nv::Body& body = *state.bodies.at(first.owner);
  if (in.flip()) {
    const int face = in.pick(body.faceCount());
    nv::Plane plane;
    if (body.facePlane(face, plane))
      refs.push_back({first.owner, false, body.faceName(face), plane.origin, plane.n});
  }
  return true;
}

nv::Plane groundPlane(Choices& in) {
  nv::Plane p;
  switch (in.pick(4)) {
    case 0: p.origin = {0, 0, in.from(kSizes)}; break;
    case 1: p.x = {1, 0, 0}; p.y = {0, 0, 1}; p.n = {0, -1, 0}; break;
    case 2: p.x = {0, 1, 0}; p.y = {0, 0, 1}; p.n = {1, 0, 0}; break;
    default: break;
  }
  return p;
}

// The next step, chosen against the current state; false when the choice
// found nothing to refer to.
bool nextStep(Choices& in, const ModelState& state, int id, Feature& f) {
  f = Feature();
  f.id = id;
  f.kind = in.from(kKinds);
  switch (f.kind) {
    case nv::kSketch: {
      nv::Sketch sketch;
      sketch.plane = groundPlane(in);
      ShapeRef face;
      nv::Plane frame;
      if (in.flip() && pickFace(in, state, false, face, &frame)) {
        sketch.plane = frame;
        sketch.attach = face;
      }
      for (int n = 1 + in.pick(3); n > 0; --n)
        sketch.shapes.push_back(drawnShape(in, static_cast<int>(sketch.shapes.size()) + 1));
      f.sketch = sketch;
      return true;
    }
    case nv::kPushPull: {
      ShapeRef profile;
      if (!pickFace(in, state, true, profile)) return false;
      f.profile = profile;
      f.distance = in.from(kDistances);
      f.op = in.pick(4);
      return true;
    }
    case nv::kFillet:
    case nv::kBevel:
      f.distance = in.from(kSizes);
      return pickEdges(in, state, f.refs);
    case nv::kShell:
      f.distance = in.from(kSizes);
      return pickFaces(in, state, f.refs);
    case nv::kLoft: {
      ShapeRef a, b;
      if (!pickFace(in, state, true, a) || !pickFace(in, state, true, b)) return false;
      f.profile = a;
      f.profile2 = b;
      f.op = in.pick(4);
      return true;
    }
    default: {
      f.targetIsSketch = in.flip();
      const nv::IdOrder& ids = f.targetIsSketch ? state.sketchOrder : state.bodyOrder;
      if (ids.empty()) return false;
      f.target = ids[in.pick(static_cast<int>(ids.size()))];
      f.translate = {in.from(kDistances), coord(in), coord(in)};
      f.angle = in.from(kAngles);
      f.axisDir = {coord(in), coord(in), 1};
      f.axisPoint = {coord(in), coord(in), 0};
      return true;
    }
  }
}

void describe(const nv::Model& model) {
  for (const Feature& f : model.features) {
    auto error = model.errors.find(f.id);
    std::fprintf(stderr, "  step %d: %s, distance %g, op %d%s%s\n", f.id,
                 nv::featureLabel(f).c_str(), f.distance, f.op,
                 error == model.errors.end() ? "" : " -> ",
                 error == model.errors.end() ? "" : error->second.c_str());
  }
}

[[noreturn]] void wrong(const nv::Model& model, const std::string& what) {
  std::fprintf(stderr, "wrong result: %s\n", what.c_str());
  describe(model);
  std::abort();
}

// Whether a point fits the single-precision coordinates of a mesh.
bool meshable(V3 v) {
  const double limit = std::numeric_limits<float>::max();
  return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

void checkBodies(const nv::Model& model) {
  for (size_t k = 0; k < model.states.size(); ++k) {
    for (const auto& [id, body] : model.states[k].bodies) {
      const std::string where = "after step " + std::to_string(model.features[k].id) +
                                ", body " + std::to_string(id);
      const double volume = body->volume();
      if (!body->isSolid()) wrong(model, where + " is no solid");
      if (!std::isfinite(volume) || !(volume > 1e-9))
        wrong(model, where + " has volume " + std::to_string(volume));
      V3 min, max;
      body->bounds(min, max);
      if (!meshable(min) || !meshable(max)) wrong(model, where + " reaches past a mesh's range");
    }
  }
}

std::vector<int> failedSteps(const nv::Model& model) {
  std::vector<int> ids;
  for (const auto& [id, error] : model.errors) ids.push_back(id);
  return ids;
}

// Replaying the same steps from scratch, as opening the saved file does,
// must build the same bodies and fail the same steps. The failure texts may
// differ: Open CASCADE gives up on some lofts at one check or another.
void checkReplay(const nv::Model& model) {
  nv::Model again;
  again.setFeatures(model.features);
  if (failedSteps(again) != failedSteps(model)) wrong(model, "a replay fails other steps");
  const ModelState& was = model.states.back();
  const ModelState& now = again.states.back();
  if (was.bodyOrder != now.bodyOrder) wrong(model, "a replay gives other bodies");
  for (int id : was.bodyOrder) {
    const double a = was.bodyAt(id)->volume(), b = now.bodyAt(id)->volume();
    if (std::fabs(a - b) > 1e-6 * std::max(1.0, std::fabs(a)))
      wrong(model, "a replay gives body " + std::to_string(id) + " another volume");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Choices in(data, size);
  nv::Model model;
  for (int steps = 0; steps < 8 && in.more(); ++steps) {
    const ModelState empty;
    const ModelState& state = model.states.empty() ? empty : model.states.back();
    Feature step;
    if (!nextStep(in, state, model.nextId, step)) continue;
    ++model.nextId;
    model.addFeature(step);
  }
  if (model.features.empty()) return 0;
  checkBodies(model);
  checkReplay(model);
  return 0;
}
