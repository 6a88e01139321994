// Shape generators: record layout, and geometry checked against GeographicLib
// and against closed-form satellite geometry.
#include "common/LogCapture.h"
#include "Plotbook.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double R_KM = 6378.137;
constexpr double GEO_RADIUS_KM = 42164.57;
const double D2R = M_PI / 180.0;

std::vector<MapPoint> Records(const Plotbook& list)
{
    return std::vector<MapPoint>(list.begin(), list.end());
}

// Geodesic distance (km) and azimuth (degrees) by GeographicLib.
void Geodesic(double lat1, double lon1, double lat2, double lon2, double& km, double& azi)
{
    double s12 = 0, azi2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12, azi, azi2);
    km = s12 / 1000.0;
}

struct Vec { double x, y, z; };

Vec OnSphere(double lat, double lon, double r)
{
    return {r * std::cos(lat * D2R) * std::cos(lon * D2R), r * std::cos(lat * D2R) * std::sin(lon * D2R),
            r * std::sin(lat * D2R)};
}

// Elevation (degrees) under which a ground point on the sphere of R_KM sees a
// satellite at (satLat, satLon, satRadius km).
double Elevation(double lat, double lon, double satLat, double satLon, double satRadius)
{
    Vec g = OnSphere(lat, lon, R_KM), s = OnSphere(satLat, satLon, satRadius);
    Vec d{s.x - g.x, s.y - g.y, s.z - g.z};
    double up = (d.x * g.x + d.y * g.y + d.z * g.z) / R_KM;
    return std::asin(up / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)) / D2R;
}

// Central angle between two points on the sphere, degrees.
double Arc(double lat1, double lon1, double lat2, double lon2)
{
    Vec a = OnSphere(lat1, lon1, 1), b = OnSphere(lat2, lon2, 1);
    Vec c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return std::atan2(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), a.x * b.x + a.y * b.y + a.z * b.z) / D2R;
}

// Initial great-circle bearing from point 1 to point 2 on the sphere, [0, 360).
double Bearing(double lat1, double lon1, double lat2, double lon2)
{
    double dl = (lon2 - lon1) * D2R;
    double b = std::atan2(std::sin(dl) * std::cos(lat2 * D2R),
                          std::cos(lat1 * D2R) * std::sin(lat2 * D2R) -
                              std::sin(lat1 * D2R) * std::cos(lat2 * D2R) * std::cos(dl)) / D2R;
    return b < 0 ? b + 360.0 : b;
}

double AngleDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

bool IsBreak(const MapPoint& p)
{
    return p.type == POINT_BREAK && p.lat == BREAK_LATLON && p.lon == BREAK_LATLON;
}

} // namespace

// ---- Distance circles ----

TEST(Shapes, CircleRecordsAndRing)
{
    Plotbook list;
    const wxColour colour(10, 20, 30);
    list.AddCircle(0, 10, 100, colour, "A", 250.0, ALTREF_GROUND);
    std::vector<MapPoint> r = Records(list);
    ASSERT_EQ(r.size(), 364u); // no leading break on an empty list

    EXPECT_EQ(r[0].type, POINT_CIRCLE);
    EXPECT_EQ(r[0].lat, 100.0);
    EXPECT_EQ(r[0].lon, 0.0);
    EXPECT_EQ(r[0].alt, NO_ALTITUDE);
    EXPECT_TRUE(r[0].label.empty());
    EXPECT_EQ(r[0].altRef, ALTREF_GROUND);
    EXPECT_EQ(r[0].colour, colour);

    EXPECT_EQ(r[1].type, POINT_CIRCLE);
    EXPECT_EQ(r[1].lat, 0.0);
    EXPECT_EQ(r[1].lon, 10.0);
    EXPECT_EQ(r[1].alt, 250.0);
    EXPECT_EQ(r[1].label, "A");

    for (int i = 0; i <= 360; ++i) {
        const MapPoint& p = r[2 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.type, POINT_CIRCLE);
        EXPECT_EQ(p.alt, 250.0);
        EXPECT_EQ(p.altRef, ALTREF_GROUND);
        EXPECT_EQ(p.colour, colour);
        EXPECT_EQ(p.label, i == 360 ? "A" : "");
        double km = 0, azi = 0;
        Geodesic(0, 10, p.lat, p.lon, km, azi);
        EXPECT_NEAR(km, 100.0, 1e-4);
        EXPECT_LE(AngleDiff(azi, i), 1e-6);
    }
    // First ring point: GeodSolve "0 10 0 100000" gives 0.904369... north.
    EXPECT_NEAR(r[2].lat, 0.9043687229, 1e-6);
    EXPECT_EQ(r[2].lat, r[362].lat);
    EXPECT_EQ(r[2].lon, r[362].lon);
    EXPECT_TRUE(IsBreak(r[363]));
}

TEST(Shapes, CircleAcrossTheAntimeridianAndEmptyRadius)
{
    Plotbook list;
    list.AddCircle(20, 190, 300, wxColour(255, 0, 0), "", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    std::vector<MapPoint> r = Records(list);
    ASSERT_EQ(r.size(), 364u);
    EXPECT_EQ(r[1].lon, 190.0); // the centre keeps what was given
    for (int i = 2; i < 363; ++i) {
        EXPECT_GT(r[i].lon, -180.0);
        EXPECT_LT(r[i].lon, 180.0);
        double km = 0, azi = 0;
        Geodesic(20, -170, r[i].lat, r[i].lon, km, azi);
        EXPECT_NEAR(km, 300.0, 1e-4);
    }

    // Radius 0 or less: only a break, and none on an empty list.
    Plotbook empty;
    empty.AddCircle(0, 0, 0, wxColour(255, 0, 0), "x", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    empty.AddCircle(0, 0, -5, wxColour(255, 0, 0), "x", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    EXPECT_TRUE(empty.empty());
    list.AddCircle(0, 0, -5, wxColour(255, 0, 0), "x", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    EXPECT_EQ(list.size(), 364u); // already ends in a break

    // A second circle is separated from the first by exactly one break.
    list.AddCircle(-10, 30, 50, wxColour(255, 0, 0), "B", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    r = Records(list);
    ASSERT_EQ(r.size(), 2 * 364u);
    EXPECT_TRUE(IsBreak(r[363]));
    EXPECT_EQ(r[364].type, POINT_CIRCLE);
    EXPECT_EQ(r[364].lat, 50.0);
    EXPECT_TRUE(IsBreak(r.back()));
}

// ---- Spokes ----

TEST(Shapes, SpokesEveryStepIncludingBoth0And360)
{
    Plotbook list;
    list.AddSpokes(-33.9, 151.2, 500, 90, wxColour(0, 0, 255), 12.0);
    std::vector<MapPoint> r = Records(list);
    ASSERT_EQ(r.size(), 15u); // five spokes: 0, 90, 180, 270, 360
    for (int s = 0; s < 5; ++s) {
        const MapPoint& c = r[3 * s];
        const MapPoint& tip = r[3 * s + 1];
        SCOPED_TRACE(s);
        EXPECT_EQ(c.lat, -33.9);
        EXPECT_EQ(c.lon, 151.2);
        EXPECT_EQ(c.type, POINT_LINE);
        EXPECT_EQ(tip.type, POINT_LINE);
        EXPECT_EQ(c.alt, 12.0);
        EXPECT_EQ(tip.alt, 12.0);
        EXPECT_EQ(tip.altRef, ALTREF_SEA_LEVEL);
        EXPECT_EQ(tip.colour, wxColour(0, 0, 255));
        EXPECT_TRUE(IsBreak(r[3 * s + 2]));
        double km = 0, azi = 0;
        Geodesic(-33.9, 151.2, tip.lat, tip.lon, km, azi);
        EXPECT_NEAR(km, 500.0, 1e-4);
        EXPECT_LE(AngleDiff(azi, 90.0 * s), 1e-6);
    }

    // A step that does not divide 360 stops at the last bearing below it; the
    // centre longitude is brought into [-180, 180].
    Plotbook odd;
    odd.AddSpokes(0, 200, 100, 100, wxColour(0, 0, 255), NO_ALTITUDE);
    ASSERT_EQ(odd.size(), 12u); // 0, 100, 200, 300
    EXPECT_EQ(odd.front().lon, -160.0);

    Plotbook none;
    none.AddSpokes(0, 0, 0, 10, wxColour(0, 0, 255), NO_ALTITUDE);
    EXPECT_TRUE(none.empty());
}

TEST(Shapes, SpokesRefuseAStepBelowOneDegree)
{
    for (int step : {0, -1, -90}) {
        LogCapture log;
        Plotbook list;
        list.push_back(MapPoint(1, 2));
        list.AddSpokes(0, 0, 100, step, wxColour(0, 0, 255), NO_ALTITUDE); // used never to return
        ASSERT_EQ(list.size(), 2u) << step;
        EXPECT_TRUE(IsBreak(list.back()));
        EXPECT_TRUE(log.Has(wxLOG_Error,
                            wxString::Format("Error - the spacing of radial lines must be at least 1 degree "
                                             "(it was %d); no radial lines were added.",
                                             step)))
            << log.Dump();
    }
}

// ---- Elevation contours ----

TEST(Shapes, ElevationZeroIsTheGeostationaryHorizon)
{
    Plotbook list;
    list.AddElevationContour(0, 0, 0, GEO_RADIUS_KM, wxColour(0, 255, 0), 0);
    std::vector<MapPoint> r = Records(list);
    ASSERT_EQ(r.size(), 73u + 1u + 8u);

    // The horizon of a satellite at radius r lies acos(R / r) of arc from the
    // sub-satellite point: about 81.3 degrees.
    const double horizon = std::acos(R_KM / GEO_RADIUS_KM) / D2R;
    EXPECT_NEAR(horizon, 81.3, 0.05);
    for (int k = 0; k <= 72; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r[k].type, POINT_LINE);
        EXPECT_EQ(r[k].alt, NO_ALTITUDE);
        EXPECT_NEAR(Arc(0, 0, r[k].lat, r[k].lon), horizon, 1e-9);
        EXPECT_EQ(r[k].label, (k % 18 == 0 && k < 72) ? "0" : "");
        // Azimuth 5k around the nadir: north first, then east.
        EXPECT_LE(AngleDiff(Bearing(0, 0, r[k].lat, r[k].lon), 5.0 * k), 1e-9);
    }
    EXPECT_NEAR(r[72].lat, r[0].lat, 1e-9);
    EXPECT_NEAR(r[72].lon, r[0].lon, 1e-9);
    EXPECT_TRUE(IsBreak(r[73]));
    for (int j = 0; j < 4; ++j) {
        const MapPoint& label = r[74 + 2 * j];
        EXPECT_EQ(label.type, POINT_MARKED);
        EXPECT_EQ(label.label, "0");
        EXPECT_EQ(label.lat, r[18 * j].lat);
        EXPECT_EQ(label.lon, r[18 * j].lon);
        EXPECT_TRUE(IsBreak(r[75 + 2 * j]));
    }
}

TEST(Shapes, ElevationContourSeesTheSatelliteAtThatElevation)
{
    struct Case { double elevation, satLon, satLat, radius; } cases[] = {
        {10, 50, 0, GEO_RADIUS_KM},
        {30, -100, 0, GEO_RADIUS_KM},
        {5, 160, 0, R_KM + 800.0},     // low orbit: a small ring
        {20, 10, 5, GEO_RADIUS_KM},    // inclined orbit, off the equator
    };
    for (const auto& c : cases) {
        Plotbook list;
        list.AddElevationContour(c.elevation, c.satLon, c.satLat, c.radius, wxColour(0, 255, 0), 0);
        std::vector<MapPoint> r = Records(list);
        SCOPED_TRACE(c.elevation);
        ASSERT_EQ(r.size(), 82u);
        for (int k = 0; k <= 72; ++k) {
            EXPECT_NEAR(Elevation(r[k].lat, r[k].lon, c.satLat, c.satLon, c.radius), c.elevation, 1e-9);
            EXPECT_GT(r[k].lat, -90.0);
            EXPECT_LE(r[k].lat, 90.0);
            EXPECT_GT(r[k].lon, -180.0);
            EXPECT_LE(r[k].lon, 180.0);
        }
        EXPECT_EQ(r[74].label, wxString::Format("%d", static_cast<int>(c.elevation)));
    }
}

TEST(Shapes, ElevationLabelsAtTheLabelAngle)
{
    // Satellite over the equator: the labels lie on the contour where the
    // ground sees the satellite at the azimuths g, g + 90, g + 180, g + 270.
    // Label angles past 90 make these run beyond 360 degrees: 200 + 270 must
    // still land where the satellite is seen at 110 degrees.
    for (double g : {45.0, 200.0, 300.0, -30.0}) {
        Plotbook list;
        list.AddElevationContour(10, 20, 0, GEO_RADIUS_KM, wxColour(0, 255, 0), g);
        std::vector<MapPoint> r = Records(list);
        SCOPED_TRACE(g);
        ASSERT_EQ(r.size(), 82u);
        for (int k = 0; k <= 72; ++k)
            EXPECT_TRUE(r[k].label.empty());
        for (int j = 0; j < 4; ++j) {
            const MapPoint& label = r[74 + 2 * j];
            EXPECT_EQ(label.type, POINT_MARKED);
            EXPECT_EQ(label.label, "10");
            EXPECT_NEAR(Elevation(label.lat, label.lon, 0, 20, GEO_RADIUS_KM), 10.0, 1e-6);
            double seenAt = Bearing(label.lat, label.lon, 0, 20);
            EXPECT_LE(AngleDiff(seenAt, g + 90.0 * j), 1e-6) << "label " << j;
        }
    }
}

// ---- Azimuth lines ----

TEST(Shapes, AzimuthZeroRunsDueSouthToTheHorizon)
{
    Plotbook list;
    list.AddAzimuthLine(0, 0, 0, GEO_RADIUS_KM, wxColour(0, 255, 255), 0);
    std::vector<MapPoint> r = Records(list);
    ASSERT_EQ(r.size(), 1u + 18u + 1u + 1u + 1u);
    EXPECT_EQ(r[0].lat, 0.0);
    EXPECT_EQ(r[0].lon, 0.0);
    const double horizon = std::acos(R_KM / GEO_RADIUS_KM) / D2R;
    for (int i = 1; i <= 18; ++i) {
        EXPECT_EQ(r[i].type, POINT_LINE);
        EXPECT_NEAR(r[i].lon, 0.0, 1e-12);
        EXPECT_NEAR(r[i].lat, -horizon * i / 18.0, 1e-9);
    }
    EXPECT_NEAR(r[18].lat, -81.3, 0.05);
    EXPECT_TRUE(IsBreak(r[19]));
    EXPECT_EQ(r[20].type, POINT_MARKED);
    EXPECT_EQ(r[20].label, "0");
    EXPECT_EQ(r[20].lat, r[18].lat);
    EXPECT_TRUE(IsBreak(r[21]));
}

TEST(Shapes, AzimuthLineSeesTheSatelliteAtThatAzimuth)
{
    for (double azimuth : {60.0, 135.0, 250.0, 330.0}) {
        const double satLon = -30;
        Plotbook list;
        list.AddAzimuthLine(azimuth, satLon, 0, GEO_RADIUS_KM, wxColour(0, 255, 255), 10);
        std::vector<MapPoint> r = Records(list);
        SCOPED_TRACE(azimuth);
        ASSERT_EQ(r.size(), 23u); // ... the second marker ends the list, no break after it
        for (int i = 1; i <= 17; ++i) {
            // From the ground point the satellite lies toward the sub-satellite
            // point, at the given azimuth.
            double lon = r[i].lon > 180 ? r[i].lon - 360 : r[i].lon;
            EXPECT_LE(AngleDiff(Bearing(r[i].lat, lon, 0, satLon), azimuth), 1e-6) << i;
        }
        EXPECT_NEAR(Arc(0, satLon, r[18].lat, r[18].lon), std::acos(R_KM / GEO_RADIUS_KM) / D2R, 1e-9);
        const wxString text = wxString::Format("%d", static_cast<int>(azimuth));
        EXPECT_EQ(r[20].label, text);
        const MapPoint& second = r[22];
        EXPECT_EQ(second.type, POINT_MARKED);
        EXPECT_EQ(second.label, text);
        EXPECT_NEAR(Elevation(second.lat, second.lon, 0, satLon, GEO_RADIUS_KM), 10.0, 1e-6);
    }
}
