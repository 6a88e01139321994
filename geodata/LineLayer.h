// A drawing layer of lines held compactly: the vertices a line layer is
// made of (lat/lon, an opaque packed colour), with runs cut by breaks, and
// geodesic joins kept as their two ends and a step count, the points
// between them made again whenever the layer is walked. A million source
// points joined along geodesics (some 100 million points drawn) take about
// 24 bytes each, not a point record per drawn point.
//
// The layer reads as the record list it stands for (see ForEachRecord):
// drawable vertices and single break records, never a break first and
// never two in a row when built with AddBreak.
#pragma once

#include <GfxTypes.h>

#include "ColourPalette.h"
#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Plotbook;
struct MapPoint;

// Latitudes of layer vertices at or beyond a pole are held this close to it
// (1e-6 degrees, about 0.1 m): web Mercator stays finite there.
constexpr double kLineLayerLatLimit = 89.999999;

// One drawable vertex of a line layer. lat and lon in degrees as the layer
// holds them (lon of any value; the view brings it near its centre).
struct LineVertex {
    double lat = 0.0, lon = 0.0;
    gfx::Colour colour;   // opaque; a segment takes its end's colour
    bool joined = false;  // a segment runs to it from the vertex before
};

// One record of a layer as a record list would hold it.
struct LineRecord {
    double lat = 0.0, lon = 0.0;  // degrees; unused for a break
    gfx::Colour colour;
    bool isBreak = false;
};

class LineLayer {
public:
    LineLayer() = default;
    // A copy holds the same records under a generation of its own. It
    // shares the stored entries with `other` (no memory, no time per
    // record) until either changes; both may then be read on any threads.
    LineLayer(const LineLayer& other);
    LineLayer& operator=(const LineLayer& other);
    // A move takes the records and their generation; the source is left empty.
    LineLayer(LineLayer&& other) noexcept;
    LineLayer& operator=(LineLayer&& other) noexcept;
    void swap(LineLayer& other) noexcept;

    // The file the layer was made from (no meaning to the drawing).
    wxString fileName;

    // ---- Building ----
    // Removes every record (and empties fileName).
    void Clear();
    void clear() { Clear(); }
    // Room for `nodes` more calls of the Add functions without reallocation.
    void Reserve(size_t nodes);
    // Appends a vertex at (lat, lon) degrees, joined by a straight segment to
    // the vertex before unless a break (or nothing) comes before it. With
    // holdInside the latitude is drawn held within +-kLineLayerLatLimit;
    // the value given is kept for the geodesic that may start at it. The
    // position must be finite (see AddRecord for any record).
    void AddVertex(double lat, double lon, gfx::Colour colour, bool holdInside = false);
    // Appends the WGS-84 geodesic from (lat1, lon1) to (lat2, lon2), degrees
    // (latitudes in [-90, 90], longitudes any value, best within +-180):
    // steps - 1 points equally spaced in distance (latitudes held inside the
    // poles, longitudes within +-180; a point that is not finite becomes a
    // break), then (lat2, lon2) held inside the poles; the start point is not
    // appended. steps of 0 or 1 append the end point only; more than 360
    // count as 360. Every point takes `colour`; an end that is not finite
    // appends a break instead. The points between are not stored: they are
    // computed (VincentyInverse and VincentyDirect of CWorld.h) each time the
    // layer is walked, bit for bit the same each time. Cheapest when the
    // start is the last vertex added, as given to AddVertex or AddGeodesic.
    void AddGeodesic(double lat1, double lon1, double lat2, double lon2, gfx::Colour colour, int steps);
    // Appends a break unless the layer is empty or ends in a break.
    void AddBreak();
    // Appends a record as a record list holds it: a POINT_BREAK record, a
    // latitude below -90 or a position that is not finite becomes a break
    // (one per record, even when doubled); a latitude that is not a number
    // in a record that is not a break is counted but not stored (it neither
    // draws nor lifts the pen). Any other record is a vertex (AddVertex) in
    // its colour made opaque (PackColour).
    void push_back(const MapPoint& record);
    // The records of a record list appended, as push_back takes them.
    void Append(const Plotbook& records);

    // ---- Reading ----
    // Records the layer stands for: vertices, breaks and the points between
    // the ends of geodesics, each counted once (records push_back passed
    // over included).
    size_t size() const { return records_; }
    bool empty() const { return records_ == 0; }
    // Stored entries (vertices and breaks that are not flags on a vertex).
    size_t NodeCount() const { return nodes_.size(); }
    // Heap bytes held by the stored entries.
    size_t Bytes() const { return nodes_.capacity() * sizeof(Node); }  // shared ones included
    // A number that names this layer's present contents: two layers, or one
    // layer before and after a change, never share one while both exist.
    // Never 0. Safe to call from several threads at once.
    uint64_t Generation() const;

    // Calls f(const LineRecord&) for every record in order, with the points
    // of each geodesic computed between its ends.
    template <typename F>
    void ForEachRecord(F&& f) const
    {
        ExpandRecords(0, nodes_.size(), f);
    }
    // Calls f(const LineRecord&) for the records of stored entry i alone, as
    // ForEachRecord gives them: walking the entries 0 .. NodeCount() - 1 one
    // by one gives every record, and a walk may stop or start again at any
    // entry.
    template <typename F>
    void ForEachRecordOfEntry(size_t i, F&& f) const
    {
        if (i < nodes_.size()) ExpandRecords(i, i + 1, f);
    }
    // Calls f(const LineVertex&) for every drawable vertex in order; a vertex
    // is joined when the record before it is a vertex.
    template <typename F>
    void ForEachVertex(F&& f) const
    {
        ForEachVertexIn(0, nodes_.size(), f);
    }
    // The drawable vertices of stored entries [first, last) appended to out
    // (joined as in the whole layer). Splits the walk of a long layer
    // between threads: ranges read the layer only.
    void VerticesOf(size_t first, size_t last, std::vector<LineVertex>& out) const;
    // Drawable vertices the layer stands for (no geodesic computed).
    size_t VertexCountOf(size_t first, size_t last) const;
    // Whether walking the layer computes points (it holds geodesic joins).
    bool HasGeodesics() const { return geodesics_ != 0; }
    // The records as a vector (for tests and small layers).
    std::vector<LineRecord> Records() const;
    // The records as point records: POINT_LINE vertices in their opaque
    // colour (no label, NO_ALTITUDE) and BREAK_LATLON break records.
    Plotbook ToPlotbook() const;

    // A record's colour as layers hold it: opaque, each channel through float
    // and back (the map view's drawing colour of a record).
    static gfx::Colour PackColour(PackedColour c);
    static gfx::Colour PackColour(unsigned char r, unsigned char g, unsigned char b);

private:
    // kOrigin: the start of the geodesic after it, not a record.
    enum Kind : uint8_t { kVertex = 0, kGeodesic = 1, kBreak = 2, kOrigin = 3 };
    enum Flag : uint8_t { kBreakAfter = 1, kHoldInside = 2 };
    struct Node {
        double lat, lon;     // as given (see kHoldInside)
        uint32_t argb;
        uint16_t steps;      // geodesic steps, 2..360; else 0
        uint8_t kind;
        uint8_t flags;
    };
    static_assert(sizeof(Node) == 24);

    // The stored entries, shared by copies. Entries once shared are never
    // changed: the first change after a copy (on either side) takes a copy
    // of its own. Readers on other threads may hold a copy of the layer
    // while its owner goes on building it.
    class NodeStore {
    public:
        NodeStore() = default;
        NodeStore(const NodeStore& other) : v_(other.Share()), shared_(v_ != nullptr) {}
        NodeStore& operator=(const NodeStore& other);
        NodeStore(NodeStore&& other) noexcept;
        NodeStore& operator=(NodeStore&& other) noexcept;
        void swap(NodeStore& other) noexcept;

        const std::vector<Node>& All() const { return v_ ? *v_ : Empty(); }
        size_t size() const { return v_ ? v_->size() : 0; }
        size_t capacity() const { return v_ ? v_->capacity() : 0; }
        const Node& operator[](size_t i) const { return (*v_)[i]; }
        const Node& back() const { return v_->back(); }
        // The entries to change, this layer's own.
        std::vector<Node>& Edit();
        void Release() noexcept;

    private:
        std::shared_ptr<std::vector<Node>> Share() const;
        static const std::vector<Node>& Empty();
        std::shared_ptr<std::vector<Node>> v_;
        // Set on both sides by a copy; an atomic since copies of one layer
        // may be made on several threads at once.
        mutable std::atomic<bool> shared_{false};
    };

    // Whether the record before node i is a vertex.
    bool JoinedAt(size_t i) const
    {
        if (i > 0 && nodes_[i - 1].kind == kOrigin) --i;
        return i > 0 && nodes_[i - 1].kind != kBreak && !(nodes_[i - 1].flags & kBreakAfter);
    }
    bool EndsInBreak() const { return !JoinedAt(nodes_.size()); }
    void Changed() { generation_.store(0, std::memory_order_relaxed); }
    static double Inside(double lat);
    // Points of the geodesic into node i (not its end), as AddGeodesic says.
    struct Step {
        double lat, lon;
        bool finite;
    };
    void GeodesicPoints(size_t i, std::vector<Step>& out) const;

    template <typename F>
    void ExpandRecords(size_t first, size_t last, F& f) const
    {
        // A computed point that is not finite is a break, never doubled.
        bool lastBreak = !JoinedAt(first);
        std::vector<Step> steps;
        const std::vector<Node>& nodes = nodes_.All();
        for (size_t i = first; i < last; ++i) {
            const Node& n = nodes[i];
            const gfx::Colour c(n.argb);
            if (n.kind == kOrigin) continue;
            if (n.kind == kBreak) {
                f(LineRecord{0.0, 0.0, gfx::Colour::white(), true});
                lastBreak = true;
                continue;
            }
            if (n.kind == kGeodesic) {
                GeodesicPoints(i, steps);
                for (const Step& s : steps) {
                    if (s.finite) {
                        f(LineRecord{s.lat, s.lon, c, false});
                        lastBreak = false;
                    } else if (!lastBreak) {
                        f(LineRecord{0.0, 0.0, gfx::Colour::white(), true});
                        lastBreak = true;
                    }
                }
            }
            f(LineRecord{(n.flags & kHoldInside) ? Inside(n.lat) : n.lat, n.lon, c, false});
            lastBreak = false;
            if (n.flags & kBreakAfter) {
                f(LineRecord{0.0, 0.0, gfx::Colour::white(), true});
                lastBreak = true;
            }
        }
    }
    template <typename F>
    void ForEachVertexIn(size_t first, size_t last, F& f) const
    {
        bool joined = JoinedAt(first);
        auto each = [&](const LineRecord& r) {
            if (r.isBreak) {
                joined = false;
                return;
            }
            f(LineVertex{r.lat, r.lon, r.colour, joined});
            joined = true;
        };
        ExpandRecords(first, last, each);
    }

    NodeStore nodes_;
    size_t records_ = 0;
    size_t geodesics_ = 0;
    mutable std::atomic<uint64_t> generation_{0};
};
