// The UI thread's block at a data change while a kept layer is drawn on
// workers: a new point list swapped in (AdoptBuiltLayers, as the program
// does once a list read on a worker is built) while the bands draw the
// markers of 200,000 points or the texts of 20,000 labelled points, at
// 1600 x 900 on the Cairo back end. change_ms is the swap (it stops the
// drawing), frame_ms the frame after it (it starts the new layer's
// drawing), next_ms the frame once the workers are done (it shows the new
// layer); max_* the longest of each. The list swapped out is handed back and kept,
// as the program keeps it, and freed untimed.
#include <FlatMapScene.h>
#include "FrameClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// `records` marked points scattered over Europe and Africa, in three
// colours, labelled when asked.
Plotbook Scattered(int records, bool labels, unsigned seed)
{
    Plotbook list;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(-30, 60), lon(-20, 50);
    const wxColour colours[] = {wxColour(255, 255, 0), wxColour(0, 255, 255), wxColour(255, 80, 80)};
    for (int i = 0; i < records; ++i)
        list.push_back(MapPoint(lat(rng), lon(rng), NO_ALTITUDE, POINT_MARKED,
                                labels ? wxString::Format("Station %d", i) : wxString(), colours[i % 3]));
    list.fileName = "/data/points.csv";
    return list;
}

// Arguments: 0 for 200,000 markers, 1 for 20,000 labels.
void BM_DataChangeWhileDrawing(benchmark::State& state)
{
    const bool labels = state.range(0) == 1;
    PlotData pd;
    std::unique_ptr<FlatMapScene> scene = WorkerDrawnScene(pd);
    FlatMapScene& sc = *scene;
    pd.showPointLines = false;
    pd.showPointLabels = true;
    pd.markerStyle = labels ? MARKER_NONE : MARKER_SQUARE;
    pd.zoom = 2;
    pd.centreLat = 20;
    pd.centreLon = 15;
    const int records = labels ? 20000 : 200000;
    const Plotbook lists[2] = {Scattered(records, labels, 1), Scattered(records, labels, 2)};
    sc.SetLayersAsync(FlatMapScene::DataSet::Points, Plotbook(lists[0]));
    sc.WaitForLayers(FlatMapScene::DataSet::Points, 600000);
    sc.AdoptBuiltLayers();
    SettledFrame(sc);

    using Clock = std::chrono::steady_clock;
    double changeSum = 0, changeMax = 0, frameSum = 0, frameMax = 0, nextSum = 0, nextMax = 0;
    long n = 0, drawing = 0;
    int next = 1;
    std::vector<Plotbook> handedBack;
    for (auto _ : state) {
        // The next list built, not yet swapped in.
        handedBack.reserve(1);
        sc.SetLayersAsync(FlatMapScene::DataSet::Points, Plotbook(lists[next]),
                          [&handedBack](Plotbook&& list) { handedBack.push_back(std::move(list)); });
        sc.WaitForLayers(FlatMapScene::DataSet::Points, 600000);
        next = 1 - next;
        // A frame that leaves the layer to the workers: they draw it now.
        pd.zoom = pd.zoom == 2 ? 3 : 2;
        sc.renderFrame();
        if (sc.LayersDrawing()) ++drawing;
        const auto t0 = Clock::now();
        sc.AdoptBuiltLayers();
        const auto t1 = Clock::now();
        sc.renderFrame();
        const auto t2 = Clock::now();
        sc.WaitForLayerDrawing(600000);
        const auto t3 = Clock::now();
        sc.renderFrame();
        const auto t4 = Clock::now();
        const double change = std::chrono::duration<double>(t1 - t0).count();
        const double frame = std::chrono::duration<double>(t2 - t1).count();
        const double next = std::chrono::duration<double>(t4 - t3).count();
        state.SetIterationTime(change);
        changeSum += change;
        frameSum += frame;
        changeMax = std::max(changeMax, change);
        frameMax = std::max(frameMax, frame);
        nextSum += next;
        nextMax = std::max(nextMax, next);
        ++n;
        handedBack.clear();
        SettledFrame(sc);
    }
    const double k = n > 0 ? static_cast<double>(n) : 1.0;
    state.counters["change_ms"] = 1e3 * changeSum / k;
    state.counters["max_change_ms"] = 1e3 * changeMax;
    state.counters["frame_ms"] = 1e3 * frameSum / k;
    state.counters["max_frame_ms"] = 1e3 * frameMax;
    state.counters["next_ms"] = 1e3 * nextSum / k;
    state.counters["max_next_ms"] = 1e3 * nextMax;
    // Changes made while the workers were still drawing (all, but on a
    // very fast machine).
    state.counters["while_drawing"] = static_cast<double>(drawing) / k;
}
BENCHMARK(BM_DataChangeWhileDrawing)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
