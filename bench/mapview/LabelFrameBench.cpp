// Whole map-view frames (FlatMapScene::renderFrame) at 1600 x 900 on the
// Cairo back end over a CSV point list of 1,000,000 labelled lone markers
// ("L" list: "lat,lon,alt,label" lines, labels P0000000 ..) scattered
// uniformly over the globe, markers and labels shown as the program starts,
// layers drawn on workers: a still frame and the first frame at a zoom with
// nothing kept, at zoom 0 (the whole world), 1 and 3.
#include <FlatMapScene.h>
#include <FrameCaches.h>
#include "FrameClock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
};

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = WorkerDrawnScene(s.plotData);
        FlatMapScene& sc = *s.scene;
        // Uniform over the sphere, as the CSV reader makes an "L" list: each
        // record marked, labelled and followed by a break, in the list's
        // default colour.
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> z(-1.0, 1.0), lon(-180.0, 180.0);
        std::uniform_int_distribution<int> alt(0, 3000);
        Plotbook& list = sc.pointLabels;
        const double deg = 180.0 / std::acos(-1.0);
        char label[16];
        for (int i = 0; i < 1000000; ++i) {
            std::snprintf(label, sizeof label, "P%07d", i);
            const double lat = std::asin(z(rng)) * deg;
            list.push_back(MapPoint(lat, lon(rng), alt(rng), POINT_MARKED, wxString(label), list.defaultColour));
            list.AddBreak();
        }
        SettledFrame(sc);
        return s;
    }();
    return b;
}

enum Frame { kStill = 0, kNewZoom = 1 };

// Arguments: zoom (the view on 0 N 0 E) and the frame: a still frame (a
// redraw of the same view) or the first frame at the zoom with nothing kept
// (zoomed out one step, or in from zoom 0, and back, the caches dropped;
// only the frame back at the zoom timed). ui_ms: the UI thread's work in
// the first frame; complete_ms: from the view change to the complete
// picture.
void BM_LabelFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    FlatMapScene& sc = *b.scene;
    const int zoom = static_cast<int>(state.range(0));
    b.plotData.zoom = zoom;
    b.plotData.centreLat = 0.0;
    b.plotData.centreLon = 0.0;
    SettledFrame(sc);
    SettledFrame(sc);
    const int kind = static_cast<int>(state.range(1));
    FrameClock clock;
    for (auto _ : state) {
        if (kind == kNewZoom) {
            state.PauseTiming();
            b.plotData.zoom = zoom > 0 ? zoom - 1 : 1;
            SettledFrame(sc);
            sc.ForgetDrawnLayers();
            b.plotData.zoom = zoom;
            state.ResumeTiming();
        }
        clock.Frame(sc);
    }
    static const char* const kinds[] = {"still", "first at a zoom not kept"};
    clock.Report(state);
    state.counters["kept_MB"] = static_cast<double>(sc.frameCaches().KeptBytes()) / 1e6;
    state.SetLabel(kinds[kind]);
}
BENCHMARK(BM_LabelFrame)
    ->ArgsProduct({{0, 1, 3}, {kNewZoom, kStill}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
