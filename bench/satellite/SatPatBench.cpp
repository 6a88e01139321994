// Satellite pattern files: loading a pattern of 40 contours of 1,000 points
// each, written as the program writes patterns (CR line ends, points to
// eight decimals, a blank line and a level before each contour).
#include "SatPatList.h"
#include "BenchTemp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kContours = 40;
constexpr int kPoints = 1000;

const std::string& SampleFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = benchtemp::Path("40k.satpat");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fprintf(out, "Ku Band East Beam\r156.000,0.000,0.000,N\r//EIRP contours in dBW\r");
    for (int c = 0; c < kContours; ++c) {
        std::fprintf(out, "\r%.3f\r", 52.0 - 0.5 * c);
        const double r = 0.2 + 0.1 * c;
        for (int k = 0; k < kPoints; ++k) {
            const double a = 2.0 * M_PI * k / (kPoints - 1);
            std::fprintf(out, "%.8f,%.8f\r", r * std::cos(a), 0.7 * r * std::sin(a));
        }
    }
    std::fclose(out);
    return path;
}

void BM_LoadSatPat(benchmark::State& state)
{
    const std::string& path = SampleFile();
    for (auto _ : state) {
        SatPatList list;
        if (!list.LoadData(path))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.points.size());
    }
    state.SetItemsProcessed(state.iterations() * kContours * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadSatPat)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
