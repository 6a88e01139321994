// Azimuth/elevation contour sets, distance circles, beam outlines and beam
// centres. Beam centres are checked by projecting them back through the
// pattern projection and measuring the miss with GeographicLib.
#include "ColourPalette.h"
#include "OverlayShapes.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

void ExpectSameList(const Plotbook& got, const Plotbook& want)
{
    ASSERT_EQ(got.size(), want.size());
    auto g = got.begin();
    for (auto w = want.begin(); w != want.end(); ++w, ++g) {
        EXPECT_DOUBLE_EQ(g->lat, w->lat);
        EXPECT_DOUBLE_EQ(g->lon, w->lon);
        EXPECT_EQ(g->type, w->type);
        EXPECT_EQ(g->label, w->label);
        EXPECT_EQ(g->colour, w->colour);
    }
}

AzElSettings Geo(int type, bool fiveTen, int step)
{
    AzElSettings s;
    s.contourType = type;
    s.zeroFiveTenOnly = fiveTen;
    s.step = step;
    s.satLon = 156.0;
    s.satLat = 0.0;
    s.colourElevation = ToWxColour(PALETTE_CYAN);
    s.colourAzimuth = ToWxColour(PALETTE_GREEN);
    s.elevationLabelAngle = 20;
    s.azimuthLabelAngle = 30;
    return s;
}

}  // namespace

// Which contours come out, in which order and colour, for each type and step.
TEST(AzElContours, SetsByTypeAndStep)
{
    struct Case {
        int type;
        bool fiveTen;
        int step;
        std::vector<int> elevations;  // in order
        std::vector<int> azimuths;
        bool zeroIsRed;
    };
    auto range = [](int from, int below, int step) {
        std::vector<int> v;
        for (int a = from; a < below; a += step) v.push_back(a);
        return v;
    };
    const Case cases[] = {
        {AZEL_ELEVATION, true, 10, {0, 5, 10}, {}, true},
        {AZEL_ELEVATION, false, 10, range(0, 90, 10), {}, false},  // nine, none at 90
        {AZEL_AZIMUTH, false, 10, {}, range(0, 360, 10), false},   // 36, none at 360
        {AZEL_AZIMUTH, true, 10, {}, range(0, 360, 10), false},    // 0/5/10 ignored
        {AZEL_BOTH, false, 30, {0, 30, 60}, range(0, 360, 30), false},
        {AZEL_BOTH, true, 100, {0}, {0, 100, 200, 300}, false},
        {AZEL_BOTH, false, 360, {0}, {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " step " << c.step);
        const AzElSettings s = Geo(c.type, c.fiveTen, c.step);
        const double r = s.satAltKm + 6378.137;
        Plotbook want;
        for (int el : c.elevations)
            want.AddElevationContour(el, s.satLon, s.satLat, r,
                                     c.zeroIsRed && el == 0 ? PALETTE_RED : PALETTE_CYAN, 20.0);
        for (int az : c.azimuths)
            want.AddAzimuthLine(az, s.satLon, s.satLat, r, PALETTE_GREEN, 30.0);
        Plotbook got;
        ASSERT_TRUE(MakeAzElContours(got, s));
        ExpectSameList(got, want);
    }
}

// Steps that never advance or overflow the loops, and satellites inside the
// Earth, are refused before anything is generated.
TEST(AzElContours, RefusesSettingsThatCannotBeGenerated)
{
    struct Case {
        int step;
        double alt;
        double lat;
    } cases[] = {{0, GEO_ALTITUDE_KM, 0}, {-10, GEO_ALTITUDE_KM, 0}, {INT_MAX, GEO_ALTITUDE_KM, 0},
                 {361, GEO_ALTITUDE_KM, 0}, {10, 0.0, 0},   {10, -100.0, 0},
                 {10, double(NAN), 0},            {10, GEO_ALTITUDE_KM, 91}};
    for (const auto& c : cases) {
        AzElSettings s = Geo(AZEL_BOTH, false, c.step);
        s.satAltKm = c.alt;
        s.satLat = c.lat;
        Plotbook out;
        EXPECT_FALSE(AzElSettingsProblem(s).empty()) << c.step << " " << c.alt;
        EXPECT_FALSE(MakeAzElContours(out, s));
        EXPECT_TRUE(out.empty());
    }
    // A low orbit is fine and every coordinate is finite.
    AzElSettings leo = Geo(AZEL_BOTH, false, 45);
    leo.satAltKm = 550.0;
    Plotbook out;
    ASSERT_TRUE(MakeAzElContours(out, leo));
    for (const MapPoint& p : out)
        if (p.type != POINT_BREAK) {
            EXPECT_TRUE(std::isfinite(p.lat));
            EXPECT_TRUE(std::isfinite(p.lon));
        }
}

TEST(DistanceCircle, LabelPlacesAndRadials)
{
    CircleSettings c;
    c.centreLat = -33.87;
    c.centreLon = 151.21;
    c.radiusKm = 500.0;
    c.colour = ToWxColour(PALETTE_RED);

    // Label at the centre with no label: only the circle.
    c.labelPosition = LABEL_AT_CENTRE;
    Plotbook onlyCircle, want;
    ASSERT_TRUE(AddDistanceCircle(onlyCircle, c));
    want.AddCircle(c.centreLat, c.centreLon, 500.0, PALETTE_RED, "", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    ExpectSameList(onlyCircle, want);

    // Label at the centre: the circle (which ends in a break), then a marked
    // point and a break.
    c.label = "Sydney";
    Plotbook centred;
    ASSERT_TRUE(AddDistanceCircle(centred, c));
    ASSERT_EQ(centred.size(), want.size() + 2);
    auto it = centred.rbegin();
    EXPECT_EQ(it->type, POINT_BREAK);
    ++it;
    EXPECT_EQ(it->type, POINT_MARKED);
    EXPECT_EQ(it->label, "Sydney");
    EXPECT_DOUBLE_EQ(it->lat, -33.87);
    EXPECT_DOUBLE_EQ(it->lon, 151.21);
    EXPECT_EQ(it->colour, PALETTE_RED);
    EXPECT_EQ(it->alt, NO_ALTITUDE);
    ++it;
    EXPECT_EQ(it->type, POINT_BREAK);

    // Label on the circle: the generator places it; radials every 45 degrees
    // give nine spokes (360 repeats 0).
    c.labelPosition = LABEL_ON_CIRCLE;
    c.radials = true;
    c.spacing = 45;
    Plotbook withSpokes, wantSpokes;
    ASSERT_TRUE(AddDistanceCircle(withSpokes, c));
    wantSpokes.AddCircle(c.centreLat, c.centreLon, 500.0, PALETTE_RED, "Sydney", NO_ALTITUDE,
                         ALTREF_SEA_LEVEL);
    wantSpokes.AddSpokes(c.centreLat, c.centreLon, 500.0, 45, PALETTE_RED, NO_ALTITUDE);
    ExpectSameList(withSpokes, wantSpokes);
    int tips = 0;
    for (const MapPoint& p : withSpokes)
        if (p.type == POINT_LINE) ++tips;
    EXPECT_EQ(tips, 2 * 9);

    // Refused: nothing appended.
    for (double r : {0.0, -1.0, double(NAN)}) {
        CircleSettings bad = c;
        bad.radiusKm = r;
        Plotbook out;
        EXPECT_FALSE(AddDistanceCircle(out, bad));
        EXPECT_TRUE(out.empty());
    }
    CircleSettings badSpacing = c;
    badSpacing.spacing = 0;
    Plotbook out;
    EXPECT_FALSE(AddDistanceCircle(out, badSpacing));
    EXPECT_TRUE(out.empty());
}

// The worked example of the outline and the rotation of its major axis.
TEST(BeamOutline, FortyOnePointsClosedAndTurned)
{
    EllipticBeamSettings b;
    b.majorAxis = 3.0;
    b.minorAxis = 1.5;
    b.contourValue = 44.5;
    SatPatList beams;
    AppendBeamOutline(beams, 1.0, -2.0, b);
    ASSERT_EQ(beams.points.size(), 41u);
    std::vector<SatPatPoint> p(beams.points.begin(), beams.points.end());
    const struct {
        int i;
        float x, y;
    } want[] = {{0, 4, -2}, {10, 1, -0.5f}, {20, -2, -2}, {30, 1, -3.5f}, {40, 4, -2}};
    for (const auto& w : want) {
        EXPECT_NEAR(p[w.i].x, w.x, 1e-5) << w.i;
        EXPECT_NEAR(p[w.i].y, w.y, 1e-5) << w.i;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].contourStart, i == 0);
        EXPECT_FLOAT_EQ(p[i].level, 44.5f);
    }

    // 90 degrees puts the major axis along north; a second beam appends 41 more.
    b.axisAngle = 90.0;
    AppendBeamOutline(beams, 0.0, 0.0, b);
    ASSERT_EQ(beams.points.size(), 82u);
    p.assign(beams.points.begin(), beams.points.end());
    EXPECT_TRUE(p[41].contourStart);
    EXPECT_NEAR(p[41].x, 0.0, 1e-6);
    EXPECT_NEAR(p[41].y, 3.0, 1e-6);
    EXPECT_NEAR(p[51].x, -1.5, 1e-6);
    EXPECT_NEAR(p[51].y, 0.0, 1e-6);
}

TEST(BeamCentre, VisibilityAtTheHorizon)
{
    double x = 1, y = 1;
    ASSERT_TRUE(BeamCentreViewAngles(156.0, 0.0, 156.0, x, y));
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);

    // 90 degrees of longitude away on the equator is below the horizon.
    EXPECT_FALSE(BeamCentreViewAngles(156.0, 0.0, 66.0, x, y));
    EXPECT_EQ(x, -90.0);
    EXPECT_EQ(y, -90.0);
    EXPECT_FALSE(BeamCentreViewAngles(0.0, 85.0, 0.0, x, y));

    // East of the satellite is positive x, north positive y.
    ASSERT_TRUE(BeamCentreViewAngles(0.0, 20.0, 10.0, x, y));
    EXPECT_GT(x, 0.0);
    EXPECT_GT(y, 0.0);
}

// A beam is drawn where the user put its centre: the view angles projected
// back through the pattern projection land within 1 km of the chosen point,
// also far from the equator where a spherical back-projection misses by tens
// of kilometres.
TEST(BeamCentre, ProjectsBackOntoTheChosenPoint)
{
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const double satLon = 156.0;
    for (double lat : {0.0, 30.0, 60.0, 75.0, -45.0})
        for (double dLon : {0.0, 20.0, -35.0}) {
            const double lon = satLon + dLon;
            double x, y;
            ASSERT_TRUE(BeamCentreViewAngles(satLon, lat, lon, x, y)) << lat << " " << dLon;
            double backLat, backLon;
            ASSERT_TRUE(SatViewToLatLon(0.0, satLon, x, y, backLat, backLon));
            double metres;
            wgs84.Inverse(lat, lon, backLat, backLon, metres);
            EXPECT_LT(metres, 1000.0) << "lat " << lat << " dLon " << dLon;
        }
}
