// Editing an early step of a model with later fillets and bevels: each later
// rounding rounds every edge it names, or fails with its error; never fewer
// without a word. A pipe clamp whose channel's seam lies on a rim at the
// first size, and a seeded random run of edits of channels and round holes
// whose seams land on edges, each against the same rounding with the edges
// picked afresh on the edited body.
#include "model/apply_feature.h"
#include "model/model.h"
#include "model/model_error.h"
#include "model/move_transform.h"
#include "step_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nv::Feature;
using nv::Model;
using nv::ModelState;
using nv::ShapeRef;
using nv::V3;

const double kPi = std::acos(-1.0);
constexpr int kBody = 2;

// ---- picking edges by where they lie ----

// Whether every point of an edge's display polyline passes the test.
using PointTest = std::function<bool(V3)>;

// The first edge of the body whose polyline lies wholly where the test says.
std::optional<int> edgeWhere(const nv::Body& body, const PointTest& on) {
  for (const nv::BodyMesh::Edge& edge : body.mesh().edges) {
    if (edge.points.empty()) continue;
    bool all = true;
    for (V3 p : edge.points) all = all && on(p);
    if (all) return edge.edge;
  }
  return std::nullopt;
}

// References to the edges the tests pick, by name and midpoint as the tool
// makes them; nothing when one is not there.
std::optional<std::vector<ShapeRef>> refsTo(const nv::Body& body,
                                            const std::vector<PointTest>& edges) {
  std::vector<ShapeRef> refs;
  for (const PointTest& on : edges) {
    const std::optional<int> edge = edgeWhere(body, on);
    if (!edge) return std::nullopt;
    ShapeRef ref{kBody, false, body.edgeName(*edge), {}, {}};
    if (!body.edgeMidpoint(*edge, ref.point)) return std::nullopt;
    refs.push_back(ref);
  }
  return refs;
}

// The blend faces a rounding step made: faces named after the step and an
// edge, one edge's faces counted once.
int roundedEdges(const nv::Body& body, int step, int kind) {
  const std::string prefix = std::to_string(step) + (kind == nv::kFillet ? ":fillet:" : ":bevel:");
  std::set<std::string> edges;
  for (int i = 0; i < body.faceCount(); ++i) {
    std::string name = body.faceName(i);
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // "#k" parts that only tell pieces of one edge's rounding apart.
    const size_t mark = name.find('#', prefix.size());
    const std::string edge = name.substr(prefix.size(), mark - prefix.size());
    if (body.edgeIndex(edge) < 0 || mark == std::string::npos) edges.insert(name.substr(prefix.size()));
    else edges.insert(edge);
  }
  return static_cast<int>(edges.size());
}

bool near(double a, double b, double tolerance = 1e-3) { return std::fabs(a - b) < tolerance; }

// ---- the models ----

// A sketch attached to the planar face of body 2 with the given outward
// normal lying at `level` along it, in that face's own frame.
struct OnFace {
  nv::Plane plane;
  ShapeRef attach;
};

OnFace faceAt(const ModelState& state, V3 normal, double level) {
  const nv::Body& body = *state.bodyAt(kBody);
  for (int i = 0; i < body.faceCount(); ++i) {
    nv::Plane p;
    if (body.facePlane(i, p) && nv::dot(p.n, normal) > 0.999 &&
        near(nv::dot(p.origin, normal), level, 1e-6))
      return {p, {kBody, false, body.faceName(i), p.origin, p.n}};
  }
  throw std::runtime_error("no such face");
}

// Plane coordinates of a point.
double u(const nv::Plane& p, V3 q) { return nv::dot(q - p.origin, p.x); }
double v(const nv::Plane& p, V3 q) { return nv::dot(q - p.origin, p.y); }

nv::Shape2D rectangleFrom(const nv::Plane& p, V3 a, V3 b) {
  const double u0 = u(p, a), u1 = u(p, b), v0 = v(p, a), v1 = v(p, b);
  return nvtest::rectangle(1, std::min(u0, u1), std::min(v0, v1), std::fabs(u1 - u0),
                           std::fabs(v1 - v0));
}

// A saddle: a plate w x d x t on the ground, a block (x0, y0) bw x bd x bh
// on it, and a channel of radius r along y through the block, its axis at
// (cx, cz), cut from the block's front face. Steps 1 to 6; the rounding is
// step 7.
struct Saddle {
  double w, d, t, x0, y0, bw, bd, bh, cx, cz, r;
  double top() const { return t + bh; }
  // The rims: where the channel meets the block's top, on the side `sign`.
  double rimX(int sign) const {
    const double s = top() - cz;
    return cx + sign * std::sqrt(r * r - s * s);
  }
};

Model saddleModel(const Saddle& s) {
  Model m;
  m.addFeature(nvtest::rectSketch(1, 0, 0, s.w, s.d));
  m.addFeature(nvtest::pushPull(2, nvtest::regionRef(m.states.back(), 1), s.t));
  const OnFace top = faceAt(m.states.back(), {0, 0, 1}, s.t);
  m.addFeature(nvtest::sketchStep(
      3, {rectangleFrom(top.plane, {s.x0, s.y0, s.t}, {s.x0 + s.bw, s.y0 + s.bd, s.t})},
      top.plane, top.attach));
  m.addFeature(nvtest::pushPull(4, nvtest::regionRef(m.states.back(), 3), s.bh));
  const OnFace front = faceAt(m.states.back(), {0, -1, 0}, -s.y0);
  const V3 centre{s.cx, s.y0, s.cz};
  m.addFeature(nvtest::sketchStep(
      5, {nvtest::circle(1, u(front.plane, centre), v(front.plane, centre), s.r)}, front.plane,
      front.attach));
  m.addFeature(nvtest::pushPull(6, nvtest::regionRef(m.states.back(), 5), -(s.bd + 5)));
  return m;
}

std::vector<PointTest> saddleRims(const Saddle& s) {
  std::vector<PointTest> rims;
  for (int sign : {-1, 1})
    rims.push_back([s, sign](V3 p) { return near(p.x, s.rimX(sign)) && near(p.z, s.top()); });
  return rims;
}

// A plate w x d x t with a round hole of radius r about (cx, cy) cut `depth`
// down from its top (through when deeper than the plate). Steps 1 to 4; the
// rounding is step 5, on the hole's top rim and the plate's back top edge.
struct HolePlate {
  double w, d, t, cx, cy, r, depth;
};

Model holeModel(const HolePlate& h) {
  Model m;
  m.addFeature(nvtest::rectSketch(1, 0, 0, h.w, h.d));
  m.addFeature(nvtest::pushPull(2, nvtest::regionRef(m.states.back(), 1), h.t));
  const OnFace top = faceAt(m.states.back(), {0, 0, 1}, h.t);
  const V3 centre{h.cx, h.cy, h.t};
  m.addFeature(nvtest::sketchStep(
      3, {nvtest::circle(1, u(top.plane, centre), v(top.plane, centre), h.r)}, top.plane,
      top.attach));
  m.addFeature(nvtest::pushPull(4, nvtest::regionRef(m.states.back(), 3), -h.depth));
  return m;
}

std::vector<PointTest> holeEdges(const HolePlate& h) {
  return {
      [h](V3 p) { return near(std::hypot(p.x - h.cx, p.y - h.cy), h.r) && near(p.z, h.t); },
      [h](V3 p) { return near(p.y, h.d) && near(p.z, h.t); },
  };
}

Feature rounding(int id, int kind, std::vector<ShapeRef> refs, double size) {
  return nvtest::blend(id, kind, std::move(refs), size);
}

// ---- the clamp ----

// Closed forms of the clamp's channel. With the top of the block s above the
// channel's axis, the channel takes the part of its circle below the top;
// a rounding of radius rf along a rim takes the corner between the top, the
// channel and the rounding's own circle (tangent to both).
double channelArea(double s, double r) {
  return kPi * r * r - r * r * std::acos(s / r) + s * std::sqrt(r * r - s * s);
}

double rimCornerArea(double s, double r, double rf) {
  const double x0 = std::sqrt(r * r - s * s);
  const double xc = std::sqrt((r + rf) * (r + rf) - (s - rf) * (s - rf));
  // The rim P, the rounding's ends T1 on the top and T2 on the channel, its centre C.
  const double px = x0, py = s, t1x = xc, t1y = s, cx = xc, cy = s - rf;
  const double t2x = cx * r / (r + rf), t2y = cy * r / (r + rf);
  const double xs[] = {px, t1x, cx, t2x}, ys[] = {py, t1y, cy, t2y};
  double twice = 0;
  for (int i = 0; i < 4; ++i) twice += xs[i] * ys[(i + 1) % 4] - xs[(i + 1) % 4] * ys[i];
  const double polygon = std::fabs(twice) / 2;
  const double alpha = std::acos(((t1x - cx) * (t2x - cx) + (t1y - cy) * (t2y - cy)) / (rf * rf));
  const double beta = std::acos((px * t2x + py * t2y) / (r * r));
  return polygon - rf * rf * alpha / 2 - r * r * (beta - std::sin(beta)) / 2;
}

// The clamp as drawn at a plate of 5 mm: the channel's axis on the block's
// top front edge, so its seam lies on the right rim.
const Saddle kClamp{60, 30, 5, 10, 5, 40, 20, 15, 30, 20, 10};

// A test of where a point lies, made for the body before the motion.
PointTest movedBy(const nv::Transform& t, PointTest on) {
  return [t, on](V3 p) {
    const V3 q{p.x - t.m[9], p.y - t.m[10], p.z - t.m[11]};
    // The rotation's transpose takes the point back.
    return on({t.m[0] * q.x + t.m[3] * q.y + t.m[6] * q.z, t.m[1] * q.x + t.m[4] * q.y + t.m[7] * q.z,
               t.m[2] * q.x + t.m[5] * q.y + t.m[8] * q.z});
  };
}

TEST(ClampEdit, BothRimsStayRoundedWhateverThePlate) {
  // As drawn, and turned and moved off the axes before it is rounded.
  const Feature turns[] = {nvtest::move(7, kBody, {0, 0, 0}),
                           nvtest::move(7, kBody, {3.3, -4.1, 7.7}, 35, {1, 2, 0.5}, {10, 5, 3})};
  for (const Feature& turn : turns) {
    Model drawn = saddleModel(kClamp);
    drawn.addFeature(turn);
    const nv::Transform motion = nv::moveTransform(turn);
    std::vector<PointTest> rimTests;
    for (const PointTest& rim : saddleRims(kClamp)) rimTests.push_back(movedBy(motion, rim));
    const std::optional<std::vector<ShapeRef>> rims =
        refsTo(*drawn.states.back().bodyAt(kBody), rimTests);
    ASSERT_TRUE(rims);
    for (int kind : {nv::kFillet, nv::kBevel}) {
      Model clamp = drawn;
      clamp.addFeature(rounding(8, kind, *rims, 2));
      ASSERT_TRUE(clamp.errors.empty());
      for (double plate : {4.0, 5.0, 5.5, 6.0, 6.9, 7.0, 7.1}) {
        SCOPED_TRACE(testing::Message() << "angle " << turn.angle << ", kind " << kind
                                        << ", plate " << plate);
        Model edited = clamp;
        Feature step = *edited.findFeature(2);
        step.distance = plate;
        edited.replaceFeature(step);
        // At 7 mm the top lies 2 mm above the channel's axis, and a rounding
        // of radius 2 meets the channel exactly along the seam where the
        // Boolean split it in two: the kernel may refuse that rounding, but
        // only as a step error that leaves the body unrounded.
        if (kind == nv::kFillet && plate == 7.0 && !edited.errors.empty()) {
          EXPECT_EQ(edited.errors,
                    (std::map<int, std::string>{
                        {8, "fillet failed (fillet failed: try a smaller radius)"}}));
          EXPECT_EQ(edited.states[7].bodyAt(kBody), edited.states[6].bodyAt(kBody));
          continue;
        }
        EXPECT_TRUE(edited.errors.empty()) << edited.errors.begin()->second;
        if (!edited.errors.empty()) continue;
        const nv::Body& body = *edited.states.back().bodyAt(kBody);
        EXPECT_EQ(roundedEdges(body, 8, kind), 2);
        if (kind != nv::kFillet) continue;
        const double s = plate + kClamp.bh - kClamp.cz;
        const double volume = kClamp.w * kClamp.d * plate + kClamp.bw * kClamp.bd * kClamp.bh -
                              kClamp.bd * (channelArea(s, 10) + 2 * rimCornerArea(s, 10, 2));
        EXPECT_NEAR(body.volume(), volume, 1e-4);
      }
    }
  }
}

TEST(ClampEdit, TheRimsKeepTheirNamesWhenTheChannelSplitsAtItsSeam) {
  // At 5 mm the channel is one face; at 5.5 the top lies above its axis and
  // the channel is cut across its seam into two pieces.
  std::vector<std::string> names[2];
  for (int k = 0; k < 2; ++k) {
    Saddle clamp = kClamp;
    Model m = saddleModel(clamp);
    if (k == 1) {
      Feature step = *m.findFeature(2);
      step.distance = 5.5;
      m.replaceFeature(step);
      clamp.t = 5.5;
    }
    const std::optional<std::vector<ShapeRef>> rims =
        refsTo(*m.states.back().bodyAt(kBody), saddleRims(clamp));
    ASSERT_TRUE(rims);
    for (const ShapeRef& rim : *rims) names[k].push_back(rim.name);
  }
  EXPECT_EQ(names[0], names[1]);
}

TEST(ClampEdit, AFileNamingTheRimAfterTheChannelsSmallPieceStillRoundsIt) {
  // Built at 5.5 mm, where the channel lies in two pieces, a file from
  // before the rims took the whole channel's name names the right rim after
  // the small piece. That name is gone; the rim's stored midpoint finds it.
  Saddle clamp = kClamp;
  clamp.t = 5.5;
  Model m = saddleModel(clamp);
  std::optional<std::vector<ShapeRef>> rims =
      refsTo(*m.states.back().bodyAt(kBody), saddleRims(clamp));
  ASSERT_TRUE(rims);
  ASSERT_EQ((*rims)[1].name, "4:end#1|6:side:5:E:1000");
  (*rims)[1].name = "4:end#1|6:side:5:E:1000#1";
  m.addFeature(rounding(7, nv::kFillet, *rims, 2));
  EXPECT_TRUE(m.errors.empty());
  const double s = 0.5;
  EXPECT_NEAR(m.states.back().bodyAt(kBody)->volume(),
              clamp.w * clamp.d * clamp.t + clamp.bw * clamp.bd * clamp.bh -
                  clamp.bd * (channelArea(s, 10) + 2 * rimCornerArea(s, 10, 2)),
              1e-4);
}

TEST(ClampEdit, RoundingTheSeamBetweenTheChannelsPiecesIsAnError) {
  Saddle clamp = kClamp;
  clamp.t = 5.5;
  Model m = saddleModel(clamp);
  const nv::Body& body = *m.states.back().bodyAt(kBody);
  // The left rim and the seam: a straight edge along y on the channel, at
  // its axis height, between two pieces of one smooth face. The kernel
  // passes over such an edge when it has another to round.
  const std::optional<std::vector<ShapeRef>> rimAndSeam =
      refsTo(body, {saddleRims(clamp)[0], [&](V3 p) {
                      return near(p.x, clamp.cx + clamp.r) && near(p.z, clamp.cz);
                    }});
  ASSERT_TRUE(rimAndSeam);
  for (int kind : {nv::kFillet, nv::kBevel}) {
    ModelState state = m.states.back();
    std::string error;
    try {
      nv::applyFeature(rounding(7, kind, *rimAndSeam, 1), state);
    } catch (const nv::ModelError& e) {
      error = e.message;
    }
    EXPECT_EQ(error, "an edge it rounded is gone");
    EXPECT_EQ(state.bodyAt(kBody), m.states.back().bodyAt(kBody));
  }
}

// ---- seeded random edits ----

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// A number in [low, high), off any grid.
struct Draw {
  std::mt19937_64 bits;
  double operator()(double low, double high) {
    return low + (high - low) * (static_cast<double>(bits() >> 11) + 0.5) / 9007199254740992.0;
  }
  bool coin() { return bits() & 1; }
};

// One edit: the model as drawn with its rounding, the same steps after the
// edit, and where the rounded edges lie then.
struct Edit {
  std::string what;
  Model drawn;          // with the rounding as its last step
  Feature changed;      // the edited early step
  std::vector<PointTest> edgesAfter;
  int roundingId = 0;
  int kind = 0;
  double size = 0;
  bool drawnWhole = false;  // the drawn body had every edge the rounding picks
};

// The model as drawn; with an error on a step of its own when a face a
// later sketch is drawn on is not there.
Model drawnOrEmpty(const std::function<Model()>& draw) {
  try {
    return draw();
  } catch (const std::runtime_error&) {
    Model none;
    none.errors[0] = "not drawn";
    return none;
  }
}

std::optional<std::vector<ShapeRef>> drawnRefs(const Model& m,
                                               const std::vector<PointTest>& edges) {
  const std::shared_ptr<nv::Body> body = m.states.back().bodyAt(kBody);
  return body ? refsTo(*body, edges) : std::nullopt;
}

// The rounding as step `id` on the edges the tests pick on the drawn body;
// half the time the body is first turned and moved off the axes (step id,
// the rounding then id + 1), the edges' tests with it.
void addRounding(Edit& e, Draw& draw, std::vector<PointTest> before, int id) {
  if (draw.coin()) {
    const Feature turn = nvtest::move(id, kBody, {draw(-20, 20), draw(-20, 20), draw(-20, 20)},
                                      draw(5, 175), {draw(-1, 1), draw(-1, 1), draw(0.3, 1)},
                                      {draw(-10, 10), draw(-10, 10), draw(-10, 10)});
    e.drawn.addFeature(turn);
    const nv::Transform motion = nv::moveTransform(turn);
    for (PointTest& on : before) on = movedBy(motion, on);
    for (PointTest& on : e.edgesAfter) on = movedBy(motion, on);
    e.what += ", turned";
    ++id;
  }
  e.roundingId = id;
  const auto refs = e.drawn.errors.empty() ? drawnRefs(e.drawn, before) : std::nullopt;
  e.drawnWhole = refs.has_value();
  if (e.drawnWhole) e.drawn.addFeature(rounding(e.roundingId, e.kind, *refs, e.size));
}

Edit saddleEdit(Draw& draw) {
  Saddle s{draw(50, 70), draw(25, 35), draw(3, 8), draw(5, 12), draw(3, 6), 0, draw(12, 22),
           draw(10, 20), 0, 0, draw(6, 10)};
  s.bw = draw(2.5 * s.r, 3.5 * s.r);
  s.cx = s.x0 + s.bw / 2 + draw(-2, 2);
  // The axis on the top edge (the seam on a rim), or a little off it.
  s.cz = s.top() + (draw.coin() ? 0.0 : draw(-0.4, 0.4) * s.r);
  Saddle after = s;
  Edit e;
  e.drawn = drawnOrEmpty([&] { return saddleModel(s); });
  if (!e.drawn.errors.empty()) return e;
  const int which = static_cast<int>(draw(0, 3));
  if (which == 0) {
    after.t = s.t + draw(-0.3, 0.5) * s.r;
    e.changed = *e.drawn.findFeature(2);
    e.changed.distance = after.t;
    e.what = "saddle, plate thickness";
  } else if (which == 1) {
    after.bh = s.bh + draw(-0.3, 0.5) * s.r;
    e.changed = *e.drawn.findFeature(4);
    e.changed.distance = after.bh;
    e.what = "saddle, block height";
  } else {
    // The block moved along the channel and made deeper: its back moves.
    const double grow = draw(-3, 3);
    after.bd = s.bd + grow;
    e.changed = *e.drawn.findFeature(3);
    nv::Shape2D& rect = e.changed.sketch->shapes[0];
    // The rectangle lies along the plane's axes; grow it along the axis
    // that runs along y.
    const nv::Plane& plane = e.changed.sketch->plane;
    if (std::fabs(plane.x.y) > 0.5) {
      rect.w += grow;
      if (plane.x.y < 0) rect.pts[0].x -= grow;
    } else {
      rect.h += grow;
      if (plane.y.y < 0) rect.pts[0].y -= grow;
    }
    e.what = "saddle, block depth";
  }
  e.edgesAfter = saddleRims(after);
  if (draw.coin()) {
    // And the block's back top edge.
    e.edgesAfter.push_back([after](V3 p) {
      return near(p.y, after.y0 + after.bd) && near(p.z, after.top()) &&
             p.x > after.x0 - 1e-3 && p.x < after.rimX(-1) + 1e-3;
    });
  }
  e.kind = draw.coin() ? nv::kFillet : nv::kBevel;
  e.size = draw(0.5, 2.5);
  std::vector<PointTest> before = saddleRims(s);
  if (e.edgesAfter.size() == 3)
    before.push_back([s](V3 p) {
      return near(p.y, s.y0 + s.bd) && near(p.z, s.top()) && p.x > s.x0 - 1e-3 &&
             p.x < s.rimX(-1) + 1e-3;
    });
  addRounding(e, draw, before, 7);
  return e;
}

Edit holeEdit(Draw& draw) {
  HolePlate h{draw(30, 50), draw(25, 40), draw(4, 10), 0, 0, draw(3, 8), 0};
  h.cy = draw(h.r + 3, h.d - h.r - 3);
  // The hole's seam (its +x side) on the plate's right side, or near it, or
  // the hole well inside.
  const int place = static_cast<int>(draw(0, 3));
  h.cx = place == 0 ? h.w - h.r : place == 1 ? h.w - h.r + draw(-0.3, 0.3) : draw(h.r + 3, h.w - h.r - 3);
  h.depth = draw.coin() ? h.t + 2 : draw(0.3, 0.8) * h.t;
  HolePlate after = h;
  Edit e;
  e.drawn = drawnOrEmpty([&] { return holeModel(h); });
  if (!e.drawn.errors.empty()) return e;
  const int which = static_cast<int>(draw(0, 3));
  if (which == 0) {
    after.t = h.t + draw(-1.5, 3);
    after.depth = h.depth;
    e.changed = *e.drawn.findFeature(2);
    e.changed.distance = after.t;
    e.what = "hole, plate thickness";
  } else if (which == 1) {
    // The plate made narrower or wider, so that its side meets the seam.
    const double grow = draw.coin() ? h.cx + h.r - h.w : draw(-0.5, 0.5);
    after.w = h.w + grow;
    e.changed = *e.drawn.findFeature(1);
    e.changed.sketch->shapes[0].w = after.w;
    e.what = "hole, plate width";
  } else {
    const double shift = draw.coin() ? h.w - h.r - h.cx : draw(-1, 1);
    after.cx = h.cx + shift;
    e.changed = *e.drawn.findFeature(3);
    const nv::Plane& plane = e.changed.sketch->plane;
    e.changed.sketch->shapes[0].pts[0].x += shift * plane.x.x;
    e.changed.sketch->shapes[0].pts[0].y += shift * plane.y.x;
    e.what = "hole, position";
  }
  e.edgesAfter = holeEdges(after);
  e.kind = draw.coin() ? nv::kFillet : nv::kBevel;
  e.size = draw(0.3, 1.2);
  addRounding(e, draw, holeEdges(h), 5);
  return e;
}

TEST(EarlyEdit, RandomEditsRoundEveryNamedEdgeOrFail) {
  const uint64_t seed = envNumber("NV_EARLY_EDIT_SEED", 47);
  const uint64_t count = envNumber("NV_EARLY_EDIT_CASES", 24);
  int rounded = 0, failed = 0, skipped = 0;
  for (uint64_t k = 0; k < count; ++k) {
    Draw draw{std::mt19937_64(seed * 1000003 + k)};
    Edit e = k % 2 ? holeEdit(draw) : saddleEdit(draw);
    SCOPED_TRACE(testing::Message() << "case " << k << ": " << e.what);
    if (!e.drawnWhole || !e.drawn.errors.empty()) {  // not built whole as drawn
      ++skipped;
      continue;
    }
    const size_t named = e.drawn.features.back().refs.size();
    Model edited = e.drawn;
    edited.replaceFeature(e.changed);
    // An edit the earlier steps cannot build says nothing about the rounding.
    bool earlierBuilt = true;
    for (const auto& entry : edited.errors) earlierBuilt = earlierBuilt && entry.first == e.roundingId;
    if (!earlierBuilt) {
      ++skipped;
      continue;
    }

    // The same rounding, its edges picked afresh on the edited body.
    const ModelState& unrounded = edited.states[edited.states.size() - 2];
    const std::optional<std::vector<ShapeRef>> fresh =
        refsTo(*unrounded.bodyAt(kBody), e.edgesAfter);
    std::optional<double> freshVolume;
    if (fresh) {
      ModelState state = unrounded;
      try {
        nv::applyFeature(rounding(e.roundingId, e.kind, *fresh, e.size), state);
        freshVolume = state.bodyAt(kBody)->volume();
      } catch (const nv::ModelError&) {
      }
    }
    const auto error = edited.errors.find(e.roundingId);
    if (error != edited.errors.end()) {
      ++failed;
      EXPECT_TRUE(error->second == "an edge it rounded is gone" ||
                  error->second.rfind(e.kind == nv::kFillet ? "fillet failed" : "bevel failed",
                                      0) == 0)
          << error->second;
      // Where the edited body can be rounded, the step found its edges.
      EXPECT_FALSE(freshVolume) << error->second;
      continue;
    }
    ++rounded;
    const nv::Body& body = *edited.states.back().bodyAt(kBody);
    EXPECT_EQ(roundedEdges(body, e.roundingId, e.kind), static_cast<int>(named));
    // Rounded the very edges a fresh pick rounds.
    ASSERT_TRUE(freshVolume) << "the edited step rounded edges that are not there";
    EXPECT_NEAR(body.volume(), *freshVolume, 1e-7 * *freshVolume);
  }
  std::printf("%d edits rounded every edge, %d failed as a step, %d skipped\n", rounded, failed,
              skipped);
  EXPECT_GE(rounded, static_cast<int>(count) / 4);
}

}  // namespace
