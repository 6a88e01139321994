// Cost of one whole map-view frame (FlatMapScene::renderFrame, present
// included) at 1600 x 900 on the Cairo back end: the 2048 x 1024 world
// image, a point list of 100,000 antialiased segments with 500 labelled
// markers, the latitude/longitude grid, both legends and the cross hairs,
// and a satellite ground track of 1,000,000 points. Zoom 0 shows the whole
// world; zoom 5 looks at Sydney, where most of the data lies off screen.
#include <FlatMapScene.h>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr int kTrackPoints = 1000000;

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
    Plotbook track;  // the track while it is not in the layer
};

// A ground track of an orbit inclined 51.6 degrees, 500 revolutions of
// 2000 points each (0.18 degrees of arc a point), the Earth turning 23.23
// degrees under each revolution (a 92.7-minute orbit), so the revolutions
// do not repeat one another.
void MakeTrack(Plotbook& track)
{
    const double d2r = 3.14159265358979 / 180.0, inc = 51.6 * d2r;
    const int perOrbit = kTrackPoints / 500;
    // One colour shared by every record, as the track builder makes them.
    const wxColour green(0, 255, 0);
    for (int i = 0; i < kTrackPoints; ++i) {
        const double u = 2.0 * 3.14159265358979 * i / perOrbit;
        const double lat = std::asin(std::sin(inc) * std::sin(u)) / d2r;
        double lon = std::atan2(std::cos(inc) * std::sin(u), std::cos(u)) / d2r - 23.23 * i / perOrbit;
        lon = std::fmod(lon + 180.0, 360.0);
        if (lon < 0) lon += 360.0;
        track.push_back(MapPoint(lat, lon - 180.0, NO_ALTITUDE, POINT_LINE, wxString(), green));
    }
}

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = std::make_unique<FlatMapScene>(kWidth, kHeight);
        FlatMapScene& sc = *s.scene;
        sc.plotData = &s.plotData;
        sc.LoadMapTexture("/usr/share/xplanet/images/earth.jpg", false);

        // The reference point list: 1000 tracks of 100 one-degree steps.
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        const wxColour palette[] = {wxColour(255, 0, 0), wxColour(255, 255, 0), wxColour(0, 255, 255),
                                    wxColour(255, 128, 0), wxColour(255, 0, 255)};
        for (int t = 0; t < 1000; ++t) {
            double lat = uni(rng) * 70, lon = uni(rng) * 180;
            const wxColour& c = palette[t % 5];
            sc.pointLines.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), c));
            for (int i = 0; i < 100; ++i) {
                lat = std::clamp(lat + uni(rng), -85.0, 85.0);
                lon = lon + uni(rng);
                sc.pointLines.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), c));
            }
            sc.pointLines.AddBreak();
        }
        for (int i = 0; i < 500; ++i)
            sc.pointLabels.push_back(MapPoint(uni(rng) * 70, uni(rng) * 180, NO_ALTITUDE, POINT_MARKED,
                                              wxString::Format("Place %d", i), wxColour(255, 255, 0)));
        sc.pointFileName = "reference.plotbook";
        MakeTrack(s.track);
        sc.tleFileName = "ISS (ZARYA)";
        sc.renderFrame();  // builds the label font once
        return s;
    }();
    return b;
}

void SetView(Bench& b, int zoom)
{
    b.plotData.zoom = zoom;
    b.plotData.centreLat = zoom > 0 ? -33.9 : 0.0;
    b.plotData.centreLon = zoom > 0 ? 151.2 : 0.0;
}

// Argument 0: zoom; argument 1: with the million-point track.
void BM_RenderFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    // The track moves between the bench and the layer without copying, so
    // its records stay where they were built.
    Plotbook& layer = b.scene->tleLines;
    if (state.range(1) != 0 && layer.empty()) layer.swap(b.track);
    if (state.range(1) == 0 && !layer.empty()) layer.swap(b.track);
    for (auto _ : state) b.scene->renderFrame();
    state.SetLabel(std::string(b.scene->mapFileName.utf8_string()) + (state.range(1) ? " + 1M-point track" : ""));
}
BENCHMARK(BM_RenderFrame)
    ->Args({0, 1})
    ->Args({5, 1})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The track's lines alone (one line batch), zoom as above.
void BM_TrackLines(benchmark::State& state)
{
    Bench& b = TheBench();
    SetView(b, static_cast<int>(state.range(0)));
    Plotbook& layer = b.scene->tleLines;
    if (layer.empty()) layer.swap(b.track);
    b.scene->renderFrame();  // sets the scale for this zoom
    for (auto _ : state) b.scene->DrawLines(layer, b.plotData.widthTLE);
    state.SetItemsProcessed(state.iterations() * kTrackPoints);
}
BENCHMARK(BM_TrackLines)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
