// What the map view keeps from frame to frame so that a redraw, a pan or a
// drag does not draw every record again: the world image of the last view,
// the reduced copies of the line layers, the layers drawn for the last frame
// (line layers, grid data, point markers) and the point markers' index.
// Private to the map view's drawing; tests reach it through
// FlatMapScene::frameCaches().
#pragma once

#include "KeptCache.h"
#include "LayerSnapshots.h"
#include "LineOverlay.h"
#include "MapPainter.h"
#include "ReducedLines.h"

#include <GfxTexture.h>

#include <atomic>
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
    // another scale) when given. Once `cancel` (when given) is set, looked
    // at every few thousand records, it stops: the index is then unusable.
    void Build(const PointSnapshot& layer, const Key& key, const MarkerIndex* sibling,
               const std::atomic<bool>* cancel = nullptr);
    // Bytes held, the markers counted only when `withMarkers`.
    size_t Bytes(bool withMarkers) const;
};

// The labelled records of one long labels layer, found once while the layer
// stays the same, with their positions sorted, so that a move of the view
// can tell at once whether any label changes sides of the centre.
struct LabelIndex {
    struct Key {
        LayerStamp layer;
        bool labelAll = false;
        bool operator==(const Key&) const = default;
    };
    // The layer's snapshot and its labelled records (indexes into it) in
    // the layer's order; shared with the workers that draw them, so a new
    // layer drawn costs no copy of a million records. Never null.
    std::shared_ptr<const PointSnapshot> points = std::make_shared<const PointSnapshot>();
    std::shared_ptr<const std::vector<uint32_t>> records = std::make_shared<const std::vector<uint32_t>>();
    std::vector<double> lats, lons;         // sorted; longitudes in [-180, 180)

    // The records of `layer` that have a label and are marked or circles
    // (any labelled record with labelAll). Once `cancel` (when given) is
    // set, looked at every few thousand records, it stops: the index is
    // then unusable.
    void Build(std::shared_ptr<const PointSnapshot> layer, bool labelAll, const std::atomic<bool>* cancel = nullptr);
    // Whether moving the view centre from (lat0, lon0) to (lat1, lon1)
    // (degrees, the move less than half a turn of longitude) leaves every
    // label on its side of the centre (above or below, left or right).
    bool SidesKept(double lat0, double lon0, double lat1, double lon1) const;
    size_t Bytes() const;
};

// Layers drawn once per scale and kept (see LineOverlayCache), by their key.
struct KeptLayers {
    // scales: how many scales of one state are kept; bytes: their budget.
    KeptLayers(size_t scales, size_t bytes);
    KeptCache<LineOverlayCache::Key, LineOverlayCache> cache;
    // Layers drawn afresh (for tests).
    unsigned redraws = 0;
    unsigned Redraws() const { return redraws; }
    size_t Bytes() const { return cache.Bytes(); }
    // Every kept layer drawn afresh at its next use, into the pixels it
    // holds: freeing them instead would hand tens of MB back to the system
    // and fault them in again, page by page, on the next frame.
    void Invalidate();
};

struct FrameCaches {
    FrameCaches();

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

    // Layers kept at each of the last few scales, so that zooming out and
    // back in again finds the layer of the scale it comes back to. A layer
    // of another state of the data, settings or window size replaces them.
    static constexpr size_t kKeptScales = 4;
    static constexpr size_t kKeptLayerBytes = size_t{256} << 20;  // each kind
    // The line layers as drawn.
    KeptLayers lineLayer;
    // The grid data's cell markers and contour lines as drawn.
    KeptLayers gridLayer;
    // The point list's markers as drawn.
    KeptLayers markerLayer;
    // The point list's labels as drawn.
    KeptLayers labelLayer;

    // Indexes of the long labels layers' markers, by layer and scale.
    static constexpr size_t kMaxMarkerIndexes = 3;
    KeptCache<MarkerIndex::Key, MarkerIndex> markerIndexes;
    // The labelled records of the long labels layers.
    static constexpr size_t kMaxLabelIndexes = 4;
    KeptCache<LabelIndex::Key, LabelIndex> labelIndexes;

    // The index of `layer`'s markers at `pixelsPerDegree`, made at the first
    // use (taking the markers from an index of the same layer at another
    // scale); indexes of an older state of the layer go.
    // With `cancel` (see MarkerIndex::Build) the index is unusable once it
    // is set.
    const MarkerIndex& MarkerIndexFor(const Plotbook& layer, bool labelAll, double pixelsPerDegree,
                                      const std::atomic<bool>* cancel = nullptr);
    const MarkerIndex& MarkerIndexFor(const PointSnapshot& layer, bool labelAll, double pixelsPerDegree,
                                      const std::atomic<bool>* cancel = nullptr);
    // The labelled records of `layer`, likewise.
    const LabelIndex& LabelIndexFor(const Plotbook& layer, bool labelAll);
    // The labelled records of `layer` when kept; null otherwise (nothing
    // is built).
    const LabelIndex* FindLabelIndex(const Plotbook& layer, bool labelAll);
    const LabelIndex* FindLabelIndex(const LabelIndex::Key& key);
    // Keeps `made`, built elsewhere for `key`, as LabelIndexFor would have.
    const LabelIndex& AdoptLabelIndex(const LabelIndex::Key& key, LabelIndex&& made);

    // The snapshots of the scene's data the workers draw from, made once
    // while the data stays the same (see LayerStamp): a layer changed in
    // place needs Drop().
    std::shared_ptr<const PointSnapshot> PointSnapshotFor(const Plotbook& layer);
    std::shared_ptr<const LinesSnapshot> LinesSnapshotFor(const LineLayer& layer);
    // The grid's snapshot shares its cells (no copy); new cells make a new one.
    std::shared_ptr<const GridSnapshot> GridSnapshotFor(const MapArrayPlus& grid);
    // Takes `made`, made elsewhere from `layer` as it is now, as its snapshot.
    void AdoptPointSnapshot(const Plotbook& layer, std::shared_ptr<const PointSnapshot> made);

    // Markers drawn per window pixel by the last DrawMarkers calls.
    MarkerScratch markerScratch;
    // Counts the label fonts made, so a kept labels layer knows its font.
    unsigned fontGeneration = 0;

    // The snapshots kept, with the state of the data they were made from.
    struct KeptPoints {
        LayerStamp source;
        std::shared_ptr<const PointSnapshot> snapshot;
    };
    std::vector<KeptPoints> pointSnapshots;  // a few layers
    struct KeptLines {
        LayerStamp source;
        std::shared_ptr<const LinesSnapshot> snapshot;
    };
    std::vector<KeptLines> linesSnapshots;
    const MapArrayPlus* gridSource = nullptr;
    LayerStamp gridContours;
    std::shared_ptr<const GridSnapshot> gridSnapshot;

    // Everything made from the layers and the grid forgotten (the kept
    // layers' pixel buffers stay, to be drawn into again).
    void Drop();
    // Drop, handing over what was made from the layers instead of freeing
    // it (hundreds of MB for a long list: to be freed elsewhere); null
    // when there was no memory to hand it over (then freed here).
    std::shared_ptr<const void> DropAndTake();
    // The same but for the snapshots: what was drawn or reduced for a scale.
    void DropDrawn();
    // Bytes held by the kept layers and indexes (not the background).
    size_t KeptBytes() const;
    // Records (points, line records, grid cells) in the snapshots kept.
    size_t SnapshotRecords() const;
};
