// Whole map-view frames (FlatMapScene::renderFrame) at 1600 x 900 on the
// Cairo back end over a plain CSV point list of 1,000,000 points scattered
// uniformly over the globe ("lat,lon,alt,label" lines), joined as one line
// along geodesics (about 105 million points drawn), the line alone shown,
// its layer drawn on workers as the program does: the first frame at a zoom
// with nothing kept, at zoom 0 (the whole world) and 3.
//
// The same over a line of 10,000,000 points from 60 S to 60 N that crosses
// the 180th meridian at every step (tools/responsiveness_inputs.py seam).
//
// complete_ms: from the view change to the complete picture; ui_ms: the UI
// thread's part; busy_cores: the process's CPU time over that span, i.e.
// how many cores were busy on average while the picture was made.
#include <FlatMapScene.h>
#include <FrameCaches.h>
#include "BenchMemory.h"
#include "FrameClock.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
};

// The scene's first frame builds its fonts: not timed.
void FirstSetUp(Bench& b)
{
    b.plotData.showPointLines = false;
    b.scene->renderFrame();
    b.plotData.showPointLines = true;
}

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = WorkerDrawnScene(s.plotData);
        FlatMapScene& sc = *s.scene;
        s.plotData.showPointLabels = false;  // the line alone
        s.plotData.showPointLines = true;
        // As tools/responsiveness_inputs.py makes the plain list: uniform
        // over the sphere, each record a labelled line point.
        std::mt19937 rng(20260);
        std::uniform_real_distribution<double> z(-1.0, 1.0), lon(-180.0, 180.0);
        Plotbook list;
        const double deg = 180.0 / std::acos(-1.0);
        char label[16];
        for (int i = 0; i < 1000000; ++i) {
            std::snprintf(label, sizeof label, "P%07d", i);
            const double lat = std::asin(z(rng)) * deg;
            list.push_back(MapPoint(lat, lon(rng), NO_ALTITUDE, POINT_LINE, wxString(label), list.defaultColour));
        }
        Plotbook labels;
        FlatMapScene::MakeDrawLists(list, sc.pointLines, labels);
        FirstSetUp(s);
        return s;
    }();
    return b;
}

Bench& TheSeamBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = WorkerDrawnScene(s.plotData);
        FlatMapScene& sc = *s.scene;
        s.plotData.showPointLabels = false;
        s.plotData.showPointLines = true;
        std::mt19937 rng(180);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const int n = 10000000;
        Plotbook list;
        for (int i = 0; i < n; ++i) {
            const double lon = std::round((179.0 + u(rng)) * 100.0) / 100.0;
            const double lat = std::round((-60.0 + 120.0 * i / n) * 100.0) / 100.0;
            list.push_back(MapPoint(lat, i % 2 ? lon : -lon, NO_ALTITUDE, POINT_LINE, wxString(), list.defaultColour));
        }
        Plotbook labels;
        FlatMapScene::MakeDrawLists(list, sc.pointLines, labels);
        FirstSetUp(s);
        return s;
    }();
    return b;
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Argument: zoom (the view on 0 N 0 E). Each timed frame is the first at
// the zoom with nothing kept (the caches dropped after a settled frame at
// another zoom).
void FirstFrames(benchmark::State& state, Bench& b)
{
    FlatMapScene& sc = *b.scene;
    const int zoom = static_cast<int>(state.range(0));
    b.plotData.centreLat = 0.0;
    b.plotData.centreLon = 0.0;
    FrameClock clock;
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        b.plotData.zoom = zoom > 0 ? zoom - 1 : 1;
        sc.DropLineCache();
        b.plotData.zoom = zoom;
        const double cpu0 = CpuSeconds();
        state.ResumeTiming();
        clock.Frame(sc);
        state.PauseTiming();
        cpu += CpuSeconds() - cpu0;
        state.ResumeTiming();
    }
    clock.Report(state);
    state.counters["busy_cores"] = clock.completeSeconds > 0.0 ? cpu / clock.completeSeconds : 0.0;
    state.counters["kept_MB"] = static_cast<double>(sc.frameCaches().KeptBytes()) / 1e6;
}

void BM_LineFirstFrame(benchmark::State& state)
{
    FirstFrames(state, TheBench());
    state.SetLabel("1M-point plain line, first frame at the zoom");
}
BENCHMARK(BM_LineFirstFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// peak_MB: the growth of the process's resident peak over the frame.
void BM_SeamLineFirstFrame(benchmark::State& state)
{
    Bench& b = TheSeamBench();
    benchmem::ResetPeak();
    const long long before = benchmem::PeakRss();
    FirstFrames(state, b);
    state.counters["peak_MB"] = static_cast<double>(benchmem::PeakRss() - before) / (1 << 20);
    state.SetLabel("10M-point line across the seam, first frame at the zoom");
}
BENCHMARK(BM_SeamLineFirstFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
