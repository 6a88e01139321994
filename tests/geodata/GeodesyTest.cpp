// Geodesy checked against GeographicLib's GeodSolve: the tables under
// tests/data/geodesy are made by tools/geodsolve-tables.sh and committed.
#include "CNumbers.h"
#include "CWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double DIST_TOL_KM = 1e-4;
constexpr double ANGLE_TOL_DEG = 1e-6;

struct Row {
    std::string name;
    std::vector<double> v;
};

// Reads "name n1 n2 ..." lines; '#' lines are comments. Numbers go through
// the locale-independent reader, as the tests also run under a comma locale.
std::vector<Row> ReadTable(const std::string& file, size_t columns)
{
    std::vector<Row> rows;
    std::ifstream in(std::string(PBF_TEST_DATA_DIR) + "/geodesy/" + file);
    EXPECT_TRUE(in.good()) << "cannot open " << file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Row row;
        words >> row.name;
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            double value = cnum::StrToD(word.c_str(), &end);
            EXPECT_EQ(*end, '\0') << file << ": bad number " << word;
            row.v.push_back(value);
        }
        EXPECT_EQ(row.v.size(), columns) << file << ": " << line;
        if (row.v.size() == columns)
            rows.push_back(row);
    }
    EXPECT_GT(rows.size(), 10u) << file;
    return rows;
}

// Difference of two directions in degrees, in [0, 180].
double AngleDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Azimuths agree to 1e-6 degrees on lines of 20 km and more. On shorter lines
// Vincenty's stop at |dλ| <= 1e-8 rad leaves the azimuth up to a few 1e-4
// degrees off (the far end moves sideways by well under a millimetre), and on
// lines of centimetres the last bits of the coordinates dominate, so there the
// sideways offset of the far end is checked instead: under 0.5 mm.
::testing::AssertionResult AzimuthClose(double az, double ref, double distKm)
{
    const double d = AngleDiff(az, ref);
    const double offsetMm = distKm * 1e6 * d * M_PI / 180.0;
    if (distKm >= 20.0 ? d <= ANGLE_TOL_DEG : (d <= 5e-4 && offsetMm <= 0.5))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << az << " vs " << ref << " (off by " << d << " degrees on a line of "
                                         << distKm << " km)";
}

bool AtPole(double lat)
{
    return std::fabs(lat) == 90.0;
}

// Exact antipodes have a whole family of shortest geodesics: any azimuth of
// that family is right, so only the distance is compared.
bool Antipodal(double lat1, double lon1, double lat2, double lon2)
{
    return lat1 == -lat2 && AngleDiff(lon1, lon2) == 180.0;
}

} // namespace

// ---- Vincenty on WGS-84 ----

TEST(Geodesy, VincentyInverseMatchesGeodSolve)
{
    for (const Row& r : ReadTable("wgs84-inverse.txt", 7)) {
        const double lat1 = r.v[0], lon1 = r.v[1], lat2 = r.v[2], lon2 = r.v[3];
        const double refAz1 = r.v[4], refAz2 = r.v[5], refDist = r.v[6] / 1000.0;
        double az = -1, back = -1, dist = -1;
        VincentyInverse(lat1, lon1, lat2, lon2, az, back, dist);
        SCOPED_TRACE(r.name + " (" + std::to_string(lat1) + ", " + std::to_string(lon1) + ") -> (" +
                     std::to_string(lat2) + ", " + std::to_string(lon2) + ")");
        EXPECT_NEAR(dist, refDist, DIST_TOL_KM);
        EXPECT_GE(az, 0.0);
        EXPECT_LT(az, 360.0);
        EXPECT_GE(back, 0.0);
        EXPECT_LE(back, 360.0); // "plus 360 when negative" can round to 360
        if (AtPole(lat1) || AtPole(lat2) || Antipodal(lat1, lon1, lat2, lon2))
            continue;
        EXPECT_TRUE(AzimuthClose(az, refAz1, refDist));
        EXPECT_TRUE(AzimuthClose(back, refAz2 + 180.0, refDist));
    }
}

TEST(Geodesy, VincentyDirectMatchesGeodSolve)
{
    for (const Row& r : ReadTable("wgs84-direct.txt", 7)) {
        const double lat1 = r.v[0], lon1 = r.v[1], azi = r.v[2], dist = r.v[3] / 1000.0;
        const double refLat = r.v[4], refLon = r.v[5], refAz2 = r.v[6];
        double lat2 = 0, lon2 = 0, back = -1;
        VincentyDirect(lat1, lon1, azi, dist, lat2, lon2, back);
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(lat2, refLat, ANGLE_TOL_DEG);
        EXPECT_GE(lon2, -180.0);
        EXPECT_LE(lon2, 180.0);
        if (std::fabs(refLat) < 89.99) { // at the pole itself longitude means nothing
            EXPECT_LE(AngleDiff(lon2, refLon), ANGLE_TOL_DEG) << lon2 << " vs " << refLon;
        }
        if (!AtPole(lat1) && std::fabs(refLat) < 89.99) {
            EXPECT_GE(back, 0.0);
            EXPECT_LE(back, 360.0 + 1e-9);
            EXPECT_TRUE(AzimuthClose(back, refAz2 + 180.0, dist));
        }
    }
}

TEST(Geodesy, VincentyEdgeCases)
{
    double az = -1, back = -1, dist = -1;
    VincentyInverse(12.5, -45.25, 12.5, -45.25, az, back, dist);
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(back, 0.0);
    EXPECT_EQ(dist, 0.0);

    // Same meridian: the fixed azimuths, and the length of the meridian arc
    // (GeodSolve: 2214.258565 km from 10 to 30 degrees north).
    VincentyInverse(10, 20, 30, 20, az, back, dist);
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(back, 180.0);
    EXPECT_NEAR(dist, 2214.258564706011, DIST_TOL_KM);
    VincentyInverse(30, 20, 10, 20, az, back, dist);
    EXPECT_EQ(az, 180.0);
    EXPECT_EQ(back, 0.0);

    VincentyInverse(0, 0, 0, 1, az, back, dist);
    EXPECT_NEAR(dist, 111.3195, 0.0001);
    EXPECT_NEAR(az, 90.0, 1e-9);
    EXPECT_NEAR(back, 270.0, 1e-9);

    // Across the antimeridian the longitude comes back into (-180, 180).
    double lat2 = 0, lon2 = 0;
    VincentyDirect(0, 179.5, 90, 111.32, lat2, lon2, back);
    EXPECT_NEAR(lon2, -179.5, 0.001);
    EXPECT_NEAR(lat2, 0.0, 1e-9);
    // A result of exactly 180 is written as -180.
    VincentyDirect(0, 180, 0, 100, lat2, lon2, back);
    EXPECT_EQ(lon2, -180.0);
}

// The points along one geodesic share VincentyLine's set-up: each must be
// exactly what VincentyDirect gives, bit for bit (lines are drawn and saved
// from them, and the drawing tests hold the picture to the bit).
TEST(Geodesy, VincentyLineGivesVincentyDirectsBits)
{
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    struct Start {
        double lat, lon, azimuth;
    };
    std::vector<Start> starts = {
        {0, 0, 0},        {0, 0, 90},      {0, 0, 180},    {0, 0, 270},   {90, 0, 180},   {-90, 10, 0},
        {90, 45, 33},     {-90, -170, 1},  {45, 180, 90},  {-45, -180, 270}, {0, 179.5, 90}, {0, 180, 0},
        {10, 20, 360},    {10, 20, -45},   {10, 20, 725},  {89.999999, 3, 91}, {-0.0, -0.0, -0.0}, {30, 390, 12},
        {60, -725, 300},  {1e-300, 1, 89.99999999}, {-33.9, 151.2, 240.5},
    };
    std::mt19937_64 rng(1806);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), az(-360, 720), u(0, 1);
    for (int i = 0; i < 2000; ++i) {
        // Whole degrees now and then, as lists often give them.
        const bool whole = i % 4 == 0;
        starts.push_back({whole ? std::round(lat(rng)) : lat(rng), whole ? std::round(lon(rng)) : lon(rng),
                          whole ? std::round(az(rng)) : az(rng)});
    }
    std::vector<double> distances = {0.0, 1e-9, 1e-3, 1.0, 111.32, 1000.0, 10001.965729, 19000.0, 20003.9, 30000.0};
    for (int i = 0; i < 40; ++i) distances.push_back(20004.0 * u(rng));
    for (const Start& st : starts) {
        const VincentyLine line(st.lat, st.lon, st.azimuth);
        // As a join's points are placed: k times the length over the steps.
        double total = 0, back = 0;
        double az = 0;
        VincentyInverse(st.lat, st.lon, -st.lat / 2.0, st.lon + 77.7, az, back, total);
        std::vector<double> along = distances;
        for (int k = 1; k < 90; ++k) along.push_back(k * total / 90);
        for (double d : along) {
            double lat1 = 0, lon1 = 0, back1 = 0, lat2 = 0, lon2 = 0, back2 = 0, lat3 = 0, lon3 = 0;
            VincentyDirect(st.lat, st.lon, st.azimuth, d, lat1, lon1, back1);
            line.At(d, lat2, lon2, back2);
            line.At(d, lat3, lon3);
            SCOPED_TRACE(::testing::Message() << std::hexfloat << "from " << st.lat << ", " << st.lon << " at "
                                              << st.azimuth << " for " << d << " km");
            ASSERT_EQ(bits(lat2), bits(lat1));
            ASSERT_EQ(bits(lon2), bits(lon1));
            ASSERT_EQ(bits(back2), bits(back1));
            ASSERT_EQ(bits(lat3), bits(lat1));
            ASSERT_EQ(bits(lon3), bits(lon1));
        }
    }
}

TEST(Geodesy, NearlyAntipodalPointsNoLongerGoWrongSilently)
{
    // Vincenty's series does not settle here; its 50th pass gave about
    // 19,915 km at azimuth 90. GeodSolve: 20,003.008 km at 9.5457 degrees.
    double az = 0, back = 0, dist = 0;
    VincentyInverse(0, 0, 0, 179.9, az, back, dist);
    EXPECT_NEAR(dist, 20003.008421509411, DIST_TOL_KM);
    EXPECT_NEAR(az, 9.54567269473891, ANGLE_TOL_DEG);
    EXPECT_NEAR(back, 170.45432730526110 + 180.0, ANGLE_TOL_DEG);

    // Both ends swapped give the mirror image, and the line stays the shortest.
    double az2 = 0, back2 = 0, dist2 = 0;
    VincentyInverse(0, 179.9, 0, 0, az2, back2, dist2);
    EXPECT_NEAR(dist2, dist, 1e-9);
    EXPECT_LT(dist, 20003.93146); // no longer than half the meridian
}

// ---- Great circles on the sphere of 6371 km ----

TEST(Geodesy, GreatCircleInverseMatchesGeodSolveSphere)
{
    for (const Row& r : ReadTable("sphere-inverse.txt", 7)) {
        const double lat1 = r.v[0], lon1 = r.v[1], lat2 = r.v[2], lon2 = r.v[3];
        double az = -1, back = -1, dist = -1;
        GreatCircleInverse(lat1, lon1, lat2, lon2, az, back, dist);
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(dist, r.v[6] / 1000.0, DIST_TOL_KM);
        EXPECT_GE(az, 0.0);
        EXPECT_LT(az, 360.0);
        EXPECT_GE(back, 0.0);
        EXPECT_LE(back, 360.0);
        if (AtPole(lat1) || AtPole(lat2) || Antipodal(lat1, lon1, lat2, lon2))
            continue;
        EXPECT_TRUE(AzimuthClose(az, r.v[4], dist));
        EXPECT_TRUE(AzimuthClose(back, r.v[5] + 180.0, dist));
    }
}

TEST(Geodesy, GreatCircleDirectMatchesGeodSolveSphere)
{
    for (const Row& r : ReadTable("sphere-direct.txt", 7)) {
        const double lat1 = r.v[0], lon1 = r.v[1];
        double lat2 = 0, lon2 = 0, back = -1;
        GreatCircleDirect(lat1, lon1, r.v[2], r.v[3] / 1000.0, lat2, lon2, back);
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(lat2, r.v[4], ANGLE_TOL_DEG);
        // The longitude is not reduced: compare directions only.
        if (std::fabs(r.v[4]) < 89.99) {
            EXPECT_LE(AngleDiff(lon2, r.v[5]), ANGLE_TOL_DEG) << lon2 << " vs " << r.v[5];
            EXPECT_TRUE(AzimuthClose(back, r.v[6] + 180.0, r.v[3] / 1000.0));
        }
    }
}

TEST(Geodesy, GreatCircleEdgeCases)
{
    double az = 0, back = 0, dist = 0;
    GreatCircleInverse(0, 0, 0, 1, az, back, dist);
    EXPECT_NEAR(dist, 6371.0 * M_PI / 180.0, 1e-9);
    EXPECT_NEAR(az, 90.0, 1e-12);
    EXPECT_NEAR(back, 270.0, 1e-12);

    // The direct solution keeps the longitude unreduced.
    double lat2 = 0, lon2 = 0;
    GreatCircleDirect(0, 179, 90, 2 * 6371.0 * M_PI / 180.0, lat2, lon2, back);
    EXPECT_NEAR(lon2, 181.0, 1e-9);
    EXPECT_NEAR(lat2, 0.0, 1e-12);
    EXPECT_NEAR(back, 270.0, 1e-9);
}

// ---- CWorld ----

TEST(Geodesy, CWorldGeostationaryView)
{
    const double r = 42164570.0;
    CWorld sat(0, 0, r);
    EXPECT_NEAR(sat.x, r, 1e-6);
    EXPECT_NEAR(sat.y, 0.0, 1e-6);
    EXPECT_NEAR(sat.z, 0.0, 1e-6);
    // Horizon distance and limb half-angle from first principles.
    EXPECT_NEAR(sat.horizonDist, std::sqrt(r * r - 6378137.0 * 6378137.0), 1e-3);
    EXPECT_NEAR(sat.horizonDist / 1000.0, 41679.0, 1.0);
    EXPECT_NEAR(sat.limbAngle, std::asin(6378137.0 / r) * 180.0 / M_PI, 1e-9);
    EXPECT_NEAR(sat.limbAngle, 8.70, 0.01);
    EXPECT_NEAR(sat.limbAngleRad, std::asin(6378137.0 / r), 1e-9);

    double n = 99, e = 99;
    EXPECT_TRUE(sat.GetViewAngles(0, 0, n, e));
    EXPECT_NEAR(n, 0.0, 1e-12);
    EXPECT_NEAR(e, 0.0, 1e-12);
    EXPECT_FALSE(sat.GetViewAngles(0, 90, n, e));

    // A point north-east of the sub-satellite point appears north and east,
    // and inside the Earth's disc.
    EXPECT_TRUE(sat.GetViewAngles(30, 20, n, e));
    EXPECT_GT(n, 0.0);
    EXPECT_GT(e, 0.0);
    EXPECT_LT(n, sat.limbAngle);
    EXPECT_LT(e, sat.limbAngle);
    // Ground point straight below along the nadir from a satellite elsewhere.
    CWorld sat2(10, -75, r);
    EXPECT_TRUE(sat2.GetViewAngles(-10, -70, n, e));
    EXPECT_LT(n, 0.0);
    EXPECT_GT(e, 0.0);
}

TEST(Geodesy, CWorldAxesAreOrthonormalEverywhereIncludingThePoles)
{
    struct Case { double lat, lon; } cases[] = {
        {0, 0}, {45, 30}, {-60, -120}, {89.999, 10}, {90, 0}, {90, 75}, {-90, 0}, {-90, -135},
    };
    for (const auto& c : cases) {
        CWorld w(c.lat, c.lon, 7000000.0);
        SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
        const double* axes[3] = {w.north, w.east, w.nadir};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double dot = axes[i][0] * axes[j][0] + axes[i][1] * axes[j][1] + axes[i][2] * axes[j][2];
                ASSERT_FALSE(std::isnan(dot));
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
            }
        }
        // nadir points at the centre; east = nadir x north (a right-handed
        // local frame: north, east, down).
        EXPECT_NEAR(w.nadir[0] * w.x + w.nadir[1] * w.y + w.nadir[2] * w.z, -7000000.0, 1e-6);
        double ex = w.nadir[1] * w.north[2] - w.nadir[2] * w.north[1];
        double ey = w.nadir[2] * w.north[0] - w.nadir[0] * w.north[2];
        double ez = w.nadir[0] * w.north[1] - w.nadir[1] * w.north[0];
        EXPECT_NEAR(ex, w.east[0], 1e-12);
        EXPECT_NEAR(ey, w.east[1], 1e-12);
        EXPECT_NEAR(ez, w.east[2], 1e-12);
    }

    // At the north pole north points across the pole, away from the given
    // meridian; at the south pole toward it.
    CWorld np(90, 30, 7000000.0);
    EXPECT_NEAR(np.north[0], -std::cos(30 * M_PI / 180), 1e-12);
    EXPECT_NEAR(np.north[1], -std::sin(30 * M_PI / 180), 1e-12);
    EXPECT_NEAR(np.nadir[2], -1.0, 1e-12);
    CWorld sp(-90, 30, 7000000.0);
    EXPECT_NEAR(sp.north[0], std::cos(30 * M_PI / 180), 1e-12);
    EXPECT_NEAR(sp.north[1], std::sin(30 * M_PI / 180), 1e-12);
    EXPECT_NEAR(sp.nadir[2], 1.0, 1e-12);

    // A satellite over the pole sees the pole straight below and the equator
    // beyond its horizon only when it is low enough.
    double n = 99, e = 99;
    CWorld polar(90, 0, 6378137.0 + 800000.0);
    EXPECT_TRUE(polar.GetViewAngles(89, 0, n, e));
    EXPECT_FALSE(std::isnan(n));
    EXPECT_FALSE(std::isnan(e));
    EXPECT_FALSE(polar.GetViewAngles(0, 0, n, e));
}
