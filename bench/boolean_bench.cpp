// Joining and cutting a cylinder with the rounded block against the same
// Open CASCADE operation bare, with the settings the kernel gives it: what
// the kernel adds is the check that the result's volume is possible, the
// names and the merge of faces on one surface.
#include "kernel/shape_record.h"
#include "rounded_part.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <TopTools_ListOfShape.hxx>
#include <benchmark/benchmark.h>

namespace {

// A cylinder of radius 20 standing through the block's rounded corner.
const nv::Body& cylinder() {
  static const nv::BodyPtr body = [] {
    const nv::BodyPtr sketch = nvbench::require(
        nv::Body::fromSketch(nv::Plane{}, {SketchCurve{2, 1000, {115, 75}, {20, 0}, {0, 0}}}, "4"),
        "sketch");
    return nvbench::require(sketch->extrude(sketch->faceName(0), {0, 0, 40}, "5", ""), "extrude");
  }();
  return *body;
}

void kernelBoolean(benchmark::State& state, int op) {
  const nv::Body& block = nvbench::roundedPart();
  const nv::Body& tool = cylinder();
  for (auto _ : state) nvbench::require(block.boolean(tool, op), "boolean");
}

template <class Operation>
void bareBoolean(benchmark::State& state) {
  const TopoDS_Shape& block = nk::findRecord(nvbench::roundedPart().handle())->shape;
  const TopoDS_Shape& tool = nk::findRecord(cylinder().handle())->shape;
  for (auto _ : state) {
    Operation operation;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(block);
    tools.Append(tool);
    operation.SetArguments(arguments);
    operation.SetTools(tools);
    operation.SetRunParallel(Standard_False);
    operation.SetFuzzyValue(1e-6);
    operation.SetNonDestructive(Standard_True);
    operation.Build();
    benchmark::DoNotOptimize(operation.Shape());
  }
}

void BM_Join(benchmark::State& state) { kernelBoolean(state, 0); }
void BM_BareFuse(benchmark::State& state) { bareBoolean<BRepAlgoAPI_Fuse>(state); }
void BM_Cut(benchmark::State& state) { kernelBoolean(state, 1); }
void BM_BareCut(benchmark::State& state) { bareBoolean<BRepAlgoAPI_Cut>(state); }

}  // namespace

BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFuse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCut)->Unit(benchmark::kMillisecond);
