// Timing of map-view frames for the frame benchmarks.
#pragma once

#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

#include <chrono>

// The UI thread's work per timed frame (renderFrame) and the time from the
// view change to the complete picture, both in ms. A layer drawn in the
// frame is complete when the frame returns; one drawn on workers
// (drawLayersInBackground) when they are done and the next frame has taken
// it, which is then counted in complete_ms only.
struct FrameClock {
    double uiSeconds = 0.0, completeSeconds = 0.0;
    long frames = 0;
    void Frame(FlatMapScene& sc)
    {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        sc.renderFrame();
        const auto t1 = Clock::now();
        auto t2 = t1;
        if (sc.LayersPending()) {
            sc.WaitForLayerDrawing(600000);
            sc.renderFrame();
            t2 = Clock::now();
        }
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

// A frame, and when it left layers to the workers, the frame that takes
// them once they are done (untimed set-up frames).
inline void SettledFrame(FlatMapScene& sc)
{
    sc.renderFrame();
    if (sc.WaitForLayerDrawing(600000)) sc.renderFrame();
}
