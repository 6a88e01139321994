// Ground tracks: sampling by index, spans before the epoch, failed
// propagations, UTC labels, the track records, and latitudes and longitudes
// against python3-sgp4 (tests/data/tle/track-reference.txt, written by
// tools/make-track-reference.py).
#include "Norad.h"
#include "NoradTestUtil.h"
#include "Plotbook.h"
#include "SatOrbit.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The set used where a test needs a valid orbit and not a particular one.
TLEData Iss()
{
    return MakeTLE("ISS (ZARYA)", "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                   "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537");
}

// Track records other than breaks.
std::vector<MapPoint> Samples(const Plotbook& list)
{
    std::vector<MapPoint> out;
    for (const MapPoint& p : list)
        if (p.type != POINT_BREAK)
            out.push_back(p);
    return out;
}

// The signed difference in degrees, folded into -180 to 180 so that neighbours on both sides of
// the 0/360 seam compare as close: 359.9995 against 0.0003 gives 359.9992, then -0.0008.
double LonDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        // The old value is copied into a string because setenv may invalidate the pointer from
        // getenv.
        const char* old = std::getenv("TZ");
        hadOld = old != nullptr;
        if (old)
            previous = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; otherwise the conversions could go on using the zone
        // read before.
        tzset();
    }
    ~TimeZone()
    {
        // A variable that was not set is removed again, since an empty TZ does not mean the same
        // as none.
        if (hadOld)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};

} // namespace

// The count is the number of whole steps plus one, as both ends are sampled: 1440 / 10 + 1 = 145.
// Steps such as 1/6 or 0.1 have no exact binary form, so the division can land just below a whole
// number, and the last sample must survive that.
TEST(SatOrbitSampling, EachTimeComesFromItsIndex)
{
    Norad norad;
    ASSERT_TRUE(norad.SetTLE(Iss()));
    struct Case { double t0, t1, step; long count; } cases[] = {
        {0, 1440, 1, 1441},
        {0, 1440, 10, 145},
        {0, 1440, 1.0 / 6.0, 8641},      // 10 s: no binary fraction, the last sample stays
        {0, 1440, 0.1, 14401},
        {0, 90, 1, 91},                  // 1 h 30 min: 0..90 inclusive
        {0, 90, 90, 2},
        {33.3, 33.3, 1, 1},              // start = end: one sample
        {-120, 60, 1, 181},              // start before the epoch
        {-300, -100, 0.5, 401},          // wholly before the epoch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t0 << ".." << c.t1 << " step " << c.step);
        SatOrbit orbit;
        ASSERT_TRUE(orbit.CalcOrbit(norad, c.t0, c.t1, c.step));
        EXPECT_TRUE(orbit.valid);
        ASSERT_EQ(orbit.count, c.count);
        ASSERT_EQ(orbit.t.size(), static_cast<size_t>(c.count));
        // Compared exactly, because sample 0 adds nothing to the start. The end carries rounding
        // error and gets a tolerance.
        EXPECT_EQ(orbit.t.front(), c.t0);
        EXPECT_NEAR(orbit.t.back(), c.t1, 1e-9);
        // A stride of 997 spot-checks the long cases: 14401 samples need 15 checks. An error that
        // built up from adding the step repeatedly would show at the higher indices.
        for (long i = 0; i < c.count; i += 997)
            EXPECT_NEAR(orbit.t[i], c.t0 + i * c.step, 1e-9);
        EXPECT_EQ(orbit.status, NORAD_OK);
        EXPECT_TRUE(orbit.epoch.IsValid());
    }
}

// One orbit object takes all the refused calls, so each has to leave it invalid and without
// samples. Adding it to a list then fails and leaves that list empty.
TEST(SatOrbitSampling, EmptySpansAndTooManySamples)
{
    Norad norad;
    ASSERT_TRUE(norad.SetTLE(Iss()));
    SatOrbit orbit;
    EXPECT_FALSE(orbit.CalcOrbit(norad, 10, 5, 1)) << "end before start";
    EXPECT_FALSE(orbit.CalcOrbit(norad, 0, 10, 0));
    EXPECT_FALSE(orbit.CalcOrbit(norad, 0, NAN, 1));
    EXPECT_FALSE(orbit.valid);
    EXPECT_EQ(orbit.count, 0);
    Plotbook list;
    EXPECT_FALSE(orbit.AddToPlotbook(list, wxColour(0, 255, 0), false, true));
    EXPECT_TRUE(list.empty());

    // Minutes are not bounded like hours: a span far beyond the limit is
    // refused with a message, not allocated.
    LogCapture log;
    // The arithmetic is done in double, since these minutes, about 1.3e11, would overflow an int.
    EXPECT_FALSE(orbit.CalcOrbit(norad, 0, 2147483647.0 * 60 + 2147483647.0, 1));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "at most 1000000 are allowed")) << log.Dump();
    EXPECT_EQ(orbit.count, 0);
    // Counting alone applies no limit: one sample a second for a day is 1440 * 3600 + 1, well
    // above the million that CalcOrbit allows.
    EXPECT_EQ(SatOrbit::SampleCount(0, 1440, 1.0 / 3600.0), 5184001.0);
}

// A decaying orbit ends the track where the model loses the satellite, and
// says so; the samples before are kept.
TEST(SatOrbitSampling, DecayStopsTheTrackAndIsReported)
{
    const auto ver = ReadTLEFile("sgp4-ver.tle");
    Norad norad;
    // The index counts from 0. at() throws if the fixture is missing or too short, so the test
    // fails there and does not read past the end.
    ASSERT_TRUE(norad.SetTLE(ver.at(25))); // 28872, lost within the hour
    SatOrbit orbit;
    // Losing the satellite on the way still returns true, because there are samples to draw.
    // Callers that need to know whether the track is complete have to look at status and failTime.
    ASSERT_TRUE(orbit.CalcOrbit(norad, 0, 120, 1));
    EXPECT_EQ(orbit.status, NORAD_DECAYED);
    EXPECT_GT(orbit.failTime, 50.0);
    EXPECT_LE(orbit.failTime, 55.0);
    EXPECT_LT(orbit.t.back(), orbit.failTime);
    // At one-minute steps the times 0 to 50 make 51 samples, which fits a failure after minute 50.
    EXPECT_GE(orbit.count, 51);

    // Nothing computable at all: false, with the reason kept.
    const auto bad = ReadTLEFile("nonphysical-orbits.tle");
    Norad slow;
    ASSERT_TRUE(slow.SetTLE(bad.at(1)));
    SatOrbit none;
    EXPECT_FALSE(none.CalcOrbit(slow, 0, 10, 1));
    EXPECT_NE(none.status, NORAD_OK);
    EXPECT_FALSE(none.valid);
}

// The reference rows stand in the order of the spans below, one for each sample, so a span changed
// here needs a new reference file. The four spans take 145, 1081, 405 and 145 rows, 1776 in all.
TEST(SatOrbitSampling, MatchesIndependentSgp4)
{
    const auto sets = ReadTLEFile("track-reference.tle");
    ASSERT_EQ(sets.size(), 3u);
    struct Span { int set; double t0, t1, step; } spans[] = {
        {0, 0, 1440, 10}, {0, -90, 90, 1.0 / 6.0}, {1, 0, 202, 0.5}, {2, 0, 4320, 30},
    };
    std::ifstream in(TleDataPath("track-reference.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    struct Row { int set; double t, lat, lon, alt; };
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        // Numbers in the file use a point, which a global locale with a decimal comma would
        // misread.
        s.imbue(std::locale::classic());
        Row r{};
        s >> r.set >> r.t >> r.lat >> r.lon >> r.alt;
        rows.push_back(r);
    }
    // Runs on through all spans and is not reset for each one. The comparison with the row count
    // after the loop shows that no reference row was left over.
    size_t next = 0;
    double maxLat = 0, maxErr = 0;
    int antimeridian = 0;
    for (const Span& sp : spans) {
        Norad norad;
        ASSERT_TRUE(norad.SetTLE(sets[sp.set]));
        SatOrbit orbit;
        ASSERT_TRUE(orbit.CalcOrbit(norad, sp.t0, sp.t1, sp.step));
        Plotbook list;
        ASSERT_TRUE(orbit.AddToPlotbook(list, wxColour(0, 255, 0), false, true));
        const std::vector<MapPoint> track = Samples(list);
        ASSERT_EQ(track.size(), static_cast<size_t>(orbit.count));
        for (size_t i = 0; i < track.size(); ++i, ++next) {
            ASSERT_LT(next, rows.size());
            const Row& r = rows[next];
            // Set and time are asserted before the positions, so a shift between samples and rows
            // stops the test at once and does not produce a flood of position errors.
            ASSERT_EQ(r.set, sp.set);
            ASSERT_NEAR(orbit.t[i], r.t, 1e-7);
            EXPECT_NEAR(track[i].lat, r.lat, 1e-3) << "set " << sp.set << " t=" << r.t;
            EXPECT_NEAR(LonDiff(track[i].lon, r.lon), 0.0, 1e-3) << "set " << sp.set << " t=" << r.t;
            // Track altitudes are in metres, the reference in kilometres.
            EXPECT_NEAR(track[i].alt / 1000.0, r.alt, 0.1);
            EXPECT_GE(track[i].lon, 0.0);
            EXPECT_LT(track[i].lon, 360.0);
            maxErr = std::max({maxErr, std::fabs(track[i].lat - r.lat), std::fabs(LonDiff(track[i].lon, r.lon))});
            maxLat = std::max(maxLat, std::fabs(track[i].lat));
            // Longitudes run from 0 up to 360, so a jump of more than 180 between neighbours means
            // the seam was crossed, as from 359 to 1.
            if (i > 0 && std::fabs(track[i].lon - track[i - 1].lon) > 180)
                ++antimeridian;
        }
    }
    EXPECT_EQ(next, rows.size());
    EXPECT_GT(maxLat, 81.0) << "the polar set passes close to the poles";
    EXPECT_GT(antimeridian, 3) << "the tracks cross the 0/360 seam";
    RecordProperty("max_deviation_deg", std::to_string(maxErr));
}

// The fields are filled by hand, without CalcOrbit, so the expected positions follow from plain
// geometry: a point 10 degrees west at geostationary distance, one on the equator at the surface,
// and one above the north pole. Coordinates are in kilometres, and the arrays need as many
// elements as count says.
TEST(SatOrbitTrack, RecordsOfLineAndLabelPasses)
{
    SatOrbit orbit;
    orbit.valid = true;
    orbit.count = 3;
    orbit.epoch = wxDateTime(wxLongLong(1704110400000LL)); // 2024-01-01 12:00:00 UTC
    const double r = 42164.57;
    const double lon = -10.0 * M_PI / 180.0;
    orbit.x = {r * std::cos(lon), 6378.137, 0};
    orbit.y = {r * std::sin(lon), 0, 0};
    orbit.z = {0, 0, 7000};
    orbit.t = {0, 0, 0};
    // The third sample is marked as following a failed stretch, so the line must not join it to
    // the second.
    orbit.gapBefore = {0, 0, 1};
    orbit.vx = orbit.vy = orbit.vz = {0, 0, 0};

    Plotbook line;
    line.push_back(MapPoint(1, 2));
    line.AddBreak();
    ASSERT_TRUE(orbit.AddToPlotbook(line, wxColour(0, 255, 0), false, true));
    // earlier point, break, 2 samples, break (the failed gap), 1 sample, break
    std::vector<MapPointType> types;
    for (const MapPoint& p : line)
        types.push_back(p.type);
    EXPECT_EQ(types, (std::vector<MapPointType>{POINT_LINE, POINT_BREAK, POINT_LINE, POINT_LINE, POINT_BREAK,
                                                POINT_LINE, POINT_BREAK}))
        << "a list already ending with a break gets no second one";
    const std::vector<MapPoint> s = Samples(line); // s[0] is the earlier point
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[1].lon, 350.0, 1e-9) << "10 degrees west is 350";
    EXPECT_NEAR(s[2].lat, 0.0, 1e-12);
    EXPECT_NEAR(s[2].lon, 0.0, 1e-12) << "over the equator at the prime meridian";
    EXPECT_NEAR(s[2].alt, 0.0, 1e-6);
    EXPECT_NEAR(s[3].lat, 90.0, 1e-12);
    EXPECT_EQ(s[1].colour, wxColour(0, 255, 0));

    Plotbook first;
    ASSERT_TRUE(orbit.AddToPlotbook(first, wxColour(255, 0, 0), false, false));
    const std::vector<MapPoint> noAlt = Samples(first);
    // The last argument switches altitudes off, and the points then carry the marker value instead
    // of a height of 0.
    for (const MapPoint& p : noAlt)
        EXPECT_EQ(p.alt, NO_ALTITUDE);

    Plotbook labels;
    // In the label pass a break follows each point, so markers are never joined by a line and the
    // gap before the third sample adds no further break.
    ASSERT_TRUE(orbit.AddToPlotbook(labels, wxColour(255, 0, 0), true, true));
    types.clear();
    for (const MapPoint& p : labels)
        types.push_back(p.type);
    // An empty list gets no leading break.
    EXPECT_EQ(types, (std::vector<MapPointType>{POINT_MARKED, POINT_BREAK, POINT_MARKED, POINT_BREAK,
                                                POINT_MARKED, POINT_BREAK}));
    EXPECT_EQ(Samples(labels)[0].label, "2024-01-01 12:00:00");
    // 42164.57 less the equatorial radius of 6378.137 is 35786.433 km.
    EXPECT_NEAR(Samples(labels)[0].alt, 35786433.0, 1.0) << "geostationary height in metres";
    EXPECT_EQ(Samples(labels)[0].colour, wxColour(255, 0, 0));
}

// Labels are UTC clock readings whatever the machine's zone and its
// daylight-saving rules.
TEST(SatOrbitTrack, TimeLabelsAreUtc)
{
    const wxDateTime noon(wxLongLong(1704110400000LL));   // 2024-01-01 12:00:00.000 UTC
    const wxDateTime summer(wxLongLong(1711846799005LL)); // 2024-03-31 00:59:59.005 UTC
    struct Case { wxDateTime epoch; double t; const char* label; } cases[] = {
        {noon, 0, "2024-01-01 12:00:00"},
        {noon, 10.9999, "2024-01-01 12:11:00"},
        {noon, 0.0083, "2024-01-01 12:00:00"},   // 0.498 s
        {noon, 0.5 / 60.0, "2024-01-01 12:00:01"}, // a half second counts up
        {noon, -30.0, "2024-01-01 11:30:00"},
        {noon, 720.0, "2024-01-02 00:00:00"},
        {summer, 0, "2024-03-31 00:59:59"},
        {summer, 1.0, "2024-03-31 01:00:59"},   // across the European clock change
        {summer, 1440.0 * 200, "2024-10-17 00:59:59"},
    };
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
        // The previous zone returns at the end of each pass, so the zones do not affect one
        // another or later tests.
        TimeZone tz(zone);
        for (const Case& c : cases)
            EXPECT_EQ(SatOrbit::TimeLabel(c.epoch, c.t), c.label) << zone << " t=" << c.t;
    }
    // An epoch that is not valid gives an empty label.
    EXPECT_EQ(SatOrbit::TimeLabel(wxDateTime(), 0), "");
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        TimeZone tz(zone);
        EXPECT_EQ(SatOrbit::EpochText(wxDateTime(wxLongLong(1704110400005LL))), "2024-01-01 12:00:00.005") << zone;
        // Unlike the labels, the epoch text keeps its milliseconds, so the half second stays and
        // is not rounded up.
        EXPECT_EQ(SatOrbit::EpochText(wxDateTime(wxLongLong(1711846799500LL))), "2024-03-31 00:59:59.500") << zone;
    }
}
