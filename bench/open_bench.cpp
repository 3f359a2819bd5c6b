// Opening a model file as the editor does (read the text, rebuild every step)
// for histories of 1,000 to 20,000 sketch steps, and of 1,000 and 4,000 moves
// of one box. The cost must grow with the step count: compare each size's
// time and heap with the 1,000-step open of the same run. `heapMB` is the heap
// the opened editor holds (malloc's bytes in use after the open minus before,
// so freed pages of earlier runs do not blur it); `perStepKB` is that divided
// by the step count.
#include "editor/editor.h"
#include "model/model.h"
#include "model/model_file.h"
#include "quiet_host.h"
#include "square_sketch.h"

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
    history.push_back(nvbench::squareSketch(id, 15.0 * (id % 100), 15.0 * (id / 100)));
  }
  return nv::saveModel(steps + 1, history, {}, {});
}

// A box (sketch and push/pull), then moves of it back and forth.
std::string moveFile(int steps) {
  nv::Model m;
  m.addFeature(nvbench::squareSketch(1, 0, 0));
  nv::Feature push;
  push.id = 2;
  push.kind = nv::kPushPull;
  push.profile = nv::ShapeRef{1, true, m.states.back().sketches.at(1).profile->faceName(0), {5, 5, 0}, {0, 0, 1}};
  push.distance = 10;
  std::vector<nv::Feature> history = {m.features[0], push};
  for (int id = 3; id < steps + 3; ++id) {
    nv::Feature f;
    f.id = id;
    f.kind = nv::kMove;
    f.target = 2;
    f.translate = {id % 2 ? 1.0 : -1.0, 0, 0};
    history.push_back(f);
  }
  return nv::saveModel(steps + 3, history, {}, {});
}

double heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// Opens the file in a new editor and checks that every step built; `steps`
// is what the per-step figure divides by.
void openFile(benchmark::State& state, const std::string& text, int steps, size_t sketches) {
  nvbench::QuietHost host;
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<nv::Editor>(host);
    const double before = heapInUse();
    state.ResumeTiming();

    editor->load(text);

    state.PauseTiming();
    if (!editor->model.errors.empty() || editor->scene().sketches.size() != sketches) {
      state.SkipWithError("the file did not open whole");
    }
    held = std::max(held, heapInUse() - before);
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["heapMB"] = held / 1e6;
  state.counters["perStepKB"] = held / 1e3 / steps;
}

void BM_OpenSketchSteps(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  openFile(state, sketchFile(steps), steps, steps);
}
BENCHMARK(BM_OpenSketchSteps)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(20000)->Unit(benchmark::kSecond);

void BM_OpenMoveSteps(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  openFile(state, moveFile(steps), steps, 1);
}
BENCHMARK(BM_OpenMoveSteps)->Arg(1000)->Arg(4000)->Unit(benchmark::kSecond);

}  // namespace
