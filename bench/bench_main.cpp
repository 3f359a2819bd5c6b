// Every benchmark runs with the kernel started as the program starts it (its
// fault handlers and heap tuning), so the figures are the program's own.
#include "kernel/nk.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  nk_init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
