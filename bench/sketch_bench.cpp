// Building a sketch's regions against the Open CASCADE intersection that
// splits its curves, bare: a plate with a grid of circles, once with the
// circles apart and once with each touching its neighbours and the plate's
// sides, where the touch stages do their work.
#include "kernel/nk.h"

#include <BOPAlgo_Builder.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS_Edge.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <stdexcept>
#include <vector>

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 5;
constexpr double kPitch = 20;  // the plate is kColumns x kRows pitches

const double kGround[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// The plate's four sides and the grid of circles of the given radius, one
// in the middle of each pitch square: a radius of half the pitch touches.
std::vector<SketchCurve> plateWithCircles(double radius) {
  const double w = kColumns * kPitch, h = kRows * kPitch;
  const double corners[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  std::vector<SketchCurve> curves;
  for (int i = 0; i < 4; ++i)
    curves.push_back({0, 1000 + i, {corners[i][0], corners[i][1]},
                      {corners[i + 1][0], corners[i + 1][1]}, {0, 0}});
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      curves.push_back({2, 1000 * (2 + r * kColumns + c),
                        {(c + 0.5) * kPitch, (r + 0.5) * kPitch}, {radius, 0}, {0, 0}});
  return curves;
}

void sketchRegions(benchmark::State& state, double radius) {
  const std::vector<SketchCurve> curves = plateWithCircles(radius);
  for (auto _ : state) {
    const int handle = nk_sketch(kGround, curves.data(), static_cast<int>(curves.size()), "1");
    if (!handle) throw std::runtime_error(nk_last_error());
    nk_release(handle);
  }
}

// The same curves as edges, split by the builder with the sketch's own
// settings: the call the regions are built around.
void bareSplit(benchmark::State& state, double radius) {
  const std::vector<SketchCurve> curves = plateWithCircles(radius);
  for (auto _ : state) {
    BOPAlgo_Builder builder;
    for (const SketchCurve& c : curves) {
      const gp_Pnt a(c.a[0], c.a[1], 0);
      builder.AddArgument(c.type == 0 ? BRepBuilderAPI_MakeEdge(a, gp_Pnt(c.b[0], c.b[1], 0)).Edge()
                                      : BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(a, gp::DZ()), c.b[0])).Edge());
    }
    builder.SetRunParallel(Standard_False);
    builder.SetFuzzyValue(1e-6);
    builder.Perform();
    benchmark::DoNotOptimize(builder.Shape());
  }
}

void BM_SketchCirclesApart(benchmark::State& state) { sketchRegions(state, 0.3 * kPitch); }
void BM_BareSplitCirclesApart(benchmark::State& state) { bareSplit(state, 0.3 * kPitch); }
void BM_SketchCirclesTouching(benchmark::State& state) { sketchRegions(state, 0.5 * kPitch); }
void BM_BareSplitCirclesTouching(benchmark::State& state) { bareSplit(state, 0.5 * kPitch); }

}  // namespace

BENCHMARK(BM_SketchCirclesApart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSplitCirclesApart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SketchCirclesTouching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSplitCirclesTouching)->Unit(benchmark::kMillisecond);
