/*
 * Keeps data made from the map's layers between frames, in three tiers. Snapshots copy or share a
 * layer's records under a LayerStamp; marker and label indexes are built from those snapshots;
 * drawn layers hold pixels. A request takes the layer's stamp, returns what is kept under it, or
 * else builds anew and lets go of what an older state of that layer left behind. Markers are
 * bucketed into tiles for one scale, while labels are kept as sorted coordinates for quick range
 * counts. Dropping works from the drawn tier down, and can hand the memory to the caller instead
 * of freeing it.
 */
#include "FrameCaches.h"

#include "FlatMapScene.h"

#include <MapArrayPlus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <new>

void MarkerIndex::Build(const PointSnapshot& layer, const Key& k, const MarkerIndex* sibling,
                        const std::atomic<bool>* cancel)
{
    size_t seen = 0;
    // The flag is loaded on every 4096th call, which keeps the check cheap inside the loops. The
    // count in `seen` runs on from the first loop into the second.
    auto cancelled = [&] { return cancel && (++seen & 4095u) == 0 && cancel->load(std::memory_order_relaxed); };
    key = k;
    order.clear();
    tileStart.clear();
    // The list does not depend on scale, so the sibling's is shared without a copy and the layer
    // is not read again. Only the tiles are worked out below.
    if (sibling && sibling->markers) {
        markers = sibling->markers;
    } else {
        // The records DrawMarkers marks; positions that are not finite are
        // never drawn.
        auto list = std::make_shared<std::vector<Marker>>();
        list->reserve(layer.records.size());
        for (const PointSnapshot::Record& r : layer.records) {
            if (cancelled()) return;
            // Marked records always pass. Other types pass only with labelAll and a label size
            // above zero.
            if (!(r.type == POINT_MARKED || (key.labelAll && r.labelSize > 0))) continue;
            // The bounds and the casts to int further down also rely on finite positions.
            if (!std::isfinite(r.lat) || !std::isfinite(r.lon)) continue;
            list->push_back({r.lat, r.lon, r.colour});
        }
        list->shrink_to_fit();
        markers = std::move(list);
    }
    const std::vector<Marker>& all = *markers;
    // With no markers these stay zero, which gives one empty tile rather than a special case.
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
    // At 32 pixels per degree a tile spans 2 degrees. A scale that is zero, negative or not finite
    // was replaced by 1, giving 64 degrees.
    tileDegrees = 64.0 / ppd;
    latOrigin = latMin;
    lonOrigin = lonMin;
    const double limit = std::max<double>(1.0, static_cast<double>(all.size()));
    double rows = 1, cols = 1;
    // Doubling shrinks the grid towards 1 x 1, which the limit of at least 1 accepts. With 10
    // markers spread over 10 x 10 degrees and 2 degree tiles, 6 x 6 = 36 is too many; at 4 degrees
    // 3 x 3 = 9 fits. This keeps tileStart no longer than the marker count plus one, and the
    // finite test rejects quotients that overflowed.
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
        if (cancelled()) return;
        // The offset from the origin is never negative, so the cast rounds down. The clamp keeps a
        // marker on the far edge inside the last row if the division rounds up.
        const int r = std::min(tileRows - 1, static_cast<int>((all[i].lat - latOrigin) / tileDegrees));
        const int c = std::min(tileCols - 1, static_cast<int>((all[i].lon - lonOrigin) / tileDegrees));
        tileOf[i] = static_cast<uint32_t>(static_cast<size_t>(r) * static_cast<size_t>(tileCols) + static_cast<size_t>(c));
        // Counts go one slot ahead so that the running sum below turns them into starts. Tiles
        // holding 2, 0 and 3 markers give 0, 2, 0, 3 here and 0, 2, 2, 5 after it; the empty tile
        // runs from 2 to 2.
        ++tileStart[tileOf[i] + 1];
    }
    for (size_t t = 0; t < tiles; ++t) tileStart[t + 1] += tileStart[t];
    order.assign(all.size(), 0u);
    // A write position per tile, copied without the final total. Advancing tileStart itself would
    // destroy the starts that readers need.
    std::vector<uint32_t> next(tileStart.begin(), tileStart.end() - 1);
    for (size_t i = 0; i < all.size(); ++i) order[next[tileOf[i]]++] = static_cast<uint32_t>(i);
}

size_t MarkerIndex::Bytes(bool withMarkers) const
{
    return (withMarkers && markers ? markers->capacity() * sizeof(Marker) : 0) + order.capacity() * sizeof(uint32_t) +
           tileStart.capacity() * sizeof(uint32_t);
}

namespace {

// A label size above zero is needed in every case. Circles are labelled even without labelAll,
// although MarkerIndex::Build gives them no marker then.
bool Labelled(const PointSnapshot::Record& r, bool labelAll)
{
    return r.labelSize > 0 && (labelAll || r.type == POINT_MARKED || r.type == POINT_CIRCLE);
}

// Wraps a longitude into [-180, 180). 190 becomes -170, -190 becomes 170, and 180 itself becomes
// -180. The correction for d < 0 is needed because fmod keeps the sign of its first argument.
double TurnIndex(double lon)
{
    const double d = std::fmod(lon + 180.0, 360.0);
    return (d < 0.0 ? d + 360.0 : d) - 180.0;
}

// Sorted values within [lo, hi].
size_t CountWithin(const std::vector<double>& sorted, double lo, double hi)
{
    // Both ends count. `lo` must not exceed `hi`, or the difference could turn negative and wrap
    // to a huge size.
    return static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), hi) -
                               std::lower_bound(sorted.begin(), sorted.end(), lo));
}

// Sorted longitudes in [-180, 180) on the arc from `from` eastward over
// `span` degrees (0..360), ends included.
size_t CountOnArc(const std::vector<double>& lons, double from, double span)
{
    const double a = TurnIndex(from), b = a + span;
    if (b < 180.0) return CountWithin(lons, a, b);
    // The arc crosses the seam and is counted in two pieces: from 170 over 20 degrees, these are
    // 170 to 180 and -180 to -170. The stored values stop short of 180, so nothing at the seam is
    // counted twice.
    return CountWithin(lons, a, 180.0) + CountWithin(lons, -180.0, b - 360.0);
}

}  // namespace

void LabelIndex::Build(std::shared_ptr<const PointSnapshot> layer, bool labelAll, const std::atomic<bool>* cancel)
{
    auto found = std::make_shared<std::vector<uint32_t>>();
    // `found` is the writable handle to the same vector that `records` exposes as const. A new
    // vector is made on each build, so workers still holding the previous one see no change.
    records = found;
    // `layer` must not be null, as it is dereferenced on the next line.
    points = std::move(layer);
    const std::vector<PointSnapshot::Record>& all = points->records;
    for (size_t i = 0; i < all.size(); ++i) {
        if (cancel && ((i + 1) & 4095) == 0 && cancel->load(std::memory_order_relaxed)) return;
        if (Labelled(all[i], labelAll)) found->push_back(static_cast<uint32_t>(i));
    }
    found->shrink_to_fit();
    lats.clear();
    lons.clear();
    lats.reserve(found->size());
    lons.reserve(found->size());
    for (uint32_t i : *found) {
        // The two lists are sorted separately below, so afterwards an entry no longer matches a
        // record or its partner in the other list. They serve for counting alone.
        lats.push_back(all[i].lat);
        lons.push_back(TurnIndex(all[i].lon));
    }
    // A sort cannot be interrupted once started, so the flag is looked at before each one.
    if (cancel && cancel->load()) return;
    std::sort(lats.begin(), lats.end());
    if (cancel && cancel->load()) return;
    std::sort(lons.begin(), lons.end());
}

bool LabelIndex::SidesKept(double lat0, double lon0, double lat1, double lon1) const
{
    // False is the cautious answer: it says that sides may have changed.
    if (!(std::isfinite(lat0) && std::isfinite(lon0) && std::isfinite(lat1) && std::isfinite(lon1))) return false;
    // A label exactly on the old or new latitude counts as crossed. Equal latitudes skip the test,
    // since otherwise a label level with the centre would report a change during a purely sideways
    // move.
    if (lat0 != lat1 && CountWithin(lats, std::min(lat0, lat1), std::max(lat0, lat1)) > 0) return false;
    const double d = std::fmod(lon1 - lon0 + 180.0, 360.0);
    // The shorter way round: from 170 to -170 gives 20, eastward across the seam, not -340.
    const double move = (d < 0.0 ? d + 360.0 : d) - 180.0;  // -180..180
    if (move == 0.0) return true;
    // CountOnArc runs eastward, so a westward move starts its arc at the new centre.
    const double from = move > 0.0 ? lon0 : lon1, span = std::fabs(move);
    // A label changes sides when its longitude passes the centre or the
    // seam opposite it.
    return CountOnArc(lons, from, span) == 0 && CountOnArc(lons, from + 180.0, span) == 0;
}

size_t LabelIndex::Bytes() const
{
    return records->capacity() * sizeof(uint32_t) + (lats.capacity() + lons.capacity()) * sizeof(double);
}

KeptLayers::KeptLayers(size_t scales, size_t bytes)
    : cache(
          scales, bytes,
          // Layers of another state of the data or the window go.
          [](const LineOverlayCache::Key& made, const LineOverlayCache::Key& old) {
              // Keys that agree on all of these but differ elsewhere do not displace each other,
              // which lets several scales of one state stay together.
              return !(made.layers == old.layers && made.widths == old.widths && made.settings == old.settings &&
                       made.cells == old.cells && made.texture == old.texture && made.viewWidth == old.viewWidth &&
                       made.viewHeight == old.viewHeight);
          },
          [](const LineOverlayCache& oc) {
              // Four bytes per pixel, so a 1920 x 1080 overlay counts as 8,294,400. An entry
              // without an overlay counts as nothing.
              return oc.overlay ? static_cast<size_t>(oc.overlay->width()) * static_cast<size_t>(oc.overlay->height()) * 4u
                                : size_t{0};
          },
          // A layer of a new state of the data is drawn into the pixels of
          // the one it replaces: freeing them instead would hand tens of MB
          // back to the system and fault them in again, page by page.
          [](LineOverlayCache& old, LineOverlayCache& made) { made.overlay = std::move(old.overlay); })
{
}

void KeptLayers::Invalidate()
{
    // The entries and their overlays remain, so Bytes() does not fall.
    for (auto& e : cache.Entries()) e.value.valid = false;
}

FrameCaches::FrameCaches()
    : lineLayer(kKeptScales, kKeptLayerBytes), gridLayer(kKeptScales, kKeptLayerBytes),
      markerLayer(kKeptScales, kKeptLayerBytes), labelLayer(kKeptScales, kKeptLayerBytes),
      markerIndexes(
          kMaxMarkerIndexes, SIZE_MAX,
          [](const MarkerIndex::Key& made, const MarkerIndex::Key& old) {
              // An older state of the same layer goes. Indexes with the same stamp at another
              // scale stay, and MarkerIndexFor depends on them to find a sibling.
              return old.layer.layer == made.layer.layer && !(old.layer == made.layer);
          },
          [](const MarkerIndex& m) { return m.Bytes(true); }),
      labelIndexes(
          kMaxLabelIndexes, SIZE_MAX,
          [](const LabelIndex::Key& made, const LabelIndex::Key& old) {
              return old.layer.layer == made.layer.layer && !(old.layer == made.layer);
          },
          [](const LabelIndex& l) { return l.Bytes(); })
{
}

const MarkerIndex& FrameCaches::MarkerIndexFor(const Plotbook& layer, bool labelAll, double pixelsPerDegree,
                                               const std::atomic<bool>* cancel)
{
    // The snapshot pointer lives until this call returns, which is enough: a MarkerIndex copies
    // the positions and tints it needs.
    return MarkerIndexFor(*PointSnapshotFor(layer), labelAll, pixelsPerDegree, cancel);
}

const MarkerIndex& FrameCaches::MarkerIndexFor(const PointSnapshot& layer, bool labelAll, double pixelsPerDegree,
                                               const std::atomic<bool>* cancel)
{
    const MarkerIndex::Key key{layer.stamp, labelAll, pixelsPerDegree};
    return markerIndexes.FindOrBuild(key, [&](MarkerIndex& made) {
        // The markers of the same layer at another scale are the same.
        const MarkerIndex* sibling = nullptr;
        for (const auto& e : markerIndexes.Entries())
            if (e.key.layer == key.layer && e.key.labelAll == key.labelAll) {
                sibling = &e.value;
                break;
            }
        made.Build(layer, key, sibling, cancel);
    });
}

const LabelIndex& FrameCaches::LabelIndexFor(const Plotbook& layer, bool labelAll)
{
    std::shared_ptr<const PointSnapshot> points = PointSnapshotFor(layer);
    const LabelIndex::Key key{points->stamp, labelAll};
    // The index shares ownership of the snapshot, so it stays usable after pointSnapshots lets go
    // of it.
    return labelIndexes.FindOrBuild(key, [&](LabelIndex& made) { made.Build(points, labelAll); });
}

const LabelIndex* FrameCaches::FindLabelIndex(const Plotbook& layer, bool labelAll)
{
    // No index is built, but the key needs the snapshot's stamp, so a layer without a kept
    // snapshot gets one here.
    return FindLabelIndex(LabelIndex::Key{PointSnapshotFor(layer)->stamp, labelAll});
}

const LabelIndex* FrameCaches::FindLabelIndex(const LabelIndex::Key& key) { return labelIndexes.Find(key); }

const LabelIndex& FrameCaches::AdoptLabelIndex(const LabelIndex::Key& key, LabelIndex&& made)
{
    return labelIndexes.FindOrBuild(key, [&](LabelIndex& into) { into = std::move(made); });
}

namespace {

// Snapshots of this many layers are kept (the scene has six labels layers).
constexpr size_t kKeptSnapshots = 6;

// The newest goes to the front and a seventh pushes out the last. Lookups do not reorder the list,
// so the one dropped is the earliest kept, not the least recently used.
template <typename Kept>
void KeepFirst(std::vector<Kept>& kept, Kept&& made)
{
    kept.insert(kept.begin(), std::move(made));
    if (kept.size() > kKeptSnapshots) kept.pop_back();
}

}  // namespace

std::shared_ptr<const PointSnapshot> FrameCaches::PointSnapshotFor(const Plotbook& layer)
{
    const LayerStamp source = LayerStamp::Of(layer);
    for (const KeptPoints& k : pointSnapshots)
        if (k.source == source) return k.snapshot;
    // This releases the cache's reference to the older states; a worker still drawing from one
    // keeps it alive through its own pointer.
    std::erase_if(pointSnapshots, [&](const KeptPoints& k) { return k.source.layer == source.layer; });
    std::shared_ptr<const PointSnapshot> made = PointSnapshot::Of(layer);
    KeepFirst(pointSnapshots, KeptPoints{source, made});
    return made;
}

void FrameCaches::AdoptPointSnapshot(const Plotbook& layer, std::shared_ptr<const PointSnapshot> made)
{
    // The stamp is taken now, so `made` must match the layer's present state or later lookups
    // would return stale records. A null `made` just forgets what was kept.
    const LayerStamp source = LayerStamp::Of(layer);
    std::erase_if(pointSnapshots, [&](const KeptPoints& k) { return k.source.layer == source.layer; });
    if (made) KeepFirst(pointSnapshots, KeptPoints{source, std::move(made)});
}

std::shared_ptr<const LinesSnapshot> FrameCaches::LinesSnapshotFor(const LineLayer& layer)
{
    const LayerStamp source = LayerStamp::Of(layer);
    for (const KeptLines& k : linesSnapshots)
        if (k.source == source) return k.snapshot;
    std::erase_if(linesSnapshots, [&](const KeptLines& k) { return k.source.layer == source.layer; });
    std::shared_ptr<const LinesSnapshot> made = LinesSnapshot::Of(layer);
    KeepFirst(linesSnapshots, KeptLines{source, made});
    return made;
}

// The snapshot is reused while the grid object, its cells, its dimensions and the stamp of its
// contours all match. A grid without data is compared as 0 x 0, whatever its rows and cols say.
std::shared_ptr<const GridSnapshot> FrameCaches::GridSnapshotFor(const MapArrayPlus& grid)
{
    // Changed cells are new cells (MapArray::CellsToWrite).
    if (!gridSnapshot || gridSource != &grid || gridSnapshot->cells != grid.ShareCells() ||
        gridSnapshot->rows != (grid.data ? grid.rows : 0) ||
        gridSnapshot->cols != (grid.data ? grid.cols : 0) || gridContours != LayerStamp::Of(grid.contours)) {
        gridSnapshot = GridSnapshot::Of(grid);
        gridSource = &grid;
        gridContours = LayerStamp::Of(grid.contours);
    }
    return gridSnapshot;
}

void FrameCaches::Drop()
{
    DropDrawn();
    pointSnapshots.clear();
    linesSnapshots.clear();
    gridSource = nullptr;
    // A null snapshot is enough to make GridSnapshotFor build again, so gridContours can keep its
    // old value.
    gridSnapshot.reset();
}

std::shared_ptr<const void> FrameCaches::DropAndTake()
{
    struct Taken {
        std::unique_ptr<LineLayerCache> lines;
        std::vector<KeptPoints> points;
        std::vector<KeptLines> linesSnapshots;
        std::shared_ptr<const GridSnapshot> grid;
        std::list<KeptCache<MarkerIndex::Key, MarkerIndex>::Entry> markerIndexes;
        std::list<KeptCache<LabelIndex::Key, LabelIndex>::Entry> labelIndexes;
    };
    std::shared_ptr<Taken> taken;
    try {
        // Allocated before anything is moved, so on failure all members are still in place for
        // Drop to free.
        taken = std::make_shared<Taken>();
    } catch (const std::bad_alloc&) {
        Drop();
        return nullptr;
    }
    // This leaves lineCache null, which DropDrawn allows for.
    taken->lines = std::move(lineCache);
    taken->points.swap(pointSnapshots);
    taken->linesSnapshots.swap(linesSnapshots);
    taken->grid = std::move(gridSnapshot);
    // Swapping the lists moves the entries out whole, without copying an index.
    taken->markerIndexes.swap(markerIndexes.Entries());
    taken->labelIndexes.swap(labelIndexes.Entries());
    // Still needed after the moves: it invalidates the four drawn layers, whose pixels stay here,
    // and resets the remaining state.
    Drop();
    // Converting to a pointer to const void keeps the deleter for Taken, so the last holder frees
    // everything correctly.
    return taken;
}

void FrameCaches::DropDrawn()
{
    if (lineCache) lineCache->Clear();
    lineLayer.Invalidate();
    gridLayer.Invalidate();
    markerLayer.Invalidate();
    labelLayer.Invalidate();
    markerIndexes.Clear();
    labelIndexes.Clear();
}

size_t FrameCaches::KeptBytes() const
{
    size_t bytes = lineLayer.Bytes() + gridLayer.Bytes() + markerLayer.Bytes() + labelLayer.Bytes();
    const auto& indexes = markerIndexes.Entries();
    for (auto i = indexes.begin(); i != indexes.end(); ++i) {
        // Markers shared with an index before this one are counted there.
        bool shared = false;
        // Looks back through the earlier entries, so a list shared by three scales is counted
        // once. The nested loop is short because at most kMaxMarkerIndexes entries are kept.
        for (auto j = indexes.begin(); j != i; ++j) shared = shared || j->value.markers == i->value.markers;
        bytes += i->value.Bytes(!shared);
    }
    bytes += labelIndexes.Bytes();
    bytes += markerScratch.seen.capacity() * sizeof(uint32_t);
    return bytes;
}

size_t FrameCaches::SnapshotRecords() const
{
    size_t n = 0;
    for (const KeptPoints& k : pointSnapshots) n += k.snapshot ? k.snapshot->records.size() : 0;
    for (const KeptLines& k : linesSnapshots) n += k.snapshot ? k.snapshot->lines.size() : 0;
    // A grid of 100 x 200 cells with 5 contours adds 20,005.
    if (gridSnapshot)
        n += static_cast<size_t>(gridSnapshot->rows) * static_cast<size_t>(gridSnapshot->cols) +
             gridSnapshot->contours.size();
    return n;
}
