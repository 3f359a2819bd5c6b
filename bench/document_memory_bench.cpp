// The memory a document leaves behind once the user is done with it, through
// the editor's calls as the program makes them: the model file is read and
// opened (Editor::load), every solid is exported as 3MF and then as STL
// (Editor::exportSolids, the save dialog answered with a scratch file), and
// File > New empties the editor (Editor::clear). Each run first makes the
// same calls on the smallest document of its kind, so that code and data
// the program loads once are not counted. Per run of the large document:
//
//   peak_growth_MB   the resident size's highest rise over the size before
//                    the open (the kernel's high-water mark, reset then)
//   left_over_MB     the resident size after New over the size before
//   left_over_share  left_over_MB / peak_growth_MB, the worst run; its goal,
//                    goal_share, is at most a quarter
//
// Documents: 192 rounded blocks, whose export is meshed on worker threads
// (each with a heap arena of its own) and comes to a 3MF file of about
// 84 MB; and, its peer, a history of 4,000 sketch steps (nothing to export,
// a heavy open whose memory is all the opening thread's).
#include "editor/editor.h"
#include "model/file_io.h"
#include "model/model.h"
#include "model/model_file.h"
#include "process_status.h"
#include "quiet_host.h"
#include "square_sketch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kScratch = "/tmp/nv_document_memory_bench." + std::to_string(::getpid());

// Blocks of 40 x 30 x 12 mm with every edge rounded by 4 mm, side by side.
std::string roundedBlocksFile(int blocks) {
  nv::Model m;
  for (int b = 0; b < blocks; ++b) {
    const int base = 3 * b;
    const double x = 50.0 * (b % 8), y = 40.0 * (b / 8);
    m.addFeature(nvbench::rectangleSketch(base + 1, x, y, 40, 30));

    const nv::SketchEntry& entry = m.states.back().sketches.at(base + 1);
    nv::Feature push;
    push.id = base + 2;
    push.kind = nv::kPushPull;
    push.profile = nv::ShapeRef{base + 1, true, entry.profile->faceName(0), {x + 20, y + 15, 0}, {0, 0, 1}};
    push.distance = 12;
    m.addFeature(push);

    const nv::Body& body = *m.states.back().bodyAt(base + 2);
    nv::Feature fillet;
    fillet.id = base + 3;
    fillet.kind = nv::kFillet;
    fillet.distance = 4;
    for (int e = 0; e < body.edgeCount(); ++e) {
      nv::V3 mid;
      body.edgeMidpoint(e, mid);
      fillet.refs.push_back({base + 2, false, body.edgeName(e), mid, {}});
    }
    m.addFeature(fillet);
  }
  if (!m.errors.empty()) throw std::runtime_error("the rounded blocks do not build");
  return nv::saveModel(m.nextId, m.features, {}, {});
}

std::string sketchStepsFile(int steps) {
  std::vector<nv::Feature> history;
  for (int id = 1; id <= steps; ++id) {
    history.push_back(nvbench::squareSketch(id, 15.0 * (id % 100), 15.0 * (id / 100)));
  }
  return nv::saveModel(steps + 1, history, {}, {});
}

// Answers the export's save dialog with a scratch file of the asked type.
class ExportHost : public nvbench::QuietHost {
 public:
  std::string askSavePath(const std::string&, const std::string& extension) override {
    return kScratch + "." + extension;
  }
};

// Open, export as 3MF and STL, New; false when the model file is gone.
bool openExportNew(nv::Editor& editor, const std::string& file) {
  std::string text;
  if (!nv::readFile(file, text)) return false;
  editor.load(text);
  text.clear();
  text.shrink_to_fit();
  editor.exportSolids(true, {});
  editor.exportSolids(false, {});
  editor.clear();
  return true;
}

void OpenExportNew(benchmark::State& state, std::string (*makeFile)(int), int size) {
  const std::string small = kScratch + ".small", large = kScratch + ".large";
  if (!nv::writeFileAtomic(small, makeFile(1)) || !nv::writeFileAtomic(large, makeFile(size))) {
    state.SkipWithError("cannot write the model files");
    return;
  }
  ExportHost host;
  nv::Editor editor(host);
  double peakMb = 0, leftMb = 0, worstShare = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool warmed = openExportNew(editor, small);
    state.ResumeTiming();
    const long before = nvbench::statusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    if (!warmed || !openExportNew(editor, large)) {
      state.SkipWithError("cannot read the model files");
      break;
    }
    const long after = nvbench::statusKb("VmRSS");
    const long peak = nvbench::statusKb("VmHWM");
    const double growth = static_cast<double>(peak - before);
    peakMb = std::max(peakMb, growth / 1024);
    leftMb = std::max(leftMb, static_cast<double>(after - before) / 1024);
    if (growth > 0) worstShare = std::max(worstShare, static_cast<double>(after - before) / growth);
  }
  state.counters["peak_growth_MB"] = peakMb;
  state.counters["left_over_MB"] = leftMb;
  state.counters["left_over_share"] = worstShare;
  state.counters["goal_share"] = 0.25;
  std::ifstream exported(kScratch + ".3mf", std::ios::binary | std::ios::ate);
  state.counters["export_MB"] = exported ? static_cast<double>(exported.tellg()) / 1e6 : 0;
  for (const char* suffix : {".small", ".large", ".3mf", ".stl"}) std::remove((kScratch + suffix).c_str());
}

BENCHMARK_CAPTURE(OpenExportNew, RoundedBlocks, roundedBlocksFile, 192)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(OpenExportNew, SketchSteps, sketchStepsFile, 4000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
