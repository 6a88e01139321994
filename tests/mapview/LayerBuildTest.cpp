// Layers built on worker threads: the result is the synchronous build's, a
// newer list cancels an older one, the layers shown change only when a build
// is complete, and a scene goes away in the middle of a build without a call
// to its host afterwards. Also run under ThreadSanitizer (tools/tsan-tests.sh).
#include "MapViewTestSupport.h"

#include "common/ThreadCount.h"

#include <BackgroundThread.h>
#include <DrawListBuilder.h>
#include <FlatMapScene.h>
#include <FrameCaches.h>

#include <gtest/gtest.h>


#include <chrono>
#include <memory>
#include <thread>

namespace {

using DataSet = FlatMapScene::DataSet;
constexpr int kWaitMs = 120000;

// n points 40 to 80 degrees apart, every seventh labelled: a build with
// tens of joining points per record, long enough to overlap the test's steps.
Plotbook FarApart(int n, const wxString& fileName)
{
    Plotbook list;
    list.fileName = fileName;
    for (int i = 0; i < n; ++i) {
        const double lat = (i % 2 ? 40.0 : -40.0) + (i % 5);
        const double lon = -170.0 + (i * 47) % 340;
        list.push_back(MapPoint(lat, lon, NO_ALTITUDE, i % 3 ? POINT_LINE : POINT_MARKED,
                                i % 7 ? wxString() : wxString::Format("p%d", i), wxColour(200, i % 256, 10)));
    }
    return list;
}

void ExpectSameRecords(const Plotbook& a, const Plotbook& b)
{
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.fileName, b.fileName);
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j) {
        ASSERT_EQ(i->lat, j->lat);
        ASSERT_EQ(i->lon, j->lon);
        ASSERT_EQ(i->type, j->type);
        ASSERT_EQ(i->label, j->label);
        ASSERT_EQ(i->colour.GetRGBA(), j->colour.GetRGBA());
    }
}

void ExpectSameRecords(const LinesLayer& a, const LinesLayer& b)
{
    EXPECT_EQ(a.fileName, b.fileName);
    ExpectSameRecords(a.ToPlotbook(), b.ToPlotbook());
}

// The layers of `source` as the synchronous setter builds them.
struct SyncLayers {
    explicit SyncLayers(const Plotbook& source) { FlatMapScene::MakeDrawLists(source, lines, labels); }
    LinesLayer lines;
    Plotbook labels;
};

struct LayerBuildTest : ::testing::Test {
    ScopedDeviceConfig config;
};

TEST_F(LayerBuildTest, TheLayersAreThoseOfTheSynchronousBuild)
{
    FlatMapScene scene;  // no device: the builds need none
    const Plotbook source = FarApart(400, "/data/far.csv");
    const SyncLayers expected(source);
    Plotbook handedBack;
    int shown = 0;
    scene.SetLayersAsync(DataSet::Points, Plotbook(source), [&](Plotbook&& list) {
        ++shown;
        handedBack = std::move(list);
    });
    EXPECT_TRUE(scene.LayersBuilding(DataSet::Points));
    ASSERT_TRUE(scene.WaitForLayers(DataSet::Points, kWaitMs));
    EXPECT_GE(scene.headlessHost().workReady.load(), 1);
    ASSERT_TRUE(scene.AdoptBuiltLayers());
    EXPECT_FALSE(scene.LayersBuilding(DataSet::Points));
    EXPECT_EQ(shown, 1);
    ExpectSameRecords(scene.pointLines, expected.lines);
    ExpectSameRecords(scene.pointLabels, expected.labels);
    EXPECT_EQ(scene.pointFileName, "far.csv");
    // The list comes back whole.
    ExpectSameRecords(handedBack, source);
    // Nothing more to take.
    EXPECT_FALSE(scene.AdoptBuiltLayers());

    // Each data set has its own layers; the track takes its title.
    const Plotbook track = FarApart(30, "/data/track.txt");
    scene.SetLayersAsync(DataSet::TleTrack, Plotbook(track), {}, "ISS (ZARYA)");
    ASSERT_TRUE(scene.WaitForLayers(DataSet::TleTrack, kWaitMs));
    ASSERT_TRUE(scene.AdoptBuiltLayers());
    ExpectSameRecords(scene.tleLines, SyncLayers(track).lines);
    EXPECT_EQ(scene.tleFileName, "ISS (ZARYA)");
    ExpectSameRecords(scene.pointLines, expected.lines);

    // An empty list empties the layers and the legend's name.
    scene.SetLayersAsync(DataSet::Points, Plotbook());
    ASSERT_TRUE(scene.WaitForLayers(DataSet::Points, kWaitMs));
    ASSERT_TRUE(scene.AdoptBuiltLayers());
    EXPECT_TRUE(scene.pointLines.empty());
    EXPECT_TRUE(scene.pointLabels.empty());
    EXPECT_TRUE(scene.pointFileName.empty());
}

// A point list's labelled records are found on the build's worker, for the
// labelAll of the time, so that the frame after the change need not.
TEST_F(LayerBuildTest, APointListsLabelledRecordsAreFoundOnTheWorker)
{
    for (bool labelAll : {false, true}) {
        SCOPED_TRACE(labelAll ? "all labelled" : "marked and labelled");
        PlotData pd;
        pd.labelAllWaypoints = labelAll;
        FlatMapScene scene;
        scene.plotData = &pd;
        scene.SetLayersAsync(DataSet::Points, FarApart(400, "/data/far.csv"));
        ASSERT_TRUE(scene.WaitForLayers(DataSet::Points, kWaitMs));
        ASSERT_TRUE(scene.AdoptBuiltLayers());
        FrameCaches& fc = scene.frameCaches();
        const LabelIndex* found = fc.FindLabelIndex(scene.pointLabels, labelAll);
        ASSERT_NE(found, nullptr);
        LabelIndex expected;
        expected.Build(PointSnapshot::Of(scene.pointLabels), labelAll);
        EXPECT_FALSE(expected.records->empty());
        EXPECT_EQ(*found->records, *expected.records);
        EXPECT_EQ(found->lats, expected.lats);
        EXPECT_EQ(found->lons, expected.lons);
        EXPECT_EQ(fc.FindLabelIndex(scene.pointLabels, !labelAll), nullptr);
    }
}

TEST_F(LayerBuildTest, ANewerListCancelsTheOlderWhoseLayersNeverAppear)
{
    FlatMapScene scene;  // no device: the builds need none
    int olderShown = 0, newerShown = 0;
    scene.SetLayersAsync(DataSet::Points, FarApart(3000, "/data/older.csv"), [&](Plotbook&&) { ++olderShown; });
    const Plotbook newer = FarApart(50, "/data/newer.csv");
    scene.SetLayersAsync(DataSet::Points, Plotbook(newer), [&](Plotbook&&) { ++newerShown; });
    ASSERT_TRUE(scene.WaitForLayers(DataSet::Points, kWaitMs));
    ASSERT_TRUE(scene.AdoptBuiltLayers());
    EXPECT_EQ(newerShown, 1);
    EXPECT_EQ(scene.pointFileName, "newer.csv");
    ExpectSameRecords(scene.pointLines, SyncLayers(newer).lines);
    // The older build ends without a result, however late: once every
    // worker is done, there is still nothing to take.
    scene.StopLayerBuilds();
    EXPECT_FALSE(scene.AdoptBuiltLayers());
    EXPECT_EQ(olderShown, 0);
    EXPECT_EQ(scene.pointFileName, "newer.csv");
    ExpectSameRecords(scene.pointLines, SyncLayers(newer).lines);
}

TEST_F(LayerBuildTest, TheSynchronousSetterCancelsABuildInFlight)
{
    FlatMapScene scene;  // no device: the builds need none
    int shown = 0;
    scene.SetLayersAsync(DataSet::Points, FarApart(2000, "/data/slow.csv"), [&](Plotbook&&) { ++shown; });
    const Plotbook small = FarApart(5, "/data/small.csv");
    scene.SetPointList(small);
    EXPECT_FALSE(scene.LayersBuilding(DataSet::Points));
    scene.StopLayerBuilds();
    EXPECT_FALSE(scene.AdoptBuiltLayers());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(scene.pointFileName, "small.csv");
    ExpectSameRecords(scene.pointLines, SyncLayers(small).lines);
}

TEST_F(LayerBuildTest, TheLayersShownChangeOnlyWhenTheBuildIsComplete)
{
    FlatMapScene scene;  // no device: the builds need none
    const Plotbook old = FarApart(20, "/data/old.csv");
    scene.SetPointList(old);
    const SyncLayers oldLayers(old);
    scene.headlessHost().ResetCounts();

    const Plotbook fresh = FarApart(1500, "/data/new.csv");
    const SyncLayers newLayers(fresh);
    scene.SetLayersAsync(DataSet::Points, Plotbook(fresh));
    // Every look at the scene finds the old layers whole until a look takes
    // the new ones, whole (the build may end between two looks).
    bool adopted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!adopted && std::chrono::steady_clock::now() < end) {
        adopted = scene.AdoptBuiltLayers();
        if (adopted) break;
        ASSERT_EQ(scene.pointLines.size(), oldLayers.lines.size());
        ASSERT_EQ(scene.pointLabels.size(), oldLayers.labels.size());
        ASSERT_EQ(scene.pointFileName, "old.csv");
        if (scene.headlessHost().workReady.load() != 0) {
            // Finished but not yet taken: still the old ones, no refresh yet.
            ExpectSameRecords(scene.pointLines, oldLayers.lines);
            EXPECT_EQ(scene.headlessHost().refreshes, 0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(adopted);
    ExpectSameRecords(scene.pointLines, newLayers.lines);
    EXPECT_EQ(scene.pointFileName, "new.csv");
    EXPECT_EQ(scene.headlessHost().refreshes, 1);
    EXPECT_EQ(scene.headlessHost().workReady.load(), 1);
}

// Empty lists; a build done and not taken; builds most likely in flight.
// Once the scene is gone and every thread it started has ended, the host
// has heard nothing more. The threads that stay once started (the reaper,
// the worker pools' workers) are not the scene's.
TEST_F(LayerBuildTest, AClosedSceneStopsItsBuildsAndCallsNoHostAfterwards)
{
    RecordingPanelHost outer;
    for (int n : {0, 200, 3000}) {
        const size_t threadsBefore = ThreadCount() - BackgroundThread::ThreadsKept();
        auto scene = std::make_unique<FlatMapScene>();
        scene->setHost(&outer);
        outer.ResetCounts();
        scene->SetLayersAsync(DataSet::Points, FarApart(n, "/data/gone.csv"));
        scene->SetLayersAsync(DataSet::SatPat, FarApart(n / 2, "/data/pattern.txt"));
        if (n == 200) {
            ASSERT_TRUE(scene->WaitForLayers(DataSet::Points, kWaitMs));
            EXPECT_GE(outer.workReady.load(), 1);
        }
        scene.reset();
        const int calls = outer.workReady.load();
        EXPECT_LE(calls, 2) << n;
        // A joined thread's last steps (the kernel's) take a moment.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        const auto scenes = [] { return ThreadCount() - BackgroundThread::ThreadsKept(); };
        ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
        while (scenes() > threadsBefore && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_LE(scenes(), threadsBefore) << n;
        EXPECT_EQ(outer.workReady.load(), calls) << n;
    }
}

// Records of as many colours as records, built on a worker: each drawn
// vertex takes its record's colour made opaque, each label its record's
// colour whole, and the list comes back as it went.
TEST(DrawListBuilder, EveryRecordsOwnColourSurvivesTheBuild)
{
    constexpr int kRecords = 40000;
    const auto colourOf = [](int i) {
        return PackedColour(i & 0xFF, (i >> 8) & 0xFF, (i * 37) & 0xFF, 255 - (i % 251));
    };
    Plotbook source;
    for (int i = 0; i < kRecords; ++i) {
        source.push_back(MapPoint(-60.0 + (i % 1000) * 0.1, -170.0 + (i / 1000) * 0.5, NO_ALTITUDE, POINT_MARKED,
                                  wxString::Format("p%d", i), colourOf(i)));
        source.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK));
    }

    DrawListBuilder builder(1, [] {});
    ASSERT_NE(builder.Start(0, Plotbook(source)), 0u);
    ASSERT_TRUE(builder.WaitReady(0, std::chrono::milliseconds(kWaitMs)));
    DrawListBuilder::Built built;
    ASSERT_TRUE(builder.Take(0, built));
    ASSERT_FALSE(built.outOfMemory);

    // Every record is a run of its own: vertex, break, vertex, break, ...
    const std::vector<LineRecord> lines = built.lines.Records();
    ASSERT_EQ(lines.size(), 2u * kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const LineRecord& v = lines[2 * static_cast<size_t>(i)];
        ASSERT_FALSE(v.isBreak) << i;
        ASSERT_TRUE(lines[2 * static_cast<size_t>(i) + 1].isBreak) << i;
        const PackedColour c = colourOf(i);
        ASSERT_EQ(v.colour, gfx::Colour::opaque(c.Red(), c.Green(), c.Blue())) << i;
    }
    ASSERT_EQ(built.labels.size(), static_cast<size_t>(kRecords));
    int i = 0;
    for (const MapPoint& r : built.labels) {
        ASSERT_EQ(r.colour, colourOf(i)) << i;
        ++i;
    }
    ExpectSameRecords(built.source, source);
}

}  // namespace
