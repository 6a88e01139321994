// What the map view's scene tests share: a frame's pixels and grids filled
// from a formula.
#pragma once

#include "FlatMapScene.h"
#include "MapArrayPlus.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace scenetest {

// The presented frame's pixels (0xFFRRGGBB), row by row; empty before the
// first frame.
inline std::vector<uint32_t> Pixels(const FlatMapScene& scene)
{
    const gfx::FrameView f = scene.presentedFrame();
    std::vector<uint32_t> px;
    px.reserve(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) px.push_back(f.pixel(x, y));
    return px;
}

// Makes `grid` cols x rows cells of `step` degrees whose first cell is at
// (lat1, lon1) (rows go south, columns east), cell (c, r) holding
// value(c, r), with its smallest and largest values.
template <typename Value>
void FillGrid(MapArrayPlus& grid, int cols, int rows, double lat1, double lon1, double step, Value&& value)
{
    grid.Create(cols, rows);
    grid.lat1 = lat1;
    grid.lon1 = lon1;
    grid.latStep = grid.lonStep = step;
    grid.lat2 = lat1 - (rows - 1) * step;
    grid.lon2 = lon1 + (cols - 1) * step;
    // A grid filled again gets new cells while a snapshot shares its old ones.
    double** cells = grid.CellsToWrite();
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const double v = value(c, r);
            cells[c][r] = v;
            grid.minValue = std::min(grid.minValue, v);
            grid.maxValue = std::max(grid.maxValue, v);
        }
}

}  // namespace scenetest
