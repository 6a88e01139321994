// Layers of a frame (the line layers, grid data, point markers) drawn into
// a layer of their own and kept, so that a frame at the same scale, a whole
// number of pixels away (or any distance while the map is dragged), blends
// the kept layer instead of drawing a million segments or markers again.
#pragma once

#include "GridCellLook.h"
#include "ReducedLines.h"

#include <GfxOverlay.h>
#include <GfxTexture.h>

#include <memory>
#include <vector>

struct LineOverlayCache {
    // What was drawn: the layers in drawing order with their widths, the
    // scale and the window.
    struct Key {
        std::vector<LayerStamp> layers;
        std::vector<float> widths;
        std::vector<double> settings;  // whatever else the drawing reads
        GridCellLook cells;            // the grid's cell markers; empty for other layers
        std::shared_ptr<gfx::Texture> texture;  // the markers' image; null for other layers
        double pixelsPerDegree = 0.0;
        int viewWidth = 0, viewHeight = 0;
        bool operator==(const Key&) const = default;
    };

    std::unique_ptr<gfx::Overlay> overlay;
    Key key;
    bool valid = false;
    // The view centre it was drawn at, degrees.
    double centreLat = 0.0, centreLon = 0.0;
    // It holds one whole turn of longitude (the world is no wider than the
    // window) and repeats across the world band; otherwise it holds the
    // window and the pads.
    bool wholeTurn = false;
    // Pixels beyond the window on either side (padX 0 in a whole turn) and
    // above and below it.
    int padX = 0, padY = 0;
};
