#include "ReducedLines.h"

#include "FlatMapScene.h"

#include <algorithm>
#include <cmath>

std::vector<LineVertex> FlattenLineLayer(const Plotbook& layer)
{
    std::vector<LineVertex> out;
    out.reserve(layer.size());
    bool penUp = true;
    // Records of one layer mostly share their colour's data: convert once
    // per change.
    wxColour lastColour;
    gfx::Colour packed = gfx::Colour::black();
    bool havePacked = false;
    for (const MapPoint& r : layer) {
        if (std::isnan(r.lat) && r.type != POINT_BREAK) continue;  // skipped; the run goes on past it
        const bool drawable = r.lat >= -90.0 && r.type != POINT_BREAK;
        if (drawable && std::isfinite(r.lat) && std::isfinite(r.lon)) {
            if (!havePacked || (r.colour.GetRefData() != lastColour.GetRefData() && r.colour != lastColour)) {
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

namespace {

// The greedy thinning of one run from an anchor: a cone of directions
// within which every vertex passed over lies within the tolerance of the
// segment from the anchor.
class Cone {
public:
    Cone(double ax, double ay, double tol) : ax_(ax), ay_(ay), tol_(tol) {}

    // Whether a segment from the anchor to (x, y) passes within the
    // tolerance of every vertex added so far.
    bool Accepts(double x, double y) const
    {
        if (maxD_ <= tol_) return true;  // all of them within the tolerance of the anchor
        const double dx = x - ax_, dy = y - ay_;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Not short of the farthest one passed over, and inside the cone.
        if (d < maxD_ - tol_ || empty_) return false;
        const double t = Angle(dx, dy);
        return t >= lo_ && t <= hi_;
    }

    // Narrows the cone to the directions that pass within the tolerance of (x, y).
    void Add(double x, double y)
    {
        const double dx = x - ax_, dy = y - ay_;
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
        const double t = Angle(dx, dy);
        lo_ = std::max(lo_, t - half);
        hi_ = std::min(hi_, t + half);
        if (lo_ > hi_) empty_ = true;
    }

private:
    // Direction relative to the first vertex beyond the tolerance, -pi..pi.
    double Angle(double dx, double dy) const
    {
        return std::atan2(ux_ * dy - uy_ * dx, ux_ * dx + uy_ * dy);
    }

    double ax_, ay_, tol_;
    double ux_ = 1.0, uy_ = 0.0;
    bool haveAxis_ = false;
    double lo_ = -10.0, hi_ = 10.0;
    double maxD_ = 0.0;
    bool empty_ = false;
};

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

ReducedLine ReduceLine(const std::vector<LineVertex>& flat, double pixelsPerDegree, double tolerancePx)
{
    ReducedLine out;
    const size_t n = flat.size();
    if (!(pixelsPerDegree > 0.0) || !std::isfinite(pixelsPerDegree) || !(tolerancePx > 0.0)) {
        out.vertices = flat;
        MakeBlocks(out);
        return out;
    }
    out.vertices.reserve(std::min<size_t>(n, 1024));
    const double k = pixelsPerDegree;
    size_t i = 0;
    while (i < n) {
        const LineVertex& a = flat[i];
        out.vertices.push_back(a);
        const size_t j = i + 1;
        if (j >= n || !flat[j].joined || std::fabs(flat[j].lon - a.lon) >= 180.0) {
            i = j;
            continue;
        }
        // a's own colour belongs to the segment before it: the vertices
        // merged after it must share the colour of the segment that stays.
        const gfx::Colour colour = flat[j].colour;
        Cone cone(a.lon * k, a.lat * k, tolerancePx);
        cone.Add(flat[j].lon * k, flat[j].lat * k);
        size_t best = j;
        for (size_t m = j + 1; m < n; ++m) {
            const LineVertex& p = flat[m];
            if (!p.joined || p.colour != colour || std::fabs(p.lon - flat[m - 1].lon) >= 180.0 ||
                std::fabs(p.lon - a.lon) >= 90.0)
                break;
            const double x = p.lon * k, y = p.lat * k;
            if (!cone.Accepts(x, y)) break;
            best = m;
            cone.Add(x, y);
        }
        i = best;
    }
    out.vertices.shrink_to_fit();
    MakeBlocks(out);
    return out;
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

const ReducedLine& LineLayerCache::Get(const Plotbook& layer, double pixelsPerDegree, ReducedLine& scratch)
{
    if (layer.size() < kMinCachedRecords) {
        scratch = ReduceLine(FlattenLineLayer(layer), pixelsPerDegree, kTolerancePx);
        return scratch;
    }
    auto it = entries_.begin();
    for (; it != entries_.end(); ++it)
        if (it->stamp.layer == &layer) break;
    if (it != entries_.end() && !(it->stamp == LayerStamp::Of(layer))) {
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        Entry e;
        e.stamp = LayerStamp::Of(layer);
        e.flat = FlattenLineLayer(layer);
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
            line = std::make_shared<const ReducedLine>(ReduceLine(e.flat, pixelsPerDegree, kTolerancePx));
            // Pixel distances only grow with the scale: what merged nothing
            // here merges nothing at any larger scale.
            if (line->vertices.size() == e.flat.size() && pixelsPerDegree > 0.0 && std::isfinite(pixelsPerDegree)) {
                e.whole = line;
                e.wholeFrom = pixelsPerDegree;
            }
        }
        e.scales.push_front(Scale{pixelsPerDegree, std::move(line)});
        if (e.scales.size() > kMaxScales) e.scales.pop_back();
    } else if (s != e.scales.begin()) {
        e.scales.splice(e.scales.begin(), e.scales, s);
    }
    return *e.scales.front().line;
}
