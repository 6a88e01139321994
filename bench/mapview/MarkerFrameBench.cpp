// A whole map-view frame (FlatMapScene::renderFrame) at 1600 x 900 on the
// Cairo back end over a CSV file of 1,000,000 bare "lat,lon" lines, each a
// marked point: a GPS log sampled every second, walking and driving around
// a city over twelve days, drawn at zoom 0 (the whole world), 5 and 7:
// still frames, pans, drags and the first frame after a zoom change.
#include <FlatMapScene.h>
#include <FrameCaches.h>
#include "FrameClock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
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
        s.plotData.showPointLines = false;  // markers only
        // A random walk of one-second steps around Sydney, in one colour,
        // as the CSV reader makes the records.
        std::mt19937 rng(99);
        std::normal_distribution<double> step(0.0, 0.00005);
        const wxColour red(255, 0, 0);
        double lat = -33.87, lon = 151.21, dlat = 0, dlon = 0;
        for (int i = 0; i < 1000000; ++i) {
            dlat = 0.98 * dlat + step(rng);
            dlon = 0.98 * dlon + step(rng);
            lat += dlat;
            lon += dlon;
            if (std::fabs(lat + 33.87) > 0.5) dlat = -dlat;
            if (std::fabs(lon - 151.21) > 0.5) dlon = -dlon;
            sc.pointLabels.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, wxString(), red));
        }
        SettledFrame(sc);
        return s;
    }();
    return b;
}

enum Frame { kStill = 0, kPan = 1, kDrag = 2, kZoomChange = 3, kNewZoom = 4 };

// Arguments: zoom (the view on the city's centre) and the frame: a still
// frame (a redraw of the same view); a pan frame (7 pixels east and 3 north
// a frame, 20 frames out and back); a drag frame (the pointer 3 pixels east
// and 1 north a frame, which moves the view 2.22 of its pixels per mouse
// pixel, no whole number); the first frame after a zoom change (zoomed out
// one step and back, only the frame back at the zoom timed), also with
// nothing kept from an earlier visit to that zoom.
void BM_MarkerFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    FlatMapScene& sc = *b.scene;
    const int zoom = static_cast<int>(state.range(0));
    const double lat0 = -33.87, lon0 = 151.21;
    b.plotData.zoom = zoom;
    b.plotData.centreLat = lat0;
    b.plotData.centreLon = lon0;
    SettledFrame(sc);
    SettledFrame(sc);
    const double pixel = 1.0 / sc.pixelsPerDegree;
    const double mousePixel = 1.0 / (2.0 * std::pow(2.0, static_cast<double>(zoom)));
    const int kind = static_cast<int>(state.range(1));
    sc.dragging = kind == kDrag;
    int k = 0;
    FrameClock clock;
    for (auto _ : state) {
        if (kind == kZoomChange || kind == kNewZoom) {
            state.PauseTiming();
            b.plotData.zoom = zoom > 0 ? zoom - 1 : 1;
            SettledFrame(sc);
            // Nothing kept from an earlier visit to the zoom.
            if (kind == kNewZoom) sc.ForgetDrawnLayers();
            b.plotData.zoom = zoom;
            state.ResumeTiming();
        } else if (kind != kStill) {
            const int s = k < 20 ? k : 40 - k;
            const double east = kind == kPan ? 7 * pixel : 3 * mousePixel;
            const double north = kind == kPan ? 3 * pixel : mousePixel;
            b.plotData.centreLon = lon0 + east * s;
            b.plotData.centreLat = lat0 + north * s;
            k = (k + 1) % 40;
        }
        clock.Frame(sc);
    }
    sc.dragging = false;
    b.plotData.centreLat = lat0;
    b.plotData.centreLon = lon0;
    static const char* const kinds[] = {"still", "pan", "drag", "first after zoom change", "first at a zoom not kept"};
    clock.Report(state);
    // What the kept layers and indexes hold after the run.
    state.counters["kept_MB"] = static_cast<double>(sc.frameCaches().KeptBytes()) / 1e6;
    state.SetLabel(kinds[kind]);
}
BENCHMARK(BM_MarkerFrame)
    ->ArgsProduct({{0, 5, 7}, {kStill, kPan, kDrag, kZoomChange, kNewZoom}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// The UI thread's wait when it stops the workers drawing a layer (as every
// change of the data does): the layer for a zoom not kept is started, the
// workers given 20 ms to get going, then stopped. Argument: zoom.
void BM_StopLayerDrawing(benchmark::State& state)
{
    Bench& b = TheBench();
    FlatMapScene& sc = *b.scene;
    b.plotData.centreLat = -33.87;
    b.plotData.centreLon = 151.21;
    for (auto _ : state) {
        state.PauseTiming();
        b.plotData.zoom = static_cast<int>(state.range(0));
        sc.ForgetDrawnLayers();
        sc.renderFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!sc.LayersDrawing()) state.SkipWithError("the layer was drawn before the stop");
        state.ResumeTiming();
        sc.StopLayerDrawing();
    }
}
BENCHMARK(BM_StopLayerDrawing)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
