// Faults the reader fuzz targets found, kept as regressions.
//
// Positions off the map (|lat| > 90 or |lon| > 360): whatever a reader does
// with such a file (refuse it or skip the position), it must say so and hand
// on no position off the map.
#include "common/LogCapture.h"
#include "Plotbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct OffMapCase {
    const char* file;   // under tests/data
    std::function<bool(Plotbook&, const wxString&)> load;
};

void ExpectNothingOffTheMap(const OffMapCase& c)
{
    SCOPED_TRACE(c.file);
    LogCapture log;
    Plotbook list;
    list.push_back(MapPoint(12.5, -45.25));
    const wxString path = wxString(PBF_TEST_DATA_DIR) + "/" + c.file;
    c.load(list, path);
    for (const MapPoint& p : list) {
        if (p.type == POINT_BREAK)
            continue;
        EXPECT_LE(std::fabs(p.lat), 90.0) << "lon " << p.lon;
        EXPECT_LE(std::fabs(p.lon), 360.0) << "lat " << p.lat;
    }
    EXPECT_FALSE(log.Texts(wxLOG_Error).empty() && log.Texts(wxLOG_Warning).empty())
        << "nothing told the user about the position off the map";
    EXPECT_DOUBLE_EQ(list.front().lat, 12.5);
}

} // namespace

TEST(ReaderOffMap, AMGGridFarOutsideItsZone)
{
    ExpectNothingOffTheMap({"amg/grid_far_outside_zone_gives_latitude_beyond_pole.amg",
                            [](Plotbook& l, const wxString& p) { return l.LoadAMG(p, true); }});
}

TEST(ReaderOffMap, GPXLongitudeBeyond360)
{
    ExpectNothingOffTheMap({"gpx/longitude_beyond_360_accepted.gpx",
                            [](Plotbook& l, const wxString& p) { return l.LoadGPX(p, true); }});
}

TEST(ReaderOffMap, KMLLongitudeBeyond360)
{
    ExpectNothingOffTheMap({"kml/longitude_beyond_360_accepted.kml",
                            [](Plotbook& l, const wxString& p) { return l.LoadKML(p, true); }});
}

// A UTF-16 file holding a lone low surrogate followed by NUL characters: the
// markup reader shared by GPX and KML never returns (it must end the load,
// whatever it then says).
TEST(ReaderHang, MarkupReaderEndsOnBadUtf16)
{
    LogCapture log;
    Plotbook list;
    EXPECT_FALSE(list.LoadGPX(wxString(PBF_TEST_DATA_DIR) +
                              "/gpx/utf16_lone_surrogate_then_nuls_never_ends.gpx", false));
    EXPECT_FALSE(list.LoadKML(wxString(PBF_TEST_DATA_DIR) +
                              "/kml/utf16_lone_surrogate_then_nuls_never_ends.kml", false));
}
