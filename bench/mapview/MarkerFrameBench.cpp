// A whole map-view frame (FlatMapScene::renderFrame) at 1600 x 900 on the
// Cairo back end over a CSV file of 1,000,000 bare "lat,lon" lines, each a
// marked point: a GPS log sampled every second, walking and driving around
// a city over twelve days, drawn at zoom 0 (the whole world), 5 and 7.
#include <FlatMapScene.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Bench {
    PlotData plotData;
    std::unique_ptr<FlatMapScene> scene;
};

Bench& TheBench()
{
    static Bench b = [] {
        Bench s;
        s.scene = std::make_unique<FlatMapScene>(1600, 900);
        FlatMapScene& sc = *s.scene;
        sc.plotData = &s.plotData;
        s.plotData.showPointLines = false;  // markers only
        if (!sc.markerTexture) {
            // The program's 30 x 30 marker image where the resources are not built in.
            std::vector<uint32_t> px(30 * 30, 0xFFFFFFFFu);
            sc.markerTexture = gfx::Texture::fromArgb(px.data(), 30, 30, {}, "marker");
            sc.markerCentre = {14.5f, 14.5f};
        }
        // A random walk of one-second steps around Sydney, in one colour,
        // as the CSV reader makes the records.
        std::mt19937 rng(99);
        std::normal_distribution<double> step(0.0, 0.00005);
        const wxColour red(255, 0, 0);
        double lat = -33.87, lon = 151.21, dlat = 0, dlon = 0;
        for (int i = 0; i < 1000000; ++i) {
            dlat = 0.98 * dlat + step(rng);
            dlon = 0.98 * dlon + step(rng);
            lat += dlat;
            lon += dlon;
            if (std::fabs(lat + 33.87) > 0.5) dlat = -dlat;
            if (std::fabs(lon - 151.21) > 0.5) dlon = -dlon;
            sc.pointLabels.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, wxString(), red));
        }
        sc.renderFrame();
        return s;
    }();
    return b;
}

// Argument: zoom (the view on the city's centre).
void BM_MarkerFrame(benchmark::State& state)
{
    Bench& b = TheBench();
    b.plotData.zoom = static_cast<int>(state.range(0));
    b.plotData.centreLat = -33.87;
    b.plotData.centreLon = 151.21;
    b.scene->renderFrame();
    for (auto _ : state) b.scene->renderFrame();
}
BENCHMARK(BM_MarkerFrame)->Arg(0)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
