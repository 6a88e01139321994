// Cost of one whole map-view frame (FlatMapScene::renderFrame, present
// included) at 1600 x 900 on the Cairo back end: the 2048 x 1024 world
// image, a point list of 100,000 antialiased segments with 500 labelled
// markers, the latitude/longitude grid, both legends and the cross hairs,
// and a satellite ground track of 1,000,000 points. Zoom 0 shows the whole
// world; zoom 5 looks at Sydney, where most of the data lies off screen.
// Each frame is timed with the line layers drawn from their reduced copies
// and, in the same run, with every record drawn at every frame.
#include "ReferenceScene.h"

#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1600, kHeight = 900;

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
    Plotbook track;  // the track while it is not in the layer
};

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = std::make_unique<FlatMapScene>(kWidth, kHeight);
        FlatMapScene& sc = *s.scene;
        sc.plotData = &s.plotData;
        sc.LoadMapTexture("/usr/share/xplanet/images/earth.jpg", false);

        FillReferenceScene(sc, s.track);
        sc.renderFrame();  // builds the label font once
        return s;
    }();
    return b;
}

void SetView(Bench& b, int zoom)
{
    b.plotData.zoom = zoom;
    b.plotData.centreLat = zoom > 0 ? -33.9 : 0.0;
    b.plotData.centreLon = zoom > 0 ? 151.2 : 0.0;
}

// Puts the track into its layer, or takes it out, without copying, so its
// records stay where they were built.
void UseTrack(Bench& b, bool withTrack)
{
    Plotbook& layer = b.scene->tleLines;
    if (withTrack && layer.empty()) layer.swap(b.track);
    if (!withTrack && !layer.empty()) layer.swap(b.track);
}

// Argument 0: zoom; argument 1: with the million-point track; argument 2:
// line layers drawn from their reduced copies (1) or every record at every
// frame (0, as before the copies were kept).
void BM_RenderFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    UseTrack(b, state.range(1) != 0);
    b.scene->reduceLines = state.range(2) != 0;
    b.scene->renderFrame();  // the reduced copies for this scale
    for (auto _ : state) b.scene->renderFrame();
    b.scene->reduceLines = true;
    state.SetLabel(std::string(b.scene->mapFileName.utf8_string()) + (state.range(1) ? " + 1M-point track" : "") +
                   (state.range(2) ? "" : ", every record"));
}
BENCHMARK(BM_RenderFrame)
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Args({5, 1, 1})
    ->Args({5, 1, 0})
    ->Args({0, 0, 1})
    ->Args({0, 0, 0})
    ->Args({5, 0, 1})
    ->Args({5, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Panning: each frame the view moves 7 pixels east and 3 north and back
// again, as a mouse drag does; zoom and reduction as above.
void BM_PanFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    UseTrack(b, true);
    b.scene->reduceLines = state.range(1) != 0;
    const double lat0 = b.plotData.centreLat, lon0 = b.plotData.centreLon;
    const double step = 1.0 / b.scene->pixelsPerDegree;
    int k = 0;
    for (auto _ : state) {
        const int s = k < 20 ? k : 40 - k;
        b.plotData.centreLon = lon0 + 7 * s * step;
        b.plotData.centreLat = lat0 + 3 * s * step;
        b.scene->renderFrame();
        k = (k + 1) % 40;
    }
    b.plotData.centreLat = lat0;
    b.plotData.centreLon = lon0;
    b.scene->reduceLines = true;
}
BENCHMARK(BM_PanFrame)->Args({0, 1})->Args({0, 0})->Args({5, 1})->Args({5, 0})->Args({7, 1})->Args({7, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The track's lines alone (one line batch), zoom as above.
void BM_TrackLines(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    UseTrack(b, true);
    Plotbook& layer = b.scene->tleLines;
    b.scene->renderFrame();  // sets the scale for this zoom
    for (auto _ : state) b.scene->DrawLines(layer, b.plotData.widthTLE);
    state.SetItemsProcessed(state.iterations() * kTrackPoints);
}
BENCHMARK(BM_TrackLines)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
