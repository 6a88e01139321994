// The UI thread's part of giving the map a new point list: the synchronous
// setter (the whole build on the calling thread) against the asynchronous
// one (the hand-over only), and the time until the built layers are swapped
// in. Lists of scattered points, 40 degrees apart on average, so that every
// join has tens of geodesic points. Last, lists of marked points each of a
// colour of its own against the same of one colour: the cost follows the
// records, whatever their colours.
#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

Plotbook Scattered(int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-60.0, 60.0), lon(-180.0, 180.0);
    Plotbook list;
    list.fileName = "/bench/scattered.csv";
    for (int i = 0; i < n; ++i) list.push_back(MapPoint(lat(rng), lon(rng)));
    return list;
}

// The whole build on the calling thread.
void BM_PointLayersSync(benchmark::State& state)
{
    FlatMapScene scene(64, 32);
    const Plotbook list = Scattered(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.SetPointList(list);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointLayersSync)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The calling thread's part: the hand-over (worker started), then, not timed, the wait for the worker.
void BM_PointLayersAsyncHandOver(benchmark::State& state)
{
    FlatMapScene scene(64, 32);
    const Plotbook list = Scattered(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Plotbook copy = list;
        state.ResumeTiming();
        scene.SetLayersAsync(FlatMapScene::DataSet::Points, std::move(copy));
        state.PauseTiming();
        scene.WaitForLayers(FlatMapScene::DataSet::Points, 600000);
        scene.AdoptBuiltLayers();
        state.ResumeTiming();
    }
}
// Few iterations: each waits, untimed, for a whole build.
BENCHMARK(BM_PointLayersAsyncHandOver)->Arg(1000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The swap on the calling thread once the layers are built.
void BM_PointLayersAsyncSwap(benchmark::State& state)
{
    FlatMapScene scene(64, 32);
    const Plotbook list = Scattered(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.SetLayersAsync(FlatMapScene::DataSet::Points, Plotbook(list));
        scene.WaitForLayers(FlatMapScene::DataSet::Points, 600000);
        state.ResumeTiming();
        scene.AdoptBuiltLayers();
    }
}
BENCHMARK(BM_PointLayersAsyncSwap)->Arg(1000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

// n marked points, scattered as above, every one of a colour of its own
// (distinct) or all red.
Plotbook Coloured(int n, bool distinct)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> lat(-60.0, 60.0), lon(-180.0, 180.0);
    Plotbook list;
    list.fileName = "/bench/coloured.csv";
    for (int i = 0; i < n; ++i)
        list.push_back(MapPoint(lat(rng), lon(rng), NO_ALTITUDE, POINT_MARKED, wxString(),
                                distinct ? PackedColour(i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF) : PALETTE_RED));
    return list;
}

// A list handed over until its layers are in (wall time); the counter
// handover_ms is the calling thread's part alone.
void PointLayersOfColours(benchmark::State& state, bool distinct)
{
    FlatMapScene scene(64, 32);
    const int n = static_cast<int>(state.range(0));
    const Plotbook list = Coloured(n, distinct);
    double handOver = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Plotbook copy = list;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        scene.SetLayersAsync(FlatMapScene::DataSet::Points, std::move(copy));
        handOver += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        scene.WaitForLayers(FlatMapScene::DataSet::Points, 600000);
        scene.AdoptBuiltLayers();
    }
    state.counters["handover_ms"] = handOver / static_cast<double>(state.iterations());
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
void BM_PointLayersOneColour(benchmark::State& state) { PointLayersOfColours(state, false); }
void BM_PointLayersDistinctColours(benchmark::State& state) { PointLayersOfColours(state, true); }
BENCHMARK(BM_PointLayersOneColour)
    ->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(3)->UseRealTime()
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PointLayersDistinctColours)
    ->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(3)->UseRealTime()
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
