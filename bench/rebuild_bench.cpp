// Rebuilding a 200-step history through the model against making the same
// Open CASCADE calls bare, and against the same kernel calls through nv::Body;
// undo and redo of the last step against rebuilding that one step; the cost
// of an edit late versus early in the history.
#include "kernel/body.h"
#include "model/model.h"
#include "model/move_transform.h"
#include "model/sketch_curves.h"
#include "square_sketch.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <benchmark/benchmark.h>
#include <gp_Trsf.hxx>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 50;  // four steps each: sketch, push/pull, fillet, move

// Every other move is a quarter turn about the body's own vertical axis.
nv::Feature moveStep(int id, int target, int group) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kMove;
  f.target = target;
  f.translate = {0, 2, 1};
  if (group % 2 == 1) {
    f.angle = 90;
    f.axisPoint = {15.0 * group + 5, 5, 0};
  }
  return f;
}

// The history, built once step by step so that every reference carries the
// names the kernel gave.
const std::vector<nv::Feature>& history() {
  static const std::vector<nv::Feature> steps = [] {
    nv::Model m;
    for (int g = 0; g < kGroups; ++g) {
      const int base = 4 * g;
      const double x = 15.0 * g;
      m.addFeature(nvbench::squareSketch(base + 1, x, 0));

      const nv::SketchEntry& sketch = m.states.back().sketches.at(base + 1);
      nv::ShapeRef region{base + 1, true, sketch.profile->faceName(0), {x + 5, 5, 0}, {0, 0, 1}};
      nv::Feature push;
      push.id = base + 2;
      push.kind = nv::kPushPull;
      push.profile = region;
      push.distance = 10;
      m.addFeature(push);

      const nv::Body& body = *m.states.back().bodyAt(base + 2);
      int edge = -1;
      for (int i = 0; i < body.edgeCount() && edge < 0; ++i) {
        nv::V3 mid;
        if (body.edgeMidpoint(i, mid) && nv::length(mid - nv::V3{x + 5, 0, 10}) < 1e-6) edge = i;
      }
      nv::Feature fillet;
      fillet.id = base + 3;
      fillet.kind = nv::kFillet;
      fillet.refs = {{base + 2, false, body.edgeName(edge), {x + 5, 0, 10}, {}}};
      fillet.distance = 1;
      m.addFeature(fillet);

      m.addFeature(moveStep(base + 4, base + 2, g));
    }
    if (!m.errors.empty()) throw std::runtime_error("the benchmark history does not build");
    return m.features;
  }();
  return steps;
}

void BM_ModelRebuild200(benchmark::State& state) {
  nv::Model m;
  m.features = history();
  for (auto _ : state) {
    m.rebuildFrom(0);
    benchmark::DoNotOptimize(m.states.back().bodies.size());
  }
  state.counters["bodies"] = static_cast<double>(m.states.back().bodies.size());
}

// The calls the rebuild makes, in its order, without states, references or
// error handling: each region and edge is looked up by name, the region's
// centroid is taken (as resolving a profile does), and every body stays alive
// until the end as the states would keep it.
void BM_BareKernel200(benchmark::State& state) {
  const std::vector<nv::Feature>& steps = history();
  for (auto _ : state) {
    std::vector<nv::BodyPtr> alive;
    alive.reserve(steps.size());
    for (int g = 0; g < kGroups; ++g) {
      const nv::Feature& sketchF = steps[4 * g];
      const nv::Feature& pushF = steps[4 * g + 1];
      const nv::Feature& filletF = steps[4 * g + 2];
      const nv::Feature& moveF = steps[4 * g + 3];

      nv::BodyPtr profile = nv::Body::fromSketch(
          sketchF.sketch->plane, nv::sketchCurves(sketchF.sketch->shapes[0]),
          std::to_string(sketchF.id));
      const int face = profile->faceIndex(pushF.profile->name);
      nv::V3 centroid;
      profile->faceCentroid(face, centroid);
      nv::BodyPtr solid = profile->extrude(profile->faceName(face), nv::V3{0, 0, 10},
                                           std::to_string(pushF.id), "");
      const int edge = solid->edgeIndex(filletF.refs[0].name);
      nv::BodyPtr rounded =
          solid->fillet({solid->edgeName(edge)}, filletF.distance, std::to_string(filletF.id));
      nv::BodyPtr moved = rounded->transformed(nv::moveTransform(moveF));
      alive.insert(alive.end(), {profile, solid, rounded, moved});
    }
    benchmark::DoNotOptimize(alive.data());
  }
}

// The Open CASCADE operations of the history with nothing around them: each
// rectangle made a face, swept into a prism, its front top edge rounded and
// the result moved; no names, no checks, no states. Every shape stays alive
// until the end, as the states keep theirs.
void BM_BareOpenCascade200(benchmark::State& state) {
  const std::vector<nv::Feature>& steps = history();
  for (auto _ : state) {
    std::vector<TopoDS_Shape> alive;
    alive.reserve(steps.size());
    for (int g = 0; g < kGroups; ++g) {
      const double x = 15.0 * g;
      const TopoDS_Face face = BRepBuilderAPI_MakeFace(
          BRepBuilderAPI_MakePolygon(gp_Pnt(x, 0, 0), gp_Pnt(x + 10, 0, 0), gp_Pnt(x + 10, 10, 0),
                                     gp_Pnt(x, 10, 0), Standard_True)
              .Wire(),
          Standard_True);
      BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, 10), Standard_True, Standard_True);
      const TopoDS_Shape solid = prism.Shape();

      BRepFilletAPI_MakeFillet fillet(solid);
      for (TopExp_Explorer e(solid, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(edge));
        const gp_Pnt b = BRep_Tool::Pnt(TopExp::LastVertex(edge));
        if (gp_Pnt(0.5 * (a.XYZ() + b.XYZ())).Distance(gp_Pnt(x + 5, 0, 10)) < 1e-6) {
          fillet.Add(steps[4 * g + 2].distance, edge);
          break;
        }
      }
      const TopoDS_Shape rounded = fillet.Shape();

      const nv::Transform t = nv::moveTransform(steps[4 * g + 3]);
      gp_Trsf trsf;
      trsf.SetValues(t.m[0], t.m[1], t.m[2], t.m[9], t.m[3], t.m[4], t.m[5], t.m[10], t.m[6],
                     t.m[7], t.m[8], t.m[11]);
      const TopoDS_Shape moved = BRepBuilderAPI_Transform(rounded, trsf, Standard_True).Shape();
      alive.insert(alive.end(), {face, solid, rounded, moved});
    }
    benchmark::DoNotOptimize(alive.data());
  }
}

// Undo of the last step and its redo, as the editor's history commands
// install the lists, against rebuilding that one step.
void BM_UndoRedoLastOf200(benchmark::State& state) {
  const std::vector<nv::Feature>& full = history();
  const std::vector<nv::Feature> undone(full.begin(), full.end() - 1);
  nv::Model m;
  m.setFeatures(full);
  for (auto _ : state) {
    m.setFeatures(undone);
    m.setFeatures(full);
    benchmark::DoNotOptimize(m.states.back().bodies.size());
  }
  if (!m.errors.empty()) state.SkipWithError("the history did not build");
}

void BM_RebuildLastOf200(benchmark::State& state) {
  nv::Model m;
  m.setFeatures(history());
  for (auto _ : state) {
    m.rebuildFrom(m.features.size() - 1);
    benchmark::DoNotOptimize(m.states.back().bodies.size());
  }
}

void editStep(benchmark::State& state, size_t index) {
  nv::Model m;
  m.setFeatures(history());
  const nv::Feature step = m.features[index];
  for (auto _ : state) {
    m.replaceFeature(step);
    benchmark::DoNotOptimize(m.states.back().bodies.size());
  }
}

void BM_EditStep190Of200(benchmark::State& state) { editStep(state, 189); }
void BM_EditStep10Of200(benchmark::State& state) { editStep(state, 9); }

}  // namespace

BENCHMARK(BM_ModelRebuild200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKernel200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenCascade200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoLastOf200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildLastOf200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditStep190Of200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditStep10Of200)->Unit(benchmark::kMillisecond);
