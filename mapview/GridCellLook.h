// Everything the grid data's cell markers are drawn from, besides the view:
// the cells, the settings read, the marker images. DrawGridData draws from
// it alone, and the kept grid layer takes it as its key, so the two cannot
// drift apart: a changed value draws the layer again.
#pragma once

#include <GfxTexture.h>
#include <GfxTypes.h>

#include <cstdint>
#include <memory>

class MapArrayPlus;
struct GridSnapshot;

struct GridCellLook {
    // The cells (data[col][row]): the grid's own, also for a kept layer,
    // whose snapshot (held here) keeps them alive and unchanged (a grid
    // changes cells it has shared by making new ones).
    std::shared_ptr<const GridSnapshot> snapshot;
    const double* const* data = nullptr;
    int rows = 0, cols = 0;
    double lat1 = 0.0, lon1 = 0.0, latStep = 0.0, lonStep = 0.0;  // degrees
    double minValue = 0.0, maxValue = 0.0;                         // of the valid cells
    double minContour = 0.0, maxContour = 0.0, contourStep = 0.0;  // levels; step 0: not set
    int brightness = 50;                                           // 0..100 of the colour scale
    float markerSize = 0.0f;
    bool arrows = false, showOutside = false;
    uint32_t arrowColour = 0;  // ARGB as drawn
    std::shared_ptr<gfx::Texture> arrowTexture, circleTexture;
    gfx::Vec2 arrowCentre, circleCentre;  // texels

    // The look of `grid` with the scene's marker images; an empty look
    // (no cells) for null.
    static GridCellLook Of(const MapArrayPlus* grid, const std::shared_ptr<gfx::Texture>& arrowTexture,
                           gfx::Vec2 arrowCentre, const std::shared_ptr<gfx::Texture>& circleTexture,
                           gfx::Vec2 circleCentre);
    bool HasCells() const { return data && rows > 0 && cols > 0; }
    bool operator==(const GridCellLook&) const = default;
};
