// Every benchmark runs with the heap and the kernel set up as the program's
// main sets them up (heap tuning, fault handlers), so the figures are the
// program's own.
#include "kernel/heap_tuning.h"
#include "kernel/nk.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  nk::tuneHeap();
  nk_init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
