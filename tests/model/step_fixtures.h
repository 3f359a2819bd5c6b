// Small steps and references for model tests that run on the real kernel.
#pragma once

#include "kernel/body.h"
#include "model/feature.h"
#include "model/model.h"
#include "model/model_file.h"
#include "model/model_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace nvtest {

inline nv::Shape2D rectangle(int id, double x, double y, double w, double h) {
  nv::Shape2D s;
  s.id = id;
  s.kind = nv::kRectangle;
  s.pts = {{x, y}};
  s.w = w;
  s.h = h;
  return s;
}

inline nv::Shape2D circle(int id, double x, double y, double r) {
  nv::Shape2D s;
  s.id = id;
  s.kind = nv::kCircle;
  s.pts = {{x, y}};
  s.r = r;
  return s;
}

// The plane is stored as given even when `attach` is set: nothing here works one out from the
// other, so a caller that attaches a sketch to a face passes the plane to match.
inline nv::Feature sketchStep(int id, std::vector<nv::Shape2D> shapes, nv::Plane plane = {},
                              std::optional<nv::ShapeRef> attach = std::nullopt) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kSketch;
  f.sketch = nv::Sketch{plane, attach, std::move(shapes)};
  return f;
}

// A sketch of one rectangle.
inline nv::Feature rectSketch(int id, double x, double y, double w, double h, nv::Plane plane = {},
                              std::optional<nv::ShapeRef> attach = std::nullopt) {
  return sketchStep(id, {rectangle(1, x, y, w, h)}, plane, attach);
}

// `distance` is signed: the bracket tests push a side face by 10 to join material and by -1 to cut
// it away, both with the default `op`.
inline nv::Feature pushPull(int id, const nv::ShapeRef& profile, double distance, int op = 0) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kPushPull;
  f.profile = profile;
  f.distance = distance;
  f.op = op;
  return f;
}

// For a fillet, `distance` holds the radius.
inline nv::Feature blend(int id, int kind, std::vector<nv::ShapeRef> refs, double distance) {
  nv::Feature f;
  f.id = id;
  f.kind = kind;
  f.refs = std::move(refs);
  f.distance = distance;
  return f;
}

inline nv::Feature loft(int id, const nv::ShapeRef& a, const nv::ShapeRef& b, int op = 0) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kLoft;
  f.profile = a;
  f.profile2 = b;
  f.op = op;
  return f;
}

// `target` is the id of the step that made the body or the sketch, and `sketch` says which of the
// two is meant. That flag comes last, so moving a sketch means spelling out the angle and the axis
// too, even for a plain translation.
inline nv::Feature move(int id, int target, nv::V3 translate, double angle = 0,
                        nv::V3 axisDir = {0, 0, 1}, nv::V3 axisPoint = {}, bool sketch = false) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kMove;
  f.target = target;
  f.targetIsSketch = sketch;
  f.translate = translate;
  f.angle = angle;
  f.axisDir = axisDir;
  f.axisPoint = axisPoint;
  return f;
}

// Deleting a sketch uses the kind kDeleteBody as well; only targetIsSketch tells the two apart.
inline nv::Feature deleteStep(int id, int target, bool sketch = false) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kDeleteBody;
  f.target = target;
  f.targetIsSketch = sketch;
  return f;
}

// The first region face of a built sketch,
// referenced by name with its centroid and the sketch normal.
inline nv::ShapeRef regionRef(const nv::ModelState& state, int sketchId, int region = 0) {
  // The sketch must already be built in `state`, since the name and centroid are read from its
  // profile; an id that isn't there makes at() throw.
  const nv::SketchEntry& entry = state.sketches.at(sketchId);
  nv::ShapeRef ref;
  ref.owner = sketchId;
  ref.sketch = true;
  ref.name = entry.profile->faceName(region);
  entry.profile->faceCentroid(region, ref.point);
  ref.normal = entry.plane.n;
  return ref;
}

// The planar face of a body whose outward normal is `normal`, with the largest
// coordinate along it; referenced by name, centre and normal.
inline nv::ShapeRef faceRef(const nv::ModelState& state, int bodyId, nv::V3 normal) {
  const nv::Body& body = *state.bodies.at(bodyId);
  nv::ShapeRef best;
  // Starting at minus infinity lets the first match win even when it lies on the negative side of
  // the origin, where its height is below zero.
  double height = -INFINITY;
  for (int i = 0; i < body.faceCount(); ++i) {
    nv::Plane p;
    // Faces without a plane are passed over. For unit vectors, 0.999 lets a normal stray about 2.5
    // degrees, which absorbs rounding but not a real slant.
    if (!body.facePlane(i, p) || nv::dot(p.n, normal) < 0.999) continue;
    // The dot product gives the same height for whichever point of the plane is its origin. On an
    // L-shaped body with faces at y = 8 and y = 25 that both look along +y, the one at 25 is
    // chosen; at equal heights the lower index stays.
    double h = nv::dot(p.origin, normal);
    if (h > height) {
      height = h;
      best = {bodyId, false, body.faceName(i), p.origin, p.n};
    }
  }
  // An empty name means that no face matched. Throwing here stops the test at the bad pick instead
  // of building a step on an empty reference.
  if (best.name.empty()) throw std::runtime_error("no face with that normal");
  return best;
}

// The edge of a body whose midpoint is nearest `near`, by name and midpoint.
inline nv::ShapeRef edgeRef(const nv::ModelState& state, int bodyId, nv::V3 near) {
  const nv::Body& body = *state.bodies.at(bodyId);
  nv::ShapeRef best;
  double dist = INFINITY;
  for (int i = 0; i < body.edgeCount(); ++i) {
    nv::V3 mid;
    // Edges that give no midpoint can't be compared and are never picked.
    if (!body.edgeMidpoint(i, mid)) continue;
    double d = nv::length(mid - near);
    if (d < dist) {
      dist = d;
      // An edge reference carries no normal, so that field stays at its default.
      best = {bodyId, false, body.edgeName(i), mid, {}};
    }
  }
  if (best.name.empty()) throw std::runtime_error("no edge");
  return best;
}

// The state invariants every operation keeps.
inline ::testing::AssertionResult orderMatchesKeys(const nv::ModelState& s) {
  // Comparing sizes catches a body that was added to the map but not to the order; the loop
  // catches an id without an entry and an entry with a null pointer.
  if (s.bodyOrder.size() != s.bodies.size()) return ::testing::AssertionFailure() << "body order size";
  for (int id : s.bodyOrder) {
    auto it = s.bodies.find(id);
    if (it == s.bodies.end() || !it->second) return ::testing::AssertionFailure() << "body " << id;
  }
  if (s.sketchOrder.size() != s.sketches.size()) {
    return ::testing::AssertionFailure() << "sketch order size";
  }
  for (int id : s.sketchOrder) {
    auto it = s.sketches.find(id);
    if (it == s.sketches.end() || !it->second.profile) {
      return ::testing::AssertionFailure() << "sketch " << id;
    }
  }
  return ::testing::AssertionSuccess();
}

// The model as its file is written and opened again.
inline nv::Model reopened(const nv::Model& written) {
  const std::string text = nv::saveModel(written, {}, {});
  int nextId = 0;
  std::vector<nv::Feature> features;
  // Only the features and the next id are taken from the text. The states and errors of the
  // returned model come from setFeatures, so a step that failed has to fail again by itself.
  nv::loadModel(text, nextId, features, nullptr, nullptr);
  nv::Model opened;
  opened.setFeatures(features);
  return opened;
}

}  // namespace nvtest
