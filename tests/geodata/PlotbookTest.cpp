/*
 * Covers the point record and the list that holds it. A list is a flat sequence in which break
 * records separate the groups, and a circle group begins with a record that carries a radius
 * instead of a position. The tests therefore centre on where breaks are added, which records
 * GetBounds measures and which range an erase removes. The small builders at the top make points
 * and circle groups, and comparing the sequence of record types checks the layout in one step.
 */
#include "Plotbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

MapPoint Pt(double lat, double lon, MapPointType type = POINT_MARKED)
{
    return MapPoint(lat, lon, NO_ALTITUDE, type);
}

// Reduces a list to its record types, so that one comparison checks both the order of the records
// and the place of each break.
std::vector<MapPointType> Types(const Plotbook& pb)
{
    std::vector<MapPointType> t;
    for (const MapPoint& p : pb)
        t.push_back(p.type);
    return t;
}

// A distance-circle group as the circle generator lays it out: radius record,
// centre, ring points on a sphere of 6378.137 km, last ring point labelled.
void AddRing(Plotbook& pb, double lat, double lon, double km)
{
    // Turns the radius into degrees of latitude: 100 km gives 100 / 6378.137 * 180 / pi, about
    // 0.898.
    const double deg = km / 6378.137 * 180.0 / M_PI;
    // Adds nothing on an empty list or after another break, so rings can be added one after
    // another without doubled breaks.
    pb.AddBreak();
    // The radius travels in the latitude field, which is why bounds must skip this record.
    pb.push_back(MapPoint(km, 0, NO_ALTITUDE, POINT_CIRCLE));
    pb.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_CIRCLE, "c"));
    for (int b = 0; b <= 360; ++b) {
        // The bearing runs from north through east. Longitude is stretched by 1 / cos(lat), so lat
        // must stay well away from the poles. Bearings 0 and 360 both give the northern point,
        // which closes the ring with 361 records.
        double a = b * M_PI / 180.0;
        pb.push_back(MapPoint(lat + deg * std::cos(a),
                              lon + deg * std::sin(a) / std::cos(lat * M_PI / 180.0),
                              NO_ALTITUDE, POINT_CIRCLE, b == 360 ? "c" : ""));
    }
    pb.AddBreak();
}

} // namespace

TEST(MapPoint, DefaultsAndValueSemantics)
{
    MapPoint p;
    EXPECT_EQ(p.lat, 0.0);
    EXPECT_EQ(p.lon, 0.0);
    EXPECT_EQ(p.alt, NO_ALTITUDE);
    EXPECT_EQ(p.type, POINT_LINE);
    EXPECT_TRUE(p.label.empty());
    EXPECT_EQ(p.colour, PALETTE_BLACK);
    EXPECT_EQ(p.altRef, ALTREF_SEA_LEVEL);

    MapPoint q(-33.86, 151.21, 12.5, POINT_MARKED, "Home", PALETTE_RED, ALTREF_GROUND);
    // Taken before q changes, so the checks below fail if label or colour were shared between
    // copies.
    MapPoint copy = q;
    q.label = "Away";
    q.colour = PackedColour(1, 2, 3);
    EXPECT_EQ(copy.label, "Home");
    EXPECT_EQ(copy.colour, PALETTE_RED);
    EXPECT_EQ(copy.altRef, ALTREF_GROUND);
    EXPECT_EQ(copy.alt, 12.5);

    // The sentinel values are pinned as numbers. BREAK_LATLON and GRID_NO_DATA happen to be equal,
    // so the value alone does not tell which one is meant.
    EXPECT_EQ(NO_ALTITUDE, -9999.0);
    EXPECT_EQ(BREAK_LATLON, -999.0);
    EXPECT_EQ(GRID_NO_DATA, -999.0);
    EXPECT_EQ(int(POINT_CIRCLE), 3);
    EXPECT_EQ(int(ALTREF_GROUND), 1);
    EXPECT_EQ(int(DATUM_GDA94), 2);
    static_assert(sizeof(MapPointType) == 4 && sizeof(AltitudeReference) == 4);
}

TEST(Plotbook, ConstructedState)
{
    Plotbook pb;
    EXPECT_TRUE(pb.empty());
    EXPECT_TRUE(pb.fileName.empty());
    EXPECT_EQ(pb.defaultColour, PALETTE_WHITE);
    EXPECT_EQ(pb.currentColour, PALETTE_WHITE);
    EXPECT_FALSE(pb.segmentStart);
    EXPECT_FALSE(pb.eachAlone);
    EXPECT_EQ(pb.pointType, POINT_LINE);
    EXPECT_FALSE(pb.spokes);
    EXPECT_EQ(pb.radius, 0.0);
    EXPECT_EQ(pb.spokeCentre.alt, NO_ALTITUDE);
    EXPECT_EQ(pb.amgDatum, DATUM_AGD66);
    EXPECT_EQ(pb.altRef, ALTREF_SEA_LEVEL);
    EXPECT_FALSE(pb.groundAltitudeSeen);
}

TEST(Plotbook, AddBreakNeverDoublesOrLeads)
{
    Plotbook pb;
    // There is nothing to separate yet, so an empty list stays empty.
    pb.AddBreak();
    EXPECT_TRUE(pb.empty());

    pb.push_back(Pt(1, 2));
    pb.AddBreak();
    pb.AddBreak();
    pb.AddBreak();
    // One point and one break: the second and third calls found a break at the end and added
    // nothing.
    ASSERT_EQ(pb.size(), 2u);
    const MapPoint& br = pb.back();
    EXPECT_EQ(br.lat, BREAK_LATLON);
    EXPECT_EQ(br.lon, BREAK_LATLON);
    EXPECT_EQ(br.alt, NO_ALTITUDE);
    EXPECT_EQ(br.type, POINT_BREAK);
    EXPECT_EQ(br.colour, PALETTE_WHITE);
    EXPECT_TRUE(br.label.empty());
    EXPECT_EQ(br.altRef, ALTREF_SEA_LEVEL);

    // A last record at latitude -900 or below counts as a break.
    Plotbook low;
    // The record's type is POINT_LINE, so it is the latitude alone that makes it count. At -899.9
    // the next call does add a break, giving three records.
    low.push_back(Pt(-900, 0, POINT_LINE));
    low.AddBreak();
    EXPECT_EQ(low.size(), 1u);
    low.push_back(Pt(-899.9, 0, POINT_LINE));
    low.AddBreak();
    EXPECT_EQ(low.size(), 3u);
}

TEST(Plotbook, AppendFramesTheOtherListWithBreaks)
{
    Plotbook a, b, empty;
    a.push_back(Pt(1, 1));
    b.push_back(Pt(2, 2));
    b.push_back(Pt(3, 3));

    a.Append(b);
    EXPECT_EQ(Types(a), (std::vector<MapPointType>{POINT_MARKED, POINT_BREAK, POINT_MARKED,
                                                    POINT_MARKED, POINT_BREAK}));
    // The records are copied and not moved, so the source list keeps both of its points.
    EXPECT_EQ(b.size(), 2u);

    // An empty list adds nothing after a break...
    a.Append(empty);
    EXPECT_EQ(a.size(), 5u);
    // ...and exactly one break after a record.
    Plotbook c;
    c.push_back(Pt(4, 4));
    c.Append(empty);
    EXPECT_EQ(Types(c), (std::vector<MapPointType>{POINT_MARKED, POINT_BREAK}));

    // Into an empty list: no leading break.
    Plotbook d;
    d.Append(b);
    EXPECT_EQ(Types(d), (std::vector<MapPointType>{POINT_MARKED, POINT_MARKED, POINT_BREAK}));
}

TEST(Plotbook, AppendToItselfEnds)
{
    Plotbook pb;
    pb.push_back(Pt(1, 1));
    pb.push_back(Pt(2, 2));
    // The copied range must end where the list ended before the call; a walk to the live end would
    // chase its own copies. Two points, a break, two copies and a break make six records.
    pb.Append(pb);
    ASSERT_EQ(pb.size(), 6u);
    EXPECT_EQ(Types(pb), (std::vector<MapPointType>{POINT_MARKED, POINT_MARKED, POINT_BREAK,
                                                     POINT_MARKED, POINT_MARKED, POINT_BREAK}));
    auto it = pb.begin();
    std::advance(it, 3);
    EXPECT_EQ(it->lat, 1.0);

    Plotbook none;
    none.Append(none);
    EXPECT_TRUE(none.empty());
}

TEST(Plotbook, ClearKeepsReaderStateAndColours)
{
    Plotbook pb;
    pb.push_back(Pt(1, 1));
    pb.fileName = "/tmp/a.plotbook";
    pb.defaultColour = PALETTE_RED;
    pb.currentColour = PALETTE_GREEN;
    pb.pointType = POINT_CIRCLE;
    pb.radius = 5;
    // Empties the list and the file name only. Colours, point type and radius survive, so code
    // that needs them reset must do so itself.
    pb.Clear();
    EXPECT_TRUE(pb.empty());
    EXPECT_TRUE(pb.fileName.empty());
    EXPECT_EQ(pb.defaultColour, PALETTE_RED);
    EXPECT_EQ(pb.currentColour, PALETTE_GREEN);
    EXPECT_EQ(pb.pointType, POINT_CIRCLE);
    EXPECT_EQ(pb.radius, 5.0);
}

TEST(Plotbook, RollbackWithLastPositionAndEraseFrom)
{
    Plotbook pb;
    // An empty list has no last record, so the result must be compared with end() before it is
    // dereferenced.
    EXPECT_EQ(pb.LastPosition(), pb.end());

    pb.push_back(Pt(1, 1));
    pb.push_back(Pt(2, 2));
    // The mark has to stay valid while records are added behind it, because the rollback below
    // starts from it.
    auto mark = pb.LastPosition();
    EXPECT_EQ(mark->lat, 2.0);
    pb.push_back(Pt(3, 3));
    pb.push_back(Pt(4, 4));
    pb.AddBreak();
    // The last position is included in the erase: points 3 and 4 and the break all go, leaving 1
    // and 2.
    pb.EraseFrom(std::next(mark), pb.LastPosition());
    ASSERT_EQ(pb.size(), 2u);
    EXPECT_EQ(pb.back().lat, 2.0);

    // first == last: exactly one record.
    pb.push_back(Pt(5, 5));
    pb.push_back(Pt(6, 6));
    auto five = std::next(pb.begin(), 2);
    pb.EraseFrom(five, five);
    ASSERT_EQ(pb.size(), 3u);
    EXPECT_EQ(pb.back().lat, 6.0);

    // first at end: nothing.
    pb.EraseFrom(pb.end(), pb.begin());
    EXPECT_EQ(pb.size(), 3u);

    // last before first: stops at the end of the list.
    auto second = std::next(pb.begin());
    pb.EraseFrom(second, pb.begin());
    ASSERT_EQ(pb.size(), 1u);
    EXPECT_EQ(pb.front().lat, 1.0);
}

TEST(Plotbook, BoundsOfEmptyAndUnmeasuredLists)
{
    // The box for a list with nothing to measure is one degree by one degree, so its width and
    // height are not zero.
    auto expectUnit = [](const LatLonBox& b) {
        EXPECT_EQ(b.lonMin, 0.0);
        EXPECT_EQ(b.lonMax, 1.0);
        EXPECT_EQ(b.latMin, 0.0);
        EXPECT_EQ(b.latMax, 1.0);
    };
    Plotbook pb;
    expectUnit(pb.GetBounds());

    // Only breaks and a lone radius record: nothing measured.
    pb.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK));
    // The first circle record of a group is its radius, so 250 must not turn up as a latitude even
    // though no centre follows.
    pb.push_back(MapPoint(250.0, 0, NO_ALTITUDE, POINT_CIRCLE));
    pb.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK));
    expectUnit(pb.GetBounds());
}

TEST(Plotbook, BoundsOfPlainPoints)
{
    Plotbook pb;
    pb.push_back(Pt(-33.86, 151.21));
    // A single point gives a box of zero size, not the one-degree box of an empty list.
    LatLonBox one = pb.GetBounds();
    EXPECT_EQ(one.latMin, -33.86);
    EXPECT_EQ(one.latMax, -33.86);
    EXPECT_EQ(one.lonMin, 151.21);
    EXPECT_EQ(one.lonMax, 151.21);

    pb.AddBreak();
    pb.push_back(Pt(-12.46, 130.84, POINT_LINE));
    pb.push_back(Pt(-42.88, 147.33, POINT_LINE));
    LatLonBox b = pb.GetBounds();
    EXPECT_EQ(b.latMin, -42.88);
    EXPECT_EQ(b.latMax, -12.46);
    EXPECT_EQ(b.lonMin, 130.84);
    EXPECT_EQ(b.lonMax, 151.21);
}

TEST(Plotbook, BoundsUnwrapAcrossTheAntimeridian)
{
    Plotbook east;
    east.push_back(Pt(0, 170));
    east.push_back(Pt(5, -170));
    LatLonBox a = east.GetBounds();
    // From 170 to -170 the short way is 20 degrees east, so -170 counts as 190. The box may
    // therefore run past 180.
    EXPECT_EQ(a.lonMin, 170.0);
    EXPECT_EQ(a.lonMax, 190.0);
    EXPECT_EQ(a.latMin, 0.0);
    EXPECT_EQ(a.latMax, 5.0);

    Plotbook west;
    west.push_back(Pt(0, -170));
    west.push_back(Pt(0, 170));
    LatLonBox b = west.GetBounds();
    // The same two longitudes in the other order: the first point keeps its value, and 170 is
    // carried to -190.
    EXPECT_EQ(b.lonMin, -190.0);
    EXPECT_EQ(b.lonMax, -170.0);
}

TEST(Plotbook, BoundsOfTheWholeGlobe)
{
    Plotbook pb;
    for (int lon = -180; lon <= 180; lon += 30)
        pb.push_back(Pt(0, lon, POINT_LINE));
    LatLonBox b = pb.GetBounds();
    EXPECT_EQ(b.lonMin, -180.0);
    EXPECT_EQ(b.lonMax, 180.0);

    // A span just short of 360 degrees is kept as it is.
    Plotbook wide;
    for (double lon : {-170.0, 0.0, 175.0, -175.0})
        wide.push_back(Pt(10, lon, POINT_LINE));
    LatLonBox w = wide.GetBounds();
    // These are the plain smallest and largest longitudes. Carrying -175 on to 185 would give -170
    // to 185 instead.
    EXPECT_EQ(w.lonMin, -175.0);
    EXPECT_EQ(w.lonMax, 175.0);
}

TEST(Plotbook, BoundsOfACircleMeasureCentreAndRingNotRadius)
{
    Plotbook pb;
    AddRing(pb, 0, 10, 100);
    LatLonBox b = pb.GetBounds();
    // 100 km is about 0.9 degrees at the equator; the radius record's
    // latitude (100) must not be measured.
    EXPECT_NEAR(b.lonMin, 9.1, 0.02);
    EXPECT_NEAR(b.lonMax, 10.9, 0.02);
    EXPECT_NEAR(b.latMin, -0.9, 0.02);
    EXPECT_NEAR(b.latMax, 0.9, 0.02);

    // Two circles after each other: each radius record is skipped.
    AddRing(pb, 20, 10, 50);
    LatLonBox two = pb.GetBounds();
    // The second ring reaches about 20.45 degrees. Had its radius record been measured, latMax
    // would be at least 50.
    EXPECT_LT(two.latMax, 21.0);
    EXPECT_GT(two.latMax, 20.0);

    // A circle group right after a point (no break) is still recognised.
    Plotbook tight;
    // The change from a marked point to a circle record starts the group here, so 300 is taken as
    // the radius and 2, 2 as the centre.
    tight.push_back(Pt(1, 1));
    tight.push_back(MapPoint(300, 0, NO_ALTITUDE, POINT_CIRCLE));
    tight.push_back(MapPoint(2, 2, NO_ALTITUDE, POINT_CIRCLE));
    LatLonBox t = tight.GetBounds();
    EXPECT_EQ(t.latMax, 2.0);
    EXPECT_EQ(t.lonMax, 2.0);
}

TEST(Plotbook, CopiesAreIndependent)
{
    Plotbook a;
    a.push_back(Pt(1, 1));
    a.fileName = "x";
    Plotbook b = a;
    b.push_back(Pt(2, 2));
    b.front().label = "changed";
    EXPECT_EQ(a.size(), 1u);
    EXPECT_TRUE(a.front().label.empty());
    EXPECT_EQ(b.fileName, "x");
}
