// Frames at 1600 x 900 over 300 point labels of 100 KB each (a 30 MB point
// list of lone labelled markers scattered over the globe, as a file of
// long labels gives): the first frame with the label font new (nothing laid
// out yet) and a still frame, at zoom 0 and 3. peak_MB: the process's
// resident peak so far above what it held with the list alone; held_MB:
// the heap the drawing keeps after the frames (laid out texts and layers);
// ui_ms and complete_ms as in the other frame benchmarks.
//
// BM_LabelLengthFrame: still frames over the same 300 points with labels of
// 16 bytes, 2 KB (about what of a label can show across the window) and
// 100 KB. A list this short is drawn in the frame, never kept as a layer:
// a label should cost what of it can show, not its length.
#include <FlatMapScene.h>
#include "BenchMemory.h"
#include "FrameClock.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
    long long rssWithList = 0, heapWithList = 0;
};

long long Rss()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long long kb;
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 10, '\n');
    }
    return 0;
}

// 300 lone labelled markers scattered over the globe, each label words of
// printable ASCII, `bytes` long.
void FillLabels(Plotbook& list, size_t bytes)
{
    std::mt19937 rng(300);
    std::uniform_real_distribution<double> lat(-60.0, 60.0), lon(-180.0, 180.0);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int i = 0; i < 300; ++i) {
        std::string text = "Label" + std::to_string(i) + " ";
        while (text.size() < bytes) text += (text.size() % 7 == 6) ? ' ' : static_cast<char>(letter(rng));
        text.resize(bytes);
        const double y = lat(rng), x = lon(rng);
        list.push_back(MapPoint(y, x, NO_ALTITUDE, POINT_MARKED, wxString(text), list.defaultColour));
        list.AddBreak();
    }
}

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = WorkerDrawnScene(s.plotData);
        FillLabels(s.scene->pointLabels, 100 * 1024);
        s.rssWithList = Rss();
        s.heapWithList = benchmem::HeapInUse();
        return s;
    }();
    return b;
}

enum Frame { kStill = 0, kNewFont = 1 };

void BM_LongLabelFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    FlatMapScene& sc = *b.scene;
    b.plotData.zoom = static_cast<int>(state.range(0));
    b.plotData.centreLat = 0.0;
    b.plotData.centreLon = 0.0;
    const int kind = static_cast<int>(state.range(1));
    SettledFrame(sc);
    FrameClock clock;
    for (auto _ : state) {
        if (kind == kNewFont) {
            state.PauseTiming();
            b.plotData.fontChanged = true;  // a new label font: nothing laid out
            state.ResumeTiming();
        }
        clock.Frame(sc);
    }
    static const char* const kinds[] = {"still", "new label font"};
    clock.Report(state);
    state.counters["peak_MB"] = static_cast<double>(benchmem::PeakRss() - b.rssWithList) / 1e6;
    state.counters["held_MB"] = static_cast<double>(benchmem::HeapInUse() - b.heapWithList) / 1e6;
    state.SetLabel(kinds[kind]);
}
BENCHMARK(BM_LongLabelFrame)
    ->ArgsProduct({{0, 3}, {kNewFont, kStill}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_LabelLengthFrame(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(1));
    static std::map<size_t, Bench> benches;
    Bench& b = benches[bytes];
    if (!b.scene) {
        b.scene = WorkerDrawnScene(b.plotData);
        FillLabels(b.scene->pointLabels, bytes);
    }
    FlatMapScene& sc = *b.scene;
    b.plotData.zoom = static_cast<int>(state.range(0));
    b.plotData.centreLat = 0.0;
    b.plotData.centreLon = 0.0;
    SettledFrame(sc);
    FrameClock clock;
    for (auto _ : state) clock.Frame(sc);
    clock.Report(state);
    state.SetLabel(std::to_string(bytes) + "-byte labels");
}
BENCHMARK(BM_LabelLengthFrame)
    ->ArgsProduct({{0, 3}, {16, 2048, 100 * 1024}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
