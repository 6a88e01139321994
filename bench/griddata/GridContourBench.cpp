// Contour tracing of grid data: a smooth 2000 x 2000 grid at 20 levels and a
// noisy 1000 x 1000 grid at 10 levels, into the plain result (TraceContours)
// and into the point list the map draws (CalculateContours); and reading the
// smooth grid from a ".warray" file. Each case reports the pieces traced and
// the process's peak resident memory (run one case per process, with
// --benchmark_filter, for a peak that belongs to that case alone).
//
// Two more modes serve whole-process comparisons with other contour tools:
//   bench_griddata --write-grids DIR
//       writes smooth.warray, noisy.warray, the same grids as ESRI ASCII
//       grids (smooth.asc, noisy.asc, cell centres on the grid nodes) and
//       levels.txt (per grid: min, max, step and the level list)
//   bench_griddata --trace FILE MIN MAX STEP
//       loads FILE and traces its contours into the point list, then prints
//       the number of records.
//   bench_griddata --trace-plain FILE MIN MAX STEP
//       the same into the plain result only (no point list); prints the
//       number of pieces.
//   bench_griddata --checkerboard
//       traces and stores the contours of a 664 x 664 checkerboard of 0 and
//       2 at its default levels (about 7.9 million pieces, just under the
//       tracing budget) and prints the heap bytes kept per piece.
#include "BenchGrids.h"
#include "BenchMemory.h"
#include "BenchTemp.h"

#include <CNumbers.h>
#include <MapArrayPlus.h>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Levels {
    double min, max, step;
};

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Independent uniform values in [0, 1000) over 1000 x 1000 nodes.
void MakeNoisy(MapArrayPlus& g, int n = 1000)
{
    PlaceSquareGrid(g, n, 10.0, 100.0, 0.02);
    std::uint64_t s = 88172645463325252ull;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            const double v = 1000.0 * NextUniform(s);
            g.data[c][r] = v;
            g.maxValue = std::max(g.maxValue, v);
            g.minValue = std::min(g.minValue, v);
        }
}

// count levels spread over the data, half a step in from the lowest value.
Levels Spread(const MapArrayPlus& g, int count)
{
    const double step = (g.maxValue - g.minValue) / count;
    return {g.minValue + step / 2, g.maxValue, step};
}

void SetLevels(MapArrayPlus& g, const Levels& l)
{
    g.minContour = l.min;
    g.maxContour = l.max;
    g.contourStep = l.step;
}

MapArrayPlus& Smooth()
{
    static MapArrayPlus g;
    if (!g.HasData()) {
        MakeSmooth(g);
        SetLevels(g, Spread(g, 20));
    }
    return g;
}

MapArrayPlus& Noisy()
{
    static MapArrayPlus g;
    if (!g.HasData()) {
        MakeNoisy(g);
        SetLevels(g, Spread(g, 10));
    }
    return g;
}

void RunTrace(benchmark::State& state, MapArrayPlus& g)
{
    std::size_t pieces = 0;
    for (auto _ : state) {
        ContourSet set;
        if (!g.TraceContours(set))
            state.SkipWithError("levels refused");
        pieces = set.SegmentCount();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["levels"] = static_cast<double>(ContourStepCount(g.minContour, g.maxContour, g.contourStep) + 1);
    state.counters["peak_MB"] = PeakMegabytes();
}

void RunCalculate(benchmark::State& state, MapArrayPlus& g)
{
    for (auto _ : state) {
        if (!g.CalculateContours())
            state.SkipWithError("levels refused");
        benchmark::DoNotOptimize(g.contours.size());
    }
    state.counters["records"] = static_cast<double>(g.contours.size());
    state.counters["peak_MB"] = PeakMegabytes();
    g.contours.Clear();
}

// A checkerboard of 0 and 2, n x n cells, at its default levels.
void MakeCheckerboard(MapArrayPlus& g, int n = 664)
{
    g.lat1 = 60;
    g.lon1 = 0;
    g.latStep = g.lonStep = 0.1;
    g.Create(n, n);
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r)
            g.data[c][r] = (c + r) % 2 ? 2.0 : 0.0;
    g.minValue = 0;
    g.maxValue = 2;
    g.SetDefaultContours();
}

// Storing the traced pieces of the checkerboard as the grid keeps them (on
// the worker), the tracing not timed.
void BM_StoreCheckerboard664(benchmark::State& state)
{
    static MapArrayPlus g;
    if (!g.HasData()) MakeCheckerboard(g);
    std::size_t pieces = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ContourSet set;
        if (!g.TraceContours(set)) state.SkipWithError("levels refused");
        pieces = set.SegmentCount();
        LineLayer stored;
        state.ResumeTiming();
        StoreContourPieces(set, stored);
        bytes = stored.Bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["stored_B_per_piece"] = static_cast<double>(bytes) / static_cast<double>(pieces);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_StoreCheckerboard664)->Unit(benchmark::kMillisecond)->Iterations(1);

int Checkerboard()
{
    MapArrayPlus g;
    MakeCheckerboard(g);
    ContourSet set;
    g.TraceContours(set);
    const std::size_t pieces = set.SegmentCount();
    set = ContourSet();
    const long long before = benchmem::HeapInUse();
    if (!g.CalculateContours()) return 1;
    const long long kept = benchmem::HeapInUse() - before;
    std::printf("%zu pieces, %zu records, %.1f bytes kept per piece\n", pieces, g.contours.size(),
                static_cast<double>(kept) / static_cast<double>(pieces));
    return 0;
}

void BM_TraceSmooth2000x2000_20Levels(benchmark::State& state) { RunTrace(state, Smooth()); }
void BM_TraceNoisy1000x1000_10Levels(benchmark::State& state) { RunTrace(state, Noisy()); }
void BM_CalculateSmooth2000x2000_20Levels(benchmark::State& state) { RunCalculate(state, Smooth()); }
void BM_CalculateNoisy1000x1000_10Levels(benchmark::State& state) { RunCalculate(state, Noisy()); }

BENCHMARK(BM_TraceSmooth2000x2000_20Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceNoisy1000x1000_10Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateSmooth2000x2000_20Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateNoisy1000x1000_10Levels)->Unit(benchmark::kMillisecond);

// ---- Files ----

std::string Num(double v)
{
    return cnum::Format("%.17g", v);
}

// The grid's values, one line per row from the first, blank-separated.
void WriteRows(const MapArrayPlus& g, std::ofstream& out)
{
    std::string line;
    for (int r = 0; r < g.rows; ++r) {
        line.clear();
        for (int c = 0; c < g.cols; ++c) {
            if (c)
                line += ' ';
            line += Num(g.data[c][r]);
        }
        line += '\n';
        out << line;
    }
}

void WriteWarray(const MapArrayPlus& g, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << Num(g.lat1) << ", " << Num(g.lon1) << "\n"
        << Num(g.lat2) << ", " << Num(g.lon2) << "\n"
        << Num(g.latStep) << ", " << Num(g.lonStep) << "\n";
    WriteRows(g, out);
}

void WriteAscii(const MapArrayPlus& g, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "ncols " << g.cols << "\nnrows " << g.rows << "\n"
        << "xllcorner " << Num(g.lon1 - g.lonStep / 2) << "\n"
        << "yllcorner " << Num(g.lat1 - (g.rows - 1) * g.latStep - g.latStep / 2) << "\n"
        << "cellsize " << Num(g.latStep) << "\nNODATA_value -999\n";
    WriteRows(g, out);
}

void BM_LoadSmooth2000x2000File(benchmark::State& state)
{
    const std::string path = benchtemp::Path("smooth.warray");
    WriteWarray(Smooth(), path);
    MapArrayPlus g;
    for (auto _ : state) {
        if (!g.CreateFromFile(wxString::FromUTF8(path)))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    state.counters["peak_MB"] = PeakMegabytes();
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadSmooth2000x2000File)->Unit(benchmark::kMillisecond);

int WriteGrids(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    std::ofstream levels(dir + "/levels.txt");
    const std::pair<const char*, MapArrayPlus*> grids[] = {{"smooth", &Smooth()}, {"noisy", &Noisy()}};
    for (const auto& [name, g] : grids) {
        WriteWarray(*g, dir + "/" + name + ".warray");
        WriteAscii(*g, dir + "/" + name + ".asc");
        std::vector<double> list;
        wxString error;
        MakeContourLevels(g->minContour, g->maxContour, g->contourStep, list, error);
        levels << name << " " << Num(g->minContour) << " " << Num(g->maxContour) << " "
               << Num(g->contourStep);
        for (double v : list)
            levels << " " << Num(v);
        levels << "\n";
    }
    return 0;
}

int TraceFile(const char* path, const char* min, const char* max, const char* step, bool plain)
{
    MapArrayPlus g;
    if (!g.CreateFromFile(wxString::FromUTF8(path)))
        return 1;
    g.minContour = cnum::StrToD(min, nullptr);
    g.maxContour = cnum::StrToD(max, nullptr);
    g.contourStep = cnum::StrToD(step, nullptr);
    if (plain) {
        ContourSet set;
        if (!g.TraceContours(set))
            return 1;
        std::printf("%zu pieces\n", set.SegmentCount());
        return 0;
    }
    if (!g.CalculateContours())
        return 1;
    std::printf("%zu records\n", g.contours.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (argc >= 3 && std::strcmp(argv[1], "--write-grids") == 0)
        return WriteGrids(argv[2]);
    if (argc >= 6 && std::strcmp(argv[1], "--trace") == 0)
        return TraceFile(argv[2], argv[3], argv[4], argv[5], false);
    if (argc >= 2 && std::strcmp(argv[1], "--checkerboard") == 0)
        return Checkerboard();
    if (argc >= 6 && std::strcmp(argv[1], "--trace-plain") == 0)
        return TraceFile(argv[2], argv[3], argv[4], argv[5], true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
