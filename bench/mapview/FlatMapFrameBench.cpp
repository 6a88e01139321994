// Cost of one whole map-view frame (FlatMapScene::renderFrame, present
// included) at 1600 x 900 on the Cairo back end: the 2048 x 1024 world
// image, a point list of 100,000 antialiased segments with 500 labelled
// markers, the latitude/longitude grid, both legends and the cross hairs,
// and a satellite ground track of 1,000,000 points. Zoom 0 shows the whole
// world; zoom 5 looks at Sydney, where most of the data lies off screen.
// Each frame is timed with the line layers blended from the layer kept from
// the frame before and the world image copied from the frame before the
// same view (as a redraw or a pan does), drawn from their reduced copies
// into every frame (as the first frame at a new zoom does) and, in the same
// run, with every record drawn at every frame.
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
    LinesLayer track;  // the track while it is not in the layer
};

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = std::make_unique<FlatMapScene>(kWidth, kHeight);
        FlatMapScene& sc = *s.scene;
        sc.plotData = &s.plotData;
        sc.LoadMapTexture("/usr/share/xplanet/images/earth.jpg", false);

        Plotbook records;
        FillReferenceScene(sc, records);
        s.track.Append(records);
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
    LinesLayer& layer = b.scene->tleLines;
    if (withTrack && layer.empty()) layer.swap(b.track);
    if (!withTrack && !layer.empty()) layer.swap(b.track);
}

// How the line layers are drawn (the last argument of each benchmark).
enum LineMode { kEveryRecord = 0, kReduced = 1, kKept = 2 };

void SetLineMode(Bench& b, int64_t mode)
{
    b.scene->reduceLines = mode != kEveryRecord;
    b.scene->keepLineLayers = mode == kKept;
    b.scene->keepBackground = mode == kKept;
}

const char* LineModeName(int64_t mode)
{
    return mode == kKept ? "kept layers" : mode == kReduced ? "reduced, drawn each frame" : "every record";
}

// Argument 0: zoom; argument 1: with the million-point track; argument 2:
// line layers and world image kept (2), line layers drawn from their
// reduced copies (1) or every record drawn (0, as before the copies were
// kept), the world image drawn into each frame.
void BM_RenderFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    UseTrack(b, state.range(1) != 0);
    SetLineMode(b, state.range(2));
    b.scene->renderFrame();  // the reduced copies for this scale
    for (auto _ : state) b.scene->renderFrame();
    SetLineMode(b, kKept);
    state.SetLabel(std::string(b.scene->mapFileName.utf8_string()) + (state.range(1) ? " + 1M-point track" : "") +
                   ", " + LineModeName(state.range(2)));
}
BENCHMARK(BM_RenderFrame)
    ->ArgsProduct({{0, 5}, {1, 0}, {kKept, kReduced, kEveryRecord}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Frames that move the view `east` and `north` degrees a frame for 20
// frames and back again; argument 0 is the zoom, argument 1 the line
// drawing.
void MoveFrames(benchmark::State& state, double east, double north, bool drag, bool withTrack)
{
    Bench& b = TheBench();
    UseTrack(b, withTrack);
    SetLineMode(b, state.range(1));
    const double lat0 = b.plotData.centreLat, lon0 = b.plotData.centreLon;
    b.scene->dragging = drag;
    int k = 0;
    for (auto _ : state) {
        const int s = k < 20 ? k : 40 - k;
        b.plotData.centreLon = lon0 + east * s;
        b.plotData.centreLat = lat0 + north * s;
        b.scene->renderFrame();
        k = (k + 1) % 40;
    }
    b.scene->dragging = false;
    b.plotData.centreLat = lat0;
    b.plotData.centreLon = lon0;
    SetLineMode(b, kKept);
    state.SetLabel(std::string(LineModeName(state.range(1))) + (withTrack ? "" : ", no track"));
}

// Panning by whole pixels: 7 east and 3 north a frame; argument 2: with the
// million-point track.
void BM_PanFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    b.scene->renderFrame();  // sets the scale for this zoom
    const double step = 1.0 / b.scene->pixelsPerDegree;
    MoveFrames(state, 7 * step, 3 * step, false, state.range(2) != 0);
}
BENCHMARK(BM_PanFrame)
    ->ArgsProduct({{0, 5, 7}, {kKept, kReduced, kEveryRecord}, {1}})
    ->Args({0, kKept, 0})
    ->Args({0, kReduced, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// A mouse drag: the view follows the pointer at 2 x 2^zoom pixels per degree
// (HandleMouse), so each mouse pixel moves the 1600-pixel view 2.22 of its
// pixels, no whole number; the pointer moves 3 pixels east and 1 north a
// frame.
void BM_DragFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    const double degreesPerMousePixel = 1.0 / (2.0 * std::pow(2.0, static_cast<double>(state.range(0))));
    MoveFrames(state, 3 * degreesPerMousePixel, degreesPerMousePixel, true, true);
}
BENCHMARK(BM_DragFrame)
    ->ArgsProduct({{0, 5}, {kKept, kReduced}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The track's lines alone (one line batch), zoom as above.
void BM_TrackLines(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    UseTrack(b, true);
    LinesLayer& layer = b.scene->tleLines;
    b.scene->renderFrame();  // sets the scale for this zoom
    for (auto _ : state) b.scene->DrawLines(layer, b.plotData.widthTLE);
    state.SetItemsProcessed(state.iterations() * kTrackPoints);
}
BENCHMARK(BM_TrackLines)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
