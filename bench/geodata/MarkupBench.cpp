// GPX and KML reading speed on large generated files, and KML writing.
// PBF_BENCH_KEEP=1 keeps the generated files (their paths are printed).
#include "Plotbook.h"

#include "BenchMemory.h"
#include "BenchTemp.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>


namespace {

constexpr int GPX_POINTS = 1000000;
constexpr int GPX_WAYPOINTS = 1000;
constexpr int KML_PLACEMARKS = 100000;
constexpr int KML_LINE_VERTICES = 200000;


std::string Fixed(double v, int digits = 6)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v); // runs in the C locale
    return buf;
}

// A device's track log: named waypoints, then GPX_POINTS track points in
// 100 segments, one element per line with ele and time on every point, as
// GPS devices and fitness services write them. The root tag and every
// thousandth point's start tag are written over two lines, as several
// exporters do.
const std::string& GpxFile()
{
    static std::string path = [] {
        std::string p = benchtemp::Path("track.gpx");
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"bench\"\n"
               "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
               "  xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
               "  xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
               "  <metadata>\n    <name>Bench log</name>\n    <time>2020-06-01T08:00:00Z</time>\n  </metadata>\n";
        for (int i = 0; i < GPX_WAYPOINTS; ++i) {
            out << "  <wpt lat=\"" << Fixed(-33.0 - i * 0.01) << "\" lon=\"" << Fixed(151.0 + i * 0.01) << "\">\n"
                << "    <ele>" << Fixed(i * 0.5, 1) << "</ele>\n    <time>2020-06-01T08:00:00Z</time>\n"
                << "    <name>Waypoint " << i << " &amp; camp</name>\n    <sym>Flag, Blue</sym>\n  </wpt>\n";
        }
        out << "  <trk>\n    <name>Bench</name>\n    <trkseg>\n";
        for (int i = 0; i < GPX_POINTS; ++i) {
            if (i > 0 && i % (GPX_POINTS / 100) == 0)
                out << "    </trkseg>\n    <trkseg>\n";
            const double lat = -45.0 + (i % 90000) * 0.0001;
            const double lon = 100.0 + (i % 70000) * 0.0001;
            const int s = i % 86400;
            char time[32];
            std::snprintf(time, sizeof time, "2020-06-01T%02d:%02d:%02dZ", s / 3600, s / 60 % 60, s % 60);
            out << "      <trkpt lat=\"" << Fixed(lat) << "\"" << (i % 1000 == 0 ? "\n        " : " ")
                << "lon=\"" << Fixed(lon) << "\">\n        <ele>" << Fixed(i % 3000 * 0.5, 1)
                << "</ele>\n        <time>" << time << "</time>\n      </trkpt>\n";
        }
        out << "    </trkseg>\n  </trk>\n</gpx>\n";
        std::fprintf(stderr, "GPX file: %s\n", p.c_str());
        return p;
    }();
    return path;
}

// KML_PLACEMARKS named point placemarks using a style map or a style, as
// mapping sites export them, and one route of KML_LINE_VERTICES vertices on
// one line. Every thousandth placemark's start tag is written over two lines.
const std::string& KmlFile()
{
    static std::string path = [] {
        std::string p = benchtemp::Path("placemarks.kml");
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<kml xmlns=\"http://www.opengis.net/kml/2.2\"\n     xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
               "<Document>\n  <name>Bench</name>\n"
               "  <Style id=\"icon-normal\">\n    <IconStyle>\n      <color>ff0288d1</color>\n      <scale>1</scale>\n"
               "    </IconStyle>\n    <LabelStyle>\n      <color>ff00ffff</color>\n      <scale>0</scale>\n"
               "    </LabelStyle>\n  </Style>\n"
               "  <Style id=\"icon-highlight\">\n    <LabelStyle>\n      <color>ff0000ff</color>\n    </LabelStyle>\n  </Style>\n"
               "  <StyleMap id=\"icon\">\n    <Pair>\n      <key>normal</key>\n      <styleUrl>#icon-normal</styleUrl>\n"
               "    </Pair>\n    <Pair>\n      <key>highlight</key>\n      <styleUrl>#icon-highlight</styleUrl>\n"
               "    </Pair>\n  </StyleMap>\n"
               "  <Style id=\"route\">\n    <LineStyle>\n      <color>ff00ff00</color>\n      <width>3</width>\n"
               "    </LineStyle>\n  </Style>\n";
        for (int i = 0; i < KML_PLACEMARKS; ++i) {
            const double lat = -45.0 + (i % 90000) * 0.001;
            const double lon = 100.0 + (i % 70000) * 0.001;
            out << (i % 1000 == 0 ? "  <Placemark\n    id=\"p" : "  <Placemark id=\"p") << i << "\">\n"
                << "    <name>Point " << i << "</name>\n"
                << "    <description>Stop " << i << " of the tour</description>\n"
                << "    <styleUrl>" << (i % 10 == 0 ? "#icon-normal" : "#icon") << "</styleUrl>\n"
                << "    <Point>\n      <coordinates>" << Fixed(lon) << "," << Fixed(lat)
                << ",0</coordinates>\n    </Point>\n  </Placemark>\n";
        }
        out << "  <Placemark>\n    <name>Route</name>\n    <styleUrl>#route</styleUrl>\n    <LineString>\n"
               "      <tessellate>1</tessellate>\n      <coordinates>";
        for (int i = 0; i < KML_LINE_VERTICES; ++i) {
            const double lat = -40.0 + (i % 80000) * 0.001;
            const double lon = 110.0 + (i % 60000) * 0.001;
            out << Fixed(lon) << "," << Fixed(lat) << ",0 ";
        }
        out << "</coordinates>\n    </LineString>\n  </Placemark>\n</Document>\n</kml>\n";
        std::fprintf(stderr, "KML file: %s\n", p.c_str());
        return p;
    }();
    return path;
}

// The first load of a process is measured once with the peak of the
// resident set above what the process held before it, per loaded point;
// kept_B/point is what the loaded list holds on the heap. The timed loads
// then show the reader's own cost.
template <typename Load>
void LoadBench(benchmark::State& state, const std::string& path, double points, Load load)
{
    auto* first = new Plotbook;
    const benchmem::Growth growth = benchmem::Measure([&] {
        if (!load(*first, path))
            state.SkipWithError("load failed");
    });
    const double records = static_cast<double>(first->size());
    delete first;
    for (auto _ : state) {
        Plotbook list;
        if (!load(list, path))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list);
    }
    state.counters["points"] = points;
    state.counters["records"] = records;
    state.counters["peak_B/point"] = static_cast<double>(growth.peak) / points;
    state.counters["kept_B/point"] = static_cast<double>(growth.kept) / points;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["points/s"] =
        benchmark::Counter(points * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadGPX_1M(benchmark::State& state)
{
    LoadBench(state, GpxFile(), GPX_POINTS + GPX_WAYPOINTS,
              [](Plotbook& l, const std::string& p) { return l.LoadGPX(p, false); });
}
BENCHMARK(BM_LoadGPX_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadKML_100k(benchmark::State& state)
{
    LoadBench(state, KmlFile(), KML_PLACEMARKS + KML_LINE_VERTICES,
              [](Plotbook& l, const std::string& p) { return l.LoadKML(p, false); });
}
BENCHMARK(BM_LoadKML_100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveKML_100k(benchmark::State& state)
{
    Plotbook list;
    for (int i = 0; i < KML_PLACEMARKS; ++i) {
        list.push_back(MapPoint(-45.0 + i * 0.0005, 100.0 + i * 0.0005, NO_ALTITUDE, POINT_MARKED,
                                wxString::Format("P%d", i), wxColour(255, 0, 0)));
    }
    const std::string path = benchtemp::Path("saved.kml");
    for (auto _ : state)
        list.SaveKML(path, "//bench");
    // Each marked point gives a point placemark, and the run one line.
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(KML_PLACEMARKS) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveKML_100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
