// Kept layers drawn on worker threads, in bands: the frame that needs a
// layer shows what was drawn before (or nothing) and never waits; once the
// workers are done the frame is the one drawn in the frame itself. Changes
// of the view, the data and the scene itself while the workers draw (also
// run under ThreadSanitizer by tools/tsan-tests.sh).
#include "MapViewTestSupport.h"
#include "SceneTestData.h"
#include "common/LayerBandGate.h"

#include <FlatMapScene.h>
#include <FrameCaches.h>
#include <GfxSprite.h>
#include <MapArrayPlus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr int kWaitMs = 120000;  // generous: sanitizer builds on a busy machine

using scenetest::Pixels;

std::vector<uint32_t> Frame(FlatMapScene& scene)
{
    scene.renderFrame();
    return Pixels(scene);
}

// The frame once the workers have drawn what it needs: a layer may take
// more than one round (the labels' index, then their layer).
std::vector<uint32_t> SettledFrame(FlatMapScene& scene)
{
    scene.renderFrame();
    // Pending, not drawing: a layer done before the check still wants a frame.
    for (int round = 0; round < 3 && scene.LayersPending(); ++round) {
        EXPECT_TRUE(scene.WaitForLayerDrawing(kWaitMs));
        scene.renderFrame();
    }
    EXPECT_FALSE(scene.LayersDrawing());
    return Pixels(scene);
}

// The largest difference of a channel between two frames.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return 256;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 24; s += 8) m = std::max(m, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
    return m;
}

// Pixels more than `tolerance` apart in a channel.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)) > tolerance) {
                ++n;
                break;
            }
    return n;
}

MapPoint Marked(double lat, double lon, const char* text, const wxColour& colour)
{
    return MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, wxString(text), colour);
}

// `records` marked points scattered over a region, in three colours;
// labelled ("P" and "Station") when asked.
Plotbook Points(int records, bool labels, unsigned seed)
{
    Plotbook list;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(-30, 60), lon(-40, 120);
    const wxColour colours[] = {wxColour(255, 255, 0), wxColour(0, 255, 255), wxColour(255, 80, 80)};
    for (int i = 0; i < records; ++i)
        list.push_back(Marked(lat(rng), lon(rng), labels ? (i % 3 ? "P" : "Station") : "", colours[i % 3]));
    return list;
}

// A grid of 200 x 150 cells with levels.
void MakeGrid(MapArrayPlus& grid, double phase, bool contours)
{
    scenetest::FillGrid(grid, 200, 150, 50, -20, 0.4,
                        [phase](int c, int r) { return 10 * std::sin(c * 0.07 + phase) + r * 0.15; });
    grid.SetDefaultMarkerSize();
    grid.minContour = -10;
    grid.maxContour = 30;
    grid.contourStep = 2;
    grid.pointMarkers = true;
    grid.contourLines = contours;
    if (contours) grid.CalculateContours();
}

enum class Data { Grid, GridWithContours, Markers, Labels, Lines };

// One scene with a data set, drawing its layers on workers or in the frame.
struct DataScene {
    PlotData pd;
    MapArrayPlus grid;  // outlives the scene, whose workers read it
    std::unique_ptr<FlatMapScene> scene;
    DataScene(Data data, bool background, int bands = 8)
    {
        scene = std::make_unique<FlatMapScene>(kWidth, kHeight);
        FlatMapScene& s = *scene;
        s.plotData = &pd;
        s.drawLayersInBackground = background;
        s.layerDrawBands = bands;
        if (!s.markerTexture) {
            std::vector<uint32_t> px(30 * 30, 0xFFFFFFFFu);
            s.markerTexture = gfx::Texture::fromArgb(px.data(), 30, 30, {}, "marker");
            s.markerCentre = {14.5f, 14.5f};
        }
        pd.showPointLines = false;
        pd.showPointLabels = true;
        pd.showLatLonGrid = false;
        pd.showFileLegend = false;
        pd.showCrossHairs = false;
        pd.showDataLegend = false;
        pd.markerStyle = MARKER_SQUARE;
        switch (data) {
        case Data::Grid:
        case Data::GridWithContours:
            MakeGrid(grid, 0.0, data == Data::GridWithContours);
            pd.showGridData = true;
            s.SetGridData(&grid);
            break;
        case Data::Markers: s.pointLabels = Points(20000, false, 5); break;
        case Data::Labels:
            s.pointLabels = Points(5000, true, 7);
            pd.markerStyle = MARKER_NONE;
            break;
        case Data::Lines:
            // Geodesics from point to point, across the seam too.
            s.SetPointList(Points(6000, false, 13));
            s.pointLabels.clear();  // the lines alone
            pd.showPointLines = true;
            pd.showPointLabels = false;
            break;
        }
        pd.zoom = 2;
        pd.centreLat = 15;
        pd.centreLon = 30;
    }
    FlatMapScene& operator*() { return *scene; }
};

struct Configured : ::testing::Test {
    Configured() { gfx::ProcessDeviceConfig().drawLog = nullptr; }
    ScopedDeviceConfig config{gfx::BackEnd::Cairo};
};

using BandedDrawing = Configured;
using BackgroundDrawing = Configured;

// A layer drawn in bands on workers is the layer drawn in one piece: each
// band draws every record that reaches it, in the same order. Views at a
// zoom where the layer holds one turn and where it holds the window and
// pads; bands that do and do not divide the layer.
TEST_F(BandedDrawing, LayersAreTheOnesDrawnInOnePiece)
{
    const struct {
        const char* name;
        Data data;
        int bands;
        // At zoom 1 and 3: unturned sprites (cells, markers) on the layer,
        // written straight into its pixels.
        std::array<bool, 2> sprites;
        double centreLat = 15;
    } cases[] = {
        {"grid cell markers", Data::Grid, 8, {true, true}},
        {"grid markers and contours", Data::GridWithContours, 3, {true, true}},
        // The grid's rows only are cut into pieces: here a few rows at the
        // layer's top, and none at zoom 3.
        {"grid near the layer's edge", Data::GridWithContours, 8, {true, false}, -40},
        {"point markers", Data::Markers, 7, {true, true}},
        {"point markers, one band", Data::Markers, 1, {true, true}},
        {"point labels", Data::Labels, 5, {false, false}},
        {"line layers", Data::Lines, 8, {false, false}},
    };
    for (const auto& k : cases) {
        DataScene one(k.data, false), banded(k.data, true, k.bands);
        one.pd.centreLat = banded.pd.centreLat = k.centreLat;
        for (int zoom : {1, 3}) {
            one.pd.zoom = banded.pd.zoom = zoom;
            const gfx::Sprite::DrawCounts before = one.scene->sprite->drawCounts();
            const std::vector<uint32_t> expected = Frame(*one);
            const gfx::Sprite::DrawCounts& after = one.scene->sprite->drawCounts();
            EXPECT_EQ(after.direct > before.direct, k.sprites[zoom == 3]) << k.name << " at zoom " << zoom;
            EXPECT_EQ(after.throughCairo, before.throughCairo) << k.name << " at zoom " << zoom;
            const std::vector<uint32_t> drawn = SettledFrame(*banded);
            // 8-bit rounding apart, the same pixels.
            EXPECT_LE(LargestDifference(drawn, expected), 2) << k.name << " at zoom " << zoom;
        }
    }
}

// The first frame that needs a layer shows nothing of it and does not draw
// it; once the workers are done (the host told) the frame is the one drawn
// in the frame. At a new zoom the layer drawn before is shown scaled until
// the new one is ready.
TEST_F(BackgroundDrawing, FramesShowWhatIsReadyThenTheDrawnLayer)
{
    DataScene sync(Data::Markers, false), bg(Data::Markers, true);
    FlatMapScene& scene = *bg;
    const FrameCaches& fc = scene.frameCaches();
    bg.pd.showPointLabels = false;
    const std::vector<uint32_t> withoutMarkers = Frame(scene);
    bg.pd.showPointLabels = true;

    const int readyBefore = scene.headlessHost().workReady.load();
    const std::vector<uint32_t> first = Frame(scene);
    EXPECT_EQ(fc.markerLayer.Redraws(), 0u);  // not drawn in the frame
    EXPECT_EQ(first, withoutMarkers);         // nothing before the first
    ASSERT_TRUE(scene.WaitForLayerDrawing(kWaitMs));
    EXPECT_GT(scene.headlessHost().workReady.load(), readyBefore);
    EXPECT_LE(LargestDifference(Frame(scene), Frame(*sync)), 2);
    EXPECT_EQ(fc.markerLayer.Redraws(), 1u);

    // Zoomed in: the markers drawn at zoom 2, scaled, until zoom 3's are drawn.
    bg.pd.zoom = sync.pd.zoom = 3;
    bg.pd.showPointLabels = false;
    const std::vector<uint32_t> withoutMarkers3 = Frame(scene);
    bg.pd.showPointLabels = true;
    const std::vector<uint32_t> standIn = Frame(scene);
    EXPECT_EQ(fc.markerLayer.Redraws(), 1u);
    EXPECT_GT(Differing(standIn, withoutMarkers3, 8), 1000u);
    const std::vector<uint32_t> expected = Frame(*sync);
    EXPECT_LE(LargestDifference(SettledFrame(scene), expected), 2);
    EXPECT_EQ(fc.markerLayer.Redraws(), 2u);
}

// A long labels layer's records are found on a worker, not in the frame;
// the layer follows once they are.
TEST_F(BackgroundDrawing, LabelsWaitForTheirRecordsFoundOnAWorker)
{
    DataScene sync(Data::Labels, false), bg(Data::Labels, true);
    const FrameCaches& fc = bg.scene->frameCaches();
    bg.scene->labelIndexOnWorkerFrom = 0;
    Frame(*bg);
    EXPECT_EQ(fc.labelIndexes.Size(), 0u);
    EXPECT_EQ(fc.labelLayer.Redraws(), 0u);
    EXPECT_LE(LargestDifference(SettledFrame(*bg), Frame(*sync)), 2);
    EXPECT_EQ(fc.labelIndexes.Size(), 1u);
    EXPECT_EQ(fc.labelLayer.Redraws(), 1u);

    // Stopped while they are found: nothing more is heard of them.
    DataScene stopped(Data::Labels, true);
    stopped.scene->labelIndexOnWorkerFrom = 0;
    Frame(*stopped);
    stopped.scene->StopLayerDrawing();
    EXPECT_FALSE(stopped.scene->LayersDrawing());
    const int ready = stopped.scene->headlessHost().workReady.load();
    EXPECT_TRUE(stopped.scene->WaitForLayerDrawing(0));
    EXPECT_EQ(stopped.scene->headlessHost().workReady.load(), ready);
    EXPECT_EQ(stopped.scene->frameCaches().labelIndexes.Size(), 0u);
}

// A pan by a part of a pixel (the arrow keys move by degrees) shows the
// layer drawn before at the nearest whole pixel, unblurred, until the one
// for the new centre is drawn.
TEST_F(BackgroundDrawing, APanByAPartOfAPixelShowsTheEarlierLayerAtTheNearestPixel)
{
    DataScene bg(Data::Markers, true);
    FlatMapScene& scene = *bg;
    const std::vector<uint32_t> before = SettledFrame(scene);
    bg.pd.centreLon += 10.4 / scene.pixelsPerDegree;  // the picture moves 10.4 pixels left
    const std::vector<uint32_t> standIn = Frame(scene);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x + 10 < kWidth; ++x) {
            const uint32_t a = standIn[static_cast<size_t>(y) * kWidth + x];
            const uint32_t b = before[static_cast<size_t>(y) * kWidth + x + 10];
            for (int c = 0; c < 24; c += 8) worst = std::max(worst, std::abs(int((a >> c) & 255) - int((b >> c) & 255)));
        }
    // The world image beneath is drawn for the new centre: it differs by
    // its resampling (a few levels); a filtered stand-in would differ by
    // half the markers' contrast along their edges.
    EXPECT_LE(worst, 32);
    ASSERT_TRUE(scene.WaitForLayerDrawing(kWaitMs));
}

// While the workers draw a layer: another zoom, another data set, another
// grid, a stop and the scene going. The workers read nothing that changes
// under them (ThreadSanitizer), only the newest view's complete layer is
// ever shown, and after a stop the host hears nothing more.
TEST_F(BackgroundDrawing, ChangesWhileLayersAreDrawn)
{
    {
        SCOPED_TRACE("zoom changes");
        DataScene sync(Data::Markers, false), bg(Data::Markers, true);
        Frame(*bg);
        bg.pd.zoom = 4;
        Frame(*bg);  // the layer for zoom 2 is no longer wanted
        bg.pd.zoom = sync.pd.zoom = 5;
        EXPECT_LE(LargestDifference(SettledFrame(*bg), Frame(*sync)), 2);
        EXPECT_EQ(bg.scene->frameCaches().markerLayer.Redraws(), 1u);  // only zoom 5's was taken
    }
    {
        SCOPED_TRACE("new point list");
        DataScene sync(Data::Markers, false), bg(Data::Markers, true);
        Frame(*bg);
        const Plotbook other = Points(15000, false, 11);
        bg.scene->SetPointList(other);
        sync.scene->SetPointList(other);
        EXPECT_FALSE(bg.scene->LayersDrawing());
        EXPECT_LE(LargestDifference(SettledFrame(*bg), Frame(*sync)), 2);
    }
    {
        SCOPED_TRACE("new grid");
        DataScene sync(Data::GridWithContours, false), bg(Data::GridWithContours, true);
        Frame(*bg);
        MapArrayPlus other;
        MakeGrid(other, 1.5, true);
        bg.scene->SetGridData(&other);
        sync.scene->SetGridData(&other);
        EXPECT_LE(LargestDifference(SettledFrame(*bg), Frame(*sync)), 2);
        bg.scene->ClearGridData();
        sync.scene->ClearGridData();
    }
    {
        SCOPED_TRACE("stopped");
        DataScene bg(Data::Labels, true);
        Frame(*bg);
        bg.scene->StopLayerDrawing();
        EXPECT_FALSE(bg.scene->LayersDrawing());
        EXPECT_EQ(bg.scene->LayerDrawingStatus(), wxString());
        const int ready = bg.scene->headlessHost().workReady.load();
        EXPECT_TRUE(bg.scene->WaitForLayerDrawing(0));
        EXPECT_EQ(bg.scene->headlessHost().workReady.load(), ready);
        // Nothing half drawn is taken: the next frame starts again.
        Frame(*bg);
        EXPECT_EQ(bg.scene->frameCaches().labelLayer.Redraws(), 0u);
    }
    {
        SCOPED_TRACE("scene destroyed");
        DataScene bg(Data::Labels, true);
        Frame(*bg);
        bg.scene.reset();
    }
}

// The status bar's text names the layer drawn while the workers draw it,
// and is empty once they are done.
TEST_F(BackgroundDrawing, StatusNamesTheLayerDrawn)
{
    const struct {
        Data data;
        const char* text;
    } cases[] = {
        {Data::Grid, "Drawing the grid data..."},
        {Data::Markers, "Drawing the point markers..."},
        {Data::Labels, "Drawing the point labels..."},
        {Data::Lines, "Drawing the lines..."},
    };
    for (const auto& k : cases) {
        DataScene bg(k.data, true);
        if (k.data == Data::Labels) bg.pd.showPointLabels = true;
        LayerBandGate gate(*bg);
        bg.scene->renderFrame();
        // Held before their bands: the workers are drawing the layer.
        ASSERT_TRUE(bg.scene->LayersDrawing()) << k.text;
        EXPECT_EQ(bg.scene->LayerDrawingStatus(), wxString(k.text));
        gate.Open();
        ASSERT_TRUE(bg.scene->WaitForLayerDrawing(kWaitMs));
        EXPECT_EQ(bg.scene->LayerDrawingStatus(), wxString());
    }
}

}  // namespace
