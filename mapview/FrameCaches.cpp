#include "FrameCaches.h"

#include "FlatMapScene.h"

#include <algorithm>
#include <cmath>

void MarkerIndex::Build(const Plotbook& layer, const Key& k, const MarkerIndex* sibling)
{
    key = k;
    order.clear();
    tileStart.clear();
    if (sibling && sibling->markers) {
        markers = sibling->markers;
    } else {
        // The records DrawMarkers marks; positions that are not finite are
        // never drawn.
        auto list = std::make_shared<std::vector<Marker>>();
        list->reserve(layer.size());
        wxColour lastColour;
        gfx::Colour tint = gfx::Colour::black();
        bool haveTint = false;
        for (const MapPoint& r : layer) {
            if (!(r.type == POINT_MARKED || (key.labelAll && !r.label.empty()))) continue;
            if (!std::isfinite(r.lat) || !std::isfinite(r.lon)) continue;
            if (!haveTint || (r.colour.GetRefData() != lastColour.GetRefData() && r.colour != lastColour)) {
                lastColour = r.colour;
                tint = OpaqueColour(r.colour);
                haveTint = true;
            }
            list->push_back({r.lat, r.lon, tint});
        }
        list->shrink_to_fit();
        markers = std::move(list);
    }
    const std::vector<Marker>& all = *markers;
    double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i == 0) {
            latMin = latMax = all[i].lat;
            lonMin = lonMax = all[i].lon;
        } else {
            latMin = std::min(latMin, all[i].lat);
            latMax = std::max(latMax, all[i].lat);
            lonMin = std::min(lonMin, all[i].lon);
            lonMax = std::max(lonMax, all[i].lon);
        }
    }
    // Tiles of 64 pixels, fewer and larger when the layer spreads so far
    // that there would be more tiles than markers.
    const double ppd = key.pixelsPerDegree > 0.0 && std::isfinite(key.pixelsPerDegree) ? key.pixelsPerDegree : 1.0;
    tileDegrees = 64.0 / ppd;
    latOrigin = latMin;
    lonOrigin = lonMin;
    const double limit = std::max<double>(1.0, static_cast<double>(all.size()));
    double rows = 1, cols = 1;
    for (;;) {
        rows = std::floor((latMax - latMin) / tileDegrees) + 1;
        cols = std::floor((lonMax - lonMin) / tileDegrees) + 1;
        if (std::isfinite(rows) && std::isfinite(cols) && rows * cols <= limit) break;
        tileDegrees *= 2.0;
    }
    tileRows = static_cast<int>(rows);
    tileCols = static_cast<int>(cols);
    const size_t tiles = static_cast<size_t>(tileRows) * static_cast<size_t>(tileCols);
    // Counting sort by tile: stable, so each tile keeps the layer's order.
    std::vector<uint32_t> tileOf(all.size());
    tileStart.assign(tiles + 1, 0u);
    for (size_t i = 0; i < all.size(); ++i) {
        const int r = std::min(tileRows - 1, static_cast<int>((all[i].lat - latOrigin) / tileDegrees));
        const int c = std::min(tileCols - 1, static_cast<int>((all[i].lon - lonOrigin) / tileDegrees));
        tileOf[i] = static_cast<uint32_t>(static_cast<size_t>(r) * static_cast<size_t>(tileCols) + static_cast<size_t>(c));
        ++tileStart[tileOf[i] + 1];
    }
    for (size_t t = 0; t < tiles; ++t) tileStart[t + 1] += tileStart[t];
    order.assign(all.size(), 0u);
    std::vector<uint32_t> next(tileStart.begin(), tileStart.end() - 1);
    for (size_t i = 0; i < all.size(); ++i) order[next[tileOf[i]]++] = static_cast<uint32_t>(i);
}

size_t MarkerIndex::Bytes(bool withMarkers) const
{
    return (withMarkers && markers ? markers->capacity() * sizeof(Marker) : 0) + order.capacity() * sizeof(uint32_t) +
           tileStart.capacity() * sizeof(uint32_t);
}

LineOverlayCache& FrameCaches::LayersByScale::For(double pixelsPerDegree)
{
    size_t pick = 0;
    bool found = false;
    for (size_t i = 0; i < kScales && !found; ++i)
        if (slots[i].overlay && slots[i].key.pixelsPerDegree == pixelsPerDegree) {
            pick = i;
            found = true;
        }
    if (!found)
        for (size_t i = 1; i < kScales; ++i)
            if (lastUse[i] < lastUse[pick]) pick = i;
    lastUse[pick] = ++uses;
    return slots[pick];
}

void FrameCaches::LayersByScale::Invalidate()
{
    for (LineOverlayCache& s : slots) s.valid = false;
}

unsigned FrameCaches::LayersByScale::Redraws() const
{
    unsigned n = 0;
    for (const LineOverlayCache& s : slots) n += s.redraws;
    return n;
}

void FrameCaches::Drop()
{
    if (lineCache) lineCache->Clear();
    if (lineOverlay) lineOverlay->valid = false;
    gridLayer.Invalidate();
    markerLayer.Invalidate();
    markerIndexes.clear();
    labelIndexes.clear();
}

size_t FrameCaches::KeptBytes() const
{
    size_t bytes = 0;
    auto layer = [&](const LineOverlayCache* oc) {
        if (oc && oc->overlay)
            bytes += static_cast<size_t>(oc->overlay->width()) * static_cast<size_t>(oc->overlay->height()) * 4u;
    };
    layer(lineOverlay.get());
    for (const LineOverlayCache& s : gridLayer.slots) layer(&s);
    for (const LineOverlayCache& s : markerLayer.slots) layer(&s);
    for (size_t i = 0; i < markerIndexes.size(); ++i) {
        // Markers shared with an index before this one are counted there.
        bool shared = false;
        for (size_t j = 0; j < i; ++j) shared = shared || markerIndexes[j].markers == markerIndexes[i].markers;
        bytes += markerIndexes[i].Bytes(!shared);
    }
    for (const LabelIndex& l : labelIndexes) bytes += l.records.capacity() * sizeof(const MapPoint*);
    bytes += markerSeen.capacity() * sizeof(uint32_t);
    return bytes;
}
