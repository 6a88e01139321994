// Timing of map-view frames for the frame benchmarks.
#pragma once

#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

#include <chrono>

// The UI thread's work per timed frame (renderFrame) and the time from the
// view change to the complete picture, both in ms. Every layer is drawn on
// the UI thread within its frame, so the picture is complete when the
// frame returns.
struct FrameClock {
    double uiSeconds = 0.0, completeSeconds = 0.0;
    long frames = 0;
    void Frame(FlatMapScene& sc)
    {
        const auto t0 = std::chrono::steady_clock::now();
        sc.renderFrame();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        uiSeconds += s;
        completeSeconds += s;
        ++frames;
    }
    void Report(benchmark::State& state) const
    {
        const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
        state.counters["ui_ms"] = 1e3 * uiSeconds / n;
        state.counters["complete_ms"] = 1e3 * completeSeconds / n;
    }
};
