// Line layers drawn from copies reduced for the map's scale: the reduction
// itself against the records it came from, the cache of reduced copies, and
// whole frames drawn both ways compared pixel by pixel; the line layers and
// the world image kept between frames, compared with frames drawn afresh.
#include "MapViewTestSupport.h"
#include "ReferenceScene.h"
#include "SceneTestData.h"

#include <BackgroundThread.h>
#include <FlatMapScene.h>
#include <FrameCaches.h>
#include <MapArrayPlus.h>
#include <ReducedLines.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

MapPoint Rec(double lat, double lon, const wxColour& colour = *wxWHITE, MapPointType type = POINT_LINE)
{
    return MapPoint(lat, lon, NO_ALTITUDE, type, wxString(), colour);
}

MapPoint Break() { return MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK); }

// Distance in pixels from (x, y) to the segment a-b.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Every flat vertex lies within `limit` pixels of the reduced segment that
// replaces it, and the reduced vertices are flat vertices in their order.
void ExpectWithin(const std::vector<LineVertex>& flat, const ReducedLine& reduced, double ppd, double limit,
                  const std::string& what)
{
    const std::vector<LineVertex> kept = reduced.Vertices();
    size_t k = 0;  // index into kept of the vertex at or after flat[i]
    for (size_t i = 0; i < flat.size(); ++i) {
        ASSERT_LT(k, kept.size()) << what;
        const LineVertex& v = kept[k];
        if (v.lat == flat[i].lat && v.lon == flat[i].lon && v.joined == flat[i].joined) {
            EXPECT_EQ(v.colour, flat[i].colour) << what << " vertex " << i;
            ++k;
            continue;
        }
        // Left out: lies between kept[k - 1] and kept[k].
        ASSERT_GT(k, 0u) << what;
        ASSERT_TRUE(flat[i].joined) << what << " a run's first vertex was left out at " << i;
        const LineVertex& a = kept[k - 1];
        EXPECT_EQ(flat[i].colour, v.colour) << what << " vertex " << i;
        const double d = SegmentDistance(flat[i].lon * ppd, flat[i].lat * ppd, a.lon * ppd, a.lat * ppd,
                                         v.lon * ppd, v.lat * ppd);
        EXPECT_LE(d, limit) << what << " vertex " << i;
    }
    EXPECT_EQ(k, kept.size()) << what;
}

// The blocks cover the vertices of each chunk in order, each block starting
// from the vertex before it when its first vertex is joined.
void ExpectBlocksCover(const ReducedLine& r, const std::string& what)
{
    const std::vector<LineVertex> all = r.Vertices();
    size_t chunk = 0, next = 0, seen = 0;
    for (const ReducedLine::Block& b : r.blocks) {
        ASSERT_LT(b.chunk, r.chunks.size()) << what;
        if (b.chunk != chunk) {
            ASSERT_GT(b.chunk, chunk) << what;
            EXPECT_EQ(next, r.chunks[chunk].size()) << what;
            for (size_t c = chunk + 1; c < b.chunk; ++c) EXPECT_TRUE(r.chunks[c].empty()) << what;
            chunk = b.chunk;
            next = 0;
        }
        EXPECT_EQ(b.begin, next) << what;
        EXPECT_GT(b.end, b.begin) << what;
        const LineVertex& first = r.chunks[b.chunk][b.begin];
        const LineVertex& from = first.joined && seen > 0 ? all[seen - 1] : first;
        EXPECT_TRUE(b.fromLat == from.lat && b.fromLon == from.lon) << what << " block at " << seen;
        seen += b.end - b.begin;
        next = b.end;
    }
    EXPECT_EQ(seen, all.size()) << what;
    // No chunk takes more than the huge page it was given, and none holds
    // one for less than a mapping's worth of vertices.
    for (const VertexChunk& c : r.chunks) {
        EXPECT_LE(c.capacity(), kReducedChunk) << what;
        EXPECT_TRUE(c.capacity() * sizeof(LineVertex) < kHugeStorageFrom ||
                    c.size() * sizeof(LineVertex) >= kHugeStorageFrom)
            << what << ": " << c.size() << " vertices in room for " << c.capacity();
    }
}

// Both reductions keep the same vertices, bit for bit, in the same blocks.
void ExpectSameReduction(const ReducedLine& a, const ReducedLine& b, const std::string& what)
{
    const std::vector<LineVertex> p = a.Vertices(), q = b.Vertices();
    ASSERT_EQ(p.size(), q.size()) << what;
    for (size_t i = 0; i < p.size(); ++i)
        ASSERT_TRUE(p[i].lat == q[i].lat && p[i].lon == q[i].lon && p[i].colour == q[i].colour &&
                    p[i].joined == q[i].joined)
            << what << " vertex " << i;
    EXPECT_EQ(a.sourceVertices, b.sourceVertices) << what;
    ExpectBlocksCover(a, what);
    ExpectBlocksCover(b, what);
}

TEST(ReduceLine, KeepsRunsColoursAndSeamsAndStaysWithinTheTolerance)
{
    const wxColour red(255, 0, 0), blue(0, 0, 255);
    struct Case {
        const char* name;
        std::vector<MapPoint> records;
        double ppd;
        size_t most;  // reduced vertices at most
        size_t least;
    };
    std::vector<Case> cases;
    {
        Case c{"a straight dense run becomes its two ends", {}, 2.0, 2, 2};
        for (int i = 0; i <= 100; ++i) c.records.push_back(Rec(0.5 * i * 0.01, i * 0.1));
        cases.push_back(c);
    }
    {
        Case c{"a colour change keeps the last vertex of each colour", {}, 2.0, 3, 3};
        for (int i = 0; i <= 100; ++i) c.records.push_back(Rec(0, i * 0.1, i > 90 ? blue : red));
        cases.push_back(c);
    }
    {
        Case c{"breaks and pen-up latitudes end runs", {}, 2.0, 6, 6};
        for (int i = 0; i <= 10; ++i) c.records.push_back(Rec(10, i * 0.1));
        c.records.push_back(Break());
        for (int i = 0; i <= 10; ++i) c.records.push_back(Rec(20, i * 0.1));
        c.records.push_back(Rec(-95, 0));
        for (int i = 0; i <= 10; ++i) c.records.push_back(Rec(30, i * 0.1));
        cases.push_back(c);
    }
    {
        Case c{"a step across the seam is kept whole", {}, 2.0, 4, 4};
        for (int i = 0; i <= 10; ++i) c.records.push_back(Rec(0, 179 + i * 0.05));  // 179 .. 179.5
        for (int i = 0; i <= 10; ++i) c.records.push_back(Rec(0, -179.5 + i * 0.05));
        cases.push_back(c);
    }
    {
        Case c{"no merged segment spans 90 degrees of longitude", {}, 0.001, 6, 4};
        for (int i = 0; i <= 300; ++i) c.records.push_back(Rec(0, -150 + i));
        cases.push_back(c);
    }
    {
        Case c{"a zigzag wider than the tolerance is kept", {}, 2.0, 50, 50};
        for (int i = 0; i < 50; ++i) c.records.push_back(Rec((i % 2) * 0.5, i * 0.5));
        cases.push_back(c);
    }
    {
        // A random walk in sub-pixel steps, going back on itself.
        Case c{"a jittering track", {}, 1.0, 16000, 2};
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> step(-0.3, 0.31);
        double lat = 0, lon = 0;
        for (int i = 0; i < 20000; ++i) {
            lat += step(rng);
            lon += step(rng);
            c.records.push_back(Rec(lat, lon));
        }
        cases.push_back(c);
    }
    {
        Plotbook track;
        MakeTrack(track, 20000);
        Case c{"a ground track at zoom 0", std::vector<MapPoint>(track.begin(), track.end()), 5.0, 8000, 100};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        Plotbook layer;
        for (const MapPoint& p : c.records) layer.push_back(p);
        const std::vector<LineVertex> flat = FlattenLineLayer(layer);
        const ReducedLine r = ReduceLine(flat, c.ppd, LineLayerCache::kTolerancePx);
        EXPECT_LE(r.VertexCount(), c.most) << c.name;
        EXPECT_GE(r.VertexCount(), c.least) << c.name;
        ExpectWithin(flat, r, c.ppd, 1.5 * LineLayerCache::kTolerancePx, c.name);
        ExpectBlocksCover(r, c.name);
    }
}

TEST(ReduceLine, FlatCopyFollowsTheDrawingRules)
{
    Plotbook layer;
    layer.push_back(Rec(1, 1));
    layer.push_back(Rec(std::nan(""), 5));  // passed over; the run goes on
    layer.push_back(Rec(2, 2));
    layer.push_back(Rec(3, std::numeric_limits<double>::infinity()));  // off the map: ends the run
    layer.push_back(Rec(4, 4));
    layer.push_back(Rec(-90, 0));  // on the map
    layer.push_back(Break());
    layer.push_back(Rec(5, 5));
    const std::vector<LineVertex> f = FlattenLineLayer(layer);
    ASSERT_EQ(f.size(), 5u);
    const bool joined[] = {false, true, false, true, false};
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].joined, joined[i]) << i;
    EXPECT_EQ(f[2].lat, 4.0);
    EXPECT_EQ(f[3].lat, -90.0);

    // The same records in a lines layer give the same vertices.
    LinesLayer lines;
    lines.Append(layer);
    EXPECT_EQ(lines.size(), layer.size());
    const std::vector<LineVertex> g = FlattenLineLayer(lines);
    ASSERT_EQ(g.size(), f.size());
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i].lat, f[i].lat) << i;
        EXPECT_EQ(g[i].lon, f[i].lon) << i;
        EXPECT_EQ(g[i].colour, f[i].colour) << i;
        EXPECT_EQ(g[i].joined, f[i].joined) << i;
    }
}

// A long layer of geodesic joins is reduced in parts on several threads:
// the same vertices, bit for bit, as reducing its flat copy in one pass.
TEST(ReduceLine, ALayerOfGeodesicsReducesAsItsFlatCopy)
{
    Plotbook source;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-70, 70), lon(-180, 180);
    for (int i = 0; i < 12000; ++i)
        source.push_back(Rec(lat(rng) * 0.2, lon(rng) * 0.1, i < 6000 ? *wxRED : *wxBLUE));
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(source, lines, labels);
    ASSERT_TRUE(lines.HasGeodesics());
    const std::vector<LineVertex> flat = FlattenLineLayer(lines);
    for (double ppd : {4.4, 35.0, 0.0}) {
        SCOPED_TRACE(ppd);
        const ReducedLine a = ReduceLine(flat, ppd, LineLayerCache::kTolerancePx);
        const ReducedLine b = ReduceLine(lines, ppd, LineLayerCache::kTolerancePx);
        EXPECT_EQ(b.sourceVertices, flat.size());
        ExpectSameReduction(a, b, "ppd " + std::to_string(ppd));
    }
}

// A long layer is reduced in parts at once and the parts joined: the result
// is the reduction of its flat copy in one pass, bit for bit, whatever the
// parts and threads, where the joins meet at once (nothing merges), after a
// few vertices (geodesics, a random walk) or not at all (an even straight
// line, whose parts' chains never meet: the join reduces the part again),
// with breaks, colours and the seam falling on the parts' edges, and when
// no thread can be made.
// The storage of reduced vertices: a large one lies on a huge page's
// boundary, and every byte asked for can be written and read back.
TEST(VertexStorage, LargeOnesLieOnHugePagesAndHoldWhatIsAsked)
{
    static_assert(kReducedChunk % kReducedBlock == 0 && kReducedChunk * sizeof(LineVertex) <= kHugePage &&
                  kReducedChunk * sizeof(LineVertex) >= kHugeStorageFrom);
    const size_t sizes[] = {1, 24, kHugeStorageFrom - 1, kHugeStorageFrom, kReducedChunk * sizeof(LineVertex),
                            kHugePage, kHugePage + 1, 3 * kHugePage - 8};
    for (size_t bytes : sizes) {
        unsigned char* p = static_cast<unsigned char*>(AllocateVertexStorage(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        if (bytes >= kHugeStorageFrom) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHugePage, 0u) << bytes;
        }
        for (size_t i = 0; i < bytes; i += 4096) p[i] = static_cast<unsigned char>(i / 4096 + 1);
        p[bytes - 1] = 0xA5;
        for (size_t i = 0; i + 1 < bytes; i += 4096) ASSERT_EQ(p[i], static_cast<unsigned char>(i / 4096 + 1)) << bytes;
        EXPECT_EQ(p[bytes - 1], 0xA5) << bytes;
        FreeVertexStorage(p, bytes);
    }
    // A whole chunk of vertices, written and read back.
    VertexChunk chunk;
    chunk.reserve(kReducedChunk);
    for (size_t i = 0; i < kReducedChunk; ++i)
        chunk.push_back(LineVertex{static_cast<double>(i), -static_cast<double>(i),
                                   gfx::Colour(0xFF000000u | static_cast<uint32_t>(i)), (i & 1) != 0});
    for (size_t i = 0; i < kReducedChunk; i += 997)
        ASSERT_TRUE(chunk[i].lat == static_cast<double>(i) && chunk[i].lon == -static_cast<double>(i) &&
                    chunk[i].joined == ((i & 1) != 0));
}

TEST(ReduceLine, PartsReducedAtOnceJoinAsTheWholeLine)
{
    struct Case {
        const char* name;
        LinesLayer layer;
        std::vector<double> scales;
    };
    std::vector<Case> cases;
    {
        Plotbook source;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
        for (int i = 0; i < 3000; ++i) source.push_back(Rec(lat(rng), lon(rng), i % 500 < 250 ? *wxRED : *wxGREEN));
        Case c{"scattered points joined by geodesics", {}, {0.0, 1.7, 5.0, 40.0}};
        Plotbook labels;
        FlatMapScene::MakeDrawLists(source, c.layer, labels);
        cases.push_back(std::move(c));
    }
    {
        Case c{"an even straight line", {}, {0.01, 0.5, 5.0}};
        for (int i = 0; i < 20000; ++i) c.layer.AddVertex(10.0 + i * 1e-4, -170.0 + i * 0.017, gfx::Colour(0xFFFFFFFFu));
        cases.push_back(std::move(c));
    }
    {
        Case c{"a random walk with breaks, colours and seam crossings", {}, {0.3, 2.0, 30.0}};
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> step(-0.3, 0.31);
        std::uniform_int_distribution<int> event(0, 150);
        double lat = 0, lon = 175;
        gfx::Colour colour(0xFFFF0000u);
        for (int i = 0; i < 20000; ++i) {
            const int e = event(rng);
            if (e == 0) c.layer.AddBreak();
            if (e == 1) colour = gfx::Colour(colour.argb ^ 0x00FFFF00u);
            lat = std::clamp(lat + step(rng), -80.0, 80.0);
            lon += step(rng) + 0.01;
            if (lon >= 180.0) lon -= 360.0;
            c.layer.AddVertex(lat, lon, colour);
        }
        cases.push_back(std::move(c));
    }
    const struct {
        ReduceSharing sharing;
        int failedStarts;
    } ways[] = {
        {{4, 97}, 0}, {{8, 1000}, 0}, {{3, 4096}, 0}, {{2, 1}, 0},
        // No thread can be made: the caller reduces every part.
        {{4, 333}, 1000},
    };
    for (const Case& c : cases) {
        const std::vector<LineVertex> flat = FlattenLineLayer(c.layer);
        for (double ppd : c.scales) {
            const ReducedLine whole = ReduceLine(flat, ppd, LineLayerCache::kTolerancePx);
            for (const auto& w : ways) {
                BackgroundThread::FailNextStartsForTesting(w.failedStarts);
                const ReducedLine parted = ReduceLine(c.layer, ppd, LineLayerCache::kTolerancePx, nullptr, w.sharing);
                BackgroundThread::FailNextStartsForTesting(0);
                ExpectSameReduction(whole, parted,
                                    std::string(c.name) + " at " + std::to_string(ppd) + " in parts of " +
                                        std::to_string(w.sharing.partNodes) + " on " +
                                        std::to_string(w.sharing.threads) + " threads" +
                                        (w.failedStarts ? ", none started" : ""));
            }
        }
    }
}

// A cancel stops every part: the caller returns with nothing usable.
TEST(ReduceLine, ACancelStopsEveryPart)
{
    LinesLayer layer;
    for (int i = 0; i < 200000; ++i) layer.AddVertex(std::sin(i * 1e-3) * 60, -180.0 + i * 0.0018, gfx::Colour(0xFFFFFFFFu));
    const std::atomic<bool> stop{true};
    const ReducedLine r = ReduceLine(layer, 5.0, LineLayerCache::kTolerancePx, &stop, {4, 1000});
    EXPECT_LT(r.sourceVertices, layer.size());
}

// ------------------------------------------------------------------ cache

TEST(LineLayerCache, KeepsACopyPerScaleUntilTheLayerChanges)
{
    ScopedDeviceConfig config;
    PlotData pd;
    FlatMapScene scene(800, 400);
    scene.plotData = &pd;
    Plotbook track;
    MakeTrack(track, 10000);
    scene.SetTLETrack(track, "track");
    ASSERT_GE(scene.tleLines.size(), LineLayerCache::kMinCachedRecords);
    scene.renderFrame();
    ASSERT_TRUE(scene.frameCaches().lineCache);
    EXPECT_EQ(scene.frameCaches().lineCache->LayerCount(), 1u);
    ReducedLine scratch;
    const ReducedLine* first = &scene.frameCaches().lineCache->Get(scene.tleLines, scene.pixelsPerDegree, scratch);
    const size_t reducedSize = first->VertexCount();
    EXPECT_LT(reducedSize, scene.tleLines.size() / 2);
    // Panning keeps the copy.
    pd.centreLon = 40;
    pd.centreLat = 10;
    scene.renderFrame();
    EXPECT_EQ(&scene.frameCaches().lineCache->Get(scene.tleLines, scene.pixelsPerDegree, scratch), first);
    // Another zoom has its own copy, with more of the points.
    pd.zoom = 3;
    scene.renderFrame();
    const ReducedLine& zoomed = scene.frameCaches().lineCache->Get(scene.tleLines, scene.pixelsPerDegree, scratch);
    EXPECT_NE(&zoomed, first);
    EXPECT_GT(zoomed.VertexCount(), reducedSize);
    // A layer changed behind the view's back is not drawn from the old copy.
    scene.tleLines.push_back(Rec(0, 0));
    const ReducedLine& grown = scene.frameCaches().lineCache->Get(scene.tleLines, scene.pixelsPerDegree, scratch);
    EXPECT_EQ(grown.Vertices().back().lat, 0.0);
    EXPECT_EQ(grown.Vertices().back().lon, 0.0);
    // A new track drops every copy (the cache itself goes with them, to be
    // freed off the UI thread, and the next frame makes a new one).
    scene.SetTLETrack(track, "track");
    EXPECT_TRUE(!scene.frameCaches().lineCache || scene.frameCaches().lineCache->LayerCount() == 0u);
    scene.renderFrame();
    ASSERT_TRUE(scene.frameCaches().lineCache);
    EXPECT_EQ(scene.frameCaches().lineCache->LayerCount(), 1u);
}

// A layer that no reduction thins (contour pieces of two points, each its
// own run) is copied once: the copy made at one scale serves every larger
// scale, while a smaller scale, which may merge more, gets its own.
TEST(LineLayerCache, ALayerNothingThinsIsCopiedOnceForTheLargerScales)
{
    LinesLayer pieces;
    for (int i = 0; i < 3000; ++i) {
        pieces.push_back(Rec(10 + i * 0.01, 20, wxColour(255, 0, 0)));
        pieces.push_back(Rec(10 + i * 0.01, 20.3, wxColour(255, 0, 0)));
        pieces.AddBreak();
    }
    ASSERT_GE(pieces.size(), LineLayerCache::kMinCachedRecords);
    LineLayerCache cache;
    ReducedLine scratch;
    const ReducedLine* at10 = &cache.Get(pieces, 10.0, scratch);
    EXPECT_EQ(at10->VertexCount(), 6000u);
    const ReducedLine& at40 = cache.Get(pieces, 40.0, scratch);
    EXPECT_EQ(&at40, at10);
    const ReducedLine& direct = scratch = ReduceLine(FlattenLineLayer(pieces), 40.0, LineLayerCache::kTolerancePx);
    ExpectSameReduction(direct, at40, "at 40");
    const ReducedLine& at2 = cache.Get(pieces, 2.0, scratch);
    EXPECT_NE(&at2, at10);
}

// Copies handed out shared stay valid for their holder whatever the cache
// does next; a copy cut short is not kept; before a new copy is made the
// kept ones beyond the budget go, those used longest ago first.
TEST(LineLayerCache, SharedCopiesOutliveTheCacheAndCutShortOnesAreNotKept)
{
    Plotbook track;
    MakeTrack(track, 10000);
    LinesLayer lines;
    lines.Append(track);
    LineLayerCache cache;
    const std::atomic<bool> stop{true};
    const std::shared_ptr<const ReducedLine> cut = cache.GetShared(lines, 10.0, &stop);
    EXPECT_EQ(cache.Bytes(), 0u);
    const std::shared_ptr<const ReducedLine> at10 = cache.GetShared(lines, 10.0);
    const ReducedLine direct = ReduceLine(FlattenLineLayer(lines), 10.0, LineLayerCache::kTolerancePx);
    ASSERT_EQ(at10->VertexCount(), direct.VertexCount());
    EXPECT_EQ(cache.GetShared(lines, 10.0), at10);  // kept

    const size_t oneCopy = cache.Bytes();
    EXPECT_GT(oneCopy, at10->VertexCount() * sizeof(LineVertex) - 1);
    const std::shared_ptr<const ReducedLine> at20 = cache.GetShared(lines, 20.0);
    EXPECT_GT(cache.Bytes(), oneCopy);  // both kept within the budget
    // Over the budget, scale 10 (used longest ago) goes before scale 40 is made.
    cache.keptBytesBeforeBuild = cache.Bytes() - 1;
    const std::shared_ptr<const ReducedLine> at40 = cache.GetShared(lines, 40.0);
    EXPECT_EQ(cache.GetShared(lines, 20.0), at20);
    EXPECT_NE(cache.GetShared(lines, 10.0), at10);
    // The holders keep theirs after the cache lets go.
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(at10->VertexCount(), direct.VertexCount());
    EXPECT_EQ(at40.use_count(), 1);
}

// ------------------------------------------------------- pixel comparison

struct FrameDiff {
    double meanDiff = 0;     // mean of the largest channel difference per pixel
    double largeShare = 0;   // share of pixels with a channel more than 64 apart
    int maxDiff = 0;
};

FrameDiff Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    FrameDiff d;
    size_t large = 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int m = 0;
        for (int s = 0; s < 24; s += 8) m = std::max(m, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
        sum += m;
        if (m > 64) ++large;
        d.maxDiff = std::max(d.maxDiff, m);
    }
    d.meanDiff = sum / static_cast<double>(a.size());
    d.largeShare = static_cast<double>(large) / static_cast<double>(a.size());
    return d;
}

std::vector<uint32_t> Frame(FlatMapScene& scene, bool reduce, bool keepLines = true)
{
    scene.reduceLines = reduce;
    scene.keepLineLayers = keepLines;
    scene.renderFrame();
    scene.keepLineLayers = true;
    return scenetest::Pixels(scene);
}

// The picture stays the same to the eye: on average less than 1.5 levels of
// 255 apart, and at most 0.2 % of the pixels more than a quarter of the
// range apart (antialiased edges of lines that moved a fraction of a pixel;
// merging the vertices within a pixel, as the drawing of every record does,
// moves 0.12 % of the pixels of the benchmark scene that far from the
// drawing of every segment).
void ExpectSamePicture(FlatMapScene& scene, const std::string& what)
{
    const std::vector<uint32_t> direct = Frame(scene, false);
    const std::vector<uint32_t> reduced = Frame(scene, true);
    const FrameDiff d = Compare(direct, reduced);
    EXPECT_LT(d.meanDiff, 1.5) << what;
    EXPECT_LT(d.largeShare, 0.002) << what;
    std::printf("%s: mean %.4f, %.5f%% over 64, largest %d\n", what.c_str(), d.meanDiff, 100 * d.largeShare,
                d.maxDiff);
}

TEST(ReducedLinePixels, TheBenchmarkSceneLooksTheSame)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;  // a million lines would be logged
    PlotData pd;
    FlatMapScene scene(1600, 900);
    scene.plotData = &pd;
    Plotbook track;
    FillReferenceScene(scene, track);
    scene.tleLines.Append(track);
    const struct {
        int zoom;
        double lat, lon;
    } views[] = {{0, 0, 0}, {0, 12.3, 171.7}, {2, 40, -100}, {5, -33.9, 151.2}, {7, 51.5, -0.1}};
    for (const auto& v : views) {
        pd.zoom = v.zoom;
        pd.centreLat = v.lat;
        pd.centreLon = v.lon;
        ExpectSamePicture(scene, "zoom " + std::to_string(v.zoom) + " at " + std::to_string(v.lat) + ", " +
                                     std::to_string(v.lon));
    }
}

TEST(ReducedLinePixels, TheRenderTestsScenesLookTheSame)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;  // a million lines would be logged
    PlotData pd;
    FlatMapScene scene(641, 481);
    scene.plotData = &pd;
    pd.widthPoints = 5.0f;
    // The whole-frame probe scene: a wide line and a marker.
    scene.pointLines.push_back(Rec(30, -100, wxColour(255, 0, 0)));
    scene.pointLines.push_back(Rec(30, -20, wxColour(255, 0, 0)));
    scene.pointLabels.push_back(Rec(-30, 60, wxColour(255, 255, 0), POINT_MARKED));
    ExpectSamePicture(scene, "probe scene");
    // Runs, breaks, colours and the seam, at two centres and two zooms.
    scene.pointLines.AddBreak();
    for (int i = 0; i <= 400; ++i)
        scene.pointLines.push_back(Rec(20 * std::sin(i * 0.05), 150 + i * 0.1,
                                       i > 300 ? wxColour(0, 255, 255) : wxColour(255, 0, 255)));
    scene.pointLines.AddBreak();
    for (int i = 0; i <= 200; ++i) scene.pointLines.push_back(Rec(-60 + i * 0.01, -179.95 + i * 0.0013));
    pd.widthPoints = 1.0f;
    for (double centre : {0.0, 170.0, -175.0})
        for (int zoom : {0, 2}) {
            pd.centreLon = centre;
            pd.zoom = zoom;
            ExpectSamePicture(scene, "seam scene, centre " + std::to_string(centre) + ", zoom " +
                                         std::to_string(zoom));
        }
}

// ------------------------------------------------- kept line layers

// Frames that move the view over the benchmark scene, their line layers
// blended from the layer kept at the first frame, against the same frames
// with the lines drawn into them afresh: the same picture within the
// tolerance above (8-bit premultiplied rounding where lines overlap), and
// the kept layer reused where the move allows it.
TEST(KeptLineLayer, MovedFramesLookAsIfDrawnAfresh)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    struct Case {
        const char* name;
        int width, height, zoom;
        double lat, lon;
        std::vector<std::pair<double, double>> moves;  // pixels east and north, from the first frame
        unsigned redraws;                              // layers drawn afresh after the first frame
    };
    const Case cases[] = {
        // The whole world is the window: any move east or west wraps.
        {"zoom 0", 1600, 900, 0, 0, 0, {{0, 0}, {7, 3}, {-140, -60}, {800, 0}, {1599, 10}}, 0},
        // Black bands beside the world; the seam moves into the window.
        {"zoom 0, wide window", 1700, 800, 0, 10, 170, {{0, 0}, {35, 0}, {-420, 20}}, 0},
        // A turn of an odd number of pixels less than the window: only
        // north-south moves keep the layer.
        {"zoom 0, odd margins", 1701, 800, 0, 0, 0, {{0, 0}, {0, 40}, {3, 40}}, 1},
        {"zoom 2 beside the seam", 1600, 900, 2, 40, 170, {{0, 0}, {100, -50}, {390, 0}, {-390, 220}}, 0},
        // Moves beyond the kept layer draw it again.
        {"zoom 5", 1600, 900, 5, -33.9, 151.2, {{0, 0}, {7, 3}, {401, 0}, {401, 0}, {0, 230}}, 2},
    };
    for (const Case& k : cases) {
        PlotData pd;
        FlatMapScene scene(k.width, k.height);
        scene.plotData = &pd;
        Plotbook track;
        FillReferenceScene(scene, track);
        scene.tleLines.Append(track);
        pd.zoom = k.zoom;
        pd.centreLat = k.lat;
        pd.centreLon = k.lon;
        scene.renderFrame();
        ASSERT_GT(scene.frameCaches().lineLayer.cache.Size(), 0u) << k.name;
        const unsigned first = scene.frameCaches().lineLayer.Redraws();
        const double step = 1.0 / scene.pixelsPerDegree;
        for (const auto& [east, north] : k.moves) {
            pd.centreLon = k.lon + east * step;
            pd.centreLat = k.lat + north * step;
            const std::string what = std::string(k.name) + ", moved " + std::to_string(east) + " east, " +
                                     std::to_string(north) + " north";
            const std::vector<uint32_t> kept = Frame(scene, true);
            const std::vector<uint32_t> fresh = Frame(scene, true, false);
            const FrameDiff d = Compare(fresh, kept);
            EXPECT_LT(d.meanDiff, 1.5) << what;
            EXPECT_LT(d.largeShare, 0.002) << what;
            std::printf("%s: mean %.4f, %.5f%% over 64, largest %d\n", what.c_str(), d.meanDiff, 100 * d.largeShare,
                        d.maxDiff);
        }
        EXPECT_EQ(scene.frameCaches().lineLayer.Redraws() - first, k.redraws) << k.name;
    }
}

// A move of no whole number of pixels draws the lines afresh, except while
// the map is dragged, when the kept layer is blended at the nearest whole
// pixel: the lines are then as drawn for the view that far from the kept
// one (compared on lines alone: no world image, grid or labels, which are
// drawn where the view really is), and the frame after the drag is exact.
TEST(KeptLineLayer, FractionalMovesRedrawUnlessDragging)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    PlotData pd;
    pd.showLatLonGrid = false;
    FlatMapScene scene(800, 450);
    scene.plotData = &pd;
    Plotbook track;
    FillReferenceScene(scene, track, 200000);
    scene.tleLines.Append(track);
    scene.pointLabels.clear();
    scene.mapTexture.reset();
    pd.zoom = 1;
    scene.renderFrame();
    ASSERT_GT(scene.frameCaches().lineLayer.cache.Size(), 0u);
    const unsigned first = scene.frameCaches().lineLayer.Redraws();
    const double step = 1.0 / scene.pixelsPerDegree;

    pd.centreLon = 2.4 * step;
    scene.renderFrame();
    EXPECT_EQ(scene.frameCaches().lineLayer.Redraws(), first + 1);

    scene.dragging = true;
    pd.centreLon = 4.7 * step;
    pd.centreLat = -1.3 * step;
    const std::vector<uint32_t> dragged = Frame(scene, true);
    EXPECT_EQ(scene.frameCaches().lineLayer.Redraws(), first + 1);
    scene.dragging = false;
    // 2.3 and -1.3 pixels from the kept layer's view: 2 and -1.
    pd.centreLon = 4.4 * step;
    pd.centreLat = -1.0 * step;
    const FrameDiff d = Compare(Frame(scene, true, false), dragged);
    EXPECT_LT(d.meanDiff, 1.5);
    EXPECT_LT(d.largeShare, 0.002);

    pd.centreLon = 4.7 * step;
    pd.centreLat = -1.3 * step;
    const std::vector<uint32_t> after = Frame(scene, true);
    EXPECT_EQ(scene.frameCaches().lineLayer.Redraws(), first + 2);
    const FrameDiff e = Compare(Frame(scene, true, false), after);
    EXPECT_LT(e.meanDiff, 1.5);
    EXPECT_LT(e.largeShare, 0.002);
}

// A layer changed through its setter, switched off, or drawn wider is never
// taken from the kept layer.
TEST(KeptLineLayer, ChangedLayersAreDrawnAgain)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    PlotData pd;
    FlatMapScene scene(800, 450);
    scene.plotData = &pd;
    Plotbook track;
    FillReferenceScene(scene, track, 100000);
    scene.tleLines.Append(track);
    scene.renderFrame();
    ASSERT_GT(scene.frameCaches().lineLayer.cache.Size(), 0u);
    unsigned redraws = scene.frameCaches().lineLayer.Redraws();
    auto expectRedrawn = [&](const char* what, bool again) {
        const std::vector<uint32_t> kept = Frame(scene, true);
        EXPECT_EQ(scene.frameCaches().lineLayer.Redraws(), redraws + (again ? 1 : 0)) << what;
        redraws = scene.frameCaches().lineLayer.Redraws();
        const FrameDiff d = Compare(Frame(scene, true, false), kept);
        EXPECT_LT(d.meanDiff, 1.5) << what;
        EXPECT_LT(d.largeShare, 0.002) << what;
    };
    expectRedrawn("the same frame", false);
    pd.widthTLE = 4.0f;
    expectRedrawn("a wider track", true);
    pd.showTLETrack = false;
    expectRedrawn("the track off", true);
    pd.showTLETrack = true;
    expectRedrawn("the track on", true);
    // Records added at the end of a layer.
    scene.tleLines.push_back(Rec(10, 10, wxColour(0, 255, 0)));
    scene.tleLines.push_back(Rec(60, 100, wxColour(0, 255, 0)));
    expectRedrawn("a longer track", true);
    // A layer rebuilt in place with as many records goes through its setter.
    Plotbook other;
    MakeTrack(other, 100000);
    for (MapPoint& r : other) r.lat = -r.lat;
    scene.SetTLETrack(other, "other");
    expectRedrawn("another track", true);
}

// Frames of one view after the first two copy the world image kept from the
// second; each frame is the frame drawn afresh, pixel for pixel, through
// moves, zooms, a new world image and a resized window.
TEST(KeptBackground, FramesAreThoseDrawnAfresh)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    PlotData pdKept, pdFresh;
    FlatMapScene kept(320, 200), fresh(320, 200);
    kept.plotData = &pdKept;
    fresh.plotData = &pdFresh;
    fresh.keepBackground = false;
    for (FlatMapScene* sc : {&kept, &fresh}) {
        sc->pointLines.push_back(Rec(10, 20, wxColour(255, 0, 0)));
        sc->pointLines.push_back(Rec(-30, 60, wxColour(255, 0, 0)));
    }
    std::vector<uint32_t> other(64 * 32, 0xFF336699u);
    const std::shared_ptr<gfx::Texture> otherWorld = gfx::Texture::fromArgb(other.data(), 64, 32, {}, "other");
    struct Step {
        const char* name;
        int zoom;
        double lat, lon;
        bool newWorld = false;
        int width = 320, height = 200;
        bool keptAfter;  // the background is kept after the frame
    };
    const Step steps[] = {
        {"first", 0, 0, 0, false, 320, 200, false},
        {"second", 0, 0, 0, false, 320, 200, true},
        {"third, copied", 0, 0, 0, false, 320, 200, true},
        {"moved", 0, 5, 10, false, 320, 200, false},
        {"moved, second", 0, 5, 10, false, 320, 200, true},
        {"zoomed", 2, 5, 10, false, 320, 200, false},
        {"zoomed, second", 2, 5, 10, false, 320, 200, true},
        {"a new world image", 2, 5, 10, true, 320, 200, false},
        {"a new world image, second", 2, 5, 10, false, 320, 200, true},
        {"resized", 2, 5, 10, false, 300, 220, false},
        {"resized, second", 2, 5, 10, false, 300, 220, true},
        {"resized, copied", 2, 5, 10, false, 300, 220, true},
    };
    for (const Step& st : steps) {
        for (FlatMapScene* sc : {&kept, &fresh}) {
            sc->plotData->zoom = st.zoom;
            sc->plotData->centreLat = st.lat;
            sc->plotData->centreLon = st.lon;
            if (st.newWorld) sc->mapTexture = otherWorld;
            if (static_cast<int>(sc->viewWidth) != st.width) {
                sc->headlessHost().clientWidth = st.width;
                sc->headlessHost().clientHeight = st.height;
                sc->resizeDevice();
                ASSERT_EQ(sc->d3dDevice->width(), st.width);
            }
        }
        const std::vector<uint32_t> a = Frame(kept, true), b = Frame(fresh, true);
        EXPECT_TRUE(a == b) << st.name;
        EXPECT_EQ(kept.frameCaches().keptBackground.kept, st.keptAfter) << st.name;
        EXPECT_EQ(kept.pixelsPerDegree, fresh.pixelsPerDegree) << st.name;
    }
}

// ------------------------------------------------ kept data layers

// Grid data (a marker per cell and contour lines) and a long point list's
// markers, as users load them, in a scene of `width` x `height`.
struct DataScene {
    PlotData pd;
    FlatMapScene scene;
    MapArrayPlus grid;
    DataScene(int width, int height) : scene(width, height)
    {
        scene.plotData = &pd;
        pd.showPointLines = false;
        // A field of 240 x 200 cells of 0.25 degrees from 60 N 20 W, with
        // hills and a fall to the south, levels every 2.
        scenetest::FillGrid(grid, 240, 200, 60, -20, 0.25,
                            [](int c, int r) { return 20 * std::sin(c * 0.05) * std::cos(r * 0.04) + r * 0.1; });
        grid.SetDefaultMarkerSize();
        grid.minContour = -20;
        grid.maxContour = 40;
        grid.contourStep = 2;
        grid.CalculateContours();
        scene.SetGridData(&grid);
        // A walk of 30,000 marked points in two colours over the grid.
        std::mt19937 rng(5);
        std::normal_distribution<double> step(0.0, 0.05);
        double lat = 40, lon = 10;
        for (int i = 0; i < 30000; ++i) {
            lat = std::clamp(lat + step(rng), 20.0, 55.0);
            lon = std::clamp(lon + step(rng), -15.0, 35.0);
            scene.pointLabels.push_back(Rec(lat, lon, i / 1000 % 2 ? wxColour(255, 0, 0) : wxColour(0, 0, 255),
                                            POINT_MARKED));
        }
    }
};

std::vector<uint32_t> DataFrame(FlatMapScene& scene, bool keep)
{
    scene.keepDataLayers = keep;
    scene.renderFrame();
    scene.keepDataLayers = true;
    return scenetest::Pixels(scene);
}

// Frames that move the view, their grid data and markers blended from the
// layers kept at the first frame, against the same frames with both drawn
// into them afresh: the same picture within the tolerance of the line
// layers, and the kept layers drawn again only where the move asks for it.
TEST(KeptDataLayers, MovedFramesLookAsIfDrawnAfresh)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    struct Case {
        const char* name;
        int zoom;
        double lat, lon;
        std::vector<std::pair<double, double>> moves;  // pixels east and north, from the first frame
        unsigned redraws;                              // layers drawn afresh after the first frame
    };
    const Case cases[] = {
        {"zoom 0", 0, 30, 0, {{0, 0}, {7, 3}, {-140, -60}, {400, 0}}, 0},
        {"zoom 3", 3, 40, 10, {{0, 0}, {7, 3}, {-90, 40}, {0, 0}}, 0},
        // A fraction of a pixel, and beyond the layer's reach.
        {"zoom 5", 5, 40, 10, {{0, 0}, {0.5, 0}, {0.5, 300}}, 2},
    };
    for (const Case& k : cases) {
        DataScene d(800, 450);
        FlatMapScene& scene = d.scene;
        d.pd.zoom = k.zoom;
        d.pd.centreLat = k.lat;
        d.pd.centreLon = k.lon;
        scene.renderFrame();
        const FrameCaches& fc = scene.frameCaches();
        const unsigned gridFirst = fc.gridLayer.Redraws(), markerFirst = fc.markerLayer.Redraws();
        EXPECT_EQ(gridFirst, 1u) << k.name;
        EXPECT_EQ(markerFirst, 1u) << k.name;
        const double step = 1.0 / scene.pixelsPerDegree;
        for (const auto& [east, north] : k.moves) {
            d.pd.centreLon = k.lon + east * step;
            d.pd.centreLat = k.lat + north * step;
            const std::string what = std::string(k.name) + ", moved " + std::to_string(east) + " east, " +
                                     std::to_string(north) + " north";
            const std::vector<uint32_t> kept = DataFrame(scene, true);
            const std::vector<uint32_t> fresh = DataFrame(scene, false);
            const FrameDiff diff = Compare(fresh, kept);
            EXPECT_LT(diff.meanDiff, 1.5) << what;
            EXPECT_LT(diff.largeShare, 0.002) << what;
            std::printf("%s: mean %.4f, %.5f%% over 64, largest %d\n", what.c_str(), diff.meanDiff,
                        100 * diff.largeShare, diff.maxDiff);
        }
        EXPECT_EQ(fc.gridLayer.Redraws() - gridFirst, k.redraws) << k.name;
        EXPECT_EQ(fc.markerLayer.Redraws() - markerFirst, k.redraws) << k.name;
    }
}

// Changed grid data or settings, other markers, a new scale or a drag are
// never taken from the kept layers: each such frame is the frame drawn
// afresh.
TEST(KeptDataLayers, ChangesAreDrawnAgain)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    DataScene d(640, 360);
    FlatMapScene& scene = d.scene;
    d.pd.zoom = 2;
    d.pd.centreLat = 40;
    d.pd.centreLon = 10;
    scene.renderFrame();
    auto expectFresh = [&](const char* what) {
        const std::vector<uint32_t> kept = DataFrame(scene, true);
        // While dragging, the grid's outline changes colour at each frame:
        // compare with the frame after next.
        if (scene.dragging) DataFrame(scene, false);
        const FrameDiff diff = Compare(DataFrame(scene, false), kept);
        EXPECT_LT(diff.meanDiff, 1.5) << what;
        EXPECT_LT(diff.largeShare, 0.002) << what;
    };
    expectFresh("the same frame");
    d.grid.markerSize *= 3;
    expectFresh("larger cell markers");
    d.grid.showOutside = true;
    d.grid.minContour = 0;
    expectFresh("other levels");
    d.grid.contourLines = false;
    expectFresh("contours off");
    double** cells = d.grid.CellsToWrite();  // new cells: the kept layer's stay as they were
    ASSERT_NE(cells, nullptr);
    for (int c = 0; c < 240; ++c)
        for (int r = 0; r < 200; ++r) cells[c][r] = -cells[c][r];
    std::swap(d.grid.minValue, d.grid.maxValue);
    d.grid.minValue = -d.grid.minValue;
    d.grid.maxValue = -d.grid.maxValue;
    scene.SetGridData(&d.grid);  // as the main window does after changing the cells
    expectFresh("other cells");
    d.pd.markerStyle = MARKER_CIRCLE;
    expectFresh("round markers");
    for (MapPoint& r : scene.pointLabels) r.lat -= 5;
    scene.DropLineCache();  // the layer changed in place
    expectFresh("markers moved");
    d.pd.zoom = 3;
    expectFresh("zoomed in");
    scene.dragging = true;
    expectFresh("dragged");  // the grid shows its outline only
    scene.dragging = false;
}

// Zooming out and back in again finds the layers kept at the scale it comes
// back to, as long as the view has not moved beyond them; a fifth scale
// takes the place of the one used longest ago.
TEST(KeptDataLayers, ZoomingBackFindsTheLayersOfThatScale)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    DataScene d(640, 360);
    FlatMapScene& scene = d.scene;
    d.pd.centreLat = 40;
    d.pd.centreLon = 10;
    const FrameCaches& fc = scene.frameCaches();
    const struct {
        int zoom;
        unsigned redraws;  // of each layer, since the start
    } steps[] = {{3, 1}, {2, 2}, {3, 2}, {2, 2}, {3, 2}, {4, 3}, {3, 3}, {2, 3}, {5, 4}, {6, 5}, {4, 6}, {3, 7}};
    for (const auto& st : steps) {
        d.pd.zoom = st.zoom;
        const std::vector<uint32_t> kept = DataFrame(scene, true);
        const std::string what = "zoom " + std::to_string(st.zoom);
        EXPECT_EQ(fc.gridLayer.Redraws(), st.redraws) << what;
        EXPECT_EQ(fc.markerLayer.Redraws(), st.redraws) << what;
        const FrameDiff diff = Compare(DataFrame(scene, false), kept);
        EXPECT_LT(diff.meanDiff, 1.5) << what;
        EXPECT_LT(diff.largeShare, 0.002) << what;
    }
}

}  // namespace
