// Opening a model file as the editor does (read the text, rebuild every step)
// for histories of 1,000 to 20,000 sketch steps. The cost must grow with the
// step count: compare each size's time and heap with the 1,000-step open of
// the same run. `heapMB` is the heap the opened editor holds (malloc's bytes in
// use after the open minus before, so freed pages of earlier runs do not blur
// it); `perStepKB` is that divided by the step count.
#include "editor/editor.h"
#include "model/model_file.h"
#include "quiet_host.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// One 10 x 10 mm rectangle per step, side by side on the ground plane.
std::string sketchFile(int steps) {
  std::vector<nv::Feature> history;
  history.reserve(steps);
  for (int id = 1; id <= steps; ++id) {
    nv::Shape2D rect;
    rect.id = 1;
    rect.kind = nv::kRectangle;
    rect.pts = {{15.0 * (id % 100), 15.0 * (id / 100)}};
    rect.w = 10;
    rect.h = 10;
    nv::Feature f;
    f.id = id;
    f.kind = nv::kSketch;
    f.sketch = nv::Sketch{nv::Plane{}, std::nullopt, {rect}};
    history.push_back(f);
  }
  return nv::saveModel(steps + 1, history, {}, {});
}

double heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_OpenSketchSteps(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  const std::string text = sketchFile(steps);
  nvbench::QuietHost host;
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<nv::Editor>(host);
    const double before = heapInUse();
    state.ResumeTiming();

    editor->load(text);

    state.PauseTiming();
    if (editor->model.states.size() != static_cast<size_t>(steps) ||
        editor->scene().sketches.size() != static_cast<size_t>(steps)) {
      state.SkipWithError("the file did not open whole");
    }
    held = std::max(held, heapInUse() - before);
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["heapMB"] = held / 1e6;
  state.counters["perStepKB"] = held / 1e3 / steps;
}
BENCHMARK(BM_OpenSketchSteps)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(20000)
    ->Unit(benchmark::kSecond);

}  // namespace
