// Solutions per second of the geodesy: Vincenty inverse and direct on WGS-84
// (the map view densifies every line with them, a distance circle needs 361
// direct solutions), the spherical pair, and the antipodal fallback.
#include "CWorld.h"
#include "Plotbook.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct Pair { double lat1, lon1, lat2, lon2; };

// Deterministic spread of point pairs over the globe, short to long.
std::vector<Pair> MakePairs(size_t n)
{
    std::vector<Pair> pairs;
    unsigned long long seed = 12345;
    auto next = [&seed] {
        seed = (seed * 16807) % 2147483647;
        return static_cast<double>(seed) / 2147483647.0;
    };
    for (size_t i = 0; i < n; ++i)
        pairs.push_back({(2 * next() - 1) * 85, (2 * next() - 1) * 180, (2 * next() - 1) * 85, (2 * next() - 1) * 180});
    return pairs;
}

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = MakePairs(1024);
    return pairs;
}

void BM_VincentyInverse(benchmark::State& state)
{
    const auto& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 1023];
        double az, back, dist;
        VincentyInverse(p.lat1, p.lon1, p.lat2, p.lon2, az, back, dist);
        benchmark::DoNotOptimize(dist);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VincentyInverse);

void BM_VincentyInverseAntipodalFallback(benchmark::State& state)
{
    for (auto _ : state) {
        double az, back, dist;
        VincentyInverse(0, 0, 0.5, 179.7, az, back, dist);
        benchmark::DoNotOptimize(dist);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VincentyInverseAntipodalFallback);

void BM_VincentyDirect(benchmark::State& state)
{
    const auto& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 1023];
        double lat2, lon2, back;
        // azimuth from the longitude, distance up to about 19,000 km
        VincentyDirect(p.lat1, p.lon1, p.lon2 + 180.0, (p.lat2 + 90.0) * 105.0, lat2, lon2, back);
        benchmark::DoNotOptimize(lat2);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VincentyDirect);

// The points of geodesic joins between scattered points, about one a
// degree as the line layers make them: each point through VincentyDirect
// on its own (the peer), against the points of one join sharing one
// VincentyLine. Items: points made.
template <bool shared>
void GeodesicJoins(benchmark::State& state)
{
    const auto& pairs = Pairs();
    size_t i = 0, points = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 1023];
        double az, back, dist;
        VincentyInverse(p.lat1, p.lon1, p.lat2, p.lon2, az, back, dist);
        const int n = static_cast<int>(dist / 111.0) + 1;
        double sum = 0.0;
        if (shared) {
            const VincentyLine line(p.lat1, p.lon1, az);
            for (int k = 1; k < n; ++k) {
                double lat, lon;
                line.At(k * dist / n, lat, lon);
                sum += lat + lon;
            }
        } else {
            for (int k = 1; k < n; ++k) {
                double lat, lon, b;
                VincentyDirect(p.lat1, p.lon1, az, k * dist / n, lat, lon, b);
                sum += lat + lon;
            }
        }
        benchmark::DoNotOptimize(sum);
        points += static_cast<size_t>(n - 1);
    }
    state.SetItemsProcessed(static_cast<int64_t>(points));
}

void BM_GeodesicJoinPerPointDirect(benchmark::State& state) { GeodesicJoins<false>(state); }
BENCHMARK(BM_GeodesicJoinPerPointDirect);

void BM_GeodesicJoinSharedLine(benchmark::State& state) { GeodesicJoins<true>(state); }
BENCHMARK(BM_GeodesicJoinSharedLine);

void BM_GreatCircleInverse(benchmark::State& state)
{
    const auto& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 1023];
        double az, back, dist;
        GreatCircleInverse(p.lat1, p.lon1, p.lat2, p.lon2, az, back, dist);
        benchmark::DoNotOptimize(dist);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GreatCircleInverse);

void BM_GreatCircleDirect(benchmark::State& state)
{
    const auto& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 1023];
        double lat2, lon2, back;
        GreatCircleDirect(p.lat1, p.lon1, p.lon2 + 180.0, (p.lat2 + 90.0) * 105.0, lat2, lon2, back);
        benchmark::DoNotOptimize(lat2);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GreatCircleDirect);

void BM_DistanceCircle(benchmark::State& state)
{
    for (auto _ : state) {
        Plotbook list;
        list.AddCircle(-33.9, 151.2, 1000, wxColour(255, 0, 0), "Sydney", NO_ALTITUDE, ALTREF_SEA_LEVEL);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DistanceCircle);

} // namespace

BENCHMARK_MAIN();
