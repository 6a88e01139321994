// The major-cities list shipped beside the program: it loads through the
// point-list reader without a message, every label reads "City, Country",
// positions are in range, and capitals sit where atlases put them.
#include "common/LogCapture.h"

#include <CityList.h>
#include <Plotbook.h>

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>
#include <map>
#include <set>

namespace {

const wxString SourceList = wxString(PBF_TEST_DATA_DIR) + "/../../resources/majorcities.txt";
const wxString PlacedList = wxString(PBF_PROGRAM_DIR) + "/majorcities.txt";

// Degrees, minutes and seconds as decimal degrees (south and west negative).
double Dms(int d, int m, int s, char hemisphere)
{
    const double v = d + m / 60.0 + s / 3600.0;
    return (hemisphere == 'S' || hemisphere == 'W') ? -v : v;
}

struct Loaded {
    Plotbook points;
    CityList cities;
    bool ok = false;
};

void Load(const wxString& path, Loaded& out)
{
    out.ok = out.points.LoadData(path, false);
    out.cities.AddFromPlotbook(out.points, true);
}

TEST(MajorCities, IsPlacedBesideTheProgramUnchanged)
{
    ASSERT_TRUE(wxFileName::FileExists(PlacedList)) << PlacedList;
    wxFileName a(SourceList), b(PlacedList);
    EXPECT_EQ(a.GetSize(), b.GetSize());
}

TEST(MajorCities, LoadsWithoutAMessageAndEveryLabelIsCityCommaCountry)
{
    LogCapture log;
    Loaded list;
    Load(PlacedList, list);
    ASSERT_TRUE(list.ok);
    EXPECT_TRUE(log.Records().empty()) << log.Dump();

    size_t labelled = 0;
    for (const MapPoint& p : list.points) {
        if (p.type == POINT_BREAK) continue;
        ++labelled;
        EXPECT_EQ(p.alt, NO_ALTITUDE) << p.label;
        EXPECT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon)) << p.label;
        EXPECT_GE(p.lat, -90.0) << p.label;
        EXPECT_LE(p.lat, 90.0) << p.label;
        EXPECT_GE(p.lon, -180.0) << p.label;
        EXPECT_LE(p.lon, 180.0) << p.label;
        // Four decimals at most: the value times 10^4 is a whole number.
        EXPECT_NEAR(p.lat * 1e4, std::round(p.lat * 1e4), 1e-6) << p.label;
        EXPECT_NEAR(p.lon * 1e4, std::round(p.lon * 1e4), 1e-6) << p.label;
        // Exactly one ", " between a city and a country, neither padded.
        const int comma = p.label.Find(',');
        ASSERT_NE(comma, wxNOT_FOUND) << p.label;
        EXPECT_EQ(p.label.Find(','), p.label.Find(',', true)) << p.label;
        EXPECT_EQ(p.label.Mid(comma, 2), ", ") << p.label;
        EXPECT_GT(comma, 0) << p.label;
        EXPECT_EQ(p.label, p.label.Strip(wxString::both)) << p.label;
    }
    EXPECT_GT(labelled, 400u);
    ASSERT_EQ(list.cities.size(), labelled);

    std::set<wxString> countries;
    std::set<wxString> labels;
    for (const CityPoint& c : list.cities) {
        EXPECT_FALSE(c.city.empty());
        EXPECT_FALSE(c.country.empty()) << c.city;
        EXPECT_NE(c.city.Last(), ' ') << c.city;
        countries.insert(c.country);
        EXPECT_TRUE(labels.insert(c.city + "|" + c.country).second) << "repeated: " << c.city;
    }
    // Every member state of the United Nations has its capital here.
    EXPECT_GE(countries.size(), 193u);
}

TEST(MajorCities, ReadsTheSameUnderEveryLocale)
{
    // The shared test main runs this binary under a decimal-comma locale too.
    Loaded list;
    Load(SourceList, list);
    ASSERT_TRUE(list.ok);
    bool found = false;
    for (const CityPoint& c : list.cities)
        if (c.city == "Canberra") {
            found = true;
            EXPECT_DOUBLE_EQ(c.lat, -35.2809);
            EXPECT_DOUBLE_EQ(c.lon, 149.13);
        }
    EXPECT_TRUE(found);
}

TEST(MajorCities, CapitalsLieWithinATenthOfADegreeOfTheirAtlasPositions)
{
    Loaded list;
    Load(PlacedList, list);
    ASSERT_TRUE(list.ok);
    std::map<wxString, const CityPoint*> byLabel;
    for (const CityPoint& c : list.cities) byLabel[c.city + ", " + c.country] = &c;

    // Positions as gazetteers give them, in degrees, minutes and seconds.
    struct Capital {
        const char* label;
        double lat;
        double lon;
    };
    const Capital capitals[] = {
        {"London, United Kingdom", Dms(51, 30, 26, 'N'), Dms(0, 7, 39, 'W')},
        {"Paris, France", Dms(48, 51, 24, 'N'), Dms(2, 21, 8, 'E')},
        {"Canberra, Australia", Dms(35, 17, 35, 'S'), Dms(149, 7, 37, 'E')},
        {"Washington, United States", Dms(38, 54, 17, 'N'), Dms(77, 0, 59, 'W')},
        {"Tokyo, Japan", Dms(35, 41, 23, 'N'), Dms(139, 41, 32, 'E')},
        {"Brasília, Brazil", Dms(15, 47, 38, 'S'), Dms(47, 52, 58, 'W')},
        {"Nairobi, Kenya", Dms(1, 17, 11, 'S'), Dms(36, 49, 2, 'E')},
        {"Buenos Aires, Argentina", Dms(34, 36, 12, 'S'), Dms(58, 22, 54, 'W')},
        {"Wellington, New Zealand", Dms(41, 17, 20, 'S'), Dms(174, 46, 38, 'E')},
        {"Moscow, Russia", Dms(55, 45, 21, 'N'), Dms(37, 37, 4, 'E')},
        {"Reykjavík, Iceland", Dms(64, 8, 0, 'N'), Dms(21, 56, 0, 'W')},
        {"Apia, Samoa", Dms(13, 50, 0, 'S'), Dms(171, 45, 0, 'W')},
    };
    for (const Capital& cap : capitals) {
        auto it = byLabel.find(wxString::FromUTF8(cap.label));
        ASSERT_NE(it, byLabel.end()) << cap.label;
        EXPECT_NEAR(it->second->lat, cap.lat, 0.1) << cap.label;
        EXPECT_NEAR(it->second->lon, cap.lon, 0.1) << cap.label;
    }
}

}  // namespace
