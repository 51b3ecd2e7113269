// gloopolis-bench: every benchmark of the project, in one Google Benchmark executable.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
