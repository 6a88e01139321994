#include "ReducedLines.h"

#include "FlatMapScene.h"

#include <ThreadPriority.h>

#include <algorithm>
#include <cmath>
#include <thread>

std::vector<LineVertex> FlattenLineLayer(const Plotbook& layer)
{
    std::vector<LineVertex> out;
    out.reserve(layer.size());
    bool penUp = true;
    // Records of one layer mostly share their colour: convert once per change.
    PackedColour lastColour;
    gfx::Colour packed = gfx::Colour::black();
    bool havePacked = false;
    for (const MapPoint& r : layer) {
        if (std::isnan(r.lat) && r.type != POINT_BREAK) continue;  // skipped; the run goes on past it
        const bool drawable = r.lat >= -90.0 && r.type != POINT_BREAK;
        if (drawable && std::isfinite(r.lat) && std::isfinite(r.lon)) {
            if (!havePacked || r.colour != lastColour) {
                lastColour = r.colour;
                packed = OpaqueColour(r.colour);
                havePacked = true;
            }
            LineVertex v;
            v.lat = r.lat;
            v.lon = r.lon;
            v.colour = packed;
            v.joined = !penUp;
            out.push_back(v);
            penUp = false;
        } else {
            // A point off the map ends its run: nothing is drawn to or from it.
            penUp = true;
        }
    }
    return out;
}

std::vector<LineVertex> FlattenLineLayer(const LineLayer& layer)
{
    std::vector<LineVertex> out;
    out.reserve(layer.VertexCountOf(0, layer.NodeCount()));
    layer.VerticesOf(0, layer.NodeCount(), out);
    return out;
}

namespace {

void MakeBlocks(ReducedLine& r)
{
    const std::vector<LineVertex>& v = r.vertices;
    for (size_t b = 0; b < v.size(); b += kReducedBlock) {
        ReducedLine::Block blk;
        blk.begin = b;
        blk.end = std::min(v.size(), b + kReducedBlock);
        // The first segment starts in the block before.
        const size_t from = (v[b].joined && b > 0) ? b - 1 : b;
        blk.latMin = blk.latMax = v[from].lat;
        blk.lonMin = blk.lonMax = v[from].lon;
        for (size_t i = from; i < blk.end; ++i) {
            const LineVertex& p = v[i];
            // Longitudes beyond one turn of the world, or a segment that
            // crosses the seam, put the block's pieces anywhere.
            if (!(p.lon >= -180.0 && p.lon <= 180.0) ||
                (i > from && p.joined && std::fabs(p.lon - v[i - 1].lon) >= 180.0)) {
                blk.anywhere = true;
                break;
            }
            blk.latMin = std::min(blk.latMin, p.lat);
            blk.latMax = std::max(blk.latMax, p.lat);
            blk.lonMin = std::min(blk.lonMin, p.lon);
            blk.lonMax = std::max(blk.lonMax, p.lon);
        }
        r.blocks.push_back(blk);
    }
}

}  // namespace

// The greedy thinning of one run from an anchor keeps a cone of directions
// within which every vertex passed over lies within the tolerance of the
// segment from the anchor: a vertex is merged while the segment from the
// anchor to it passes within the tolerance of every vertex passed over.
LineReducer::LineReducer(double pixelsPerDegree, double tolerancePx)
    : k_(pixelsPerDegree),
      tol_(tolerancePx),
      reduce_(pixelsPerDegree > 0.0 && std::isfinite(pixelsPerDegree) && tolerancePx > 0.0)
{
    out_.reserve(1024);
}

void LineReducer::Anchor(const LineVertex& a)
{
    out_.push_back(a);
    anchor_ = a;
    state_ = kAnchored;
}

void LineReducer::Extend(const LineVertex& v)
{
    const double dx = v.lon * k_ - ax_, dy = v.lat * k_ - ay_;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d <= tol_) return;
    maxD_ = std::max(maxD_, d);
    if (!haveAxis_) {
        ux_ = dx / d;
        uy_ = dy / d;
        haveAxis_ = true;
    }
    // tol / d is below asin(tol / d): the cone errs on the narrow side.
    const double half = tol_ / d;
    const double t = std::atan2(ux_ * dy - uy_ * dx, ux_ * dx + uy_ * dy);
    lo_ = std::max(lo_, t - half);
    hi_ = std::min(hi_, t + half);
    if (lo_ > hi_) empty_ = true;
}

void LineReducer::Add(const LineVertex& v)
{
    if (!reduce_) {
        out_.push_back(v);
        return;
    }
    if (state_ == kExtending) {
        // The run goes on from best_ while v keeps within the cone.
        bool take = v.joined && v.colour == colour_ && std::fabs(v.lon - best_.lon) < 180.0 &&
                    std::fabs(v.lon - anchor_.lon) < 90.0;
        if (take && maxD_ > tol_) {
            const double dx = v.lon * k_ - ax_, dy = v.lat * k_ - ay_;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Not short of the farthest one passed over, and inside the cone.
            if (d < maxD_ - tol_ || empty_) {
                take = false;
            } else {
                const double t = std::atan2(ux_ * dy - uy_ * dx, ux_ * dx + uy_ * dy);
                take = t >= lo_ && t <= hi_;
            }
        }
        if (take) {
            best_ = v;
            Extend(v);
            return;
        }
        // best_ stays and anchors what follows.
        Anchor(best_);
    }
    if (state_ == kAnchored) {
        if (!v.joined || std::fabs(v.lon - anchor_.lon) >= 180.0) {
            Anchor(v);
            return;
        }
        // a's own colour belongs to the segment before it: the vertices
        // merged after it must share the colour of the segment that stays.
        colour_ = v.colour;
        ax_ = anchor_.lon * k_;
        ay_ = anchor_.lat * k_;
        ux_ = 1.0;
        uy_ = 0.0;
        haveAxis_ = false;
        lo_ = -10.0;
        hi_ = 10.0;
        maxD_ = 0.0;
        empty_ = false;
        Extend(v);
        best_ = v;
        state_ = kExtending;
        return;
    }
    Anchor(v);
}

ReducedLine LineReducer::Finish()
{
    if (state_ == kExtending) out_.push_back(best_);
    state_ = kIdle;
    ReducedLine r;
    // A copy with the room it needs when much is left over.
    if (out_.capacity() - out_.size() > out_.size() / 4) out_.shrink_to_fit();
    r.vertices = std::move(out_);
    MakeBlocks(r);
    return r;
}

ReducedLine ReduceLine(const std::vector<LineVertex>& flat, double pixelsPerDegree, double tolerancePx)
{
    LineReducer reducer(pixelsPerDegree, tolerancePx);
    for (const LineVertex& v : flat) reducer.Add(v);
    ReducedLine r = reducer.Finish();
    r.sourceVertices = flat.size();
    return r;
}

ReducedLine ReduceLine(const LineLayer& layer, double pixelsPerDegree, double tolerancePx,
                       const std::atomic<bool>* cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    LineReducer reducer(pixelsPerDegree, tolerancePx);
    size_t count = 0;
    const size_t nodes = layer.NodeCount();
    const unsigned hw = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // Computing geodesic points is the cost: parts of the layer are computed
    // on several threads a round ahead of the reduction, which takes them
    // in order.
    constexpr size_t kPart = 2048;
    if (cancel && (!layer.HasGeodesics() || hw < 2 || nodes < 4 * kPart)) {
        // The same in parts, between which the cancel is looked at.
        std::vector<LineVertex> part;
        for (size_t a = 0; a < nodes && !cancelled(); a += kPart) {
            part.clear();
            layer.VerticesOf(a, std::min(nodes, a + kPart), part);
            for (const LineVertex& v : part) reducer.Add(v);
            count += part.size();
        }
    } else if (!layer.HasGeodesics() || hw < 2 || nodes < 4 * kPart) {
        layer.ForEachVertex([&](const LineVertex& v) {
            reducer.Add(v);
            ++count;
        });
    } else {
        // Two rounds of parts: one computed while the other is reduced.
        std::vector<std::vector<LineVertex>> parts[2] = {std::vector<std::vector<LineVertex>>(hw),
                                                         std::vector<std::vector<LineVertex>>(hw)};
        std::vector<std::thread> threads[2];
        const size_t round = hw * kPart;
        auto launch = [&](size_t first, int buf) {
            for (unsigned t = 0; t < hw; ++t) {
                const size_t a = std::min(nodes, first + t * kPart), b = std::min(nodes, a + kPart);
                std::vector<LineVertex>* out = &parts[buf][t];
                out->clear();
                if (a < b) threads[buf].emplace_back([&layer, out, a, b] {
                        LowerThisThreadPriority();
                        layer.VerticesOf(a, b, *out);
                    });
            }
        };
        int buf = 0;
        launch(0, buf);
        for (size_t first = 0; first < nodes; first += round) {
            for (std::thread& th : threads[buf]) th.join();
            threads[buf].clear();
            if (cancelled()) break;
            if (first + round < nodes) launch(first + round, 1 - buf);
            for (const std::vector<LineVertex>& p : parts[buf]) {
                for (const LineVertex& v : p) reducer.Add(v);
                count += p.size();
            }
            buf = 1 - buf;
        }
    }
    ReducedLine r = reducer.Finish();
    r.sourceVertices = count;
    return r;
}

LayerStamp LayerStamp::Of(const Plotbook& layer)
{
    LayerStamp s;
    s.layer = &layer;
    s.size = layer.size();
    if (layer.empty()) return s;
    s.front = &layer.front();
    s.back = &layer.back();
    s.frontLat = layer.front().lat;
    s.frontLon = layer.front().lon;
    s.backLat = layer.back().lat;
    s.backLon = layer.back().lon;
    return s;
}

LayerStamp LayerStamp::Of(const LineLayer& layer)
{
    LayerStamp s;
    s.layer = &layer;
    s.size = layer.size();
    s.generation = layer.Generation();
    return s;
}

const ReducedLine& LineLayerCache::Get(const LineLayer& layer, double pixelsPerDegree, ReducedLine& scratch,
                                       const std::atomic<bool>* cancel)
{
    if (layer.size() < kMinCachedRecords) {
        scratch = ReduceLine(layer, pixelsPerDegree, kTolerancePx, cancel);
        return scratch;
    }
    std::shared_ptr<const ReducedLine> made = GetShared(layer, pixelsPerDegree, cancel);
    if (!entries_.empty() && !entries_.front().scales.empty() && entries_.front().scales.front().line == made)
        return *made;
    // Cut short, not kept.
    scratch = *made;
    return scratch;
}

namespace {

size_t BytesOf(const ReducedLine& r)
{
    return r.vertices.capacity() * sizeof(LineVertex) + r.blocks.capacity() * sizeof(ReducedLine::Block);
}

}  // namespace

size_t LineLayerCache::Bytes() const
{
    size_t n = 0;
    for (const Entry& e : entries_) {
        bool wholeCounted = !e.whole;
        for (const Scale& s : e.scales) {
            n += BytesOf(*s.line);
            if (s.line == e.whole) wholeCounted = true;
        }
        if (!wholeCounted) n += BytesOf(*e.whole);
    }
    return n;
}

void LineLayerCache::Trim(size_t bytes)
{
    size_t held = Bytes();
    for (auto e = entries_.rbegin(); e != entries_.rend() && held > bytes; ++e) {
        while (!e->scales.empty() && held > bytes) {
            // A copy also held as `whole` frees nothing until that goes too.
            if (e->scales.back().line != e->whole) held -= std::min(held, BytesOf(*e->scales.back().line));
            e->scales.pop_back();
        }
        if (e->whole && held > bytes) {
            held -= std::min(held, BytesOf(*e->whole));
            e->whole.reset();
            e->wholeFrom = 0.0;
        }
    }
}

std::shared_ptr<const ReducedLine> LineLayerCache::GetShared(const LineLayer& layer, double pixelsPerDegree,
                                                             const std::atomic<bool>* cancel)
{
    if (layer.size() < kMinCachedRecords)
        return std::make_shared<const ReducedLine>(ReduceLine(layer, pixelsPerDegree, kTolerancePx, cancel));
    const LayerStamp stamp = LayerStamp::Of(layer);
    auto it = entries_.begin();
    for (; it != entries_.end(); ++it)
        if (it->stamp.layer == &layer) break;
    if (it != entries_.end() && !(it->stamp == stamp)) {
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        Entry e;
        e.stamp = stamp;
        entries_.push_front(std::move(e));
        if (entries_.size() > kMaxLayers) entries_.pop_back();
    } else if (it != entries_.begin()) {
        entries_.splice(entries_.begin(), entries_, it);
    }
    Entry& e = entries_.front();
    auto s = e.scales.begin();
    for (; s != e.scales.end(); ++s)
        if (s->pixelsPerDegree == pixelsPerDegree) break;
    if (s == e.scales.end()) {
        std::shared_ptr<const ReducedLine> line;
        if (e.whole && pixelsPerDegree >= e.wholeFrom) {
            line = e.whole;
        } else {
            // The copy of the scale used longest ago goes first: it is not
            // held while the new one is made.
            if (e.scales.size() >= kMaxScales) e.scales.pop_back();
            Trim(keptBytesBeforeBuild);
            line = std::make_shared<const ReducedLine>(ReduceLine(layer, pixelsPerDegree, kTolerancePx, cancel));
            if (cancel && cancel->load()) return line;
            // Pixel distances only grow with the scale: what merged nothing
            // here merges nothing at any larger scale.
            if (line->vertices.size() == line->sourceVertices && pixelsPerDegree > 0.0 &&
                std::isfinite(pixelsPerDegree)) {
                e.whole = line;
                e.wholeFrom = pixelsPerDegree;
            }
        }
        e.scales.push_front(Scale{pixelsPerDegree, std::move(line)});
        if (e.scales.size() > kMaxScales) e.scales.pop_back();
    } else if (s != e.scales.begin()) {
        e.scales.splice(e.scales.begin(), e.scales, s);
    }
    return e.scales.front().line;
}
