// The map view's drawing layers: geodesic joins, breaks, labels, distance
// circles and the layer setters. Reference positions come from
// GeographicLib's GeodSolve (WGS-84), e.g.
//   echo "10 20 40 60" | GeodSolve -i -p 9
//   echo "10 20 42.98036312308450 <i * s12 / 40>" | GeodSolve -p 9
#include "MapViewTestSupport.h"

#include <FlatMapScene.h>
#include <MapArrayPlus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const wxColour kRed(255, 0, 0);
const wxColour kBlue(0, 0, 255);
const wxColour kGreen(0, 128, 0);

MapPoint Pt(double lat, double lon, MapPointType type = POINT_LINE, const wxString& label = wxString(),
            const wxColour& colour = kRed)
{
    return MapPoint(lat, lon, 123.0, type, label, colour);
}

MapPoint Break() { return MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK, wxString(), *wxWHITE); }

Plotbook Book(std::initializer_list<MapPoint> points, const wxString& fileName = "/data/lists/route.plotbook")
{
    Plotbook b;
    for (const MapPoint& p : points) b.push_back(p);
    b.fileName = fileName;
    return b;
}

std::vector<MapPoint> Records(const Plotbook& b) { return std::vector<MapPoint>(b.begin(), b.end()); }
std::vector<LineRecord> Records(const LinesLayer& l) { return l.Records(); }

// A colour as a lines layer holds it.
gfx::Colour Packed(const wxColour& c) { return LineLayer::PackColour(c); }

// Structure of a lines layer: runs of drawn records, breaks between them.
std::vector<size_t> RunLengths(const LinesLayer& lines)
{
    std::vector<size_t> runs;
    size_t n = 0;
    for (const LineRecord& p : lines.Records()) {
        if (p.isBreak) {
            runs.push_back(n);
            n = 0;
        } else {
            ++n;
        }
    }
    if (n) runs.push_back(n);
    return runs;
}

// A lines layer never starts with a break and never holds two in a row.
void ExpectWellFormedBreaks(const LinesLayer& lines)
{
    const auto r = lines.Records();
    EXPECT_EQ(r.size(), lines.size());
    if (r.empty()) return;
    EXPECT_FALSE(r.front().isBreak) << "leading break";
    bool prevBreak = false;
    for (const LineRecord& p : r) {
        const bool isBreak = p.isBreak;
        EXPECT_FALSE(prevBreak && isBreak) << "doubled break";
        prevBreak = isBreak;
    }
}

// Every drawable record is finite and strictly inside the poles.
void ExpectDrawable(const LinesLayer& layer)
{
    for (const LineRecord& p : layer.Records()) {
        if (p.isBreak) continue;
        EXPECT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon)) << p.lat << ", " << p.lon;
        EXPECT_LT(std::fabs(p.lat), 90.0) << p.lat;
    }
}
void ExpectDrawable(const Plotbook& layer)
{
    for (const MapPoint& p : layer) {
        if (p.type == POINT_BREAK) continue;
        EXPECT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon)) << p.lat << ", " << p.lon;
        EXPECT_LT(std::fabs(p.lat), 90.0) << p.lat;
    }
}

// Difference of two longitudes the short way round, degrees.
double LonGap(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

// ------------------------------------------------------------- MakeDrawLists

TEST(MakeDrawLists, EmptySourceLeavesBothLayersEmpty)
{
    LinesLayer lines;
    lines.Append(Book({Pt(1, 1)}));
    lines.fileName = "old";
    Plotbook labels = Book({Pt(2, 2, POINT_MARKED)}, "old");
    EXPECT_TRUE(FlatMapScene::MakeDrawLists(Plotbook(), lines, labels));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(labels.empty());
    EXPECT_TRUE(lines.fileName.empty());
    EXPECT_TRUE(labels.fileName.empty());
}

TEST(MakeDrawLists, EquatorJoinHasOnePointPerDegreeInTheColourOfItsEnd)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(Book({Pt(0, 0, POINT_MARKED, "A", kRed), Pt(0, 10, POINT_MARKED, "B", kBlue)}),
                                lines, labels);
    const auto r = Records(lines);
    ASSERT_EQ(r.size(), 11u);
    // The run starts at its first source record, in its colour.
    EXPECT_FALSE(r[0].isBreak);
    EXPECT_EQ(r[0].lat, 0.0);
    EXPECT_EQ(r[0].lon, 0.0);
    EXPECT_EQ(r[0].colour, Packed(kRed));
    // The equator is a geodesic: the points fall on whole degrees (within
    // the Vincenty routines' few centimetres).
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r[i].lat, 0.0, 1e-9);
        EXPECT_NEAR(r[i].lon, i, 1e-6);
        EXPECT_FALSE(r[i].isBreak);
        EXPECT_EQ(r[i].colour, Packed(kBlue));
    }
    EXPECT_EQ(lines.fileName, "/data/lists/route.plotbook");
    EXPECT_EQ(labels.fileName, "/data/lists/route.plotbook");
}

TEST(MakeDrawLists, IntermediatePointsLieOnTheWgs84Geodesic)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(Book({Pt(10, 20), Pt(40, 60)}), lines, labels);
    const auto r = Records(lines);
    // 40 steps: the larger of 30 degrees of latitude and 40 of longitude.
    ASSERT_EQ(r.size(), 41u);
    struct Ref {
        int i;
        double lat, lon;
    };
    // GeodSolve at i x s12 / 40 along azimuth 42.98036312308450 from (10, 20).
    const Ref refs[] = {{1, 10.85182676196984, 20.80391727843726},
                        {10, 18.39797002674595, 28.29140999594746},
                        {20, 26.39179156228859, 37.40853563832948},
                        {30, 33.71432183234418, 47.81498142230362},
                        {39, 39.43099060710055, 58.68911074612323}};
    for (const Ref& ref : refs) {
        SCOPED_TRACE(ref.i);
        EXPECT_NEAR(r[ref.i].lat, ref.lat, 1e-7);
        EXPECT_NEAR(r[ref.i].lon, ref.lon, 1e-7);
    }
    EXPECT_DOUBLE_EQ(r[40].lat, 40.0);
    EXPECT_DOUBLE_EQ(r[40].lon, 60.0);
}

TEST(MakeDrawLists, JoinAcrossTheAntimeridianGoesTheShortWay)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(Book({Pt(0, 170), Pt(0, -170)}), lines, labels);
    const auto r = Records(lines);
    ASSERT_EQ(r.size(), 21u);  // 20 steps
    for (size_t i = 1; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(LonGap(r[i - 1].lon, r[i].lon), 1.0, 1e-6);
        EXPECT_LE(std::fabs(r[i].lon), 180.0);
        EXPECT_NEAR(r[i].lat, 0.0, 1e-9);
    }
    EXPECT_NEAR(LonGap(r[10].lon, 180.0), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(r[20].lon, -170.0);

    // The same join from the other side, and one stored beyond +-180.
    FlatMapScene::MakeDrawLists(Book({Pt(5, -175), Pt(5, 185)}), lines, labels);
    EXPECT_EQ(lines.size(), 2u);  // 360 degrees apart: the same meridian
    FlatMapScene::MakeDrawLists(Book({Pt(5, -175), Pt(5, 175)}), lines, labels);
    EXPECT_EQ(lines.size(), 11u);  // 10 degrees west across the antimeridian
}

TEST(MakeDrawLists, StepCountRoundsHalfUp)
{
    struct Case {
        double lat1, lon1, lat2, lon2;
        size_t records;
    };
    const Case cases[] = {
        {0, 0, 0, 0.4, 2},     // n = 0: a straight segment
        {0, 0, 0, 0.5, 2},     // n = 1: a straight segment
        {0, 0, 0, 1.5, 3},     // n = 2
        {0, 0, 2.5, 0, 4},     // n = 3 from the latitude
        {0, 0, 2.49, 1.2, 3},  // n = 2
        {0, 0, 0, 190, 171},   // the short way: 170 steps
        {0, 0, 0, 0, 2},       // the same point twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
        LinesLayer lines;
    Plotbook labels;
        FlatMapScene::MakeDrawLists(Book({Pt(c.lat1, c.lon1), Pt(c.lat2, c.lon2)}), lines, labels);
        EXPECT_EQ(lines.size(), c.records);
        const auto r = Records(lines);
        ASSERT_EQ(r.size(), c.records);
        EXPECT_DOUBLE_EQ(r.back().lat, c.lat2);
        EXPECT_DOUBLE_EQ(r.back().lon, c.lon2);
    }
}

TEST(MakeDrawLists, BreaksAreNeverLeadingOrDoubled)
{
    struct Case {
        const char* name;
        Plotbook source;
        std::vector<size_t> runs;
        bool endsInBreak;
    };
    const MapPoint a = Pt(0, 0), b = Pt(0, 0.2), c = Pt(1, 1), d = Pt(1, 1.2);
    const MapPoint sentinel = Pt(BREAK_LATLON, BREAK_LATLON);  // a line record below -90
    const Case cases[] = {
        {"line break line", Book({a, b, Break(), c, d}), {2, 2}, false},
        {"leading break", Book({Break(), a, b}), {2}, false},
        {"two breaks in a row", Book({a, b, Break(), Break(), c, d}), {2, 2}, false},
        {"latitude below -90 lifts the pen", Book({a, b, sentinel, c, d}), {2, 2}, false},
        {"trailing break", Book({a, b, Break()}), {2}, true},
        {"only breaks", Book({Break(), Break()}), {}, false},
        {"lone points", Book({a, Break(), c, Break(), d}), {1, 1, 1}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LinesLayer lines;
    Plotbook labels;
        FlatMapScene::MakeDrawLists(k.source, lines, labels);
        ExpectWellFormedBreaks(lines);
        EXPECT_EQ(RunLengths(lines), k.runs);
        const auto r = Records(lines);
        EXPECT_EQ(!r.empty() && r.back().isBreak, k.endsInBreak);
        // Break records read back as the record list's breaks.
        for (const MapPoint& p : lines.ToPlotbook()) {
            if (p.type == POINT_BREAK) {
                EXPECT_EQ(p.lat, BREAK_LATLON);
            }
        }
    }
}

TEST(MakeDrawLists, EachRunStartsWithACopyOfItsSourceRecord)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(
        Book({Pt(0, 0, POINT_LINE, "first"), Pt(0, 3), Break(), Pt(5, 5, POINT_MARKED, "second", kBlue), Pt(5, 6)}),
        lines, labels);
    const auto r = Records(lines);
    ASSERT_EQ(r.size(), 4u + 1u + 2u);
    EXPECT_FALSE(r[0].isBreak);
    EXPECT_EQ(r[0].lat, 0.0);
    EXPECT_EQ(r[0].colour, Packed(kRed));
    EXPECT_TRUE(r[4].isBreak);
    EXPECT_FALSE(r[5].isBreak);
    EXPECT_EQ(r[5].lat, 5.0);
    EXPECT_EQ(r[5].lon, 5.0);
    EXPECT_EQ(r[5].colour, Packed(kBlue));
    EXPECT_FALSE(r[6].isBreak);
    EXPECT_EQ(r[6].lon, 6.0);
}

TEST(MakeDrawLists, LabelsLayerHoldsMarkedAndLabelledRecordsInOrder)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(Book({Pt(1, 1, POINT_MARKED),                // marked, no label: copied
                                      Pt(2, 2, POINT_LINE),                  // plain vertex: not copied
                                      Pt(3, 3, POINT_LINE, "named", kBlue),  // labelled vertex: copied
                                      Pt(BREAK_LATLON, 0, POINT_MARKED, "gone"),  // below -90: not copied
                                      MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK, "brk"),
                                      Pt(-90, 4, POINT_MARKED, "south")}),  // exactly -90: copied
                                lines, labels);
    const auto r = Records(labels);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].type, POINT_MARKED);
    EXPECT_TRUE(r[0].label.empty());
    EXPECT_DOUBLE_EQ(r[0].lat, 1.0);
    EXPECT_EQ(r[1].label, "named");
    EXPECT_EQ(r[1].type, POINT_LINE);
    EXPECT_EQ(r[1].colour, kBlue);
    EXPECT_EQ(r[2].label, "south");
    EXPECT_NEAR(r[2].lat, -90.0, 1e-5);
    for (const MapPoint& p : labels) EXPECT_EQ(p.alt, NO_ALTITUDE);
}

TEST(MakeDrawLists, RunsSplitAtTheSouthPoleWithoutABreakRecord)
{
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(Book({Pt(-90, 0), Pt(-80, 10, POINT_MARKED, "next")}), lines, labels);
    auto r = Records(lines);
    ASSERT_EQ(r.size(), 2u);  // no join points, no break
    EXPECT_NEAR(r[0].lat, -90.0, 1e-5);
    EXPECT_FALSE(r[1].isBreak);  // starts a run at its source record, not a join point
    EXPECT_EQ(r[1].lat, -80.0);
    EXPECT_EQ(r[1].lon, 10.0);

    // A run that reaches the pole ends there; the next point starts anew.
    FlatMapScene::MakeDrawLists(Book({Pt(-85, 0), Pt(-90, 0), Pt(-80, 10, POINT_MARKED)}), lines, labels);
    r = Records(lines);
    ASSERT_EQ(r.size(), 1u + 5u + 1u);
    EXPECT_NEAR(r[5].lat, -90.0, 1e-5);
    EXPECT_EQ(r[6].lat, -80.0);
    EXPECT_EQ(r[6].lon, 10.0);
    for (const LineRecord& p : r) EXPECT_FALSE(p.isBreak);

    // The north pole is an ordinary vertex: the line runs on across it.
    FlatMapScene::MakeDrawLists(Book({Pt(80, 0), Pt(90, 0), Pt(80, 180)}), lines, labels);
    EXPECT_EQ(RunLengths(lines), std::vector<size_t>{1u + 10u + 180u});
    ExpectDrawable(lines);
}

TEST(MakeDrawLists, CircleGroupBecomesItsRingAndOneLabel)
{
    Plotbook source;
    source.fileName = "circles.plotbook";
    source.AddCircle(0.0, 10.0, 100.0, kGreen, "A", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    LinesLayer lines;
    Plotbook labels;
    FlatMapScene::MakeDrawLists(source, lines, labels);

    const auto r = Records(lines);
    ASSERT_EQ(r.size(), 362u);  // bearings 0..360, then a break
    EXPECT_TRUE(r.back().isBreak);
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        EXPECT_FALSE(r[i].isBreak);
        EXPECT_EQ(r[i].colour, Packed(kGreen));
    }
    // GeodSolve: 100 km from (0, 10) on bearings 0 and 90.
    EXPECT_NEAR(r[0].lat, 0.90436872291276, 1e-8);
    EXPECT_NEAR(r[0].lon, 10.0, 1e-9);
    EXPECT_NEAR(r[90].lat, 0.0, 1e-9);
    EXPECT_NEAR(r[90].lon, 10.89831528411952, 1e-8);
    EXPECT_NEAR(r[360].lat, r[0].lat, 1e-9);  // closed
    EXPECT_NEAR(r[360].lon, r[0].lon, 1e-9);

    const auto l = Records(labels);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].type, POINT_CIRCLE);
    EXPECT_EQ(l[0].label, "A");
    EXPECT_EQ(l[0].colour, kGreen);
    EXPECT_NEAR(l[0].lat, 0.90436872291276, 1e-6);
    EXPECT_NEAR(l[0].lon, 10.0, 1e-6);
}

TEST(MakeDrawLists, CircleGroupsCutShortAndAroundTheAntimeridian)
{
    LinesLayer lines;
    Plotbook labels;
    // Head alone at the end: nothing.
    FlatMapScene::MakeDrawLists(Book({MapPoint(100, 0, NO_ALTITUDE, POINT_CIRCLE)}), lines, labels);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(labels.empty());

    // Centre last: the ring, and the label at the centre.
    FlatMapScene::MakeDrawLists(
        Book({MapPoint(100, 0, NO_ALTITUDE, POINT_CIRCLE), MapPoint(20, 30, NO_ALTITUDE, POINT_CIRCLE, "B", kBlue)}),
        lines, labels);
    EXPECT_EQ(RunLengths(lines), std::vector<size_t>{361u});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.front().label, "B");
    EXPECT_DOUBLE_EQ(labels.front().lat, 20.0);
    EXPECT_DOUBLE_EQ(labels.front().lon, 30.0);

    // Unlabelled: no label record; the break after the group is consumed and
    // the next line starts a new run.
    Plotbook source;
    source.AddCircle(0.0, 0.0, 50.0, kGreen, "", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    source.push_back(Pt(10, 10));
    source.push_back(Pt(10, 10.3));
    FlatMapScene::MakeDrawLists(source, lines, labels);
    EXPECT_EQ(RunLengths(lines), (std::vector<size_t>{361u, 2u}));
    EXPECT_TRUE(labels.empty());
    ExpectWellFormedBreaks(lines);

    // A wide circle across the antimeridian, centre given beyond -180.
    FlatMapScene::MakeDrawLists(
        Book({MapPoint(1500, 0, NO_ALTITUDE, POINT_CIRCLE), MapPoint(-60, -535, NO_ALTITUDE, POINT_CIRCLE, "C")}),
        lines, labels);
    ExpectWellFormedBreaks(lines);
    ExpectDrawable(lines);
    const auto r = Records(lines);
    ASSERT_GT(r.size(), 361u);
    EXPECT_TRUE(r.back().isBreak);
    for (size_t i = 1; i + 1 < r.size(); ++i) EXPECT_LT(LonGap(r[i - 1].lon, r[i].lon), 1.5) << i;
    // GeodSolve: 1500 km from (-60, -175) on bearing 90.
    bool found = false;
    for (const LineRecord& p : r)
        if (std::fabs(p.lat - -57.37943802941032) < 1e-7 && std::fabs(p.lon - -149.45335745585174) < 1e-7) found = true;
    EXPECT_TRUE(found);
}

TEST(MakeDrawLists, JoinTemplateRecordsKeepTheirColourOnly)
{
    LinesLayer lines;
    FlatMapScene::AppendGreatCircle(lines, 3, 0, 0, 0, 3, MapPoint(7, 7, 50.0, POINT_MARKED, "x", kBlue));
    ASSERT_EQ(lines.size(), 3u);
    const auto r = Records(lines);
    ASSERT_EQ(r.size(), 3u);  // the start point is not appended
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_FALSE(r[i].isBreak);
        EXPECT_EQ(r[i].colour, Packed(kBlue));
        EXPECT_NEAR(r[i].lat, 0.0, 1e-9);
        EXPECT_NEAR(r[i].lon, 1.0 + i, 1e-6);
    }
    // Read back as point records: plain line records with no label or altitude.
    for (const MapPoint& p : lines.ToPlotbook()) {
        EXPECT_EQ(p.type, POINT_LINE);
        EXPECT_TRUE(p.label.empty());
        EXPECT_EQ(p.colour, kBlue);
        EXPECT_EQ(p.alt, NO_ALTITUDE);
    }
    lines.clear();
    FlatMapScene::AppendGreatCircle(lines, 0, 0, 0, 0, 3, MapPoint());
    EXPECT_EQ(lines.size(), 1u);  // only the end point
}

// A build asked to stop leaves both layers empty; one not asked to stop
// asks now and then and builds the same layers as without a predicate.
TEST(MakeDrawLists, CancelLeavesBothLayersEmpty)
{
    Plotbook source;
    for (int i = 0; i < 10000; ++i) source.push_back(Pt(i % 50, i % 70, POINT_MARKED, "m"));
    LinesLayer lines;
    Plotbook labels;
    int asked = 0;
    EXPECT_FALSE(FlatMapScene::MakeDrawLists(source, lines, labels, [&] { return ++asked >= 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(labels.empty());

    asked = 0;
    EXPECT_TRUE(FlatMapScene::MakeDrawLists(source, lines, labels, [&] { return ++asked < 0; }));
    EXPECT_GE(asked, 2);
    LinesLayer plain;
    Plotbook plainLabels;
    EXPECT_TRUE(FlatMapScene::MakeDrawLists(source, plain, plainLabels));
    EXPECT_EQ(lines.size(), plain.size());
    EXPECT_EQ(labels.size(), plainLabels.size());
    EXPECT_EQ(labels.size(), 10000u);
}

// ------------------------------------------------------- nothing unprojectable

TEST(MakeDrawLists, PolesAndBadNumbersNeverReachTheProjectionAsInfinities)
{
    ScopedDeviceConfig config;
    PlotData plotData;
    FlatMapScene scene(640, 320);
    scene.plotData = &plotData;

    Plotbook source = Book({Pt(90, 0, POINT_MARKED, "north"), Pt(80, 45), Break(), Pt(-90, 45, POINT_MARKED, "south"),
                            Pt(-80, 90), Break(), Pt(10, 10), Pt(std::nan(""), 5), Pt(12, 12),
                            Pt(13, std::numeric_limits<double>::infinity()), Pt(14, 14)});
    source.AddCircle(89.5, 0.0, 200.0, kGreen, "polar", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    source.AddCircle(-89.9, 120.0, 50.0, kGreen, "south circle", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    scene.SetPointList(source);
    ExpectWellFormedBreaks(scene.pointLines);
    ExpectDrawable(scene.pointLines);
    ExpectDrawable(scene.pointLabels);
    // A record that is not a number lifts the pen like a break.
    EXPECT_EQ(scene.pointLabels.size(), 4u);

    // Web Mercator over a static map: each record projects to a finite pixel.
    ASSERT_TRUE(scene.LoadMapTexture(PBF_TEST_DATA_DIR "/images/world.png", true));
    ASSERT_TRUE(scene.DoMapQuest(PBF_TEST_DATA_DIR "/images/static-map.jpg", 13));
    for (double centreLat : {0.0, 89.9, -89.9, -90.0, 90.0}) {
        plotData.centreLat = centreLat;
        scene.DrawMapQuest();
        EXPECT_TRUE(std::isfinite(scene.mqOriginX) && std::isfinite(scene.mqOriginY)) << centreLat;
        const Plotbook lineRecords = scene.pointLines.ToPlotbook();
        for (const Plotbook* layer : {&lineRecords, static_cast<const Plotbook*>(&scene.pointLabels)}) {
            for (const MapPoint& p : *layer) {
                if (p.type == POINT_BREAK) continue;
                float x = 0, y = 0;
                scene.LatLonToScreen(p.lat, p.lon, x, y);
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << p.lat << ", " << p.lon;
            }
        }
    }
}

// --------------------------------------------------------------- the setters

class LayerSetters : public ::testing::Test {
protected:
    ScopedDeviceConfig config;
    FlatMapScene scene{320, 160};
    RecordingPanelHost& host = scene.headlessHost();
    void SetUp() override { host.ResetCounts(); }
};

TEST_F(LayerSetters, PointListAndPatternSetTheirFileNames)
{
    const Plotbook route = Book({Pt(0, 0, POINT_MARKED, "a"), Pt(0, 2)}, "/data/lists/route.plotbook");
    scene.SetPointList(route);
    EXPECT_EQ(scene.pointFileName, "route.plotbook");
    EXPECT_EQ(scene.pointLines.size(), 3u);
    EXPECT_EQ(scene.pointLabels.size(), 1u);
    EXPECT_EQ(host.refreshes, 1);

    // A smaller list leaves nothing of the bigger one behind.
    scene.SetPointList(Book({Pt(5, 5)}, "/x/short.txt"));
    EXPECT_EQ(scene.pointLines.size(), 1u);
    EXPECT_TRUE(scene.pointLabels.empty());
    EXPECT_EQ(scene.pointFileName, "short.txt");

    scene.SetPointList(Plotbook());
    EXPECT_TRUE(scene.pointLines.empty());
    EXPECT_TRUE(scene.pointFileName.empty());
    EXPECT_EQ(host.refreshes, 3);

    scene.SetSatPat(Book({Pt(1, 1, POINT_MARKED, "beam")}, "/p/sat.satpat"));
    EXPECT_EQ(scene.satPatFileName, "sat.satpat");
    EXPECT_EQ(scene.satPatLabels.size(), 1u);
    scene.SetSatPat(Plotbook());
    EXPECT_TRUE(scene.satPatFileName.empty());
    EXPECT_TRUE(scene.satPatLines.empty());
}

TEST_F(LayerSetters, OverlayLayersAndTheGroundTrack)
{
    const Plotbook two = Book({Pt(0, 0, POINT_MARKED, "m"), Pt(0, 1)}, "/no/name");
    scene.SetAzEl(two);
    scene.SetCircles(two);
    scene.SetBeams(two);
    for (const LinesLayer* layer : {&scene.azElLines, &scene.circleLines, &scene.beamLines})
        EXPECT_EQ(layer->size(), 2u);
    for (const Plotbook* layer : {&scene.azElLabels, &scene.circleLabels, &scene.beamLabels})
        EXPECT_EQ(layer->size(), 1u);
    EXPECT_TRUE(scene.pointFileName.empty());

    scene.SetTLETrack(two, "ISS (ZARYA) 24 h");
    EXPECT_EQ(scene.tleFileName, "ISS (ZARYA) 24 h");
    EXPECT_EQ(scene.tleLines.size(), 2u);
    scene.SetTLETrack(Plotbook(), "ignored");
    EXPECT_TRUE(scene.tleFileName.empty());
    EXPECT_TRUE(scene.tleLines.empty());
    EXPECT_TRUE(scene.tleLabels.empty());
    EXPECT_EQ(host.refreshes, 5);

    scene.SetAzEl(Plotbook());
    EXPECT_TRUE(scene.azElLines.empty());
    EXPECT_TRUE(scene.azElLabels.empty());
}

TEST_F(LayerSetters, RebuildingFromALayerItselfIsSafe)
{
    scene.SetPointList(Book({Pt(0, 0), Pt(0, 2, POINT_MARKED)}));
    const auto before = scene.pointLines.Records();
    scene.SetPointList(scene.pointLines.ToPlotbook());
    // The layer's own records joined again: same positions.
    ASSERT_EQ(scene.pointLines.size(), before.size());
    const auto after = scene.pointLines.Records();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].lat, before[i].lat, 1e-12);
        EXPECT_NEAR(after[i].lon, before[i].lon, 1e-12);
    }

    // The labels layer as the source of itself.
    LinesLayer lines;
    Plotbook labels = Book({Pt(0, 0, POINT_MARKED, "a"), Pt(0, 2, POINT_MARKED, "b")});
    FlatMapScene::MakeDrawLists(labels, lines, labels);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(labels.size(), 2u);
}

TEST_F(LayerSetters, GridDataIsHeldByPointer)
{
    MapArrayPlus grid;
    grid.fileName = "/data/grids/rain.warray";
    scene.SetGridData(&grid);
    EXPECT_EQ(scene.grid, &grid);
    EXPECT_EQ(scene.gridFileName, "rain.warray");
    scene.ClearGridData();
    EXPECT_EQ(scene.grid, nullptr);
    EXPECT_TRUE(scene.gridFileName.empty());
    scene.SetGridData(&grid);
    scene.SetGridData(nullptr);
    EXPECT_EQ(scene.grid, nullptr);
    EXPECT_TRUE(scene.gridFileName.empty());
    EXPECT_EQ(host.refreshes, 4);
}

TEST_F(LayerSetters, LoadedPointListFile)
{
    Plotbook points;
    ASSERT_TRUE(points.LoadData(PBF_TEST_DATA_DIR "/drawlists/route_and_circle.plotbook", false));
    scene.SetPointList(points);
    EXPECT_EQ(scene.pointFileName, "route_and_circle.plotbook");
    ExpectWellFormedBreaks(scene.pointLines);
    // The route: 20 steps across the antimeridian in red; the circle: one
    // closed green ring.
    EXPECT_EQ(RunLengths(scene.pointLines), (std::vector<size_t>{21u, 361u}));
    const auto r = scene.pointLines.Records();
    EXPECT_EQ(r.front().colour, Packed(kRed));
    EXPECT_TRUE(r.back().isBreak);
    // Labels: the labelled start point and the circle's label.
    ASSERT_EQ(scene.pointLabels.size(), 2u);
    EXPECT_EQ(scene.pointLabels.front().label, "Start");
    EXPECT_EQ(scene.pointLabels.back().type, POINT_CIRCLE);
    EXPECT_NEAR(scene.pointLabels.back().lat, 0.90436872291276, 1e-6);
    EXPECT_EQ(scene.pointLabels.back().colour, kGreen);
}
