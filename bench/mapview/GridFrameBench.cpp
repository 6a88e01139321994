// Whole map-view frames (FlatMapScene::renderFrame) at 1600 x 900 on the
// Cairo back end over grid data as users load it: a marker per cell,
// contour lines and the colour legend, on the 2048 x 1024 world image.
// Grids: the 1500 x 1500 field of 0.1 degree cells at 55 levels, and the
// 2000 x 2000 smooth grid of 0.01 degree cells at 20 levels; each viewed at
// zoom 0, 3 and 6 on its centre.
// Frames: a still frame (a redraw of the same view), a pan frame (7 pixels
// east and 3 north a frame, 20 frames out and back, as the arrow keys and
// scrolling move whole pixels), and the first frame after a zoom change
// (the view zoomed out one step and back again, only the frame back at the
// benchmark's zoom timed), also with nothing kept from an earlier visit to
// that zoom (the first frame at a zoom not seen before).
#include "../griddata/BenchGrids.h"

#include <FlatMapScene.h>
#include <FrameCaches.h>
#include "FrameClock.h"

#include <benchmark/benchmark.h>
#include <chrono>

#include <memory>
#include <string>
#include <thread>

namespace {


constexpr int kWidth = 1600, kHeight = 900;

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
    MapArrayPlus field, smooth;
};

void PrepareGrid(MapArrayPlus& g, int levels)
{
    // As the main window does after loading a file and setting the levels.
    g.SetDefaultMarkerSize();
    SpreadLevels(g, levels);
    g.CalculateContours();
}

Bench& TheBench()
{
    // Grids are not copied: the bench lives for the whole run.
    static Bench* const b = [] {
        Bench* const p = new Bench;
        Bench& s = *p;
        s.scene = std::make_unique<FlatMapScene>(kWidth, kHeight);
        FlatMapScene& sc = *s.scene;
        sc.plotData = &s.plotData;
        // As the program draws: missing layers on workers.
        sc.drawLayersInBackground = true;
        sc.LoadMapTexture("/usr/share/xplanet/images/earth.jpg", false);
        MakeField1500(s.field);
        s.field.fileName = "sst_1500.warray";
        PrepareGrid(s.field, 55);
        MakeSmooth(s.smooth);
        s.smooth.fileName = "smooth_2000.warray";
        PrepareGrid(s.smooth, 20);
        return p;
    }();
    return *b;
}

enum Frame { kStill = 0, kPan = 1, kZoomChange = 2, kNewZoom = 3 };

// Arguments: grid (0: 1500 x 1500, 55 levels; 1: 2000 x 2000, 20 levels),
// zoom, frame kind.
void BM_GridFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    MapArrayPlus& g = state.range(0) == 0 ? b.field : b.smooth;
    FlatMapScene& sc = *b.scene;
    if (sc.grid != &g) sc.SetGridData(&g);
    const int zoom = static_cast<int>(state.range(1));
    const double lat0 = (g.lat1 + g.lat2) / 2.0, lon0 = (g.lon1 + g.lon2) / 2.0;
    b.plotData.zoom = zoom;
    b.plotData.centreLat = lat0;
    b.plotData.centreLon = lon0;
    SettledFrame(sc);
    SettledFrame(sc);
    const double step = 1.0 / sc.pixelsPerDegree;
    int k = 0;
    FrameClock clock;
    for (auto _ : state) {
        switch (state.range(2)) {
        case kStill: clock.Frame(sc); break;
        case kPan: {
            const int s = k < 20 ? k : 40 - k;
            b.plotData.centreLon = lon0 + 7 * step * s;
            b.plotData.centreLat = lat0 + 3 * step * s;
            clock.Frame(sc);
            k = (k + 1) % 40;
            break;
        }
        case kZoomChange:
        case kNewZoom:
            state.PauseTiming();
            b.plotData.zoom = zoom > 0 ? zoom - 1 : 1;
            SettledFrame(sc);
            // Nothing kept from an earlier visit to the zoom.
            if (state.range(2) == kNewZoom) sc.ForgetDrawnLayers();
            b.plotData.zoom = zoom;
            state.ResumeTiming();
            clock.Frame(sc);
            break;
        }
    }
    b.plotData.centreLat = lat0;
    b.plotData.centreLon = lon0;
    static const char* const kinds[] = {"still", "pan", "first after zoom change", "first at a zoom not kept"};
    clock.Report(state);
    // What the kept layers and indexes hold after the run.
    state.counters["kept_MB"] = static_cast<double>(sc.frameCaches().KeptBytes()) / 1e6;
    state.SetLabel(std::string(state.range(0) == 0 ? "1500x1500, 55 levels" : "2000x2000, 20 levels") + ", " +
                   kinds[state.range(2)]);
}
BENCHMARK(BM_GridFrame)
    ->ArgsProduct({{0, 1}, {0, 3, 6}, {kStill, kPan, kZoomChange, kNewZoom}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// The UI thread's wait when it stops the workers drawing a grid layer (as
// every change of the grid does): the layer for a zoom not kept is started,
// the workers given 50 ms to get going, then stopped. Arguments: grid, zoom.
void BM_StopGridDrawing(benchmark::State& state)
{
    Bench& b = TheBench();
    MapArrayPlus& g = state.range(0) == 0 ? b.field : b.smooth;
    FlatMapScene& sc = *b.scene;
    if (sc.grid != &g) sc.SetGridData(&g);
    b.plotData.centreLat = (g.lat1 + g.lat2) / 2.0;
    b.plotData.centreLon = (g.lon1 + g.lon2) / 2.0;
    for (auto _ : state) {
        state.PauseTiming();
        b.plotData.zoom = static_cast<int>(state.range(1));
        sc.ForgetDrawnLayers();
        sc.renderFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!sc.LayersDrawing()) state.SkipWithError("the layer was drawn before the stop");
        state.ResumeTiming();
        sc.StopLayerDrawing();
    }
}
BENCHMARK(BM_StopGridDrawing)->Args({1, 0})->Args({1, 3})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
