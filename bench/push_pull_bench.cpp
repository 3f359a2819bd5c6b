// One Push/Pull hover with its live ghost on the top face of a 200 x 100 x 10
// plate with 50 holes: the whole hover through the editor with the ghost's
// display mesh (what one frame needs), once while the pointer stays on one
// side of the face and once crossing it (the ghost made anew each time),
// against the floor: the kernel's prism of the same face alone. Its parts:
// the ghost's mesh alone, the kernel's prism with its display mesh (what the
// ghost used to cost), and the hover without a ghost (picking and the
// editor's refresh). Goal: the whole hover within one 60 Hz frame.
#include "editor/editor.h"
#include "kernel/face_prism_mesh.h"
#include "model/feature.h"
#include "quiet_host.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kPushPullTool = 6;
constexpr int kColumns = 10, kRows = 5;  // 50 holes
constexpr double kThickness = 10;

nv::Shape2D shape(int id, int kind, double x, double y) {
  nv::Shape2D s;
  s.id = id;
  s.kind = kind;
  s.pts = {{x, y}};
  return s;
}

// Sketch 1: the plate outline and 50 circles; step 2 pulls the holed region up.
void buildPlate(nv::Editor& editor) {
  nv::Feature sketch;
  sketch.id = 1;
  sketch.kind = nv::kSketch;
  sketch.sketch = nv::Sketch{nv::Plane{}, std::nullopt, {}};
  nv::Shape2D outline = shape(1, nv::kRectangle, 0, 0);
  outline.w = 200;
  outline.h = 100;
  sketch.sketch->shapes.push_back(outline);
  for (int i = 0; i < kColumns * kRows; ++i) {
    nv::Shape2D hole = shape(i + 2, nv::kCircle, 10 + 20 * (i % kColumns), 10 + 20 * (i / kColumns));
    hole.r = 3;
    sketch.sketch->shapes.push_back(hole);
  }
  editor.model.addFeature(sketch);

  // The region with the holes is the face with the most edges.
  const nv::Body& regions = *editor.scene().sketches.at(1).profile;
  int plate = 0;
  for (int f = 1; f < regions.faceCount(); ++f) {
    if (regions.faceEdges(f).size() > regions.faceEdges(plate).size()) plate = f;
  }
  nv::Feature pull;
  pull.id = 2;
  pull.kind = nv::kPushPull;
  pull.profile = nv::ShapeRef{1, true, regions.faceName(plate), {20, 20, 0}, {0, 0, 1}};
  pull.distance = kThickness;
  editor.model.addFeature(pull);
  editor.model.nextId = 3;
  if (!editor.scene().bodyAt(2) || !editor.model.errors.empty()) {
    throw std::runtime_error("the plate did not build");
  }
}

nv::MouseEvent at(nv::View& view, nv::V3 point) {
  nv::V2 pixel;
  if (!view.project(point, pixel)) throw std::runtime_error("point behind the eye");
  nv::MouseEvent e;
  e.x = pixel.x;
  e.y = pixel.y;
  return e;
}

// An editor with the plate's top face picked by the Push/Pull tool.
struct PickedPlate {
  nvbench::QuietHost host;
  nv::Editor editor{host};
  nv::MouseEvent onFace, above, higher, below;

  PickedPlate() {
    buildPlate(editor);
    editor.view.target = {100, 50, 0};
    editor.view.distance = 450;
    editor.setTool(kPushPullTool);
    // Between holes near the back, and the pointer 20 and 25 mm above that
    // point, over empty space behind the plate where nothing snaps.
    const nv::V3 pick{100, 90, kThickness};
    onFace = at(editor.view, pick);
    above = at(editor.view, pick + nv::V3{0, 0, 20});
    higher = at(editor.view, pick + nv::V3{0, 0, 25});
    below = at(editor.view, pick + nv::V3{0, 0, -5});
    editor.mouseMove(onFace);
    editor.mouseDown(onFace);
    editor.mouseUp(onFace);
    editor.mouseMove(above);
    if (editor.preview.ghosts.empty()) throw std::runtime_error("no ghost");
  }
};

const nv::BodyMesh& ghostMesh(const nv::Editor& editor) {
  const nv::BodyMesh* mesh = editor.preview.ghosts.at(0).displayMesh();
  if (!mesh || mesh->indices.empty()) throw std::runtime_error("an empty ghost");
  return *mesh;
}

void BM_HoverWithGhost(benchmark::State& state) {
  PickedPlate p;
  bool flip = false;
  for (auto _ : state) {
    p.editor.mouseMove((flip = !flip) ? p.higher : p.above);
    benchmark::DoNotOptimize(ghostMesh(p.editor));
  }
  state.counters["triangles"] = double(ghostMesh(p.editor).indices.size() / 3);
}
BENCHMARK(BM_HoverWithGhost)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Pull and push in turn: the ghost is made from the face on every move.
void BM_HoverCrossingTheFace(benchmark::State& state) {
  PickedPlate p;
  p.editor.mouseMove(p.below);
  if (p.editor.preview.ghosts.at(0).color[0] < 0.9f) throw std::runtime_error("no push ghost");
  bool flip = false;
  for (auto _ : state) {
    p.editor.mouseMove((flip = !flip) ? p.below : p.above);
    benchmark::DoNotOptimize(ghostMesh(p.editor));
  }
}
BENCHMARK(BM_HoverCrossingTheFace)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The plate and the name of its top face.
std::string topFace(const nv::Body& plate) {
  for (int f = 0; f < plate.faceCount(); ++f) {
    nv::Plane frame;
    if (plate.facePlane(f, frame) && frame.n.z > 0.99) return plate.faceName(f);
  }
  throw std::runtime_error("no top face");
}

// The floor: the kernel's prism of the same face, without its display mesh.
void BM_ExtrudeOnly(benchmark::State& state) {
  PickedPlate p;
  const std::shared_ptr<nv::Body> plate = p.editor.scene().bodyAt(2);
  const std::string top = topFace(*plate);
  for (auto _ : state) benchmark::DoNotOptimize(plate->extrude(top, {0, 0, 20}, "0", ""));
}
BENCHMARK(BM_ExtrudeOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ExtrudeAndMesh(benchmark::State& state) {
  PickedPlate p;
  const std::shared_ptr<nv::Body> plate = p.editor.scene().bodyAt(2);
  const std::string top = topFace(*plate);
  for (auto _ : state) benchmark::DoNotOptimize(plate->extrude(top, {0, 0, 20}, "0", "")->mesh());
}
BENCHMARK(BM_ExtrudeAndMesh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GhostMeshOnly(benchmark::State& state) {
  PickedPlate p;
  const std::shared_ptr<nv::Body> plate = p.editor.scene().bodyAt(2);
  const int top = plate->faceIndex(topFace(*plate));
  for (auto _ : state) benchmark::DoNotOptimize(nv::facePrismMesh(plate->mesh(), top, {0, 0, 20}));
}
BENCHMARK(BM_GhostMeshOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HoverWithoutGhost(benchmark::State& state) {
  PickedPlate p;
  for (auto _ : state) p.editor.mouseMove(p.onFace);
}
BENCHMARK(BM_HoverWithoutGhost)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
