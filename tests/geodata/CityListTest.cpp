// The city list behind the location chooser.
#include "CityList.h"
#include "Plotbook.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CityPoint> Entries(const CityList& list) { return {list.begin(), list.end()}; }

// Adds one marked location and a break after it, so that neighbouring cities stay separate items
// in the book.
void AddCity(Plotbook& pb, double lat, double lon, const wxString& label, double alt = NO_ALTITUDE,
             AltitudeReference ref = ALTREF_SEA_LEVEL)
{
    pb.push_back(MapPoint(lat, lon, alt, POINT_MARKED, label, PALETTE_WHITE, ref));
    pb.AddBreak();
}

} // namespace

TEST(CityList, SplitsTheLabelAtItsLastComma)
{
    Plotbook pb;
    AddCity(pb, 48.86, 2.35, "Paris, France");
    AddCity(pb, 33.66, -95.56, "Paris, Texas, USA");
    AddCity(pb, 1, 1, "Nowhere,");
    AddCity(pb, 2, 2, "Lonely");
    // The split is at the second comma. Blanks after it are dropped from the country, but the tab
    // and space before it stay in the city.
    AddCity(pb, 3, 3, "Tabbed,\t , Land");
    CityList split;
    split.AddFromPlotbook(pb, true);
    auto e = Entries(split);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].city, "Paris");
    EXPECT_EQ(e[0].country, "France");
    EXPECT_EQ(e[1].city, "Paris, Texas");
    EXPECT_EQ(e[1].country, "USA");
    EXPECT_EQ(e[2].city, "Nowhere");
    EXPECT_TRUE(e[2].country.empty());
    EXPECT_EQ(e[3].city, "Lonely");
    EXPECT_TRUE(e[3].country.empty());
    EXPECT_EQ(e[4].city, "Tabbed,\t ");
    EXPECT_EQ(e[4].country, "Land");

    CityList whole;
    whole.AddFromPlotbook(pb, false);
    // Without splitting, the whole label is the city, commas included.
    EXPECT_EQ(whole.front().city, "Paris, France");
    EXPECT_TRUE(whole.front().country.empty());
    // It appends.
    whole.AddFromPlotbook(pb, false);
    EXPECT_EQ(whole.size(), 10u);
}

TEST(CityList, TakesLabelledLocationsOnly)
{
    Plotbook pb;
    AddCity(pb, -33.87, 151.21, "Sydney", 58, ALTREF_SEA_LEVEL);
    AddCity(pb, -35.28, 149.13, "Canberra", 20, ALTREF_GROUND);
    // Has no label and so gives no entry: six places go in, five come out, and Melbourne moves up
    // to e[2].
    AddCity(pb, -27.47, 153.03, "");
    AddCity(pb, -37.81, 144.96, "Melbourne");
    pb.AddCircle(-31.95, 115.86, 100, PALETTE_RED, "Perth", 30, ALTREF_SEA_LEVEL);
    // Follows the circle to show that only the circle's own points are passed over and the next
    // location is still taken.
    AddCity(pb, -12.46, 130.84, "Darwin");
    CityList list;
    list.AddFromPlotbook(pb, true);
    auto e = Entries(list);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].height, 58.0);
    EXPECT_EQ(e[1].height, NO_ALTITUDE); // above ground: no height
    EXPECT_EQ(e[2].city, "Melbourne");
    EXPECT_EQ(e[2].height, NO_ALTITUDE);
    // One entry for the circle, at its centre.
    EXPECT_EQ(e[3].city, "Perth");
    EXPECT_EQ(e[3].lat, -31.95);
    EXPECT_EQ(e[3].lon, 115.86);
    EXPECT_EQ(e[3].height, 30.0);
    EXPECT_EQ(e[4].city, "Darwin");
}

TEST(CityList, CircleAtTheEndOfTheSourceWithoutItsBreak)
{
    Plotbook pb;
    // A circle built by hand: the radius (10) in the first entry's lat, then the centre, then one
    // outline point. No break follows, so passing over the outline has to stop at the end of the
    // list. The one entry must come from the centre, at latitude 1.
    pb.push_back(MapPoint(10, 0, NO_ALTITUDE, POINT_CIRCLE));
    pb.push_back(MapPoint(1, 2, NO_ALTITUDE, POINT_CIRCLE, "Home"));
    pb.push_back(MapPoint(1.1, 2, NO_ALTITUDE, POINT_CIRCLE, "Home"));
    CityList list;
    list.AddFromPlotbook(pb, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().lat, 1.0);
}

TEST(CityList, SortUniqueSortsWithoutCaseAndDropsExactRepeats)
{
    Plotbook pb;
    AddCity(pb, 52.52, 13.40, "berlin");
    AddCity(pb, 37.98, 23.73, "Athens");
    AddCity(pb, 48.86, 2.35, "Paris, France");
    AddCity(pb, 48.86, 2.35, "Paris, France");
    AddCity(pb, 48.86, 2.35, "Paris, france");
    AddCity(pb, 33.66, -95.56, "Paris, Texas");
    AddCity(pb, 10, 10, "Same");
    AddCity(pb, 20, 20, "Same");
    // Differs from the first "Same" only in its height and is therefore kept; the next line
    // repeats it exactly and goes. With the second "Paris, France" dropped too, ten entries become
    // eight.
    AddCity(pb, 10, 10, "Same", 5);
    AddCity(pb, 10, 10, "Same", 5);
    CityList list;
    list.AddFromPlotbook(pb, true);
    list.SortUnique();
    auto e = Entries(list);
    std::vector<wxString> names;
    for (const CityPoint& c : e)
        names.push_back(c.city + "|" + c.country);
    // Entries of the same name keep the source order; an entry that repeats
    // the one kept before it exactly goes (country compared with case).
    const std::vector<wxString> expected = {"Athens|", "berlin|", "Paris|France", "Paris|france",
                                            "Paris|Texas", "Same|", "Same|", "Same|"};
    EXPECT_EQ(names, expected);
    // The three of equal name come out in source order: latitude 10, then 20, then 10 again with
    // the height of 5.
    EXPECT_EQ(e[5].lat, 10.0);
    EXPECT_EQ(e[6].lat, 20.0);
    EXPECT_EQ(e[7].height, 5.0);

    CityList empty;
    // Sorting an empty list must be harmless and leave it empty.
    empty.SortUnique();
    EXPECT_TRUE(empty.empty());
}

// Accents and case are folded for the order a reader expects (the order of
// a printed index); Cyrillic after Latin by code point; names that differ
// only in case keep the source order.
TEST(CityList, SortUniqueFoldsAccentsForTheOrder)
{
    Plotbook pb;
    // Gives each name its own latitude, 1 to 12, so that no entry is an exact repeat and all
    // twelve survive.
    int n = 0;
    // The names are UTF-8 bytes and are converted with FromUTF8, because wxString's plain
    // conversion goes by the current locale.
    for (const char* name : {"Sydney", "São Luís", "Sao Luis", "Santiago", "Zürich", "Ängelholm",
                             "Москва", "Óbidos", "Oslo", "ﬁnale", "Firenze", "sao luis"})
        AddCity(pb, ++n, 0, wxString::FromUTF8(name));
    CityList list;
    list.AddFromPlotbook(pb, false);
    list.SortUnique();
    std::vector<wxString> names;
    for (const CityPoint& c : list) names.push_back(c.city);
    std::vector<wxString> expected;
    // The ligature sorts as "fi", so it comes before "Firenze" (n before r). Accents only break
    // ties: "São Luís" stands second in the source, yet follows both unaccented spellings.
    for (const char* name : {"Ängelholm", "ﬁnale", "Firenze", "Óbidos", "Oslo", "Santiago",
                             "Sao Luis", "sao luis", "São Luís", "Sydney", "Zürich", "Москва"})
        expected.push_back(wxString::FromUTF8(name));
    EXPECT_EQ(names, expected);
}

// The city list file is a native point list with "city, country" labels.
TEST(CityList, FromAMajorCitiesFile)
{
    testfiles::TempDir dir;
    // London's line has no altitude, so its third field is already the label. Sydney is there
    // twice to give SortUnique a repeat to drop.
    const std::string path =
        dir.Write("majorcities.txt", "// cities\n-33.87,151.21,58,\"Sydney, Australia\"\n"
                                     "51.51,-0.13,\"London, United Kingdom\"\n-33.87,151.21,58,\"Sydney, Australia\"\n");
    Plotbook pb;
    ASSERT_TRUE(pb.LoadData(path, false));
    CityList list;
    list.AddFromPlotbook(pb, true);
    list.SortUnique();
    auto e = Entries(list);
    // Three lines leave two entries, with London first by name although it is second in the file.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].city, "London");
    EXPECT_EQ(e[0].country, "United Kingdom");
    EXPECT_EQ(e[1].city, "Sydney");
    EXPECT_EQ(e[1].height, 58.0);
}
