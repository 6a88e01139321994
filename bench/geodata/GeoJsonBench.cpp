// Writing and reading a GeoJSON file of 1,000,000 points (1000 lines of 1000
// vertices, ten colours in turn, vertices close enough that nothing is
// densified). The file stays at $PBF_BENCH_GEOJSON when that is set, for
// comparison with other readers (ogrinfo -ro -al -so).
#include "Plotbook.h"
#include "wxJSONFile.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

wxString BenchPath()
{
    const char* keep = std::getenv("PBF_BENCH_GEOJSON");
    if (keep && *keep)
        return wxString::FromUTF8(keep);
    return wxString::Format("/tmp/pbf_bench_%d.geojson", static_cast<int>(getpid()));
}

const Plotbook& MillionPoints()
{
    static Plotbook list = [] {
        Plotbook pb;
        for (int line = 0; line < 1000; ++line) {
            const wxColour colour(25 * (line % 10), 100, 200);
            const double lat0 = -60 + (line % 120);
            const double lon0 = -170 + (line / 120) * 35.0;
            for (int i = 0; i < 1000; ++i)
                pb.push_back(MapPoint(lat0 + i * 0.0007, lon0 + i * 0.0011, i % 2 ? 12.5 : NO_ALTITUDE,
                                      POINT_LINE, i == 0 ? "start" : "", colour));
            pb.AddBreak();
        }
        return pb;
    }();
    return list;
}

void BM_GeoJsonSave1M(benchmark::State& state)
{
    Plotbook list = MillionPoints();
    const wxString path = BenchPath();
    for (auto _ : state)
        list.SaveGeoJSON(path, "//benchmark");
    wxFile file(path);
    state.counters["MB"] = file.Length() / 1e6;
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GeoJsonSave1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JsonParse1M(benchmark::State& state)
{
    for (auto _ : state) {
        wxFFileInputStream stream(BenchPath(), "rb");
        JSONValue root;
        if (!wxJSONFile::LoadFromFile(stream, root))
            state.SkipWithError("parse failed");
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_JsonParse1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeoJsonLoad1M(benchmark::State& state)
{
    for (auto _ : state) {
        Plotbook list;
        if (!list.LoadGeoJSON(BenchPath(), false))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GeoJsonLoad1M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("PBF_BENCH_GEOJSON"))
        wxRemoveFile(BenchPath());
    return 0;
}
