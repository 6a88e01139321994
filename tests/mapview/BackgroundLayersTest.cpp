// Kept layers drawn on worker threads, in bands: the frame that needs a
// layer shows what was drawn before (or nothing) and never waits; once the
// workers are done the frame is the one drawn in the frame itself. Changes
// of the view, the data and the scene itself while the workers draw (also
// run under ThreadSanitizer by tools/tsan-tests.sh).
#include "MapViewTestSupport.h"
#include "SceneTestData.h"
#include "common/LayerBandGate.h"
#include "common/PangoReference.h"

#include <BackgroundThread.h>
#include <FlatMapScene.h>
#include <FrameCaches.h>
#include <LayerSnapshots.h>
#include <GfxSprite.h>
#include <HeapMemory.h>
#include <LayerDrawJobs.h>
#include <LayerSnapshots.h>
#include <MapArrayPlus.h>

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <set>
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

enum class Data { Grid, GridWithContours, Markers, Labels, Lines, LongLine, SeamLine };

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
        case Data::LongLine: {
            // A walk of 60,000 points in two colours, round the world and
            // across the seam: long enough to be reduced in parts at once.
            Plotbook walk;
            std::mt19937 rng(17);
            std::uniform_real_distribution<double> step(-0.4, 0.45);
            double lat = 10, lon = 0;
            for (int i = 0; i < 60000; ++i) {
                lat = std::clamp(lat + step(rng), -70.0, 70.0);
                lon += step(rng);
                if (lon >= 180.0) lon -= 360.0;
                walk.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(),
                                        i / 7000 % 2 ? wxColour(255, 0, 0) : wxColour(0, 255, 0)));
            }
            s.SetPointList(walk);
            s.pointLabels.clear();
            pd.showPointLines = true;
            pd.showPointLabels = false;
            break;
        }
        case Data::SeamLine: {
            // 200,000 points from 60 S to 60 N crossing the 180th meridian
            // at every step.
            Plotbook zigzag;
            std::mt19937 rng(180);
            std::uniform_real_distribution<double> off(179.0, 180.0);
            for (int i = 0; i < 200000; ++i) {
                const double lon = off(rng);
                zigzag.push_back(MapPoint(-60.0 + 120.0 * i / 200000, i % 2 ? lon : -lon, NO_ALTITUDE, POINT_LINE,
                                          wxString(), wxColour(255, 255, 0)));
            }
            s.SetPointList(zigzag);
            pd.showPointLines = true;
            pd.showPointLabels = false;
            break;
        }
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
        double centreLon = 30;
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
        {"a long line", Data::LongLine, 6, {false, false}},
        {"a line across the seam at every step", Data::SeamLine, 8, {false, false}, 15, 175},
    };
    for (const auto& k : cases) {
        DataScene one(k.data, false), banded(k.data, true, k.bands);
        one.pd.centreLat = banded.pd.centreLat = k.centreLat;
        one.pd.centreLon = banded.pd.centreLon = k.centreLon;
        for (int zoom : {1, 3}) {
            one.pd.zoom = banded.pd.zoom = zoom;
            const gfx::Sprite::DrawCounts before = one.scene->sprite->drawCounts();
            const std::vector<uint32_t> expected = Frame(*one);
            const gfx::Sprite::DrawCounts& after = one.scene->sprite->drawCounts();
            EXPECT_EQ(after.direct > before.direct, k.sprites[zoom == 3]) << k.name << " at zoom " << zoom;
            EXPECT_EQ(after.throughCairo, before.throughCairo) << k.name << " at zoom " << zoom;
            const std::vector<uint32_t> drawn = SettledFrame(*banded);
            if (one.pd.showPointLines) {
                // The lines are there: the frame without them differs.
                one.pd.showPointLines = false;
                EXPECT_GT(Differing(drawn, Frame(*one), 8), drawn.size() / 200) << k.name << " at zoom " << zoom;
                one.pd.showPointLines = true;
            }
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

// Holds the bands of the layers drawn on workers where they start until the
// test opens it, so that a test changes the scene while a band is surely
// drawing. A band waits at most 120 s: a test that never opens it fails
// instead of hanging.
struct BandGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0;
    void Pass()
    {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return open; });
    }
    bool WaitForBands(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return arrived >= n; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool IsOpen()
    {
        std::lock_guard lock(mutex);
        return open;
    }
    void Install(FlatMapScene& scene)
    {
        scene.SetBandGateForTesting([this] { Pass(); });
    }
};

// A stop returns while a band is held in the middle of its layer (it never
// waits for a band), and the host never hears of the stopped job, even once
// the band goes on and finishes.
TEST_F(BackgroundDrawing, StopReturnsWithoutWaitingForABlockedBand)
{
    for (Data data : {Data::Markers, Data::Labels, Data::GridWithContours, Data::Lines}) {
        DataScene bg(data, true, 2);
        BandGate gate;
        gate.Install(*bg);
        Frame(*bg);
        ASSERT_TRUE(bg.scene->LayersDrawing());
        ASSERT_TRUE(gate.WaitForBands(1));
        bg.scene->StopLayerDrawing();
        // The gate is still shut: Stop did not wait for the band behind it.
        EXPECT_FALSE(gate.IsOpen());
        EXPECT_FALSE(bg.scene->LayersDrawing());
        const int ready = bg.scene->headlessHost().workReady.load();
        gate.Open();
        // Every band let go has ended.
        ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
        EXPECT_EQ(bg.scene->headlessHost().workReady.load(), ready);
        // The scene goes while nothing of it runs; a scene going while a
        // band is held is the next test's.
    }
}

// The frame the host is told to draw may run before the telling worker goes
// on: by then the layer must read as finished, or that frame leaves it out,
// the status keeps naming it and nothing asks for another frame.
TEST_F(BackgroundDrawing, ALayerIsFinishedWhenTheHostIsTold)
{
    for (Data data : {Data::Grid, Data::Markers, Data::Lines}) {
        std::atomic<int> toldWhileDrawing{0};  // outlives the scene's workers
        DataScene bg(data, true, 2);
        FlatMapScene& scene = *bg;
        scene.headlessHost().onWorkReady = [&scene, &toldWhileDrawing] {
            if (scene.LayersDrawing()) toldWhileDrawing.fetch_add(1);
        };
        const int ready = scene.headlessHost().workReady.load();
        Frame(scene);
        ASSERT_TRUE(scene.WaitForLayerDrawing(kWaitMs));
        EXPECT_GT(scene.headlessHost().workReady.load(), ready);
        EXPECT_EQ(toldWhileDrawing.load(), 0) << "data set " << static_cast<int>(data);
    }
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
}

// A band that runs out of memory: the host hears of its job as of one
// complete (else nothing would paint again: the status would name the layer
// and the picture would lack it until the next input), the status no longer
// names the layer, and the next frame draws the layer itself.
TEST_F(BackgroundDrawing, ALayerFailedOnTheWorkersIsDrawnByTheNextFrame)
{
    for (Data data : {Data::Markers, Data::Lines}) {
        DataScene sync(data, false), bg(data, true, 2);
        // Drawn straight into the frame, as a scene that keeps no layers.
        sync.scene->keepDataLayers = false;
        sync.scene->keepLineLayers = false;
        FlatMapScene& scene = *bg;
        auto failed = std::make_shared<std::atomic<int>>(0);
        scene.SetBandGateForTesting([failed] {
            failed->fetch_add(1);
            throw std::bad_alloc();
        });
        const int ready = scene.headlessHost().workReady.load();
        Frame(scene);
        ASSERT_TRUE(scene.WaitForLayerDrawing(kWaitMs));
        EXPECT_GT(failed->load(), 0);
        EXPECT_GT(scene.headlessHost().workReady.load(), ready);
        EXPECT_EQ(scene.LayerDrawingStatus(), wxString());
        scene.SetBandGateForTesting(nullptr);
        EXPECT_LE(LargestDifference(Frame(scene), Frame(*sync)), 2);
        EXPECT_FALSE(scene.LayersPending());
    }
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
}

// A scene destroyed while its bands are held: nothing waits, and the bands,
// let go, finish from what they own and tell no one.
TEST_F(BackgroundDrawing, ASceneGoesWhileItsBandsAreHeld)
{
    RecordingPanelHost outer;
    BandGate gate;
    {
        DataScene bg(Data::Labels, true, 3);
        bg.scene->setHost(&outer);
        gate.Install(*bg);
        Frame(*bg);
        ASSERT_TRUE(gate.WaitForBands(1));
        bg.scene.reset();
    }
    EXPECT_FALSE(gate.IsOpen());
    gate.Open();
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(outer.workReady.load(), 0);
}

// While a band is held: the data replaced (the scene's own lists freed and
// the grid's cells changed, which makes new ones), the view moved, the label font
// changed, the device reset. The bands read only what their job owns
// (ThreadSanitizer), and once they may go on, the settled frame is the one
// drawn in the frame from the new state.
TEST_F(BackgroundDrawing, ChangesWhileABandIsHeld)
{
    struct Case {
        const char* name;
        Data data;
        std::function<void(DataScene&)> change;
    };
    const Case cases[] = {
        {"markers replaced", Data::Markers,
         [](DataScene& d) { d.scene->pointLabels = Points(12000, false, 21); }},
        {"labels replaced", Data::Labels,
         [](DataScene& d) { d.scene->pointLabels = Points(4000, true, 22); }},
        {"point list set", Data::Lines,
         [](DataScene& d) {
             d.scene->SetPointList(Points(5000, false, 23));
             d.scene->pointLabels.clear();
         }},
        {"grid changed in place", Data::GridWithContours,
         [](DataScene& d) {
             MakeGrid(d.grid, 2.5, true);
             d.scene->SetGridData(&d.grid);
         }},
        {"view moved", Data::Markers,
         [](DataScene& d) {
             d.pd.zoom = 3;
             d.pd.centreLat = 20;
             d.pd.centreLon = 45;
         }},
        {"label font changed", Data::Labels,
         [](DataScene& d) {
             d.pd.labelFont = wxFont(wxFontInfo(16).FaceName("DejaVu Serif"));
             d.pd.fontChanged = true;
         }},
        {"device reset", Data::GridWithContours,
         [](DataScene& d) {
             d.scene->onLostDevice();
             d.scene->onResetDevice();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DataScene sync(k.data, false), bg(k.data, true, 3);
        BandGate gate;
        gate.Install(*bg);
        Frame(*bg);
        ASSERT_TRUE(gate.WaitForBands(1));
        k.change(bg);
        k.change(sync);
        // A frame of the new state meanwhile: its job waits at the gate too.
        Frame(*bg);
        gate.Open();
        EXPECT_LE(LargestDifference(SettledFrame(*bg), Frame(*sync)), 2);
    }
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
}

// A list replaced while a band draws from it: once the band has gone on
// and every thread let go has ended, nothing made from the old list is
// held (the snapshots the frames and the bands drew from have gone), and
// the heap was trimmed after the old layers were freed; once the frames of
// the new list are complete, once more, for what the frames and the bands
// made from the old list.
TEST_F(BackgroundDrawing, AReplacedListLeavesNothingOfItBehind)
{
    using DataSet = FlatMapScene::DataSet;
    DataScene bg(Data::Markers, true, 3);
    FlatMapScene& scene = *bg;
    scene.giveBackFromRecords = 1000;
    scene.pointLabels.clear();
    bg.pd.showPointLines = true;
    const FrameCaches& fc = scene.frameCaches();
    const auto load = [&](unsigned seed) {
        scene.SetLayersAsync(DataSet::Points, Points(6000, true, seed));
        ASSERT_TRUE(scene.WaitForLayers(DataSet::Points, kWaitMs));
        ASSERT_TRUE(scene.AdoptBuiltLayers());
    };
    load(31);
    SettledFrame(scene);
    // Lines, markers and labels, drawn from snapshots of the list's layers.
    std::vector<std::weak_ptr<const void>> old;
    for (const auto& k : fc.pointSnapshots) old.push_back(k.snapshot);
    for (const auto& k : fc.linesSnapshots) old.push_back(k.snapshot);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(fc.markerLayer.Redraws(), 1u);
    EXPECT_EQ(fc.labelLayer.Redraws(), 1u);
    EXPECT_EQ(fc.lineLayer.Redraws(), 1u);
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));

    BandGate gate;
    gate.Install(scene);
    bg.pd.zoom = 3;
    Frame(scene);
    ASSERT_TRUE(gate.WaitForBands(1));
    const unsigned trims = HeapMemory::TrimsForTesting();
    load(32);
    gate.Open();
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
    for (const auto& w : old) EXPECT_TRUE(w.expired());
    const unsigned afterFreer = HeapMemory::TrimsForTesting();
    EXPECT_EQ(afterFreer, trims + 1);

    SettledFrame(scene);
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(HeapMemory::TrimsForTesting(), afterFreer + 1);
    // At rest again: no trim until large data goes.
    bg.pd.zoom = 2;
    SettledFrame(scene);
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(HeapMemory::TrimsForTesting(), afterFreer + 1);
}

// A worker reading the grid's snapshot while the grid is changed, cleared,
// filled again and replaced by another read: the snapshot's cells stay
// as they were when it was taken (and ThreadSanitizer sees no race).
TEST(GridSnapshotShared, AWorkerReadsItWhileTheGridIsReplaced)
{
    MapArrayPlus grid;
    MakeGrid(grid, 0.0, true);
    const std::shared_ptr<const GridSnapshot> snapshot = GridSnapshot::Of(grid);
    ASSERT_EQ(snapshot->data(), grid.data);  // shared, not copied
    auto sum = [&] {
        double total = 0;
        for (int c = 0; c < snapshot->cols; ++c)
            for (int r = 0; r < snapshot->rows; ++r) total += snapshot->data()[c][r];
        return total;
    };
    const double expected = sum();
    std::mutex mutex;
    std::condition_variable changed;
    int reads = 0, wrong = 0;
    bool stop = false;
    std::thread worker([&] {
        while (true) {
            const double total = sum();
            std::lock_guard lock(mutex);
            ++reads;
            wrong += total != expected;
            changed.notify_all();
            if (stop) return;
        }
    });
    auto readsPast = [&](int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return reads > n; });
    };
    auto readsNow = [&] {
        std::lock_guard lock(mutex);
        return reads;
    };
    EXPECT_TRUE(readsPast(0));
    for (int round = 0; round < 3; ++round) {
        int before = readsNow();
        double** cells = grid.CellsToWrite();  // shared: new cells
        ASSERT_NE(cells, nullptr);
        EXPECT_NE(grid.data, snapshot->data());
        for (int c = 0; c < grid.cols; ++c)
            for (int r = 0; r < grid.rows; ++r) cells[c][r] += 1.0;
        EXPECT_TRUE(readsPast(before));
        before = readsNow();
        grid.Clear();
        MakeGrid(grid, 1.0 + round, true);
        EXPECT_TRUE(readsPast(before));
        before = readsNow();
        MapArrayPlus read;
        scenetest::FillGrid(read, 200, 150, 40, -10, 0.3, [](int c, int r) { return c - r; });
        ASSERT_TRUE(grid.TakeReadGrid(read));
        EXPECT_TRUE(readsPast(before));
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sum(), expected);
}

// When the system makes no thread for a layer's bands, the frame draws the
// layer itself, straight into the frame as a scene that keeps no layers.
TEST_F(BackgroundDrawing, ALayerIsDrawnInTheFrameWhenNoThreadCanBeStarted)
{
    for (Data data : {Data::Markers, Data::GridWithContours}) {
        DataScene sync(data, false), bg(data, true, 4);
        sync.scene->keepDataLayers = false;
        BackgroundThread::FailNextStartsForTesting(1);
        const std::vector<uint32_t> drawn = Frame(*bg);
        EXPECT_FALSE(bg.scene->LayersPending());
        EXPECT_LE(LargestDifference(drawn, Frame(*sync)), 2);
    }
}

}  // namespace

namespace {

// The point labels drawn as the program draws them, each text in one pass
// through Pango and Cairo straight into one picture: measured with a layout
// of its own, placed away from the view centre, centred in its measured
// rectangle and scaled 1.2 about its point. The picture is `layer` (the
// kept layer's size, the view at its pads) over `under`, so that every
// point is projected as the layer projects it (in floats, to the layer's
// own centre: a glyph a 256th of a pixel off may round to the next pixel).
std::vector<uint32_t> LabelsThroughPango(FlatMapScene& scene, const PlotData& pd, const Plotbook& labels,
                                         const std::vector<uint32_t>& under, const LineOverlayCache& layer)
{
    const gfx::Font& font = *scene.font;
    const int ow = layer.overlay->width(), oh = layer.overlay->height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ow, oh);
    const int stride = cairo_image_surface_get_stride(surface);
    auto row = [&](int y) {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * stride);
    };
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(under.begin() + static_cast<long>(y) * kWidth, kWidth, row(y + layer.padY) + layer.padX);
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* text = ReferenceFontLayout(font);
    pango_layout_set_alignment(text, PANGO_ALIGN_CENTER);
    const float savedW = scene.viewWidth, savedH = scene.viewHeight;
    scene.viewWidth = static_cast<float>(ow);
    scene.viewHeight = static_cast<float>(oh);
    for (const MapPoint& r : labels) {
        if (r.label.empty() || r.type != POINT_MARKED) continue;
        double lon = r.lon;
        if (lon < pd.centreLon - 180) lon += 360;
        else if (lon > pd.centreLon + 180) lon -= 360;
        float x, y;
        scene.LatLonToScreen(r.lat, lon, x, y);
        pango_layout_set_text(text, r.label.utf8_str(), -1);
        PangoRectangle logical;
        pango_layout_get_extents(text, nullptr, &logical);
        const double tw = logical.width / double(PANGO_SCALE), th = logical.height / double(PANGO_SCALE);
        const double w = std::ceil(tw), h = std::ceil(th);
        const bool left = pd.centreLon - lon > 0, above = r.lat >= pd.centreLat;
        const gfx::Affine2D m = gfx::Affine2D::translation(left ? -w : 0.0, above ? -h : 0.0) *
                                gfx::Affine2D::scaling(1.2, 1.2) * gfx::Affine2D::translation(x, y);
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
        cairo_save(cr);
        cairo_set_matrix(cr, &cm);
        cairo_set_source_rgb(cr, r.colour.Red() / 255.0, r.colour.Green() / 255.0, r.colour.Blue() / 255.0);
        cairo_move_to(cr, (w - tw) / 2.0 - logical.x / double(PANGO_SCALE),
                      (h - th) / 2.0 - logical.y / double(PANGO_SCALE));
        pango_cairo_show_layout(cr, text);
        cairo_restore(cr);
    }
    scene.viewWidth = savedW;
    scene.viewHeight = savedH;
    g_object_unref(text);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> px(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px[static_cast<size_t>(y) * kWidth + x] = row(y + layer.padY)[x + layer.padX] | 0xFF000000u;
    cairo_surface_destroy(surface);
    return px;
}

// Labels dense enough to cover the view, drawn on workers in bands, are
// the labels drawn one by one through Pango over the whole view, the centre
// rows and columns included. No text crosses the centre's rows: each lies
// on the side of its point away from the centre, so the rows between the
// baselines of the texts above it and the tops of those below it hold no
// text, and the columns between the texts' ends on its left and starts on
// its right little (the markers beneath show there).
TEST_F(BandedDrawing, DenseLabelsAreThePangoDrawingOfTheWholeView)
{
    const struct {
        int zoom;
        double centreLat, centreLon;
        int bands;
    } cases[] = {{0, 0, 0, 8}, {1, 15, 30, 8}, {1, -12.3, 151.2, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE("zoom " + std::to_string(k.zoom) + " bands " + std::to_string(k.bands));
        DataScene banded(Data::Labels, true, k.bands);
        FlatMapScene& scene = *banded;
        banded.pd.zoom = k.zoom;
        banded.pd.centreLat = k.centreLat;
        banded.pd.centreLon = k.centreLon;
        banded.pd.showPointLabels = false;
        const std::vector<uint32_t> under = Frame(scene);
        // A label to every few pixels of the view and a margin round it.
        const double ppd = scene.pixelsPerDegree;
        const double spanLat = (kHeight / 2 + 60) / ppd, spanLon = (kWidth / 2 + 120) / ppd;
        Plotbook dense;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> lat(std::max(-89.0, k.centreLat - spanLat),
                                                   std::min(89.0, k.centreLat + spanLat)),
            lon(k.centreLon - spanLon, k.centreLon + spanLon);
        const wxColour colours[] = {wxColour(255, 255, 0), wxColour(0, 255, 255), wxColour(255, 80, 80)};
        char text[16];
        for (int i = 0; i < 16000; ++i) {
            std::snprintf(text, sizeof text, "P%07d", i);
            dense.push_back(Marked(lat(rng), lon(rng), text, colours[i % 3]));
        }
        scene.pointLabels = dense;
        banded.pd.showPointLabels = true;
        const std::vector<uint32_t> drawn = SettledFrame(scene);
        // A kept layer, drawn in bands, at this view's centre.
        const FrameCaches& caches = scene.frameCaches();
        ASSERT_EQ(caches.labelLayer.Redraws(), 1u);
        ASSERT_EQ(caches.labelLayer.cache.Entries().size(), 1u);
        const LineOverlayCache& layer = caches.labelLayer.cache.Entries().begin()->value;
        ASSERT_TRUE(layer.overlay && !layer.wholeTurn);
        ASSERT_EQ(layer.centreLat, k.centreLat);
        ASSERT_EQ(layer.centreLon, k.centreLon);
        const std::vector<uint32_t> expected = LabelsThroughPango(scene, banded.pd, dense, under, layer);
        EXPECT_LE(LargestDifference(drawn, expected), 2);

        // The centre lies between pixels (319.5, 179.5): two rows and two
        // columns touch it.
        const int cx = kWidth / 2, cy = kHeight / 2;
        auto inked = [&](const std::vector<uint32_t>& px, int x, int y) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            return (px[i] & 0xFFFFFFu) != (under[i] & 0xFFFFFFu);
        };
        size_t centreRows = 0, nearRows = 0, centreColumns = 0, nearColumns = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int y : {cy - 1, cy}) {
                EXPECT_EQ(inked(drawn, x, y), inked(expected, x, y)) << "centre row " << y << ", x " << x;
                centreRows += inked(expected, x, y);
                nearRows += inked(expected, x, y - 12) + inked(expected, x, y + 12);
            }
        for (int y = 0; y < kHeight; ++y)
            for (int x : {cx - 1, cx}) {
                EXPECT_EQ(inked(drawn, x, y), inked(expected, x, y)) << "centre column " << x << ", y " << y;
                centreColumns += inked(expected, x, y);
                nearColumns += inked(expected, x - 12, y) + inked(expected, x + 12, y);
            }
        EXPECT_EQ(centreRows, 0u);
        EXPECT_GT(nearRows, static_cast<size_t>(2 * kWidth));  // dense: most pixels of those rows
        EXPECT_LT(2 * centreColumns, nearColumns);
    }
}

// Labels that are not Latin text are laid out under a lock taken in turn by
// every thread: one band draws them, where Latin ones take every band.
TEST_F(BackgroundDrawing, LabelsOfOtherScriptsAreDrawnByOneBand)
{
    const struct {
        const char* name;
        const char* prefix;
        int bands;
    } cases[] = {{"Latin", "P", 4}, {"Cyrillic", "\xD0\x9F", 1}, {"Japanese", "\xE6\x9D\xB1", 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DataScene bg(Data::Labels, true, 4);
        FlatMapScene& scene = *bg;
        bg.pd.showPointLabels = false;
        SettledFrame(scene);
        auto arrived = std::make_shared<std::atomic<int>>(0);
        scene.SetBandGateForTesting([arrived] { ++*arrived; });
        Plotbook labels;
        char text[32];
        for (int i = 0; i < 8000; ++i) {
            std::snprintf(text, sizeof text, "%s%05d", k.prefix, i);
            labels.push_back(Marked(-60.0 + (i % 120), -170.0 + (i / 120) * 5.0, text, wxColour(255, 255, 0)));
        }
        scene.pointLabels = labels;
        bg.pd.showPointLabels = true;
        SettledFrame(scene);
        ASSERT_EQ(scene.frameCaches().labelLayer.Redraws(), 1u);
        EXPECT_EQ(arrived->load(), k.bands);
    }
}

// The bands' label fonts outlive their jobs: a band takes the one an
// earlier band gave back (drawing on its own device), and a font of another
// description replaces the kept ones.
TEST(BandFontsTest, KeptFromJobToJobForTheSameDescription)
{
    gfx::PresentParams pp;
    pp.backBufferWidth = pp.backBufferHeight = 1;
    std::unique_ptr<gfx::Device> first = gfx::Device::create(pp, gfx::DeviceConfig{});
    std::unique_ptr<gfx::Device> second = gfx::Device::create(pp, gfx::DeviceConfig{});
    ASSERT_TRUE(first && second);
    gfx::FontDesc plain;
    plain.height = 14;
    gfx::FontDesc bold = plain;
    bold.weight = 700;

    BandFonts fonts;
    std::unique_ptr<gfx::Font> a = fonts.Take(*first, plain);
    ASSERT_TRUE(a);
    {
        gfx::IntRect r{0, 0, 1, 1};
        EXPECT_GT(a->drawText(nullptr, "Berlin", &r, gfx::TextCalcRect, gfx::Colour::opaque(0, 0, 0)), 0);
    }
    const gfx::Font* kept = a.get();
    fonts.Give(std::move(a));
    std::unique_ptr<gfx::Font> again = fonts.Take(*second, plain);
    EXPECT_EQ(again.get(), kept);
    // Two bands at once: the second gets a font of its own.
    std::unique_ptr<gfx::Font> other = fonts.Take(*second, plain);
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), kept);
    fonts.Give(std::move(again));
    fonts.Give(std::move(other));

    // A bold label font: the plain ones go.
    std::unique_ptr<gfx::Font> b = fonts.Take(*first, bold);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->desc().weight, 700);
    fonts.Give(std::move(b));
    std::unique_ptr<gfx::Font> c = fonts.Take(*first, plain);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->desc().weight, 400);
    fonts.Give(std::move(c));

    // The bands of a cancelled job and of the next, 8 each, give theirs
    // back: the next two jobs make no font.
    std::vector<std::unique_ptr<gfx::Font>> held;
    for (int i = 0; i < 16; ++i) held.push_back(fonts.Take(*first, plain));
    std::set<const gfx::Font*> given;
    for (auto& f : held) {
        ASSERT_TRUE(f);
        given.insert(f.get());
        fonts.Give(std::move(f));
    }
    held.clear();
    for (int i = 0; i < 16; ++i) {
        held.push_back(fonts.Take(*second, plain));
        EXPECT_EQ(given.count(held.back().get()), 1u) << "font " << i << " made anew";
    }
}

}  // namespace
