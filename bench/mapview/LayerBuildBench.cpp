// The UI thread's part of giving the map a new point list: the synchronous
// setter (the whole build on the calling thread) against the asynchronous
// one (the hand-over only), and the time until the built layers are swapped
// in. Lists of scattered points, 40 degrees apart on average, so that every
// join has tens of geodesic points.
#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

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

// The calling thread's part: the hand-over (colours detached, worker
// started), then, not timed, the wait for the worker.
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

}  // namespace
