// Picking on the display meshes. Every search visits the visible bodies in
// body order, then the visible sketches' region bodies in sketch order, and a
// candidate replaces the best one only when it is strictly better, so on a
// tie the one visited first wins. One exception: a sketch region lying on a
// body's face wins over that face, since the user drew it there to push it;
// a region anywhere else, even just behind the face, stays hidden by it.
#include "editor/view.h"

#include "editor/editor.h"
#include "editor/inference.h"
#include "kernel/picking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nv {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Bodies whose box, grown by this much (mm), the ray misses are skipped whole.
constexpr double kBoxMargin = 1;
// Faces whose triangles' box, grown by this much (mm), the ray misses are
// skipped whole; a hit lies within 1e-9 of its triangle.
constexpr double kFaceMargin = 1e-3;
// A sketch lies on a flat face when its plane is the face's to within this
// fraction of the model's size, in offset and in the sine of the angle
// between their normals. A sketch drawn on a face copies the face's frame, so
// the two agree to double rounding (about 1e-15); the display meshes are
// floats, good to about 1e-7, so nothing this close apart can even be told
// apart on the screen, while any offset a user models is far larger.
constexpr double kSamePlane = 1e-6;
// Points behind the eye, or on its plane, cannot be drawn on the screen.
constexpr double kMinClipW = 1e-9;
// An edge whose ends lie closer than this is closed and has no middle.
constexpr double kClosedEdge = 1e-6;
// Rejections before the exact pixel distance keep this much (logical
// pixels) on the safe side of the tolerance, so they never change a result.
constexpr double kPixelSlack = 1e-6;

// Calls visit(id, isRegion, body) for each visible candidate in picking order.
template <class Visit>
void visitCandidates(const Editor& editor, bool bodies, bool regions, Visit visit) {
  const ModelState& state = editor.scene();
  if (bodies) {
    for (int id : state.bodyOrder) {
      if (editor.hiddenBodies.count(id)) continue;
      auto it = state.bodies.find(id);
      if (it != state.bodies.end() && it->second) visit(id, false, it->second);
    }
  }
  if (regions) {
    for (int id : state.sketchOrder) {
      if (editor.hiddenSketches.count(id)) continue;
      auto it = state.sketches.find(id);
      if (it != state.sketches.end() && it->second.profile) visit(id, true, it->second.profile);
    }
  }
}

// The pixel rectangle least..most lies farther than `reach` from the cursor
// along x or along y.
bool beyond(V2 least, V2 most, V2 cursor, double reach) {
  return most.x < cursor.x - reach || least.x > cursor.x + reach || most.y < cursor.y - reach ||
         least.y > cursor.y + reach;
}

// World points to logical pixels with one view-projection matrix.
class Screen {
 public:
  explicit Screen(View& view) : m_(view.viewProjection()), width_(view.width), height_(view.height) {}

  // The box can only appear farther than `reach` pixels from the cursor: all
  // its corners are in front of the eye and their pixels lie beyond `reach`
  // on one side of the cursor.
  bool boxBeyond(V3 lo, V3 hi, V2 cursor, double reach) const {
    V2 least{kInfinity, kInfinity}, most{-kInfinity, -kInfinity};
    for (int c = 0; c < 8; ++c) {
      V2 pixel;
      if (!project({c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z}, pixel)) return false;
      least = {std::min(least.x, pixel.x), std::min(least.y, pixel.y)};
      most = {std::max(most.x, pixel.x), std::max(most.y, pixel.y)};
    }
    return beyond(least, most, cursor, reach);
  }

  bool project(V3 p, V2& pixel) const {
    double w;
    return project(p, pixel, w);
  }

  // Also gives the point's clip w: its depth in front of the eye in
  // perspective, 1 in parallel projection.
  bool project(V3 p, V2& pixel, double& w) const {
    w = m_[12] * p.x + m_[13] * p.y + m_[14] * p.z + m_[15];
    if (w <= kMinClipW) return false;
    const double x = m_[0] * p.x + m_[1] * p.y + m_[2] * p.z + m_[3];
    const double y = m_[4] * p.x + m_[5] * p.y + m_[6] * p.z + m_[7];
    pixel = {width_ * (x / w + 1) / 2, height_ * (y / w + 1) / 2};
    return true;
  }

 private:
  const Mat4& m_;
  double width_, height_;
};

// The parameter along a world segment, whose ends have clip w `wa` and `wb`,
// of the point seen at parameter u along the segment's picture. The screen
// divides by w, so in perspective equal steps along the picture are unequal
// steps along a segment that recedes from the eye; in parallel projection
// (equal w) the two parameters are the same.
double worldParameter(double u, double wa, double wb) { return u * wa / ((1 - u) * wb + u * wa); }

V3 vertex(const BodyMesh& mesh, uint32_t index) {
  const float* p = mesh.positions.data() + 3 * static_cast<size_t>(index);
  return {p[0], p[1], p[2]};
}

// The nearest triangle of one mesh hit by the ray, nearer than `best`.
struct TriangleHit {
  size_t triangle = 0;
  double t = kInfinity;
};

// The end of the run of consecutive triangles of face f that starts at k.
size_t runEnd(const BodyMesh& mesh, size_t k, int f, size_t count) {
  if (f >= 0 && static_cast<size_t>(f) < mesh.faceRanges.size() &&
      mesh.faceRanges[static_cast<size_t>(f)].first == static_cast<int>(3 * k)) {
    return std::min(count, k + static_cast<size_t>(mesh.faceRanges[static_cast<size_t>(f)].count) / 3);
  }
  while (k < count && mesh.triangleFace[k] == f) ++k;
  return k;
}

// Scans the triangles in mesh order, a run of consecutive triangles of one
// face at a time; `skipFace(f)` answers once per run.
template <class SkipFace>
bool nearestTriangle(const BodyMesh& mesh, V3 o, V3 d, TriangleHit& best, SkipFace skipFace) {
  const size_t count = std::min(mesh.indices.size() / 3, mesh.triangleFace.size());
  const uint32_t* idx = mesh.indices.data();
  bool found = false;
  for (size_t k = 0; k < count;) {
    const int f = mesh.triangleFace[k];
    const size_t end = runEnd(mesh, k, f, count);
    if (skipFace(f)) {
      k = end;
      continue;
    }
    for (; k < end; ++k) {
      const double t = rayTriangle(o, d, vertex(mesh, idx[3 * k]), vertex(mesh, idx[3 * k + 1]),
                                   vertex(mesh, idx[3 * k + 2]));
      if (t < 0 || t >= best.t) continue;
      best = {k, t};
      found = true;
    }
  }
  return found;
}

V3 faceNormal(PickBoxes& boxes, const std::shared_ptr<Body>& body, int face, size_t triangle) {
  if (const std::optional<Plane>& plane = PickBoxes::facePlane(boxes.of(body), *body, face))
    return plane->n;
  const BodyMesh& mesh = body->mesh();
  const uint32_t* idx = mesh.indices.data() + 3 * triangle;
  const V3 a = vertex(mesh, idx[0]);
  return normalizedOrSame(cross(vertex(mesh, idx[1]) - a, vertex(mesh, idx[2]) - a));
}

// Whether the sketch's plane is that of the body's flat face `face`.
bool sketchOnFace(const SketchEntry& sketch, PickBoxes& boxes, const std::shared_ptr<Body>& body,
                  int face) {
  const std::optional<Plane>& plane = PickBoxes::facePlane(boxes.of(body), *body, face);
  if (!plane) return false;
  V3 lo, hi;
  body->bounds(lo, hi);
  const double size = std::max({1.0, length(hi - lo), length(lo), length(hi)});
  return length(cross(plane->n, sketch.plane.n)) <= kSamePlane &&
         std::fabs(offPlane(sketch.plane.origin, *plane)) <= kSamePlane * size;
}

// How far (mm) beyond a face hit at ray distance `depth` a point still
// counts as lying on that face; the meshes of a face and of what is drawn on
// it differ by rounding, more so the farther away and the more grazing.
double depthTolerance(double depth) { return std::max(0.02, 0.003 * depth); }

// A point at ray parameter `along` lies behind the solid face hit at `depth`.
bool hiddenBehind(double along, double depth) { return along > depth + depthTolerance(depth); }

// The nearest solid face under the cursor, which hides the edges and points
// behind it; sketch regions never hide anything.
class Occluder {
 public:
  Occluder(View& view, V2 cursor, V3 origin, V3 direction) : view_(view), o_(origin), d_(direction) {
    const std::optional<FaceHit> hit = view.pickFace(cursor, true, false, false, {});
    if (!hit) return;
    depth_ = hit->distance;
    face_ = hit->face;
    body_ = view.editor->scene().bodyAt(hit->id);
    if (body_) entry_ = &view.pickBoxes.of(body_);
  }

  // Whether the point p of edge `edge` of `body` (none: -1) is hidden.
  bool hides(const Body* body, int edge, V3 p) const {
    if (entry_ && body == body_.get() && PickBoxes::bounds(*entry_, *body_, face_, edge)) {
      // The cursor ray meets the face a few pixels from its own edge; seen
      // steeply, the face lies millimetres nearer there than the edge, yet
      // it cannot hide its own boundary. A flat face never does; a curved
      // one may farther round (the back of a cylinder's rim), which the line
      // of sight to the point itself tells.
      return !PickBoxes::facePlane(*entry_, *body_, face_) && coveredByFace(p);
    }
    return hiddenBehind(dot(p - o_, d_), depth_);
  }

 private:
  // The occluding face lies in front of p on the line of sight to p.
  bool coveredByFace(V3 p) const {
    V3 from = view_.eye(), along = normalizedOrSame(p - from);
    if (view_.ortho) {
      along = d_;
      from = p - d_ * dot(p - o_, d_);
    }
    TriangleHit nearest;
    nearestTriangle(body_->mesh(), from, along, nearest, [&](int f) { return f != face_; });
    return hiddenBehind(dot(p - from, along), nearest.t);
  }

  View& view_;
  V3 o_, d_;
  double depth_ = kInfinity;
  std::shared_ptr<Body> body_;
  int face_ = -1;
  PickBoxes::Entry* entry_ = nullptr;
};

}  // namespace

std::optional<FaceHit> View::pickFace(V2 cursor, bool includeBodies, bool includeRegions,
                                      bool includeUsedRegions, const std::set<int>& excludedIds) {
  if (!editor) return std::nullopt;
  V3 o, d;
  unproject(cursor, o, d);
  const ModelState& state = editor->scene();
  const V3 margin{kBoxMargin, kBoxMargin, kBoxMargin};
  const V3 faceMargin{kFaceMargin, kFaceMargin, kFaceMargin};

  TriangleHit best;
  std::optional<FaceHit> hit;
  std::shared_ptr<Body> hitBody;
  visitCandidates(*editor, includeBodies, includeRegions,
                  [&](int id, bool isRegion, const std::shared_ptr<Body>& body) {
    if (!isRegion && excludedIds.count(id)) return;
    V3 lo, hi;
    body->bounds(lo, hi);
    if (!rayHitsBox(o, d, lo - margin, hi + margin)) return;
    const PickBoxes::Entry& boxes = pickBoxes.of(body);
    const BodyMesh& mesh = body->mesh();
    const bool skipUsed = isRegion && !includeUsedRegions;
    auto skip = [&](int face) {
      if (face < 0 || static_cast<size_t>(face) >= boxes.faces.size()) return false;
      const PickBoxes::Box& box = boxes.faces[static_cast<size_t>(face)];
      if (!rayHitsBox(o, d, box.min - faceMargin, box.max + faceMargin)) return true;
      return skipUsed && state.hasFaceName(id, body->faceName(face));
    };
    // A region on the face found so far is seen through the rounding of
    // both meshes; any other region must be nearer.
    TriangleHit nearest = best;
    if (isRegion && hit && !hit->isRegion &&
        sketchOnFace(state.sketches.at(id), pickBoxes, hitBody, hit->face)) {
      nearest.t += depthTolerance(best.t);
    }
    if (!nearestTriangle(mesh, o, d, nearest, skip)) return;
    best = nearest;
    hit = FaceHit{id, isRegion, mesh.triangleFace[best.triangle], o + d * best.t, {}, best.t};
    hitBody = body;
  });
  if (hit) hit->normal = faceNormal(pickBoxes, hitBody, hit->face, best.triangle);
  return hit;
}

std::optional<EdgeHit> View::pickEdge(V2 cursor, double tolerance, bool includeBodies,
                                      bool includeRegions, std::optional<int> onlyId) {
  if (!editor) return std::nullopt;
  V3 o, d;
  unproject(cursor, o, d);
  const Occluder occluder(*this, cursor, o, d);
  const Screen screen(*this);

  const double reach = tolerance + kPixelSlack;
  const V3 margin{kBoxMargin, kBoxMargin, kBoxMargin};

  std::optional<EdgeHit> hit;
  std::vector<V2> pixels;
  std::vector<double> clipW;
  std::vector<char> onScreen;
  visitCandidates(*editor, includeBodies, includeRegions && !onlyId,
                  [&](int id, bool isRegion, const std::shared_ptr<Body>& body) {
    if (!isRegion && onlyId && id != *onlyId) return;
    V3 lo, hi;
    body->bounds(lo, hi);
    if (screen.boxBeyond(lo - margin, hi + margin, cursor, reach)) return;
    for (const BodyMesh::Edge& edge : body->mesh().edges) {
      const std::vector<V3>& pts = edge.points;
      pixels.resize(pts.size());
      clipW.resize(pts.size());
      onScreen.resize(pts.size());
      for (size_t k = 0; k < pts.size(); ++k) onScreen[k] = screen.project(pts[k], pixels[k], clipW[k]);
      for (size_t k = 0; k + 1 < pts.size(); ++k) {
        if (!onScreen[k] || !onScreen[k + 1]) continue;
        const V2 a = pixels[k], b = pixels[k + 1];
        if (beyond({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)},
                   cursor, reach)) {
          continue;
        }
        double u = 0;
        const double px = pointSegmentDistance2d(cursor.x, cursor.y, pixels[k].x, pixels[k].y,
                                                 pixels[k + 1].x, pixels[k + 1].y, u);
        if (px >= tolerance || (hit && px >= hit->pixelDistance)) continue;
        // The edge's point seen nearest the cursor: the one the occlusion
        // test must weigh against the face under the cursor.
        const V3 p = pts[k] + (pts[k + 1] - pts[k]) * worldParameter(u, clipW[k], clipW[k + 1]);
        if (occluder.hides(body.get(), edge.edge, p)) continue;
        hit = EdgeHit{id, isRegion, edge.edge, p, px};
      }
    }
  });
  return hit;
}

PointHit View::pickPoint(V2 cursor, double tolerance) {
  if (!editor) return std::nullopt;
  V3 o, d;
  unproject(cursor, o, d);
  const Occluder occluder(*this, cursor, o, d);
  const Screen screen(*this);

  PointHit hit;
  double bestPixels = kInfinity;
  // p lies on edge `edge` of `body` (none for the origin).
  auto offer = [&](V3 p, InferenceKind kind, const Body* body, int edge) {
    V2 pixel;
    if (!screen.project(p, pixel)) return;
    const double px = std::hypot(pixel.x - cursor.x, pixel.y - cursor.y);
    if (px >= tolerance || px >= bestPixels || occluder.hides(body, edge, p)) return;
    hit = Inference{p, kind, 0};
    bestPixels = px;
  };
  visitCandidates(*editor, true, true, [&](int, bool, const std::shared_ptr<Body>& body) {
    PickBoxes::Entry* boxes = nullptr;
    for (const BodyMesh::Edge& edge : body->mesh().edges) {
      if (edge.points.empty()) continue;
      const V3 first = edge.points.front(), last = edge.points.back();
      offer(first, InferenceKind::Endpoint, body.get(), edge.edge);
      offer(last, InferenceKind::Endpoint, body.get(), edge.edge);
      if (length(last - first) <= kClosedEdge) continue;
      if (!boxes) boxes = &pickBoxes.of(body);
      if (const std::optional<V3>& middle = PickBoxes::middle(*boxes, *body, edge.edge)) {
        offer(*middle, InferenceKind::Midpoint, body.get(), edge.edge);
      }
    }
  });
  offer({0, 0, 0}, InferenceKind::Endpoint, nullptr, -1);
  return hit;
}

bool View::tipText(std::string& text, V2& anchor) {
  if (!editor) return false;
  const std::optional<Inference>& inference = editor->preview.inference;
  const char* name = inference ? inferenceName(inference->kind, inference->axis) : nullptr;
  text = name ? name : editor->preview.tipLabel;
  if (text.empty()) return false;
  if (inference && project(inference->point, anchor)) return true;
  if (!mousePoint) return false;
  anchor = *mousePoint;
  return true;
}

}  // namespace nv
