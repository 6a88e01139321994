// Every point-list reader against damaged files: a good file cut in half,
// random bytes, an empty file and one huge line without a line end. A load
// may read what it can, but the list loaded before must survive an appending
// load, and a load that fails must say why.
#include "Plotbook.h"
#include "TestFiles.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using testfiles::TempDir;

namespace {

// One parameter of the suite: a label for the test name, the extension for the file, and a whole
// text that the reader accepts.
struct Reader {
    const char* name;
    // LoadData gets a path and no format argument, so the written file carries this extension for
    // the reader to be chosen by.
    const char* extension;
    std::string goodFile;
};

// Holds a colour line, a point with an altitude and one without, so that a cut leaves different
// kinds of line.
std::string GoodNative()
{
    return "// route\nC 255 0 0\n-33.8688, 151.2093, 10, Sydney\n-37.8136, 144.9631, Melbourne\n";
}

std::string GoodAmg()
{
    return "D 94\n56 334000 6252000 Sydney\n55 320000 5812000 Melbourne\n";
}

std::string GoodGpx()
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n"
           "<wpt lat=\"-33.8688\" lon=\"151.2093\"><name>Sydney</name></wpt>\n"
           "<trk><trkseg><trkpt lat=\"-37.8\" lon=\"144.9\"></trkpt>\n"
           "<trkpt lat=\"-35.3\" lon=\"149.1\"></trkpt></trkseg></trk>\n</gpx>\n";
}

std::string GoodKml()
{
    return "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
           "<Placemark><name>Sydney</name><Point><coordinates>151.2093,-33.8688,0</coordinates>"
           "</Point></Placemark>\n<Placemark><LineString><coordinates>144.9,-37.8 149.1,-35.3"
           "</coordinates></LineString></Placemark>\n</Document></kml>\n";
}

std::string GoodGeoJson()
{
    return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
           "{\"name\":\"Sydney\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[151.2093,-33.8688]}},"
           "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"LineString\","
           "\"coordinates\":[[144.9,-37.8],[149.1,-35.3]]}}]}\n";
}

// The standard fixes the sequence of mt19937 for a given seed, so a failure repeats with the same
// bytes on the next run. The mask takes the low eight bits, NUL included.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

class DamagedFiles : public ::testing::TestWithParam<Reader> {};

// Each kind of damage gets a fresh list with one known point and is loaded by appending. Success
// and failure are both allowed; what is checked is the state that either leaves behind.
TEST_P(DamagedFiles, EarlierListSurvivesAndFailuresSayWhy)
{
    const Reader& r = GetParam();
    TempDir dir;
    const std::string good = r.goodFile;
    // The two long texts are 4 MiB each (4 << 20 bytes) with no line end. One is letters, the
    // other digits, which a number parser could follow to the end.
    struct Damage { const char* what; std::string bytes; } damages[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"binary", RandomBytes(3000, 11)},
        {"empty", std::string()},
        {"huge line", std::string(4 << 20, 'x')},
        {"huge line of digits", std::string(4 << 20, '7')},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(std::string(r.name) + ": " + d.what);
        const wxString path = wxString::FromUTF8(dir.Write(std::string("damaged.") + r.extension, d.bytes));
        Plotbook list;
        list.push_back(MapPoint(12.5, -45.25, NO_ALTITUDE, POINT_MARKED, "kept"));
        LogCapture log;
        const bool ok = list.LoadData(path, true);
        // front() on an empty list is undefined, so the test has to stop here if the earlier point
        // is gone.
        ASSERT_FALSE(list.empty());
        EXPECT_DOUBLE_EQ(list.front().lat, 12.5);
        EXPECT_DOUBLE_EQ(list.front().lon, -45.25);
        EXPECT_EQ(list.front().label, "kept");
        // A reader may accept part of a damaged file, but one that reports failure must have taken
        // back what it had already added, leaving the single earlier point.
        if (!ok) {
            // The condition is true only when both levels are empty, so either an error or a
            // warning counts as a reason.
            EXPECT_FALSE(log.Texts(wxLOG_Error).empty() && log.Texts(wxLOG_Warning).empty())
                << "a failed load gave no reason";
            EXPECT_EQ(list.size(), 1u) << "a failed load left records behind";
        }
        // Break records separate lines and hold no position to check. For the others a NaN fails
        // too, as it compares false with the limit.
        for (const MapPoint& p : list) {
            if (p.type == POINT_BREAK)
                continue;
            EXPECT_LE(std::fabs(p.lat), 90.0);
            EXPECT_LE(std::fabs(p.lon), 360.0);
        }
    }
}

// The lambda supplies the last part of each test name. GoogleTest requires these to be unique and
// made of letters, digits or underscores, which the five reader names are.
INSTANTIATE_TEST_SUITE_P(Readers, DamagedFiles,
                         ::testing::Values(Reader{"native", "plotbook", GoodNative()},
                                           Reader{"amg", "amg", GoodAmg()},
                                           Reader{"gpx", "gpx", GoodGpx()},
                                           Reader{"kml", "kml", GoodKml()},
                                           Reader{"geojson", "geojson", GoodGeoJson()}),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

// The good files themselves load, so the damage above is what the readers see.
TEST(DamagedFilesFixtures, GoodFilesLoad)
{
    TempDir dir;
    const Reader readers[] = {{"native", "plotbook", GoodNative()}, {"amg", "amg", GoodAmg()},
                              {"gpx", "gpx", GoodGpx()}, {"kml", "kml", GoodKml()},
                              {"geojson", "geojson", GoodGeoJson()}};
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        Plotbook list;
        EXPECT_TRUE(list.LoadData(wxString::FromUTF8(dir.Write(std::string("good.") + r.extension, r.goodFile)),
                                  false));
        // A lower bound, because break records count in the size and differ between formats.
        EXPECT_GE(list.size(), 2u);
    }
}

} // namespace
