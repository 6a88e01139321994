// Writing and reading a GeoJSON file of 1,000,000 points (1000 lines of 1000
// vertices, ten colours in turn, vertices close enough that nothing is
// densified). The file stays at $PBF_BENCH_GEOJSON when that is set, for
// comparison with other readers (ogrinfo -ro -al -so).
//
// Reading a recorded track as converters write it: one LineString of
// 1,000,000 positions and 10,000 named waypoints, a feature per line (about
// 32 MB). The file stays at $PBF_BENCH_GEOJSON_TRACK when that is set, for
// timing other readers on it (python3 -c 'import json,sys;
// json.load(open(sys.argv[1]))' FILE).
#include "Plotbook.h"
#include "wxJSONFile.h"

#include "BenchMemory.h"
#include "CNumbers.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

wxString BenchPath()
{
    const char* keep = std::getenv("PBF_BENCH_GEOJSON");
    if (keep && *keep)
        return wxString::FromUTF8(keep);
    return wxString::Format("/tmp/pbf_bench_%d.geojson", static_cast<int>(getpid()));
}

constexpr int TRACK_POINTS = 1000000;
constexpr int WAYPOINTS = 10000;

wxString TrackPath()
{
    const char* keep = std::getenv("PBF_BENCH_GEOJSON_TRACK");
    if (keep && *keep)
        return wxString::FromUTF8(keep);
    return wxString::Format("/tmp/pbf_bench_track_%d.geojson", static_cast<int>(getpid()));
}

// Written as ogr2ogr lays features out: members "type", "properties",
// "geometry", blanks inside brackets, a feature per line.
const wxString& TrackFile()
{
    static const wxString path = [] {
        const wxString p = TrackPath();
        std::FILE* f = std::fopen(p.utf8_str(), "wb");
        std::fputs("{\n\"type\": \"FeatureCollection\",\n\"name\": \"track\",\n\"features\": [\n", f);
        std::fputs("{ \"type\": \"Feature\", \"properties\": { \"name\": \"Recorded track\", "
                   "\"stroke\": \"#d03010\" }, \"geometry\": { \"type\": \"LineString\", "
                   "\"coordinates\": [ ",
                   f);
        for (int i = 0; i < TRACK_POINTS; ++i) {
            const double lon = 140.0 + i * 0.0000251;
            const double lat = -38.0 + 0.01 * std::sin(i * 0.001) + i * 0.0000087;
            std::fputs(cnum::Format("%s[ %.7f, %.7f ]", i ? ", " : "", lon, lat).c_str(), f);
        }
        std::fputs(" ] } }", f);
        for (int i = 0; i < WAYPOINTS; ++i) {
            std::fputs(cnum::Format(",\n{ \"type\": \"Feature\", \"properties\": { \"name\": "
                                    "\"Waypoint %d\", \"marker-color\": \"#1060c0\" }, \"geometry\": "
                                    "{ \"type\": \"Point\", \"coordinates\": [ %.7f, %.7f, %.1f ] } }",
                                    i, 140.0 + i * 0.0025, -38.0 + i * 0.00087, 10.0 + i % 300)
                           .c_str(),
                       f);
        }
        std::fputs("\n]\n}\n", f);
        std::fclose(f);
        return p;
    }();
    return path;
}

// The first load is measured with the growth of the resident set's peak
// per point; the timed loads after it reuse the memory it touched.
void BM_GeoJsonLoadTrack(benchmark::State& state)
{
    const wxString& path = TrackFile();
    auto* first = new Plotbook;
    const benchmem::Growth growth = benchmem::Measure([&] {
        if (!first->LoadGeoJSON(path, false))
            state.SkipWithError("load failed");
    });
    const double records = static_cast<double>(first->size());
    delete first;
    for (auto _ : state) {
        Plotbook list;
        if (!list.LoadGeoJSON(path, false))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.size());
    }
    const double points = TRACK_POINTS + WAYPOINTS;
    state.counters["records"] = records;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path.ToStdString())) / 1e6;
    state.counters["peak_B/point"] = static_cast<double>(growth.peak) / points;
    state.counters["kept_B/point"] = static_cast<double>(growth.kept) / points;
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(points));
}
BENCHMARK(BM_GeoJsonLoadTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    std::error_code ignored;
    if (!std::getenv("PBF_BENCH_GEOJSON"))
        std::filesystem::remove(BenchPath().ToStdString(), ignored);
    if (!std::getenv("PBF_BENCH_GEOJSON_TRACK"))
        std::filesystem::remove(TrackPath().ToStdString(), ignored);
    return 0;
}
