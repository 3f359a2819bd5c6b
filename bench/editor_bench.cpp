// What the editor does on every mouse move: composing the drawn preview
// (copied whole from the tool, plus one highlight per face and edge of a
// selected body) and projecting points through the cached camera matrix.
#include "editor/editor.h"
#include "quiet_host.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using nvbench::QuietHost;

// A 40 x 30 x 20 box with `holes` round holes through it: body 2.
void perforatedBox(nv::Editor& editor, int holes) {
  nv::Shape2D rect;
  rect.id = 1;
  rect.pts = {{0, 0}};
  rect.w = 40;
  rect.h = 30;
  std::vector<nv::Shape2D> shapes{rect};
  for (int i = 0; i < holes; ++i) {
    nv::Shape2D hole;
    hole.id = 2 + i;
    hole.kind = nv::kCircle;
    hole.pts = {{4.0 + 4 * (i % 9), 4.0 + 4 * (i / 9)}};
    hole.r = 1;
    shapes.push_back(hole);
  }
  nv::Feature sketch;
  sketch.id = 1;
  sketch.sketch = nv::Sketch{nv::Plane{}, std::nullopt, shapes};
  editor.model.addFeature(sketch);
  const nv::SketchEntry& entry = editor.scene().sketches.at(1);
  // The region of the rectangle with the holes is the one touching a corner.
  for (int f = 0; f < entry.profile->faceCount(); ++f) {
    if (entry.profile->distanceToFace({0.5, 0.5, 0}, f) > 1e-6) continue;
    nv::Feature pull;
    pull.id = 2;
    pull.kind = nv::kPushPull;
    pull.profile = nv::ShapeRef{1, true, entry.profile->faceName(f), {0.5, 0.5, 0}, {0, 0, 1}};
    pull.distance = 20;
    editor.model.addFeature(pull);
  }
  if (!editor.scene().bodyAt(2)) throw std::runtime_error("the box did not build");
}

void RefreshWithSelectedBody(benchmark::State& state) {
  QuietHost host;
  nv::Editor editor(host);
  perforatedBox(editor, static_cast<int>(state.range(0)));
  editor.selection = {{nv::SelectionItem::kBody, 2, false, 0}};
  for (auto _ : state) {
    editor.refresh();
    benchmark::DoNotOptimize(editor.preview.edgeHighlights.data());
  }
  state.counters["faces"] = editor.scene().bodyAt(2)->faceCount();
}
BENCHMARK(RefreshWithSelectedBody)->Arg(0)->Arg(27)->Unit(benchmark::kMicrosecond);

void ProjectOnePoint(benchmark::State& state) {
  QuietHost host;
  nv::Editor editor(host);
  perforatedBox(editor, 0);
  double x = 0;
  for (auto _ : state) {
    nv::V2 pixel;
    benchmark::DoNotOptimize(editor.view.project({x, 10, 5}, pixel));
    x = x > 40 ? 0 : x + 0.1;
  }
}
BENCHMARK(ProjectOnePoint);

}  // namespace
