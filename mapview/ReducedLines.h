// Line layers as the map view draws them: a flat copy of a layer's drawable
// vertices, and reduced copies of it for one map scale, in which vertices
// that lie within a fraction of a pixel of the line already drawn are left
// out. The map view keeps them per layer and per scale, so a million-point
// track is walked and thinned once per zoom level, not once per frame.
#pragma once

#include <GfxTypes.h>
#include <LineLayer.h>
#include <Plotbook.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <vector>

// The drawable vertices of a layer in order: records with a latitude of -90
// or more that are not POINT_BREAK. After a POINT_BREAK, a latitude below
// -90 or a record with a coordinate that is not finite, the next vertex
// starts a new run (joined false); a record with a latitude that is not a
// number is passed over without lifting the pen.
std::vector<LineVertex> FlattenLineLayer(const Plotbook& layer);
// The drawable vertices of a lines layer in order (geodesics computed).
std::vector<LineVertex> FlattenLineLayer(const LineLayer& layer);

// The storage of a chunk of reduced vertices. A large one is mapped on its
// own, on a 2 MiB boundary, and the system is asked to back it with huge
// pages: every chunk is new memory, and a million-point line at the widest
// zoom keeps some 30 million vertices, whose first touch a page of 4 KiB at
// a time cost seconds of page faults. A small one comes from the heap.
void* AllocateVertexStorage(size_t bytes);
void FreeVertexStorage(void* p, size_t bytes) noexcept;
// Bytes from which a storage is mapped on its own.
constexpr size_t kHugeStorageFrom = size_t{1} << 20;
// The size of a huge page, and the alignment and rounding of a mapping.
constexpr size_t kHugePage = size_t{2} << 20;

template <typename T>
struct VertexAllocator {
    using value_type = T;
    VertexAllocator() = default;
    template <typename U>
    VertexAllocator(const VertexAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateVertexStorage(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeVertexStorage(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const VertexAllocator<U>&) const noexcept
    {
        return true;
    }
};

using VertexChunk = std::vector<LineVertex, VertexAllocator<LineVertex>>;

// A line reduced for one scale, in blocks that the view tests against the
// window before projecting any of their vertices. The vertices are held in
// chunks of at most kReducedChunk, so that a copy of tens of millions of
// vertices is never moved or doubled while it grows; a block lies in one
// chunk.
struct ReducedLine {
    struct Block {
        uint32_t chunk = 0;             // in `chunks`
        uint32_t begin = 0, end = 0;    // its vertices [begin, end)
        double latMin = 0.0, latMax = 0.0;
        double lonMin = 0.0, lonMax = 0.0;
        bool anywhere = false;          // no longitude bounds (the latitudes hold)
        // The vertex the first segment starts at, when the block's first
        // vertex is joined (it lies in the block or chunk before).
        double fromLat = 0.0, fromLon = 0.0;
    };
    std::vector<VertexChunk> chunks;    // the vertices in order
    std::vector<Block> blocks;          // bounds include the vertex a block's first segment starts at
    size_t sourceVertices = 0;          // vertices it was reduced from

    size_t VertexCount() const;
    // The vertices in order, as one vector (tests and small lines).
    std::vector<LineVertex> Vertices() const;
    // Heap bytes held.
    size_t Bytes() const;
};

// Vertices per block of a ReducedLine, and at most per chunk: whole blocks
// that fill one huge page.
constexpr size_t kReducedBlock = 256;
constexpr size_t kReducedChunk = kHugePage / sizeof(LineVertex) / kReducedBlock * kReducedBlock;

// Reduces `flat` for `pixelsPerDegree` (above 0; otherwise the copy is not
// reduced): within a run of one colour, a vertex is left out when it and the
// ones left out before it lie within toleranceX (pixels) of the straight
// segment drawn instead, measured with the equirectangular scale; the error
// is at most 1.5 times the tolerance. Runs, colours, first and last vertices
// of runs and segments 180 degrees or more apart in longitude (split at the
// seam when drawn) are kept; no merged segment spans 90 degrees of longitude
// or more. Vertices not left out keep their values exactly.
ReducedLine ReduceLine(const std::vector<LineVertex>& flat, double pixelsPerDegree, double tolerancePx);

// How ReduceLine of a layer shares its work (tests choose small parts).
struct ReduceSharing {
    unsigned threads = 0;          // 0: the hardware threads, at most 8
    size_t partNodes = 0;          // 0: the layer's entries in parts for every thread to take several
};

// ReduceLine of the layer's vertices, made as they are reduced (no flat
// copy of the layer is held). A long layer is cut into parts of its
// entries that the helper workers (WorkerPool::Helpers) and the caller
// compute and reduce at once, each from its first vertex; the parts are
// then joined exactly: the reduction of the whole line carries on into
// each next part until it keeps a vertex that the part kept too, from
// where on the two are the same. The result is always that of ReduceLine(FlattenLineLayer(layer)).
// When no thread can be made the caller does every part. Once `cancel`
// (when given) is set, looked at every few thousand vertices, it stops:
// the result is then unusable.
ReducedLine ReduceLine(const LineLayer& layer, double pixelsPerDegree, double tolerancePx,
                       const std::atomic<bool>* cancel = nullptr, const ReduceSharing& sharing = {});

// The reduction of ReduceLine fed one vertex at a time, in order.
class LineReducer {
public:
    // pixelsPerDegree not above 0 or not finite, or a tolerance not above
    // 0: every vertex is kept.
    LineReducer(double pixelsPerDegree, double tolerancePx);
    void Add(const LineVertex& v);
    // The reduced line with its blocks; the reducer is spent.
    ReducedLine Finish();

private:
    friend class PartedReduction;
    enum State { kIdle, kAnchored, kExtending };
    // Keeps `v`, the vertex added as number `at` (counted from the last
    // reset of added_).
    void Anchor(const LineVertex& v, size_t at);
    void Extend(const LineVertex& v);
    // Narrows the cone by a vertex d pixels from the anchor at angle t
    // from the axis.
    void Narrow(double d, double t);
    // Keeps the last vertex of a run being merged.
    void Flush();
    void Keep(const LineVertex& v);
    double k_, tol_;
    bool reduce_;
    State state_ = kIdle;
    LineVertex anchor_, best_;
    gfx::Colour colour_;
    // The cone of the run being merged (see ReducedLines.cpp).
    double ax_ = 0, ay_ = 0, ux_ = 1, uy_ = 0, lo_ = -10, hi_ = 10, maxD_ = 0;
    bool haveAxis_ = false, empty_ = false;
    std::vector<VertexChunk> out_;      // in chunks of kReducedChunk
    // For the joins of a parted reduction: vertices added, and the numbers
    // of the first keepNumbersUpTo_ vertices kept.
    size_t added_ = 0;
    size_t keepNumbersUpTo_ = 0;
    std::vector<size_t> keptNumbers_;
};

// What a view checks before it reuses anything made from a layer. A record
// list: its address, size, first and last records and their positions (an
// empty list has only its address and size 0). A lines layer: its address,
// size and generation (LineLayer::Generation), which changes with any change.
struct LayerStamp {
    const void* layer = nullptr;
    size_t size = 0;
    const MapPoint* front = nullptr;
    const MapPoint* back = nullptr;
    double frontLat = 0, frontLon = 0, backLat = 0, backLon = 0;
    uint64_t generation = 0;

    static LayerStamp Of(const Plotbook& layer);
    static LayerStamp Of(const LineLayer& layer);
    bool operator==(const LayerStamp&) const = default;
};

// Reduced copies of the lines layers a view draws. A layer is known by its
// address and checked against its generation before a copy is reused;
// Clear() forgets everything. Layers below kMinCachedRecords records are
// reduced afresh at each call and never kept.
class LineLayerCache {
public:
    static constexpr size_t kMinCachedRecords = 4096;
    // Most layers and scales kept; the oldest go first.
    static constexpr size_t kMaxLayers = 16;
    static constexpr size_t kMaxScales = 3;

    // The reduced copy of `layer` at `pixelsPerDegree`. The reference is
    // valid until the next call or Clear(); `scratch` holds the copy of an
    // uncached layer.
    // With `cancel` (see ReduceLine) the copy is unusable once it is set.
    const ReducedLine& Get(const LineLayer& layer, double pixelsPerDegree, ReducedLine& scratch,
                           const std::atomic<bool>* cancel = nullptr);
    // The same, shared: it stays valid for its holder whatever the cache
    // does later (a cache that outlives the jobs drawing from it). A copy
    // cut short by `cancel` is returned, unusable, and not kept.
    std::shared_ptr<const ReducedLine> GetShared(const LineLayer& layer, double pixelsPerDegree,
                                                 const std::atomic<bool>* cancel = nullptr);
    void Clear() { entries_.clear(); }
    // Bytes held by the kept copies.
    size_t Bytes() const;
    // Before a copy is made, the kept ones beyond this many bytes go, those
    // used longest ago first: a new zoom of a million-point line does not
    // hold the last zoom's copy (hundreds of MB) while it makes its own.
    static constexpr size_t kKeptBytesBeforeBuild = size_t{256} << 20;
    size_t keptBytesBeforeBuild = kKeptBytesBeforeBuild;
    size_t LayerCount() const { return entries_.size(); }

    // Tolerance of the reduction in pixels.
    static constexpr double kTolerancePx = 0.1;

private:
    // Drops kept copies, those used longest ago first, until at most `bytes` are held.
    void Trim(size_t bytes);

    struct Scale {
        double pixelsPerDegree;
        std::shared_ptr<const ReducedLine> line;
    };
    struct Entry {
        LayerStamp stamp;
        size_t vertices = 0;  // drawable vertices of the layer, once known
        std::list<Scale> scales;  // most recent first
        // A reduction that left every vertex in (contour pieces of two
        // points, sparse lines) leaves them all in at every larger scale
        // too: that copy is shared by those scales instead of made again.
        double wholeFrom = 0.0;  // smallest such scale; 0 for none yet
        std::shared_ptr<const ReducedLine> whole;
    };
    std::list<Entry> entries_;  // most recent first
};
