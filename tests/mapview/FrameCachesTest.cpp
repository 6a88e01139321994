// What the map view keeps between frames: the one find-or-build rule of
// every kept thing, the grid layer's key, and the long point list's labels
// drawn once per scale.
#include "MapViewTestSupport.h"
#include "SceneTestData.h"

#include <FlatMapScene.h>
#include <FrameCaches.h>
#include <KeptCache.h>
#include <LayerSnapshots.h>
#include <MapArrayPlus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Keys are (layer, scale); a value is its byte count.
struct K {
    int layer, scale;
    bool operator==(const K&) const = default;
};

std::vector<K> Keys(const KeptCache<K, size_t>& c)
{
    std::vector<K> out;
    for (const auto& e : c.Entries()) out.push_back(e.key);
    return out;
}

TEST(KeptCache, KeepsTheMostRecentlyUsedWithinCountAndBytes)
{
    struct Step {
        K key;
        size_t bytes;
        bool built;              // not found, so made
        std::vector<K> after;    // most recently used first
    };
    const struct Case {
        const char* name;
        size_t maxCount, maxBytes;
        std::vector<Step> steps;
    } cases[] = {
        {"count",
         3,
         SIZE_MAX,
         {{{1, 1}, 10, true, {{1, 1}}},
          {{1, 2}, 10, true, {{1, 2}, {1, 1}}},
          {{1, 1}, 10, false, {{1, 1}, {1, 2}}},
          {{1, 3}, 10, true, {{1, 3}, {1, 1}, {1, 2}}},
          {{1, 4}, 10, true, {{1, 4}, {1, 3}, {1, 1}}},
          {{1, 2}, 10, true, {{1, 2}, {1, 4}, {1, 3}}}}},
        {"bytes",
         10,
         25,
         {{{1, 1}, 10, true, {{1, 1}}},
          {{1, 2}, 10, true, {{1, 2}, {1, 1}}},
          {{1, 3}, 10, true, {{1, 3}, {1, 2}}},
          // One over the budget alone is still kept while it is used.
          {{1, 4}, 40, true, {{1, 4}}},
          {{1, 5}, 5, true, {{1, 5}}}}},
        {"a newer state of a layer",
         10,
         SIZE_MAX,
         {{{1, 1}, 1, true, {{1, 1}}},
          {{2, 1}, 1, true, {{2, 1}, {1, 1}}},
          {{1, 2}, 1, true, {{1, 2}, {2, 1}, {1, 1}}},
          // Layer 3 is the next state of layer 1.
          {{3, 1}, 1, true, {{3, 1}, {2, 1}}}}},
    };
    for (const Case& k : cases) {
        KeptCache<K, size_t> cache(
            k.maxCount, k.maxBytes, [](const K& made, const K& old) { return made.layer == 3 && old.layer == 1; },
            [](const size_t& v) { return v; });
        for (size_t i = 0; i < k.steps.size(); ++i) {
            const Step& st = k.steps[i];
            bool built = false;
            const size_t& v = cache.FindOrBuild(st.key, [&](size_t& made) {
                built = true;
                made = st.bytes;
            });
            const std::string what = std::string(k.name) + ", step " + std::to_string(i);
            EXPECT_EQ(built, st.built) << what;
            EXPECT_EQ(v, st.bytes) << what;
            EXPECT_TRUE(Keys(cache) == st.after) << what;
        }
    }
}

TEST(KeptCache, RecountLetsOthersGoAndFindMovesToTheFront)
{
    KeptCache<K, size_t> cache(5, 30, {}, [](const size_t& v) { return v; });
    cache.FindOrBuild({1, 1}, [](size_t& v) { v = 10; });
    cache.FindOrBuild({1, 2}, [](size_t& v) { v = 10; });
    size_t& grown = cache.FindOrBuild({1, 3}, [](size_t& v) { v = 10; });
    EXPECT_EQ(cache.Bytes(), 30u);
    grown = 15;  // redrawn larger in place
    cache.Recount(grown);
    EXPECT_TRUE(Keys(cache) == (std::vector<K>{{1, 3}, {1, 2}}));
    ASSERT_NE(cache.Find({1, 2}), nullptr);
    EXPECT_TRUE(Keys(cache) == (std::vector<K>{{1, 2}, {1, 3}}));
    EXPECT_EQ(cache.Find({1, 1}), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
}

MapPoint Labelled(double lat, double lon, const char* text, const wxColour& colour = *wxWHITE)
{
    return MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, wxString(text), colour);
}

TEST(FrameCaches, IndexesAreFoundUntilTheLayerChanges)
{
    FrameCaches fc;
    Plotbook a, b;
    for (int i = 0; i < 100; ++i) {
        a.push_back(Labelled(i * 0.5, i * 0.5, i % 2 ? "x" : ""));
        b.push_back(Labelled(-i * 0.5, i * 0.5, "y"));
    }
    const MarkerIndex* first = &fc.MarkerIndexFor(a, false, 2.0);
    EXPECT_EQ(&fc.MarkerIndexFor(a, false, 2.0), first);
    // Another scale shares the markers.
    EXPECT_EQ(fc.MarkerIndexFor(a, false, 4.0).markers, first->markers);
    fc.MarkerIndexFor(b, false, 2.0);
    EXPECT_EQ(fc.markerIndexes.Size(), 3u);
    fc.MarkerIndexFor(b, false, 8.0);  // the fourth: the one used longest ago goes
    EXPECT_EQ(fc.markerIndexes.Size(), FrameCaches::kMaxMarkerIndexes);
    EXPECT_EQ(fc.markerIndexes.Find({LayerStamp::Of(a), false, 2.0}), nullptr);
    // A grown layer is another state: its older indexes go.
    a.push_back(Labelled(1, 1, "z"));
    fc.MarkerIndexFor(a, false, 2.0);
    for (const auto& e : fc.markerIndexes.Entries()) {
        if (e.key.layer.layer == &a) {
            EXPECT_TRUE(e.key.layer == fc.PointSnapshotFor(a)->stamp);
        }
    }

    const LabelIndex& labels = fc.LabelIndexFor(a, false);
    EXPECT_EQ(labels.records->size(), 51u);  // the odd records and the new one
    EXPECT_EQ(fc.LabelIndexFor(a, true).records->size(), 51u);
    EXPECT_EQ(&fc.LabelIndexFor(a, false), &labels);
    fc.Drop();
    EXPECT_EQ(fc.markerIndexes.Size(), 0u);
    EXPECT_EQ(fc.labelIndexes.Size(), 0u);
}

// What Drop forgets is handed over whole instead: the caches are as Drop
// leaves them, and what they held lives exactly as long as the holder.
TEST(FrameCaches, DropAndTakeHandsOverWhatDropFrees)
{
    FrameCaches fc;
    Plotbook a;
    for (int i = 0; i < 100; ++i) a.push_back(Labelled(i * 0.5, i * 0.5, i % 2 ? "x" : ""));
    LineLayer lines;
    lines.Append(a);
    const std::weak_ptr<const PointSnapshot> points = fc.PointSnapshotFor(a);
    const std::weak_ptr<const LinesSnapshot> copy = fc.LinesSnapshotFor(lines);
    const std::weak_ptr<const std::vector<MarkerIndex::Marker>> markers = fc.MarkerIndexFor(a, false, 2.0).markers;
    const std::weak_ptr<const std::vector<uint32_t>> labelled = fc.LabelIndexFor(a, false).records;
    EXPECT_EQ(fc.SnapshotRecords(), a.size() + lines.size());

    std::shared_ptr<const void> taken = fc.DropAndTake();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(fc.pointSnapshots.empty());
    EXPECT_TRUE(fc.linesSnapshots.empty());
    EXPECT_EQ(fc.markerIndexes.Size(), 0u);
    EXPECT_EQ(fc.labelIndexes.Size(), 0u);
    EXPECT_EQ(fc.SnapshotRecords(), 0u);
    for (bool alive : {!points.expired(), !copy.expired(), !markers.expired(), !labelled.expired()})
        EXPECT_TRUE(alive);
    taken.reset();
    for (bool gone : {points.expired(), copy.expired(), markers.expired(), labelled.expired()}) EXPECT_TRUE(gone);
}

TEST(LabelIndex, SidesKeptUnlessALabelIsCrossed)
{
    Plotbook layer;
    layer.push_back(Labelled(10, 20, "a"));
    layer.push_back(Labelled(-30, 170, "b"));
    LabelIndex index;
    index.Build(PointSnapshot::Of(layer), false);
    struct Case {
        double lat0, lon0, lat1, lon1;
        bool kept;
    };
    const Case table[] = {
        {0, 0, 0, 0, true},
        {0, 0, 5, 10, true},
        {0, 0, 10, 0, false},       // onto a label's latitude
        {-40, 0, -20, 0, false},    // past -30
        {0, 15, 0, 25, false},      // past a label's longitude
        {0, -5, 0, -15, false},     // past -10, the seam opposite 170
        {0, -15, 0, -5, false},
        {0, 175, 0, -175, true},    // over the date line, nothing crossed
        {0, 165, 0, -175, false},   // over 170
        {0, -165, 0, -155, false},  // past -160, the seam opposite 20
        {0, 30, 0, 150, true},
    };
    for (const Case& k : table)
        EXPECT_EQ(index.SidesKept(k.lat0, k.lon0, k.lat1, k.lon1), k.kept)
            << k.lat0 << "," << k.lon0 << " -> " << k.lat1 << "," << k.lon1;
    EXPECT_FALSE(index.SidesKept(0, NAN, 0, 0));
}

using scenetest::Pixels;

// The largest difference of a channel between two frames.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 24; s += 8) m = std::max(m, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
    return m;
}

// Pixels of two frames `width` wide more than `tolerance` apart in a channel,
// not counting those within `margin` of the frame's edges (a text the
// window cuts is rasterised by another path of the graphics library, its
// glyphs a fraction of a pixel apart).
size_t DifferingAwayFromTheEdges(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t width,
                                 int tolerance, size_t margin)
{
    const size_t height = a.size() / width;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t x = i % width, y = i / width;
        if (x < margin || x + margin >= width || y < margin || y + margin >= height) continue;
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)) > tolerance) {
                ++n;
                break;
            }
    }
    return n;
}

std::vector<uint32_t> DrawnFrame(FlatMapScene& scene, bool keep)
{
    scene.keepDataLayers = keep;
    scene.renderFrame();
    scene.keepDataLayers = true;
    return Pixels(scene);
}

// A grid of 120 x 100 cells with levels, drawn as cell markers.
struct GridScene {
    PlotData pd;
    FlatMapScene scene{480, 270};
    MapArrayPlus grid;
    GridScene()
    {
        scene.plotData = &pd;
        scenetest::FillGrid(grid, 120, 100, 50, -10, 0.5, [](int c, int r) { return 10 * std::sin(c * 0.1) + r * 0.2; });
        grid.SetDefaultMarkerSize();
        grid.minContour = -10;
        grid.maxContour = 30;
        grid.contourStep = 2;
        grid.contourLines = false;
        grid.pointMarkers = true;
        scene.SetGridData(&grid);
        pd.zoom = 2;
        pd.centreLat = 25;
        pd.centreLon = 20;
    }
};

// Every setting the cell markers are drawn from draws the kept grid layer
// again, and the picture is the one drawn afresh; a setting they do not
// read, or none, leaves the layer as it is.
TEST(KeptGridLayer, ItsKeyIsWhatTheCellMarkersAreDrawnFrom)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    GridScene d;
    d.scene.renderFrame();
    const FrameCaches& fc = d.scene.frameCaches();
    ASSERT_EQ(fc.gridLayer.Redraws(), 1u);
    const struct {
        const char* name;
        std::function<void(MapArrayPlus&)> change;
        bool redraw;
    } cases[] = {
        {"nothing", [](MapArrayPlus&) {}, false},
        {"legend position", [](MapArrayPlus& g) { g.legendPos = g.legendPos == 0 ? 1 : 0; }, false},
        {"marker size", [](MapArrayPlus& g) { g.markerSize *= 2; }, true},
        {"brightness", [](MapArrayPlus& g) { g.brightness = 80; }, true},
        {"lowest level", [](MapArrayPlus& g) { g.minContour = 0; }, true},
        {"highest level", [](MapArrayPlus& g) { g.maxContour = 20; }, true},
        {"level step", [](MapArrayPlus& g) { g.contourStep = 4; }, true},
        {"outside shown", [](MapArrayPlus& g) { g.showOutside = true; }, true},
        {"arrows", [](MapArrayPlus& g) { g.arrows = true; }, true},
        {"arrow colour", [](MapArrayPlus& g) { g.arrowColour = wxColour(0, 200, 0); }, true},
        {"moved north", [](MapArrayPlus& g) { g.lat1 += 1; }, true},
        {"moved east", [](MapArrayPlus& g) { g.lon1 += 1; }, true},
        {"cell size", [](MapArrayPlus& g) { g.latStep = 0.6; }, true},
        {"largest value", [](MapArrayPlus& g) { g.maxValue += 1; }, true},
    };
    for (const auto& k : cases) {
        const unsigned before = fc.gridLayer.Redraws();
        k.change(d.grid);
        const std::vector<uint32_t> kept = DrawnFrame(d.scene, true);
        EXPECT_EQ(fc.gridLayer.Redraws() - before, k.redraw ? 1u : 0u) << k.name;
        // Overlapping markers round once per layer: a few levels at most.
        EXPECT_LE(LargestDifference(kept, DrawnFrame(d.scene, false)), 4) << k.name;
    }
}

// The grid's snapshot holds the grid's own cells, taken once: no copy.
// Changed cells are new cells and give a new snapshot; the old one keeps
// the old cells, also once the grid has gone.
TEST(KeptGridLayer, ItsSnapshotSharesTheCells)
{
    FrameCaches fc;
    auto grid = std::make_unique<MapArrayPlus>();
    scenetest::FillGrid(*grid, 300, 200, 50, -10, 0.5, [](int c, int r) { return c * 1000.0 + r; });
    const std::shared_ptr<const GridSnapshot> first = fc.GridSnapshotFor(*grid);
    EXPECT_EQ(first->data(), grid->data);
    EXPECT_EQ(first->data()[299], grid->data[299]);
    EXPECT_EQ(first->cells, grid->ShareCells());
    EXPECT_EQ(fc.GridSnapshotFor(*grid), first);
    grid->contourStep = 5;  // settings are not the snapshot's
    EXPECT_EQ(fc.GridSnapshotFor(*grid), first);

    double** cells = grid->CellsToWrite();
    ASSERT_NE(cells, nullptr);
    EXPECT_NE(cells, first->data());
    cells[7][3] = -1.0;
    const std::shared_ptr<const GridSnapshot> second = fc.GridSnapshotFor(*grid);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->data(), grid->data);
    EXPECT_EQ(second->data()[7][3], -1.0);
    EXPECT_EQ(first->data()[7][3], 7003.0);
    // Cells no one shares are written where they are.
    const double* const* shared = grid->data;
    fc.Drop();
    EXPECT_NE(grid->CellsToWrite(), shared);  // `second` still holds them
    double** const own = grid->data;
    EXPECT_EQ(grid->CellsToWrite(), own);
    grid.reset();
    EXPECT_EQ(first->data()[299][199], 299199.0);
    EXPECT_EQ(second->data()[7][3], -1.0);
}

// Labelled marked points in a few colours, enough for a kept layer.
struct LabelScene {
    PlotData pd;
    FlatMapScene scene;
    explicit LabelScene(int records, int width = 640, int height = 360) : scene(width, height)
    {
        scene.plotData = &pd;
        pd.showPointLines = false;
        pd.showPointLabels = true;
        pd.markerStyle = MARKER_NONE;
        std::mt19937 rng(3);
        // North-east of the view centre, away from it and from the seam
        // opposite it (150 W), with its texts reaching into the window.
        std::uniform_real_distribution<double> lat(20, 60), lon(45, 170);
        const wxColour colours[] = {wxColour(255, 255, 0), wxColour(0, 255, 255), wxColour(255, 80, 80)};
        for (int i = 0; i < records; ++i)
            scene.pointLabels.push_back(
                Labelled(lat(rng), lon(rng), i % 3 ? "P" : "Station", colours[i % 3]));
        pd.zoom = 1;
        pd.centreLat = 10;
        pd.centreLon = 30;
    }
};

// The labels of a long list are drawn once per scale: still frames and
// moves past no label blend the kept layer, a move that takes a label to
// the other side of the centre draws it again; each frame is the one drawn
// afresh, within 1 per channel.
TEST(KeptLabelLayer, FramesAreThoseDrawnAfresh)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    LabelScene d(5000);
    FlatMapScene& scene = d.scene;
    scene.renderFrame();
    const FrameCaches& fc = scene.frameCaches();
    ASSERT_EQ(fc.labelLayer.Redraws(), 1u);
    const double step = 1.0 / scene.pixelsPerDegree;
    const struct {
        const char* name;
        double east, north;  // pixels from the first frame
        bool redraw;
    } moves[] = {
        {"still", 0, 0, false},
        {"past no label", 20, 8, false},
        {"past labels", 100, 0, true},
        {"back", 0, 0, true},
        {"back north", 0, 40, true},
    };
    for (const auto& m : moves) {
        const unsigned before = fc.labelLayer.Redraws();
        d.pd.centreLon = 30 + m.east * step;
        d.pd.centreLat = 10 + m.north * step;
        const std::vector<uint32_t> kept = DrawnFrame(scene, true);
        EXPECT_EQ(fc.labelLayer.Redraws() - before, m.redraw ? 1u : 0u) << m.name;
        const std::vector<uint32_t> fresh = DrawnFrame(scene, false);
        // Overlapping texts round once more in the layer.
        EXPECT_EQ(DifferingAwayFromTheEdges(kept, fresh, 640, 2, 64), 0u) << m.name;
    }
    // Another font is another layer.
    d.pd.fontChanged = true;
    const unsigned before = fc.labelLayer.Redraws();
    scene.renderFrame();
    EXPECT_EQ(fc.labelLayer.Redraws(), before + 1);
}

// A layer changed in place (the scene told with DropLineCache) draws its
// kept layer again into the pixels it had, and the frame is the one drawn
// afresh.
TEST(KeptLabelLayer, DropDrawsAgainIntoTheSamePixels)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    gfx::ProcessDeviceConfig().drawLog = nullptr;
    LabelScene d(5000);
    FlatMapScene& scene = d.scene;
    const std::vector<uint32_t> before = DrawnFrame(scene, true);
    const FrameCaches& fc = scene.frameCaches();
    ASSERT_EQ(fc.labelLayer.cache.Size(), 1u);
    const gfx::Overlay* pixels = fc.labelLayer.cache.Entries().front().value.overlay.get();
    ASSERT_NE(pixels, nullptr);
    const unsigned redraws = fc.labelLayer.Redraws();
    // A change its stamp does not see: the ends stay.
    for (auto r = std::next(scene.pointLabels.begin()); r != std::prev(scene.pointLabels.end()); ++r) r->lat -= 4;
    scene.DropLineCache();
    EXPECT_EQ(fc.markerIndexes.Size(), 0u);
    EXPECT_EQ(fc.labelIndexes.Size(), 0u);
    const std::vector<uint32_t> kept = DrawnFrame(scene, true);
    EXPECT_EQ(fc.labelLayer.Redraws(), redraws + 1);
    ASSERT_EQ(fc.labelLayer.cache.Size(), 1u);
    EXPECT_EQ(fc.labelLayer.cache.Entries().front().value.overlay.get(), pixels);
    EXPECT_GT(DifferingAwayFromTheEdges(before, kept, 640, 2, 64), 0u);
    EXPECT_EQ(DifferingAwayFromTheEdges(kept, DrawnFrame(scene, false), 640, 2, 64), 0u);
}

}  // namespace
