// Draw lists of a point list of 1,000,000 points scattered over the globe
// and joined as one line (a plain CSV list): building the lines and labels
// layers (MakeDrawLists), and the lines layer's copy reduced for zoom 0 of
// a 1600 x 900 view, as the first frame makes it. Counters give the bytes
// held per input point (heap growth; the reduced copy's own bytes, as its
// large chunks are mapped outside the heap) and the process's peak resident
// memory. The filling of fresh chunks of reduced vertices is timed in the
// chunks the reduction keeps against plain vectors of the same vertices
// (the form it kept them in before), each thread filling its own.
//
// A driver mode serves whole-process figures (/usr/bin/time -v):
//   bench_mapview_drawlists --driver N
//       builds the draw lists of N scattered points and the zoom-0 reduced
//       copy, then prints the records, the reduced vertices and the heap
//       bytes per input point of each step.
#include "BenchMemory.h"

#include <FlatMapScene.h>
#include <HeapMemory.h>
#include <ReducedLines.h>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPoints = 1'000'000;

// N points uniform in latitude and longitude with a label each, as a CSV
// of `lat,lon,alt,label` loads (one line: plain line records).
Plotbook Scattered(int n)
{
    Plotbook p;
    std::uint64_t s = 88172645463325252ull;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < n; ++i) {
        const double lat = -90.0 + 180.0 * next(), lon = -180.0 + 360.0 * next();
        p.push_back(MapPoint(lat, lon, 0.0, POINT_LINE, wxString::Format("P%d", i), PALETTE_BLACK));
    }
    p.fileName = "scattered.csv";
    return p;
}

const Plotbook& Source()
{
    static const Plotbook p = Scattered(kPoints);
    return p;
}

// The first frame's scale: zoom 0 of a 1600 x 900 view over the 640 x 320 world.
double Zoom0Scale() { return FlatMapScene::EquirectScale(1600.0f, 900.0f, 640, 320, 0); }

void BM_DrawLists1MScattered(benchmark::State& state)
{
    const Plotbook& src = Source();
    long long linesBytes = 0, labelsBytes = 0;
    size_t records = 0;
    for (auto _ : state) {
        LinesLayer lines;
        Plotbook labels;
        const long long before = benchmem::HeapInUse();
        FlatMapScene::MakeDrawLists(src, lines, labels);
        const long long mid = benchmem::HeapInUse();
        labels.clear();
        linesBytes = benchmem::HeapInUse() - before;
        labelsBytes = mid - before - linesBytes;
        records = lines.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["lines_B_per_point"] = static_cast<double>(linesBytes) / kPoints;
    state.counters["labels_B_per_point"] = static_cast<double>(labelsBytes) / kPoints;
    state.counters["peak_MB"] = static_cast<double>(benchmem::PeakRss()) / (1 << 20);
}
BENCHMARK(BM_DrawLists1MScattered)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReducedZoom0_1MScattered(benchmark::State& state)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(Source(), lines, labels);
    labels.clear();
    size_t vertices = 0;
    long long bytes = 0;
    for (auto _ : state) {
        LineLayerCache cache;
        ReducedLine scratch;
        const ReducedLine& made = cache.Get(lines, Zoom0Scale(), scratch);
        vertices = made.VertexCount();
        bytes = static_cast<long long>(made.Bytes());
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["reduced_vertices"] = static_cast<double>(vertices);
    state.counters["reduced_B_per_point"] = static_cast<double>(bytes) / kPoints;
    state.counters["peak_MB"] = static_cast<double>(benchmem::PeakRss()) / (1 << 20);
}
BENCHMARK(BM_ReducedZoom0_1MScattered)->Unit(benchmark::kMillisecond)->Iterations(1);

// Vertices each thread keeps per iteration: 192 MB, a part of what the
// reduced copy of a million-point line at zoom 0 holds.
constexpr size_t kFilled = size_t{8} << 20;

// Chunks filled as the reducer fills them: each reserved whole, then
// written once in order, and freed at the end.
template <typename Chunk>
void FillChunks(benchmark::State& state, size_t perChunk)
{
    for (auto _ : state) {
        std::vector<Chunk> chunks;
        LineVertex v;
        v.joined = true;
        for (size_t i = 0; i < kFilled; ++i) {
            if (chunks.empty() || chunks.back().size() == perChunk) {
                chunks.emplace_back();
                chunks.back().reserve(perChunk);
            }
            v.lat = static_cast<double>(i & 1023);
            chunks.back().push_back(v);
        }
        benchmark::DoNotOptimize(chunks.back().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFilled));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFilled * sizeof(LineVertex)));
}

// The old form: plain vectors of 65,536 vertices, in the heap's own mappings.
void BM_FillChunks_PlainVectors(benchmark::State& state)
{
    FillChunks<std::vector<LineVertex>>(state, size_t{1} << 16);
}
BENCHMARK(BM_FillChunks_PlainVectors)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(8)->UseRealTime();

// The reducer's chunks: a huge page each.
void BM_FillChunks_ReducedChunks(benchmark::State& state) { FillChunks<VertexChunk>(state, kReducedChunk); }
BENCHMARK(BM_FillChunks_ReducedChunks)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(8)->UseRealTime();

int Driver(int n)
{
    const long long h0 = benchmem::HeapInUse();
    const Plotbook src = Scattered(n);
    const long long h1 = benchmem::HeapInUse();
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(src, lines, labels);
    const long long h2 = benchmem::HeapInUse();
    LineLayerCache cache;
    ReducedLine scratch;
    const ReducedLine& made = cache.Get(lines, Zoom0Scale(), scratch);
    const size_t reduced = made.VertexCount();
    const long long h3 = h2 + static_cast<long long>(made.Bytes());
    std::printf("points %d\nline records %zu\nreduced vertices (zoom 0) %zu\n", n, lines.size(), reduced);
    std::printf("bytes per point: source %.1f, draw lists %.1f, reduced copy %.1f\n",
                static_cast<double>(h1 - h0) / n, static_cast<double>(h2 - h1) / n,
                static_cast<double>(h3 - h2) / n);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    // The heap as the program sets it up: every large block a mapping of its own.
    HeapMemory::KeepLargeBlocksMapped();
    if (argc >= 3 && std::strcmp(argv[1], "--driver") == 0) return Driver(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
