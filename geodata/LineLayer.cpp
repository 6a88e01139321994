/*
 * Builds, copies and unpacks a compact store of drawn lines. The building methods append nodes to
 * a NodeStore, fold a break into a flag on the node before it where they can, and keep records_ in
 * step with what the nodes stand for. A change to the records zeroes the generation, and
 * Generation() draws a new number when next asked. Copies share one node vector until a side calls
 * Edit(), which clones it first. Reading goes through the header's expansion templates, which call
 * GeodesicPoints for the points a geodesic node stands for.
 */
#include "LineLayer.h"

#include "CWorld.h"
#include "Plotbook.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxGeodesicSteps = 360;

// Starts at 1 because a generation_ of 0 means that the contents have not been named yet.
std::atomic<uint64_t> nextGeneration{1};

bool Finite(double lat, double lon) { return std::isfinite(lat) && std::isfinite(lon); }

}  // namespace

// generation_ is left at its default of 0, so the copy gets a number of its own when first asked.
LineLayer::LineLayer(const LineLayer& other)
    : fileName(other.fileName), nodes_(other.nodes_), records_(other.records_), geodesics_(other.geodesics_)
{
}

LineLayer& LineLayer::operator=(const LineLayer& other)
{
    if (this != &other) {
        fileName = other.fileName;
        nodes_ = other.nodes_;
        records_ = other.records_;
        geodesics_ = other.geodesics_;
        Changed();
    }
    return *this;
}

LineLayer::LineLayer(LineLayer&& other) noexcept
    : fileName(std::move(other.fileName)),
      nodes_(std::move(other.nodes_)),
      records_(other.records_),
      geodesics_(other.geodesics_),
      generation_(other.generation_.load())
{
    other.nodes_.Release();
    other.records_ = 0;
    other.geodesics_ = 0;
    // The number went along with the records, so the emptied source must drop it, or two different
    // layers would answer to one generation.
    other.Changed();
}

LineLayer& LineLayer::operator=(LineLayer&& other) noexcept
{
    if (this != &other) {
        // After the swap tmp holds this layer's old contents and frees them at the end of the
        // block.
        LineLayer tmp(std::move(other));
        swap(tmp);
    }
    return *this;
}

void LineLayer::swap(LineLayer& other) noexcept
{
    fileName.swap(other.fileName);
    nodes_.swap(other.nodes_);
    std::swap(records_, other.records_);
    std::swap(geodesics_, other.geodesics_);
    const uint64_t g = generation_.load();
    generation_.store(other.generation_.load());
    other.generation_.store(g);
}

uint64_t LineLayer::Generation() const
{
    uint64_t g = generation_.load(std::memory_order_acquire);
    if (g != 0) return g;
    const uint64_t fresh = nextGeneration.fetch_add(1, std::memory_order_relaxed);
    // Threads may race to name the same contents. If they draw 7 and 8 and 7 is stored first, the
    // other exchange fails, loads 7 into g and returns that; 8 is never used.
    if (generation_.compare_exchange_strong(g, fresh, std::memory_order_acq_rel)) return fresh;
    return g;  // another thread named it first
}

LineLayer::NodeStore& LineLayer::NodeStore::operator=(const NodeStore& other)
{
    if (this != &other) {
        // Share() raises the flag on the source too. Without it the source's next Edit() would
        // write into entries this side still reads.
        v_ = other.Share();
        shared_.store(v_ != nullptr, std::memory_order_relaxed);
    }
    return *this;
}

LineLayer::NodeStore::NodeStore(NodeStore&& other) noexcept
    : v_(std::move(other.v_)), shared_(other.shared_.load(std::memory_order_relaxed))
{
    other.Release();
}

LineLayer::NodeStore& LineLayer::NodeStore::operator=(NodeStore&& other) noexcept
{
    if (this != &other) {
        v_ = std::move(other.v_);
        shared_.store(other.shared_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.Release();
    }
    return *this;
}

void LineLayer::NodeStore::swap(NodeStore& other) noexcept
{
    v_.swap(other.v_);
    const bool s = shared_.load(std::memory_order_relaxed);
    shared_.store(other.shared_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.shared_.store(s, std::memory_order_relaxed);
}

std::vector<LineLayer::Node>& LineLayer::NodeStore::Edit()
{
    if (!v_)
        v_ = std::make_shared<std::vector<Node>>();
    else if (shared_.load(std::memory_order_relaxed)) {
        // Only this side's flag is cleared. The other side keeps its own and clones once at its
        // next edit, even if nobody shares its entries by then.
        v_ = std::make_shared<std::vector<Node>>(*v_);
        shared_.store(false, std::memory_order_relaxed);
    }
    return *v_;
}

void LineLayer::NodeStore::Release() noexcept
{
    v_.reset();
    shared_.store(false, std::memory_order_relaxed);
}

std::shared_ptr<std::vector<LineLayer::Node>> LineLayer::NodeStore::Share() const
{
    if (v_) shared_.store(true, std::memory_order_relaxed);
    return v_;
}

const std::vector<LineLayer::Node>& LineLayer::NodeStore::Empty()
{
    static const std::vector<Node> empty;
    return empty;
}

void LineLayer::Clear()
{
    nodes_.Release();
    records_ = 0;
    geodesics_ = 0;
    fileName.clear();
    Changed();
}

void LineLayer::Reserve(size_t nodes)
{
    nodes_.Edit().reserve(nodes_.size() + nodes);
}

double LineLayer::Inside(double lat)
{
    return std::clamp(lat, -kLineLayerLatLimit, kLineLayerLatLimit);
}

void LineLayer::AddVertex(double lat, double lon, gfx::Colour colour, bool holdInside)
{
    // The latitude is stored unclamped: a pole given as 90 must still compare equal to lat1 when
    // AddGeodesic looks for its start, though with holdInside it is drawn at 89.999999.
    nodes_.Edit().push_back(Node{lat, lon, colour.argb, 0, kVertex, static_cast<uint8_t>(holdInside ? kHoldInside : 0)});
    ++records_;
    Changed();
}

void LineLayer::AddGeodesic(double lat1, double lon1, double lat2, double lon2, gfx::Colour colour, int steps)
{
    if (!Finite(lat2, lon2)) {
        AddBreak();
        return;
    }
    const int n = std::min(steps, kMaxGeodesicSteps);
    // Zero and negative steps end up here too; the start point is then not used at all.
    if (n <= 1) {
        AddVertex(lat2, lon2, colour, true);
        return;
    }
    // The start is the last vertex as given, or a node of its own.
    const bool fromLast = !EndsInBreak() && nodes_.back().lat == lat1 && nodes_.back().lon == lon1;
    // GeodesicPoints takes its start from the node just before the geodesic. JoinedAt looks past
    // an origin node, so the join still depends on the record before it.
    if (!fromLast) nodes_.Edit().push_back(Node{lat1, lon1, 0, 0, kOrigin, 0});
    nodes_.Edit().push_back(Node{lat2, lon2, colour.argb, static_cast<uint16_t>(n), kGeodesic, kHoldInside});
    // With 10 steps this counts 9 computed points and the end; an origin node is not a record.
    records_ += static_cast<size_t>(n);
    ++geodesics_;
    Changed();
}

void LineLayer::AddBreak()
{
    // An empty layer counts as ending in a break, so back() below has a node to flag.
    if (EndsInBreak()) return;
    nodes_.Edit().back().flags |= kBreakAfter;
    ++records_;
    Changed();
}

void LineLayer::push_back(const MapPoint& r)
{
    Changed();
    ++records_;
    if (r.type != POINT_BREAK && std::isnan(r.lat)) return;
    if (r.type == POINT_BREAK || !(r.lat >= -90.0) || !Finite(r.lat, r.lon)) {
        // A flag holds one break only. After a vertex, two break records in a row become a flag
        // and then a kBreak node, so doubled breaks survive.
        if (!EndsInBreak())
            nodes_.Edit().back().flags |= kBreakAfter;
        else
            nodes_.Edit().push_back(Node{0.0, 0.0, gfx::Colour::white().argb, 0, kBreak, 0});
        return;
    }
    // AddVertex counts the record itself, so the count made above is taken back.
    --records_;
    AddVertex(r.lat, r.lon, PackColour(r.colour));
}

void LineLayer::Append(const Plotbook& records)
{
    for (const MapPoint& r : records) push_back(r);
}

void LineLayer::GeodesicPoints(size_t i, std::vector<Step>& out) const
{
    out.clear();
    const Node& a = nodes_[i - 1];
    const Node& b = nodes_[i];
    double azimuth = 0.0, backAzimuth = 0.0, distance = 0.0;
    VincentyInverse(a.lat, a.lon, b.lat, b.lon, azimuth, backAzimuth, distance);
    const int n = b.steps;
    const VincentyLine line(a.lat, a.lon, azimuth);
    for (int k = 1; k < n; ++k) {
        double lat = 0.0, lon = 0.0;
        // With 4 steps over 1000 m the points lie at 250, 500 and 750 m. The end is left to the
        // node itself, which keeps it exactly as given.
        line.At(k * distance / n, lat, lon);
        out.push_back(Step{Inside(lat), lon, Finite(lat, lon)});
    }
}

void LineLayer::VerticesOf(size_t first, size_t last, std::vector<LineVertex>& out) const
{
    auto add = [&out](const LineVertex& v) { out.push_back(v); };
    ForEachVertexIn(first, std::min(last, nodes_.size()), add);
}

size_t LineLayer::VertexCountOf(size_t first, size_t last) const
{
    // A geodesic counts its full step number, so the result is an upper bound when some computed
    // points turn out not finite and become breaks.
    size_t n = 0;
    for (size_t i = first; i < last && i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        if (node.kind == kVertex)
            ++n;
        else if (node.kind == kGeodesic)
            n += node.steps;
    }
    return n;
}

std::vector<LineRecord> LineLayer::Records() const
{
    std::vector<LineRecord> out;
    ForEachRecord([&out](const LineRecord& r) { out.push_back(r); });
    return out;
}

Plotbook LineLayer::ToPlotbook() const
{
    Plotbook out;
    ForEachRecord([&out](const LineRecord& r) {
        if (r.isBreak)
            out.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK, wxString(), PALETTE_WHITE));
        else
            out.push_back(MapPoint(r.lat, r.lon, NO_ALTITUDE, POINT_LINE, wxString(),
                                   PackedColour(r.colour.r(), r.colour.g(), r.colour.b())));
    });
    out.fileName = fileName;
    return out;
}

gfx::Colour LineLayer::PackColour(unsigned char r, unsigned char g, unsigned char b)
{
    // gfx::Colour::fromFloats of the channels over 255, without linking the
    // drawing library here.
    auto channel = [](unsigned char v) {
        const float c = v / 255.0f;
        if (!(c > 0.0f)) return 0u;
        if (c >= 1.0f) return 255u;
        return static_cast<unsigned>(c * 255.0f + 0.5f);
    };
    return gfx::Colour::fromArgb(255, channel(r), channel(g), channel(b));
}

gfx::Colour LineLayer::PackColour(PackedColour c)
{
    return PackColour(c.Red(), c.Green(), c.Blue());
}
