// Frames per second of nv::View::render at 800 x 600 on Mesa's software
// renderer (an off-screen EGL context, as in the renderer tests), for scenes
// of rounded cylinders of about 100k and 500k display triangles, against the
// floor: the same triangles drawn by plain GL calls, lit on one side with
// their back faces culled, and nothing else.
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
      if (!copy->mesh().closed) throw std::runtime_error("a part whose mesh is not closed");
      state.setBody(k + 1, std::move(copy));
    }
    editor.model.states.push_back(std::move(state));
    editor.view.zoomExtents();
  }
};

// The scene of `triangles` in the one off-screen context, or null (and the
// benchmark skipped) when there is no context.
Scene* sceneFor(benchmark::State& state) {
  static nvtest::OffscreenGl gl(800, 600);
  if (!gl.ok()) {
    state.SkipWithError(gl.error().c_str());
    return nullptr;
  }
  static std::map<int64_t, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[state.range(0)];
  if (!scene) scene = std::make_unique<Scene>(state.range(0));
  return scene.get();
}

template <typename DrawFrame>
void countFrames(benchmark::State& state, const Scene& scene, DrawFrame&& draw) {
  draw();
  glFinish();
  for (auto _ : state) {
    draw();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(scene.triangles);
  state.SetLabel(nvtest::OffscreenGl::renderer());
}

void RenderFrame(benchmark::State& state) {
  Scene* scene = sceneFor(state);
  if (!scene) return;
  countFrames(state, *scene, [&] { scene->editor.view.render(); });
}
BENCHMARK(RenderFrame)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view's row-major matrices, in OpenGL's column order.
void multTransposed(const nv::Mat4& m) {
  GLdouble columns[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) columns[4 * c + r] = m[4 * r + c];
  glMultMatrixd(columns);
}

// The floor: the triangles alone with the same camera and lights.
void PlainCulledTriangles(benchmark::State& state) {
  Scene* scene = sceneFor(state);
  if (!scene) return;
  const nv::View& view = scene->editor.view;
  const nv::ModelState& model = scene->editor.scene();
  countFrames(state, *scene, [&] {
    glViewport(0, 0, 800, 600);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    multTransposed(view.projectionMatrix());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat position0[] = {0.35f, 0.6f, 1.0f, 0}, diffuse0[] = {0.62f, 0.62f, 0.62f, 1};
    const GLfloat position1[] = {-0.5f, -0.3f, 0.6f, 0}, diffuse1[] = {0.22f, 0.22f, 0.24f, 1};
    const GLfloat ambient[] = {0.38f, 0.38f, 0.38f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    multTransposed(view.viewMatrix());
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glColor4f(0.93f, 0.93f, 0.91f, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (int id : model.bodyOrder) {
      const nv::BodyMesh& mesh = model.bodyAt(id)->mesh();
      glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
      glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT,
                     mesh.indices.data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
  });
}
BENCHMARK(PlainCulledTriangles)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
