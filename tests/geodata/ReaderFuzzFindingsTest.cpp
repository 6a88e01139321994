// Faults the reader fuzz targets found, kept as regressions.
//
// Positions off the map (|lat| > 90 or |lon| > 360): whatever a reader does
// with such a file (refuse it or skip the position), it must say so and hand
// on no position off the map.
#include "common/LogCapture.h"
#include "Plotbook.h"
#include "TestFiles.h"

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

struct LabelCase {
    const char* file;   // under tests/data
    std::function<bool(Plotbook&, const wxString&)> load;
    const wchar_t* label;   // of the first point
};

// Loads each file, checks the first label, saves the list in the native
// format and reads it back.
void ExpectLabelsLoadAndSaveBack(std::initializer_list<LabelCase> cases)
{
    testfiles::TempDir dir;
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        Plotbook list;
        ASSERT_TRUE(c.load(list, wxString(PBF_TEST_DATA_DIR) + "/" + c.file)) << log.Dump();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().label, wxString(c.label));
        const wxString saved = wxString::FromUTF8(dir.Write("saved.plotbook", ""));
        list.SaveData(saved, "saved");
        Plotbook back;
        ASSERT_TRUE(back.LoadData(saved, false)) << log.Dump();
        EXPECT_EQ(back.front().label, wxString(c.label));
    }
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

// A CDATA section inside coordinates ending in "]]" without ">": an
// unreadable word right before its end stopped the tuple reader on the spot.
TEST(ReaderHang, KmlCdataInCoordinatesEnds)
{
    LogCapture log;
    Plotbook list;
    EXPECT_FALSE(list.LoadKML(wxString(PBF_TEST_DATA_DIR) + "/kml/cdata_in_coordinates_never_ends.kml", false));
    std::string kml = "<kml><Placemark><LineString><coordinates>1,1 <![CDATA[2,2 x]]/> y]] 3,3]]> 4,4"
                      "</coordinates></LineString></Placemark></kml>";
    testfiles::TempDir dir;
    EXPECT_TRUE(list.LoadKML(dir.Write("c.kml", kml), false));
}

// UTF-16 files holding two low surrogates in a row, and a UTF-32 file holding
// a value past U+10FFFF: the toolkit's decoder makes a character past
// U+10FFFF of them, and writing the label as UTF-8 stopped on an assertion
// (any toolkit assertion fails these tests).
// The character becomes U+FFFD and the list saves and reads back.
TEST(ReaderBadUnicode, LabelsOutsideUnicodeBecomeReplacementCharacters)
{
    const auto loadData = [](Plotbook& l, const wxString& p) { return l.LoadData(p, false); };
    // Every reader now reads through one text source: each lone surrogate
    // becomes one replacement character, as the markup readers always had it.
    ExpectLabelsLoadAndSaveBack({
        {"plotbook/utf16_two_low_surrogates_in_label_stopped_on_assertion.plotbook", loadData,
         L"Bad\uFFFD\uFFFDLabel"},
        {"plotbook/utf32_past_unicode_in_label_stopped_on_assertion.plotbook", loadData, L"X\uFFFDY"},
        {"amg/utf16_two_low_surrogates_in_label_stopped_on_assertion.amg",
         [](Plotbook& l, const wxString& p) { return l.LoadAMG(p, false); }, L"Syd\uFFFD\uFFFDney"},
        // The markup readers convert a UTF-16 file once, each lone surrogate
        // to one replacement character.
        {"gpx/utf16_two_low_surrogates_in_name_stopped_on_assertion.gpx",
         [](Plotbook& l, const wxString& p) { return l.LoadGPX(p, false); }, L"Syd\uFFFD\uFFFDney"},
    });
}

// UTF-8 files holding a sequence for a value past U+10FFFF or for a
// surrogate: the toolkit's decoder accepts both, and writing the label back
// as UTF-8 stopped on an assertion. Such a line is not UTF-8 and is read in
// the fallback 8-bit encoding (Latin-1), byte for byte.
TEST(ReaderBadUnicode, InvalidUtf8ReadsAsTheFallbackEncoding)
{
    ExpectLabelsLoadAndSaveBack({
        {"plotbook/utf8_past_unicode_in_label_stopped_on_assertion.plotbook",
         [](Plotbook& l, const wxString& p) { return l.LoadData(p, false); },
         L"X\u00F4\u0095\u0095\u0095Y"},
        {"gpx/utf8_encoded_surrogate_in_name_stopped_on_assertion.gpx",
         [](Plotbook& l, const wxString& p) { return l.LoadGPX(p, false); },
         L"Syd\u00ED\u00A0\u0080ney"},
    });
}
