// Grids shaped like the files users load, shared by the tracing and the
// map-frame benchmarks.
#pragma once

#include <MapArrayPlus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// An empty grid of n x n nodes `step` degrees apart, its north-west node at
// (lat1, lon1).
inline void PlaceSquareGrid(MapArrayPlus& g, int n, double lat1, double lon1, double step)
{
    g.Clear();
    g.lat1 = lat1;
    g.lon1 = lon1;
    g.latStep = g.lonStep = step;
    g.lat2 = g.lat1 - (n - 1) * g.latStep;
    g.lon2 = g.lon1 + (n - 1) * g.lonStep;
    g.Create(n, n);
}

// The next of a xorshift sequence, uniform in [0, 1).
inline double NextUniform(std::uint64_t& s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
}

// Hills and a tilt over n x n nodes of 0.01 degrees (2000 x 2000 by
// default): a smooth field such as a model's pressure or height.
inline void MakeSmooth(MapArrayPlus& g, int n = 2000)
{
    PlaceSquareGrid(g, n, 40.0, 0.0, 0.01);
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            const double v = 100.0 * std::sin(c * 0.004 + 0.3) * std::cos(r * 0.0035) +
                             30.0 * std::exp(-((c - 1200.0) * (c - 1200.0) + (r - 700.0) * (r - 700.0)) / 2e5) +
                             0.01 * c;
            g.data[c][r] = v;
            g.maxValue = std::max(g.maxValue, v);
            g.minValue = std::min(g.minValue, v);
        }
}

// A 1500 x 1500 field of 0.1 degree cells over the Atlantic and its shores
// (75 N .. 74.9 S, 60 W .. 89.9 E), such as a surface temperature in
// degrees C: a fall from the equator to the poles, weather systems and
// small-scale roughness (so the contours wind as real ones do), with the
// cells of a land mask missing (GRID_NO_DATA) in one corner.
inline void MakeField1500(MapArrayPlus& g)
{
    const int n = 1500;
    PlaceSquareGrid(g, n, 75.0, -60.0, 0.1);
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            const double lat = g.lat1 - r * g.latStep, lon = g.lon1 + c * g.lonStep;
            const double noise = NextUniform(s) - 0.5;
            double v = 30.0 * std::cos(lat * 3.14159265358979 / 180.0) - 5.0 +
                       6.0 * std::sin(lon * 0.11 + lat * 0.05) * std::cos(lat * 0.13 - lon * 0.02) +
                       2.0 * std::sin(lon * 0.9) * std::sin(lat * 0.7) + 0.4 * noise;
            if (lat < -40.0 && lon > 60.0) v = GRID_NO_DATA;  // masked
            g.data[c][r] = v;
            if (v == GRID_NO_DATA) continue;
            g.maxValue = std::max(g.maxValue, v);
            g.minValue = std::min(g.minValue, v);
        }
}

// count levels over the data, starting half a step above the lowest value.
inline void SpreadLevels(MapArrayPlus& g, int count)
{
    const double step = (g.maxValue - g.minValue) / count;
    g.minContour = g.minValue + step / 2;
    g.maxContour = g.maxValue;
    g.contourStep = step;
}
