// What the map view keeps from frame to frame so that a redraw, a pan or a
// drag does not draw every record again: the world image of the last view,
// the reduced copies of the line layers, the layers drawn for the last frame
// (line layers, grid data, point markers) and the point markers' index.
// Private to the map view's drawing; tests reach it through
// FlatMapScene::frameCaches().
#pragma once

#include "LineOverlay.h"
#include "ReducedLines.h"

#include <GfxTexture.h>

#include <cstdint>
#include <memory>
#include <vector>

// The markers of one labels layer as one view scale draws them: the records
// that get a marker, in the layer's order, with their tints, and the same
// records sorted by tiles of 64 x 64 pixels at that scale, so that a frame
// visits only the tiles it shows.
struct MarkerIndex {
    struct Key {
        LayerStamp layer;
        bool labelAll = false;
        double pixelsPerDegree = 0.0;
        bool operator==(const Key&) const = default;
    };
    struct Marker {
        double lat, lon;
        gfx::Colour tint;
    };
    Key key;
    // In the layer's order; shared by the indexes of one layer at other scales.
    std::shared_ptr<const std::vector<Marker>> markers;
    // Tiles in row-major order of (latitude band, longitude column) from
    // the south-west; tileStart[t] .. tileStart[t + 1] in `order` are the
    // markers of tile t in layer order. Longitudes as the records hold them.
    double tileDegrees = 0.0, latOrigin = 0.0, lonOrigin = 0.0;
    int tileRows = 0, tileCols = 0;
    std::vector<uint32_t> tileStart;
    std::vector<uint32_t> order;

    // Builds the index of `layer` for `key` (one pass over the layer),
    // taking the markers of `sibling` (an index of the same layer state at
    // another scale) when given.
    void Build(const Plotbook& layer, const Key& key, const MarkerIndex* sibling);
    // Bytes held, the markers counted only when `withMarkers`.
    size_t Bytes(bool withMarkers) const;
};

struct FrameCaches {
    // The cleared frame with the world image, kept when two frames in a row
    // show the same view, for the frames that follow at that view.
    struct KeptBackground {
        struct Key {
            std::shared_ptr<gfx::Texture> texture;
            int texWidth = 0, texHeight = 0, imageWidth = 0, imageHeight = 0, zoom = 0;
            double centreLat = 0.0, centreLon = 0.0;
            float viewWidth = 0.0f, viewHeight = 0.0f;
            bool operator==(const Key&) const = default;
        };
        Key last;           // the view of the last frame over the world image
        bool kept = false;  // pixels hold the background of `last`
        std::vector<uint32_t> pixels;
    };
    KeptBackground keptBackground;
    // Reduced copies of the line layers (made at the first use).
    std::unique_ptr<LineLayerCache> lineCache;
    // The line layers of the last frame as drawn, for frames that only move
    // the view (made at the first use).
    std::unique_ptr<LineOverlayCache> lineOverlay;
    // A layer kept at each of the last few scales, so that zooming out and
    // back in again finds the layer of the scale it comes back to.
    struct LayersByScale {
        static constexpr size_t kScales = 2;
        LineOverlayCache slots[kScales];
        unsigned lastUse[kScales] = {};
        unsigned uses = 0;
        // The layer kept at `pixelsPerDegree`, else the one used longest ago.
        LineOverlayCache& For(double pixelsPerDegree);
        void Invalidate();
        // Layers drawn afresh, all scales together (for tests).
        unsigned Redraws() const;
    };
    // The grid data's cell markers and contour lines as last drawn.
    LayersByScale gridLayer;
    // The point list's markers as last drawn.
    LayersByScale markerLayer;
    // Indexes of the long labels layers' markers, by layer and scale; the
    // most recently used last.
    std::vector<MarkerIndex> markerIndexes;
    static constexpr size_t kMaxMarkerIndexes = 3;
    // The records of the long labels layers that get a text, so a frame
    // does not walk a million records without one.
    struct LabelIndex {
        LayerStamp layer;
        bool labelAll = false;
        std::vector<const MapPoint*> records;
    };
    std::vector<LabelIndex> labelIndexes;
    static constexpr size_t kMaxLabelIndexes = 4;
    // Markers drawn per window pixel by the last DrawMarkers calls.
    std::vector<uint32_t> markerSeen;
    uint32_t markerCall = 0;  // 0..255

    // Everything made from the layers and the grid forgotten.
    void Drop();
    // Bytes held by the kept layers and indexes (not the background).
    size_t KeptBytes() const;
};
