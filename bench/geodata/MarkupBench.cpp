// GPX and KML reading speed on large generated files, and KML writing.
// Set PBF_BENCH_KEEP=1 to keep the generated files (their paths are printed),
// for instance to time another reader on the same input.
#include "Plotbook.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int GPX_POINTS = 1000000;
constexpr int KML_PLACEMARKS = 100000;

std::string Folder()
{
    static std::string dir = [] {
        auto p = std::filesystem::temp_directory_path() / ("pbf_markup_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

std::string Fixed(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v); // runs in the C locale
    return buf;
}

// A track of GPX_POINTS points in 100 segments, one point per line, as GPS
// loggers write them.
const std::string& GpxFile()
{
    static std::string path = [] {
        std::string p = Folder() + "/track.gpx";
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
               "<trk><name>Bench</name>\n<trkseg>\n";
        for (int i = 0; i < GPX_POINTS; ++i) {
            if (i > 0 && i % (GPX_POINTS / 100) == 0)
                out << "</trkseg>\n<trkseg>\n";
            double lat = -45.0 + (i % 90000) * 0.001;
            double lon = 100.0 + (i % 70000) * 0.001;
            out << "  <trkpt lat=\"" << Fixed(lat) << "\" lon=\"" << Fixed(lon) << "\"><ele>"
                << Fixed(i % 3000 * 0.5) << "</ele><time>2020-01-01T00:00:00Z</time></trkpt>\n";
        }
        out << "</trkseg>\n</trk>\n</gpx>\n";
        std::fprintf(stderr, "GPX file: %s\n", p.c_str());
        return p;
    }();
    return path;
}

// KML_PLACEMARKS point placemarks, each with a name and a shared style.
const std::string& KmlFile()
{
    static std::string path = [] {
        std::string p = Folder() + "/placemarks.kml";
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
               "<Style id=\"s\"><LabelStyle><color>ff00ffff</color></LabelStyle></Style>\n";
        for (int i = 0; i < KML_PLACEMARKS; ++i) {
            double lat = -45.0 + (i % 90000) * 0.001;
            double lon = 100.0 + (i % 70000) * 0.001;
            out << "<Placemark>\n  <name>Point " << i << "</name>\n  <styleUrl>#s</styleUrl>\n"
                << "  <Point><coordinates>" << Fixed(lon) << "," << Fixed(lat)
                << ",0</coordinates></Point>\n</Placemark>\n";
        }
        out << "</Document>\n</kml>\n";
        std::fprintf(stderr, "KML file: %s\n", p.c_str());
        return p;
    }();
    return path;
}

void BM_LoadGPX_1M(benchmark::State& state)
{
    const std::string& path = GpxFile();
    size_t points = 0;
    for (auto _ : state) {
        Plotbook list;
        if (!list.LoadGPX(path, false))
            state.SkipWithError("load failed");
        points = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["points"] = static_cast<double>(GPX_POINTS);
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(GPX_POINTS) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["records"] = static_cast<double>(points);
}
BENCHMARK(BM_LoadGPX_1M)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadKML_100k(benchmark::State& state)
{
    const std::string& path = KmlFile();
    for (auto _ : state) {
        Plotbook list;
        if (!list.LoadKML(path, false))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list);
    }
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(KML_PLACEMARKS) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadKML_100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveKML_100k(benchmark::State& state)
{
    Plotbook list;
    for (int i = 0; i < KML_PLACEMARKS; ++i) {
        list.push_back(MapPoint(-45.0 + i * 0.0005, 100.0 + i * 0.0005, NO_ALTITUDE, POINT_MARKED,
                                wxString::Format("P%d", i), wxColour(255, 0, 0)));
    }
    const std::string path = Folder() + "/saved.kml";
    for (auto _ : state)
        list.SaveKML(path, "//bench");
    // Each marked point gives a point placemark, and the run one line.
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(KML_PLACEMARKS) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveKML_100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("PBF_BENCH_KEEP")) {
        std::error_code ec;
        std::filesystem::remove_all(Folder(), ec);
    }
    return 0;
}
