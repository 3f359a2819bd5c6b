// One hover of a drawing tool: point inference under the cursor with its
// point, edge and face picks, over scenes of about 100k and 1M display
// triangles. Picking runs on every mouse move, so one hover should fit well
// inside a 60 Hz frame.
#include "editor/editor.h"
#include "model/feature.h"
#include "quiet_host.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nvbench::QuietHost;

constexpr int kPlates = 4;
constexpr double kPitch = 4;  // mm between hole centres
constexpr double kHoleRadius = 1;
constexpr double kThickness = 5;

// A square plate sketch with holes x holes round holes, at `x` along X.
nv::Feature plateSketch(int id, double x, int holes) {
  nv::Feature f;
  f.id = id;
  f.kind = nv::kSketch;
  nv::Sketch sketch;
  const double side = holes * kPitch;
  nv::Shape2D outline;
  outline.id = 1;
  outline.kind = nv::kRectangle;
  outline.pts = {{x, 0}};
  outline.w = side;
  outline.h = side;
  sketch.shapes.push_back(outline);
  for (int i = 0; i < holes; ++i) {
    for (int j = 0; j < holes; ++j) {
      nv::Shape2D hole;
      hole.id = 2 + i * holes + j;
      hole.kind = nv::kCircle;
      hole.pts = {{x + (i + 0.5) * kPitch, (j + 0.5) * kPitch}};
      hole.r = kHoleRadius;
      sketch.shapes.push_back(hole);
    }
  }
  f.sketch = sketch;
  return f;
}

// The plate region of a built sketch: the face bounded by the most edges.
nv::ShapeRef plateRegion(const nv::ModelState& state, int sketchId) {
  const nv::SketchEntry& entry = state.sketches.at(sketchId);
  int best = 0;
  size_t most = 0;
  for (int i = 0; i < entry.profile->faceCount(); ++i) {
    const size_t n = entry.profile->faceEdges(i).size();
    if (n > most) {
      most = n;
      best = i;
    }
  }
  nv::ShapeRef ref;
  ref.owner = sketchId;
  ref.sketch = true;
  ref.name = entry.profile->faceName(best);
  entry.profile->faceCentroid(best, ref.point);
  ref.normal = entry.plane.n;
  return ref;
}

struct Scene {
  QuietHost host;
  nv::Editor editor{host};
  nv::V2 cursor;
  size_t triangles = 0;
};

// Plates side by side, each pulled up into its own body. The camera looks
// closely at the first plate's top face, between four holes, where nothing
// is near enough to snap to: the hover runs its point, edge and face picks.
std::unique_ptr<Scene> buildScene(int holes) {
  auto scene = std::make_unique<Scene>();
  nv::Model& model = scene->editor.model;
  const double side = holes * kPitch;
  for (int p = 0; p < kPlates; ++p) {
    const int sketchId = 2 * p + 1;
    model.addFeature(plateSketch(sketchId, p * (side + 10), holes));
    nv::Feature pull;
    pull.id = sketchId + 1;
    pull.kind = nv::kPushPull;
    pull.profile = plateRegion(scene->editor.scene(), sketchId);
    pull.distance = kThickness;
    pull.op = nv::kNewBody;
    model.addFeature(pull);
    if (!model.errors.empty()) throw std::runtime_error(model.errors.begin()->second);
  }
  const nv::ModelState& state = scene->editor.scene();
  for (int id : state.bodyOrder) scene->triangles += state.bodyAt(id)->mesh().triangleFace.size();
  for (int id : state.sketchOrder) {
    scene->triangles += state.sketches.at(id).profile->mesh().triangleFace.size();
  }
  nv::View& view = scene->editor.view;
  const double middle = (holes / 2) * kPitch;
  view.target = {middle, middle, kThickness};
  view.distance = 15 * kPitch;
  if (!view.project(view.target, scene->cursor)) throw std::runtime_error("cursor");
  return scene;
}

Scene& sceneWith(int holes) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[holes];
  if (!scene) scene = buildScene(holes);
  return *scene;
}

void Hover(benchmark::State& state) {
  Scene& scene = sceneWith(static_cast<int>(state.range(0)));
  nv::Tool& tool = *scene.editor.activeTool;
  nv::Inference last;
  for (auto _ : state) {
    last = tool.inferPoint(scene.cursor, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(last);
  }
  state.counters["triangles"] = static_cast<double>(scene.triangles);
  state.counters["kind"] = static_cast<double>(last.kind);
}
// About 100k, 300k and 1M display triangles in four plates.
BENCHMARK(Hover)->Arg(9)->Arg(16)->Arg(28)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
