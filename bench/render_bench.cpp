// Frames per second of nv::View::render at 800 x 600 on Mesa's software
// renderer (an off-screen EGL context, as in the renderer tests), for scenes
// of rounded cylinders of about 100k and 500k display triangles.
#include "editor/editor.h"
#include "tests/editor/fake_host.h"
#include "tests/render/offscreen_gl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

nv::BodyPtr require(nv::BodyPtr body, const char* step) {
  if (!body) throw std::runtime_error(std::string(step) + ": " + nv::Body::kernelError());
  return body;
}

// A cylinder of radius 10 and height 16 with both rims rounded by 3 mm.
nv::BodyPtr roundedCylinder() {
  const SketchCurve circle{2, 1000, {0, 0}, {10, 0}, {0, 0}};
  const nv::BodyPtr disc = require(nv::Body::fromSketch(nv::Plane{}, {circle}, "1"), "sketch");
  const nv::BodyPtr cylinder =
      require(disc->extrude(disc->faceName(0), {0, 0, 16}, "2", ""), "extrude");
  std::vector<std::string> rims;
  for (int e = 0; e < cylinder->edgeCount(); ++e) rims.push_back(cylinder->edgeName(e));
  return require(cylinder->fillet(rims, 3, "3"), "fillet");
}

// An editor whose model is a grid of copies of the part, with at least
// `triangles` display triangles, framed by zoom extents.
struct Scene {
  nvtest::FakeHost host;
  nv::Editor editor{host};
  int64_t triangles = 0;

  explicit Scene(int64_t wanted) {
    const nv::BodyPtr part = roundedCylinder();
    const int64_t perPart = static_cast<int64_t>(part->mesh().indices.size() / 3);
    const int count = static_cast<int>((wanted + perPart - 1) / perPart);
    const int columns = static_cast<int>(std::ceil(std::sqrt(count)));
    nv::ModelState state;
    for (int k = 0; k < count; ++k) {
      nv::Transform place;
      place.m[9] = 25.0 * (k % columns);
      place.m[10] = 25.0 * (k / columns);
      nv::BodyPtr copy = require(part->transformed(place), "copy");
      triangles += static_cast<int64_t>(copy->mesh().indices.size() / 3);
      state.setBody(k + 1, std::move(copy));
    }
    editor.model.states.push_back(std::move(state));
    editor.view.zoomExtents();
  }
};

void RenderFrame(benchmark::State& state) {
  static nvtest::OffscreenGl gl(800, 600);
  if (!gl.ok()) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  static std::map<int64_t, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[state.range(0)];
  if (!scene) scene = std::make_unique<Scene>(state.range(0));
  nv::View& view = scene->editor.view;
  view.render();
  glFinish();
  for (auto _ : state) {
    view.render();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(scene->triangles);
  state.SetLabel(nvtest::OffscreenGl::renderer());
}
BENCHMARK(RenderFrame)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
