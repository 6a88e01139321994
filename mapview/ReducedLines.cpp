#include "ReducedLines.h"

#include "FlatMapScene.h"

#include <WorkerPool.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <thread>

#include <sys/mman.h>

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

size_t MappedBytes(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateVertexStorage(size_t bytes)
{
    if (bytes < kHugeStorageFrom) return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    // Mapped with a huge page's room to spare, then cut to the boundary.
    const size_t size = MappedBytes(bytes), spare = size + kHugePage;
    void* m = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    char* const base = static_cast<char*>(m);
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    char* const p = base + ((kHugePage - at % kHugePage) % kHugePage);
    if (p > base) munmap(base, static_cast<size_t>(p - base));
    if (p + size < base + spare) munmap(p + size, static_cast<size_t>(base + spare - (p + size)));
#ifdef MADV_HUGEPAGE
    // Where huge pages are off, or not to be had, the pages stay small.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

void FreeVertexStorage(void* p, size_t bytes) noexcept
{
    if (!p) return;
    if (bytes < kHugeStorageFrom)
        ::operator delete(p);
    else
        munmap(p, MappedBytes(bytes));
}

size_t ReducedLine::VertexCount() const
{
    size_t n = 0;
    for (const VertexChunk& c : chunks) n += c.size();
    return n;
}

std::vector<LineVertex> ReducedLine::Vertices() const
{
    std::vector<LineVertex> v;
    v.reserve(VertexCount());
    for (const VertexChunk& c : chunks) v.insert(v.end(), c.begin(), c.end());
    return v;
}

size_t ReducedLine::Bytes() const
{
    size_t n = chunks.capacity() * sizeof(VertexChunk) + blocks.capacity() * sizeof(Block);
    for (const VertexChunk& c : chunks) n += c.capacity() * sizeof(LineVertex);
    return n;
}

namespace {

// The blocks of chunks [first, last); `before` is the vertex before the
// first chunk's first (null for none).
void MakeBlocks(const ReducedLine& r, size_t first, size_t last, const LineVertex* before,
                std::vector<ReducedLine::Block>& out)
{
    for (size_t c = first; c < last; ++c) {
        const VertexChunk& v = r.chunks[c];
        for (size_t b = 0; b < v.size(); b += kReducedBlock) {
            ReducedLine::Block blk;
            blk.chunk = static_cast<uint32_t>(c);
            blk.begin = static_cast<uint32_t>(b);
            blk.end = static_cast<uint32_t>(std::min(v.size(), b + kReducedBlock));
            // The first segment starts at the vertex before.
            const LineVertex* prev = b > 0 ? &v[b - 1] : before;
            const LineVertex* from = (v[b].joined && prev) ? prev : &v[b];
            blk.fromLat = from->lat;
            blk.fromLon = from->lon;
            blk.latMin = blk.latMax = from->lat;
            blk.lonMin = blk.lonMax = from->lon;
            const LineVertex* last = from;
            for (size_t i = b; i < blk.end; ++i) {
                const LineVertex& p = v[i];
                // Longitudes beyond one turn of the world, or a segment that
                // crosses the seam, put the block's pieces at any longitude;
                // they stay between its latitudes.
                if (!(last->lon >= -180.0 && last->lon <= 180.0) || !(p.lon >= -180.0 && p.lon <= 180.0) ||
                    (p.joined && std::fabs(p.lon - last->lon) >= 180.0))
                    blk.anywhere = true;
                blk.latMin = std::min(blk.latMin, p.lat);
                blk.latMax = std::max(blk.latMax, p.lat);
                blk.lonMin = std::min(blk.lonMin, p.lon);
                blk.lonMax = std::max(blk.lonMax, p.lon);
                last = &p;
            }
            out.push_back(blk);
        }
        if (!v.empty()) before = &v.back();
    }
}

// A last chunk that holds less than a mapping's worth gives its huge page
// back: a part of a long line ends in one, and the page would be held whole
// as long as the copy.
void ShrinkLast(std::vector<VertexChunk>& chunks)
{
    if (chunks.empty()) return;
    VertexChunk& c = chunks.back();
    if (c.capacity() * sizeof(LineVertex) >= kHugeStorageFrom && c.size() * sizeof(LineVertex) < kHugeStorageFrom)
        c.shrink_to_fit();
}

// Hardware threads to share work with, 1..8.
unsigned SharingThreads(unsigned asked)
{
    const unsigned n = asked ? asked : std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 8u);
}

// The blocks of a whole line; a long one's chunks are shared between threads.
void MakeBlocks(ReducedLine& r, unsigned threads)
{
    r.blocks.clear();
    const size_t chunks = r.chunks.size();
    threads = std::min<size_t>(threads, chunks / 8 + 1);
    if (threads < 2) {
        r.blocks.reserve(r.VertexCount() / kReducedBlock + chunks);
        MakeBlocks(r, 0, chunks, nullptr, r.blocks);
        return;
    }
    std::vector<std::vector<ReducedLine::Block>> parts(threads);
    auto part = [&r, &parts, chunks, threads](unsigned t) {
        const size_t first = chunks * t / threads, last = chunks * (t + 1) / threads;
        // The vertex before: the last of the nearest chunk before that holds any.
        const LineVertex* before = nullptr;
        for (size_t c = first; c-- > 0;)
            if (!r.chunks[c].empty()) {
                before = &r.chunks[c].back();
                break;
            }
        MakeBlocks(r, first, last, before, parts[t]);
    };
    WorkerPool::Helpers().RunShared(static_cast<int>(threads), [&part](int t) { part(static_cast<unsigned>(t)); });
    size_t n = 0;
    for (const auto& p : parts) n += p.size();
    r.blocks.reserve(n);
    for (const auto& p : parts) r.blocks.insert(r.blocks.end(), p.begin(), p.end());
}

}  // namespace

// The greedy thinning of one run from an anchor keeps a cone of directions
// within which every vertex passed over lies within the tolerance of the
// segment from the anchor: a vertex is merged while the segment from the
// anchor to it passes within the tolerance of every vertex passed over.
//
// What the reducer does after it keeps a vertex as the anchor depends on
// that vertex and those after it only: the vertices kept are a chain in
// which each one fixes the next. A parted reduction uses that to join its
// parts (see PartedReduction).
LineReducer::LineReducer(double pixelsPerDegree, double tolerancePx)
    : k_(pixelsPerDegree),
      tol_(tolerancePx),
      reduce_(pixelsPerDegree > 0.0 && std::isfinite(pixelsPerDegree) && tolerancePx > 0.0)
{
}

void LineReducer::Keep(const LineVertex& v)
{
    if (out_.empty() || out_.back().size() == kReducedChunk) {
        out_.emplace_back();
        // A short line takes what it needs; a long one whole chunks.
        if (out_.size() > 1) out_.back().reserve(kReducedChunk);
    }
    VertexChunk& c = out_.back();
    // The first chunk grows to a whole one at most (the next doubling
    // would map a second huge page and touch a little of it).
    if (c.size() == c.capacity()) c.reserve(std::min(kReducedChunk, std::max<size_t>(16, 2 * c.size())));
    c.push_back(v);
}

void LineReducer::Anchor(const LineVertex& a, size_t at)
{
    Keep(a);
    if (keptNumbers_.size() < keepNumbersUpTo_) keptNumbers_.push_back(at);
    anchor_ = a;
    state_ = kAnchored;
}

void LineReducer::Extend(const LineVertex& v)
{
    const double dx = v.lon * k_ - ax_, dy = v.lat * k_ - ay_;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d <= tol_) return;
    if (!haveAxis_) {
        ux_ = dx / d;
        uy_ = dy / d;
        haveAxis_ = true;
    }
    Narrow(d, std::atan2(ux_ * dy - uy_ * dx, ux_ * dx + uy_ * dy));
}

void LineReducer::Narrow(double d, double t)
{
    maxD_ = std::max(maxD_, d);
    // tol / d is below asin(tol / d): the cone errs on the narrow side.
    const double half = tol_ / d;
    lo_ = std::max(lo_, t - half);
    hi_ = std::min(hi_, t + half);
    if (lo_ > hi_) empty_ = true;
}

void LineReducer::Add(const LineVertex& v)
{
    const size_t at = added_++;
    if (!reduce_) {
        Keep(v);
        if (keptNumbers_.size() < keepNumbersUpTo_) keptNumbers_.push_back(at);
        return;
    }
    if (state_ == kExtending) {
        // The run goes on from best_ while v keeps within the cone.
        bool take = v.joined && v.colour == colour_ && std::fabs(v.lon - best_.lon) < 180.0 &&
                    std::fabs(v.lon - anchor_.lon) < 90.0;
        // With the axis set, the distance and angle measured here are the
        // ones Extend would measure again.
        bool measured = false;
        double d = 0.0, t = 0.0;
        if (take && maxD_ > tol_) {
            const double dx = v.lon * k_ - ax_, dy = v.lat * k_ - ay_;
            d = std::sqrt(dx * dx + dy * dy);
            // Not short of the farthest one passed over, and inside the cone.
            if (d < maxD_ - tol_ || empty_) {
                take = false;
            } else {
                t = std::atan2(ux_ * dy - uy_ * dx, ux_ * dx + uy_ * dy);
                take = t >= lo_ && t <= hi_;
                measured = true;
            }
        }
        if (take) {
            best_ = v;
            if (!measured)
                Extend(v);
            else if (d > tol_)
                Narrow(d, t);
            return;
        }
        // best_ (the vertex added before v) stays and anchors what follows.
        Anchor(best_, at - 1);
    }
    if (state_ == kAnchored) {
        if (!v.joined || std::fabs(v.lon - anchor_.lon) >= 180.0) {
            Anchor(v, at);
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
    Anchor(v, at);
}

void LineReducer::Flush()
{
    if (state_ == kExtending) Keep(best_);
    state_ = kIdle;
}

ReducedLine LineReducer::Finish()
{
    Flush();
    ReducedLine r;
    // A short line's only chunk with the room it needs.
    if (out_.size() == 1 && out_[0].capacity() - out_[0].size() > out_[0].size() / 4) out_[0].shrink_to_fit();
    ShrinkLast(out_);
    r.chunks = std::move(out_);
    MakeBlocks(r, 1);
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

// ReduceLine of a layer in parts reduced at once, then joined. Part k's
// reducer starts at the part's first vertex and keeps a chain of vertices
// of its own. The reduction of the whole line (the joiner) reaches part k
// in some state of its own; it is fed the part's vertices until it keeps
// one that part k kept too: from that vertex on both do the same, so the
// joiner takes part k's later vertices and its state at the part's end as
// its own, and goes on to the next part. Joins meet within a few vertices
// kept; a part whose chain the joiner does not meet within the numbers it
// recorded is reduced again by the joiner, still exactly.
class PartedReduction {
public:
    PartedReduction(const LineLayer& layer, double pixelsPerDegree, double tolerancePx,
                    const std::atomic<bool>* cancel)
        : layer_(layer), k_(pixelsPerDegree), tol_(tolerancePx), cancel_(cancel)
    {
    }

    ReducedLine Run(size_t partNodes, unsigned threads)
    {
        const size_t nodes = layer_.NodeCount();
        for (size_t a = 0; a < nodes; a += partNodes) parts_.push_back(Part{a, std::min(nodes, a + partNodes), nullptr, 0});
        // The helper workers take parts, as does this thread; where none
        // is free, the parts are done here.
        WorkerPool::Helpers().RunShared(static_cast<int>(std::min<size_t>(threads, parts_.size())),
                                        [this](int) { TakeParts(); });
        if (failed_.load()) throw std::bad_alloc();
        if (Cancelled()) return ReducedLine();
        return Join(threads);
    }

private:
    // Numbers of a part's vertices kept that a join looks through.
    static constexpr size_t kJoinNumbers = size_t{1} << 16;
    // Layer entries walked at a time (their vertices are held meanwhile).
    static constexpr size_t kStride = 1024;

    struct Part {
        size_t first = 0, last = 0;  // layer entries
        std::unique_ptr<LineReducer> reducer;
        size_t vertices = 0;
    };

    bool Cancelled() const
    {
        return failed_.load(std::memory_order_relaxed) || (cancel_ && cancel_->load(std::memory_order_relaxed));
    }

    // Calls f(v) for the vertices of entries [first, last), in strides
    // between which the cancel is looked at; false when cancelled, or when
    // f returned false.
    // `stride` entries are walked first, then more at a time up to kStride
    // (a join mostly meets within the first few).
    template <typename F>
    bool Walk(size_t first, size_t last, std::vector<LineVertex>& buffer, F&& f, size_t stride = kStride) const
    {
        for (size_t a = first; a < last; a += stride, stride = std::min(kStride, 2 * stride)) {
            if (Cancelled()) return false;
            buffer.clear();
            layer_.VerticesOf(a, std::min(last, a + stride), buffer);
            for (const LineVertex& v : buffer)
                if (!f(v)) return false;
        }
        return true;
    }

    // Reduces parts until none are left. No memory for one ends every
    // thread's work: the caller hears of it.
    void TakeParts()
    {
        try {
            TakePartsOrThrow();
        } catch (const std::bad_alloc&) {
            failed_ = true;
        }
    }

    void TakePartsOrThrow()
    {
        std::vector<LineVertex> buffer;
        for (size_t p; (p = next_.fetch_add(1)) < parts_.size();) {
            Part& part = parts_[p];
            auto reducer = std::make_unique<LineReducer>(k_, tol_);
            reducer->keepNumbersUpTo_ = p > 0 ? kJoinNumbers : 0;
            LineReducer& r = *reducer;
            if (!Walk(part.first, part.last, buffer, [&r](const LineVertex& v) {
                    r.Add(v);
                    return true;
                }))
                return;
            part.vertices = r.added_;
            ShrinkLast(r.out_);
            part.reducer = std::move(reducer);
        }
    }

    ReducedLine Join(unsigned threads)
    {
        std::vector<VertexChunk> chunks;
        LineReducer joiner = std::move(*parts_[0].reducer);
        parts_[0].reducer.reset();
        size_t count = parts_[0].vertices;
        for (size_t k = 1; k < parts_.size(); ++k) count += parts_[k].vertices;
        std::vector<LineVertex> buffer;
        for (size_t k = 1; k < parts_.size(); ++k) {
            Part& part = parts_[k];
            const std::vector<size_t>& kept = part.reducer->keptNumbers_;
            size_t e = 0;
            bool met = false, hopeless = false;
            joiner.added_ = 0;
            joiner.keepNumbersUpTo_ = SIZE_MAX;
            joiner.keptNumbers_.clear();
            const bool whole = Walk(part.first, part.last, buffer, [&](const LineVertex& v) {
                joiner.Add(v);
                if (hopeless) return true;
                const size_t made = joiner.keptNumbers_.size();
                for (size_t q = 0; q < made; ++q) {
                    const size_t at = joiner.keptNumbers_[q];
                    if (at == SIZE_MAX) continue;  // the last vertex of the part before
                    while (e < kept.size() && kept[e] < at) ++e;
                    if (e == kept.size()) {
                        // Past every vertex recorded: the joiner does the rest of the part.
                        hopeless = true;
                        joiner.keepNumbersUpTo_ = 0;
                        break;
                    }
                    if (kept[e] == at) {
                        // The joiner keeps what the part kept from here on:
                        // what it kept after this vertex goes.
                        Drop(joiner.out_, made - 1 - q);
                        met = true;
                        return false;
                    }
                }
                joiner.keptNumbers_.clear();
                return true;
            }, 8);
            if (!whole && !met) return ReducedLine();  // cancelled
            if (met) {
                // Its vertices after the one met, and its state, follow.
                DropFirst(part.reducer->out_, e + 1);
                ShrinkLast(joiner.out_);
                for (VertexChunk& c : joiner.out_)
                    if (!c.empty()) chunks.push_back(std::move(c));
                joiner = std::move(*part.reducer);
            }
            part.reducer.reset();
        }
        joiner.Flush();
        ShrinkLast(joiner.out_);
        for (VertexChunk& c : joiner.out_)
            if (!c.empty()) chunks.push_back(std::move(c));
        ReducedLine r;
        r.chunks = std::move(chunks);
        r.sourceVertices = count;
        MakeBlocks(r, threads);
        return r;
    }

    // Removes the last n vertices of chunks.
    static void Drop(std::vector<VertexChunk>& chunks, size_t n)
    {
        while (n > 0 && !chunks.empty()) {
            VertexChunk& c = chunks.back();
            const size_t m = std::min(n, c.size());
            c.resize(c.size() - m);
            n -= m;
            if (c.empty()) chunks.pop_back();
        }
    }

    // Removes the first n vertices of chunks.
    static void DropFirst(std::vector<VertexChunk>& chunks, size_t n)
    {
        size_t whole = 0;
        while (whole < chunks.size() && n >= chunks[whole].size()) n -= chunks[whole++].size();
        chunks.erase(chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(whole));
        if (n > 0 && !chunks.empty()) chunks[0].erase(chunks[0].begin(), chunks[0].begin() + static_cast<std::ptrdiff_t>(n));
    }

    const LineLayer& layer_;
    const double k_, tol_;
    const std::atomic<bool>* cancel_;
    std::vector<Part> parts_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> failed_{false};
};

ReducedLine ReduceLine(const LineLayer& layer, double pixelsPerDegree, double tolerancePx,
                       const std::atomic<bool>* cancel, const ReduceSharing& sharing)
{
    const size_t nodes = layer.NodeCount();
    const unsigned threads = SharingThreads(sharing.threads);
    // Parts enough for each thread to take several (they differ in cost),
    // none so short that starting it costs more than it saves.
    constexpr size_t kLeastPart = 4096;
    const size_t partNodes = sharing.partNodes ? sharing.partNodes
                                               : std::max(kLeastPart, (nodes + 4 * threads - 1) / (4 * threads));
    if (threads >= 2 && nodes > partNodes) return PartedReduction(layer, pixelsPerDegree, tolerancePx, cancel).Run(partNodes, threads);
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    LineReducer reducer(pixelsPerDegree, tolerancePx);
    size_t count = 0;
    // In parts, between which the cancel is looked at.
    constexpr size_t kPart = 2048;
    std::vector<LineVertex> part;
    for (size_t a = 0; a < nodes && !cancelled(); a += kPart) {
        part.clear();
        layer.VerticesOf(a, std::min(nodes, a + kPart), part);
        for (const LineVertex& v : part) reducer.Add(v);
        count += part.size();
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

size_t BytesOf(const ReducedLine& r) { return r.Bytes(); }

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
            if (line->VertexCount() == line->sourceVertices && pixelsPerDegree > 0.0 &&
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
