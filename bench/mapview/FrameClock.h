// Timing of map-view frames for the frame benchmarks.
#pragma once

#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// The UI thread's work per timed frame (renderFrame) and the time from the
// view change to the complete picture, both in ms. A layer drawn in the
// frame is complete when the frame returns; one drawn on workers
// (drawLayersInBackground) when they are done and a later frame has taken
// it, which is then counted in complete_ms only. Some layers take more than
// one round: a long list's labelled records are found on a worker first,
// and only the frame that takes them starts its labels layer.
struct FrameClock {
    double uiSeconds = 0.0, completeSeconds = 0.0;
    long frames = 0;
    void Frame(FlatMapScene& sc)
    {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        sc.renderFrame();
        const auto t1 = Clock::now();
        for (int round = 0; round < 8 && sc.LayersPending(); ++round) {
            sc.WaitForLayerDrawing(600000);
            sc.renderFrame();
        }
        const auto t2 = Clock::now();
        uiSeconds += std::chrono::duration<double>(t1 - t0).count();
        completeSeconds += std::chrono::duration<double>(t2 - t0).count();
        ++frames;
    }
    void Report(benchmark::State& state) const
    {
        const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
        state.counters["ui_ms"] = 1e3 * uiSeconds / n;
        state.counters["complete_ms"] = 1e3 * completeSeconds / n;
    }
};

// A frame, and when it left layers to the workers, the frames that take
// them once they are done (untimed set-up frames).
inline void SettledFrame(FlatMapScene& sc)
{
    FrameClock untimed;
    untimed.Frame(sc);
}

// A 1600 x 900 scene over `plotData` that draws missing layers on workers,
// as the program does, with the program's 30 x 30 marker image where the
// resources are not built in.
inline std::unique_ptr<FlatMapScene> WorkerDrawnScene(PlotData& plotData)
{
    auto sc = std::make_unique<FlatMapScene>(1600, 900);
    sc->plotData = &plotData;
    sc->drawLayersInBackground = true;
    if (!sc->markerTexture) {
        std::vector<uint32_t> px(30 * 30, 0xFFFFFFFFu);
        sc->markerTexture = gfx::Texture::fromArgb(px.data(), 30, 30, {}, "marker");
        sc->markerCentre = {14.5f, 14.5f};
    }
    return sc;
}
