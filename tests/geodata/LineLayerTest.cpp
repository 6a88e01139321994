// The compact lines layer: records as a record list holds them, geodesic
// joins computed between their ends, breaks, sizes and generations.
#include <CWorld.h>
#include <LineLayer.h>
#include <Plotbook.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace {

const gfx::Colour kRed = gfx::Colour::opaque(255, 0, 0);
const gfx::Colour kBlue = gfx::Colour::opaque(0, 0, 255);

MapPoint Line(double lat, double lon, const wxColour& c = wxColour(255, 0, 0))
{
    return MapPoint(lat, lon, 12.0, POINT_LINE, "x", c);
}
MapPoint Brk() { return MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK); }

}  // namespace

// Records pushed as a record list holds them read back as vertices and
// breaks; size() counts every record, also those not stored.
TEST(LineLayer, RecordsReadBackAsTheListHeldThem)
{
    struct Case {
        const char* what;
        std::vector<MapPoint> in;
        std::vector<bool> breaks;  // the records read back: true for a break
        size_t size;
    };
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a run", {Line(1, 2), Line(3, 4)}, {false, false}, 2},
        {"a break between runs", {Line(1, 2), Brk(), Line(3, 4)}, {false, true, false}, 3},
        {"a break first and doubled", {Brk(), Line(1, 2), Brk(), Brk()}, {true, false, true, true}, 4},
        {"below -90 and not finite lift the pen", {Line(1, 2), Line(-95, 0), Line(3, inf)}, {false, true, true}, 3},
        {"a latitude not a number is passed over", {Line(1, 2), Line(nan, 5), Line(3, 4)}, {false, false}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineLayer l;
        for (const MapPoint& p : c.in) l.push_back(p);
        EXPECT_EQ(l.size(), c.size);
        const auto r = l.Records();
        ASSERT_EQ(r.size(), c.breaks.size());
        for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].isBreak, c.breaks[i]) << i;
    }
    // Positions exactly, colours made opaque.
    LineLayer l;
    l.push_back(Line(-90, 540, wxColour(10, 20, 30, 40)));
    const auto r = l.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].lat, -90.0);
    EXPECT_EQ(r[0].lon, 540.0);
    EXPECT_EQ(r[0].colour, gfx::Colour::opaque(10, 20, 30));
}

// A geodesic join: the points between its ends are VincentyDirect's along
// VincentyInverse's azimuth, bit for bit, each time the layer is walked.
TEST(LineLayer, GeodesicPointsAreComputedBetweenTheEnds)
{
    LineLayer l;
    l.AddVertex(10, 20, kRed, true);
    l.AddGeodesic(10, 20, 40, 60, kBlue, 40);
    EXPECT_EQ(l.size(), 41u);
    EXPECT_EQ(l.NodeCount(), 2u);
    double az = 0, back = 0, dist = 0;
    VincentyInverse(10, 20, 40, 60, az, back, dist);
    const auto r = l.Records();
    ASSERT_EQ(r.size(), 41u);
    for (int i = 1; i < 40; ++i) {
        double lat = 0, lon = 0, b = 0;
        VincentyDirect(10, 20, az, i * dist / 40, lat, lon, b);
        EXPECT_EQ(r[i].lat, lat) << i;
        EXPECT_EQ(r[i].lon, lon) << i;
        EXPECT_EQ(r[i].colour, kBlue) << i;
    }
    EXPECT_EQ(r[0].colour, kRed);
    EXPECT_EQ(r[40].lat, 40.0);
    EXPECT_EQ(r[40].lon, 60.0);
    // The same again, and the vertices joined after the first.
    std::vector<LineVertex> v;
    l.VerticesOf(0, l.NodeCount(), v);
    ASSERT_EQ(v.size(), 41u);
    EXPECT_FALSE(v[0].joined);
    for (size_t i = 1; i < v.size(); ++i) {
        EXPECT_TRUE(v[i].joined);
        EXPECT_EQ(v[i].lat, r[i].lat);
    }
    // Walking a part of the layer gives that part's vertices.
    v.clear();
    l.VerticesOf(1, 2, v);
    ASSERT_EQ(v.size(), 40u);
    EXPECT_TRUE(v[0].joined);
    EXPECT_EQ(l.VertexCountOf(0, 2), 41u);
}

// A join from a point that is not the last vertex, poles held inside and
// ends that are not finite.
TEST(LineLayer, JoinsFromElsewhereAtThePolesAndNotFinite)
{
    LineLayer l;
    l.AddGeodesic(0, 0, 0, 3, kBlue, 3);  // from a start not in the layer
    auto r = l.Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0].lon, 1.0, 1e-6);
    EXPECT_EQ(r[2].lon, 3.0);

    l.Clear();
    l.AddVertex(90, 0, kRed, true);
    l.AddGeodesic(90, 0, 80, 180, kRed, 10);
    r = l.Records();
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0].lat, kLineLayerLatLimit);
    for (const LineRecord& p : r) EXPECT_LT(std::fabs(p.lat), 90.0);

    l.AddGeodesic(80, 180, std::nan(""), 0, kRed, 10);  // a break instead
    l.AddGeodesic(0, 0, 1, 1, kRed, 0);                 // after a break: a run of its own
    r = l.Records();
    ASSERT_EQ(r.size(), 13u);
    EXPECT_TRUE(r[11].isBreak);
    EXPECT_EQ(r[12].lat, 1.0);
    l.AddBreak();
    l.AddBreak();  // never doubled
    EXPECT_EQ(l.size(), 14u);
    EXPECT_TRUE(l.Records().back().isBreak);
}

// Generations name contents: distinct layers and every change get their own.
TEST(LineLayer, GenerationChangesWithEveryChange)
{
    LineLayer a, b;
    std::set<uint64_t> seen{a.Generation(), b.Generation()};
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(a.Generation(), 0u);
    const uint64_t first = a.Generation();
    EXPECT_EQ(a.Generation(), first);
    a.push_back(Line(1, 1));
    EXPECT_TRUE(seen.insert(a.Generation()).second);
    const uint64_t afterPush = a.Generation();
    a.AddBreak();
    EXPECT_TRUE(seen.insert(a.Generation()).second);
    const LineLayer copy = a;
    EXPECT_TRUE(seen.insert(copy.Generation()).second);
    EXPECT_EQ(copy.Records().size(), a.Records().size());
    const uint64_t g = a.Generation();
    LineLayer moved = std::move(a);
    EXPECT_EQ(moved.Generation(), g);  // the same contents
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(seen.insert(a.Generation()).second);
    moved.Clear();
    EXPECT_TRUE(seen.insert(moved.Generation()).second);
    EXPECT_NE(afterPush, first);
}

// A copy shares the stored entries until either side changes: each change,
// on either side, leaves the other as it was. The copy is read on another
// thread while the original grows past its capacity (under the address
// sanitizer a shared buffer reallocated in place would be read after free).
TEST(LineLayer, CopiesStayAsTheyWereWhileEitherSideChanges)
{
    struct Case {
        const char* what;
        void (*change)(LineLayer&);
        size_t size;  // records of the changed side
    };
    const Case cases[] = {
        {"a vertex", [](LineLayer& l) { l.AddVertex(5, 6, kBlue); }, 4},
        {"a break after the last vertex", [](LineLayer& l) { l.AddBreak(); }, 4},
        {"a break record", [](LineLayer& l) { l.push_back(Brk()); }, 4},
        {"a geodesic", [](LineLayer& l) { l.AddGeodesic(3, 4, 10, 20, kBlue, 4); }, 7},
        {"room reserved", [](LineLayer& l) { l.Reserve(1000); }, 3},
        {"cleared", [](LineLayer& l) { l.Clear(); }, 0},
    };
    for (const Case& c : cases) {
        for (const bool changeCopy : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (changeCopy ? " (the copy changed)" : " (the original changed)"));
            LineLayer original;
            original.push_back(Line(1, 2));
            original.push_back(Line(3, 4));
            original.push_back(Line(3, 4, wxColour(0, 0, 255)));
            const std::vector<LineRecord> before = original.Records();
            LineLayer copy = original;
            LineLayer& changed = changeCopy ? copy : original;
            const LineLayer& kept = changeCopy ? original : copy;
            c.change(changed);
            EXPECT_EQ(changed.size(), c.size);
            ASSERT_EQ(kept.size(), before.size());
            const std::vector<LineRecord> after = kept.Records();
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].lat, before[i].lat);
                EXPECT_EQ(after[i].lon, before[i].lon);
                EXPECT_EQ(after[i].colour, before[i].colour);
                EXPECT_EQ(after[i].isBreak, before[i].isBreak);
            }
        }
    }

    LineLayer growing;
    for (int i = 0; i < 1000; ++i) growing.AddVertex(i * 0.01, i * 0.02, kRed);
    const LineLayer copy = growing;
    double sum = 0.0;
    std::thread reader([&copy, &sum] {
        for (int pass = 0; pass < 50; ++pass) copy.ForEachVertex([&sum](const LineVertex& v) { sum += v.lat; });
    });
    for (int i = 0; i < 100000; ++i) growing.AddVertex(0.0, 0.0, kBlue);
    reader.join();
    EXPECT_NEAR(sum, 50 * 0.01 * 999 * 1000 / 2, 1e-6);
    EXPECT_EQ(copy.size(), 1000u);
    EXPECT_EQ(growing.size(), 101000u);
}

// Read back as point records: line records in the opaque colour, no label
// or altitude, and break records; pushed again they give the same layer.
TEST(LineLayer, PointRecordsRoundTrip)
{
    LineLayer l;
    l.fileName = "a.plotbook";
    l.AddVertex(0, 0, kRed);
    l.AddGeodesic(0, 0, 0, 5, kBlue, 5);
    l.AddBreak();
    l.AddVertex(3, 3, kRed);
    const Plotbook p = l.ToPlotbook();
    EXPECT_EQ(p.fileName, "a.plotbook");
    ASSERT_EQ(p.size(), l.size());
    EXPECT_EQ(p.front().type, POINT_LINE);
    EXPECT_EQ(p.front().colour, wxColour(255, 0, 0));
    EXPECT_EQ(p.front().alt, NO_ALTITUDE);
    EXPECT_TRUE(p.front().label.empty());
    EXPECT_EQ(std::next(p.begin(), 6)->type, POINT_BREAK);
    LineLayer again;
    again.Append(p);
    const auto a = l.Records(), b = again.Records();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].isBreak, b[i].isBreak);
        EXPECT_EQ(a[i].lat, b[i].lat);
        EXPECT_EQ(a[i].lon, b[i].lon);
        EXPECT_EQ(a[i].colour, b[i].colour);
    }
}
