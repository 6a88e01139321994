// Cost of the locale-independent conversions that every reader pays per number.
#include "CNumbers.h"

#include <benchmark/benchmark.h>

// The text holds two numbers so that the second parse starts from where the first one stopped.
static void BM_StrToD(benchmark::State& state)
{
    const char* text = "-33.86748,151.20699";
    for (auto _ : state) {
        char* end;
        double a = cnum::StrToD(text, &end);
        // After the first call end points at the comma, so end + 1 is the start of "151.20699".
        double b = cnum::StrToD(end + 1, &end);
        benchmark::DoNotOptimize(a + b);
    }
    // Two conversions a round.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StrToD);

static void BM_Format(benchmark::State& state)
{
    double v = 151.20699;
    for (auto _ : state)
        benchmark::DoNotOptimize(cnum::Format("%.6f", v));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format);

BENCHMARK_MAIN();
