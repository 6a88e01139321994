// KML styles, the KML reader and the KML writer. Where GDAL and xmllint are
// installed, the fixtures and every written file are also checked with them.
#include "KMLStyleList.h"
#include "common/LogCapture.h"
#include "MarkupTestSupport.h"
#include "Plotbook.h"

#include <gtest/gtest.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <unistd.h>

using namespace markuptest;

namespace {

const wxColour WHITE(255, 255, 255, 255);

// ---------------------------------------------------------------------------
// KMLStyleList

KMLStyle Style(const wxString& id, const wxString& url, const wxColour& line)
{
    // The label and polygon colours keep their defaults; the list tests tell entries apart by the
    // line colour alone.
    KMLStyle s;
    s.id = id;
    s.styleUrl = url;
    s.lineColour = line;
    return s;
}

TEST(KMLStyle, Defaults)
{
    KMLStyle s;
    EXPECT_TRUE(s.id.empty());
    EXPECT_TRUE(s.styleUrl.empty());
    EXPECT_TRUE(SameColour(s.lineColour, wxColour(255, 0, 0)));
    EXPECT_TRUE(SameColour(s.labelColour, wxColour(255, 0, 0)));
    EXPECT_TRUE(SameColour(s.polyColour, wxColour(255, 255, 255)));
}

TEST(KMLStyleList, FindFollowsMapsAndFirstDefinitionWins)
{
    // An entry with a styleUrl is a link to another entry. The chain map2, map, plain takes two
    // steps, and the second "plain" differs in colour so that the test can see which definition
    // was returned. The links' own colours, 2 and 3, should not be returned.
    KMLStyleList styles;
    styles.Append(Style("plain", "", wxColour(1, 1, 1)));
    styles.Append(Style("map", "plain", wxColour(2, 2, 2)));
    styles.Append(Style("map2", "map", wxColour(3, 3, 3)));
    styles.Append(Style("plain", "", wxColour(4, 4, 4)));
    styles.Append(Style("dangling", "missing", wxColour(5, 5, 5)));

    KMLStyle found;
    ASSERT_TRUE(styles.Find("plain", found));
    EXPECT_TRUE(SameColour(found.lineColour, wxColour(1, 1, 1)));
    ASSERT_TRUE(styles.Find("map2", found));
    // The result is the style at the end of the chain, with its own id, not the id that was asked
    // for.
    EXPECT_EQ(found.id, "plain");
    EXPECT_TRUE(SameColour(found.lineColour, wxColour(1, 1, 1)));

    // Marks the output so that the last check can prove that failed lookups do not write to it. A
    // link to a missing style counts as a failure; the link's own colours are not used in its
    // place.
    found = Style("untouched", "", wxColour(9, 9, 9));
    EXPECT_FALSE(styles.Find("dangling", found));
    EXPECT_FALSE(styles.Find("Plain", found)); // case-sensitive
    EXPECT_FALSE(styles.Find("", found));
    EXPECT_EQ(found.id, "untouched");
}

// Fault: maps that refer to each other used to be followed for ever.
TEST(KMLStyleList, FindStopsOnCycles)
{
    // A three-entry loop and an entry that names itself. None of these has an empty styleUrl, so
    // there is no style to end on and Find has to give up with false.
    KMLStyleList styles;
    styles.Append(Style("a", "b", wxColour(1, 1, 1)));
    styles.Append(Style("b", "c", wxColour(2, 2, 2)));
    styles.Append(Style("c", "a", wxColour(3, 3, 3)));
    styles.Append(Style("self", "self", wxColour(4, 4, 4)));
    KMLStyle found;
    EXPECT_FALSE(styles.Find("a", found));
    EXPECT_FALSE(styles.Find("c", found));
    EXPECT_FALSE(styles.Find("self", found));
}

// ---------------------------------------------------------------------------
// Reader

const wxColour BLUE(0, 0, 255, 255);
// KML text holds colours as alpha, blue, green, red, so RED is ff0000ff in a file and not
// ffff0000.
const wxColour RED(255, 0, 0, 255);
const wxColour YELLOW(255, 255, 0, 255);
const wxColour GREEN(0, 255, 0, 255);
const wxColour MAGENTA(255, 0, 255, 255);

// The records that kml/styles.kml should give, shared by the test of the fixture itself and the
// test of its line-ending variants. A change to the fixture has to be matched here.
Plotbook StylesExpected()
{
    // Rec takes the latitude first, while KML coordinates are written longitude first, so the
    // pairs look swapped next to the fixture.
    Plotbook e;
    // Style defined after the placemark.
    e.push_back(Rec(POINT_MARKED, -33.9, 151.2, NO_ALTITUDE, "Late style", BLUE));
    e.push_back(Break());
    // Style map: the normal pair's style, whatever the order of the pairs.
    e.push_back(Rec(POINT_LINE, -37.8, 144.9, 10, "Mapped line", YELLOW));
    // The placemark's name goes on the first vertex of the line; the vertices after it have empty
    // labels.
    e.push_back(Rec(POINT_LINE, -37.85, 144.95, 20, "", YELLOW));
    e.push_back(Rec(POINT_LINE, -37.9, 145.0, 30, "", YELLOW));
    e.push_back(Break());
    // Polygon: each ring a line, as written, no altitude without a mode.
    e.push_back(Rec(POINT_LINE, 10, 10, NO_ALTITUDE, "Lake", YELLOW));
    e.push_back(Rec(POINT_LINE, 10, 11, NO_ALTITUDE, "", YELLOW));
    e.push_back(Rec(POINT_LINE, 11, 11, NO_ALTITUDE, "", YELLOW));
    e.push_back(Rec(POINT_LINE, 11, 10, NO_ALTITUDE, "", YELLOW));
    // The closing vertex repeats the first one and is kept, so a ring of four corners gives five
    // records.
    e.push_back(Rec(POINT_LINE, 10, 10, NO_ALTITUDE, "", YELLOW));
    e.push_back(Break());
    // The second ring starts after a break with an empty label, since the name was already given
    // to the first ring. The members of the multi-geometry below differ: each of them repeats the
    // name.
    e.push_back(Rec(POINT_LINE, 10.2, 10.2, NO_ALTITUDE, "", YELLOW));
    e.push_back(Rec(POINT_LINE, 10.2, 10.4, NO_ALTITUDE, "", YELLOW));
    e.push_back(Rec(POINT_LINE, 10.4, 10.4, NO_ALTITUDE, "", YELLOW));
    e.push_back(Rec(POINT_LINE, 10.2, 10.2, NO_ALTITUDE, "", YELLOW));
    e.push_back(Break());
    // Multi-geometry with an inline style: points take the label colour,
    // the line the line colour.
    e.push_back(Rec(POINT_MARKED, 2, 1, NO_ALTITUDE, "Group", GREEN));
    e.push_back(Break());
    e.push_back(Rec(POINT_MARKED, 4, 3, NO_ALTITUDE, "Group", GREEN));
    e.push_back(Break());
    e.push_back(Rec(POINT_LINE, 6, 5, NO_ALTITUDE, "Group", MAGENTA));
    e.push_back(Rec(POINT_LINE, 8, 7, NO_ALTITUDE, "", MAGENTA));
    e.push_back(Break());
    // Altitude modes.
    e.push_back(Rec(POINT_MARKED, -34.5, 150.5, 120, "Mast top", WHITE, ALTREF_GROUND));
    e.push_back(Break());
    e.push_back(Rec(POINT_MARKED, -34.6, 150.6, NO_ALTITUDE, "", WHITE));
    e.push_back(Break());
    // "Nowhere" has empty coordinates and adds nothing.
    return e;
}

TEST(LoadKML, StylesMapsGeometriesAndAltitudeModes)
{
    LogCapture log;
    Plotbook list;
    // The second argument is the append flag; false replaces what the list held.
    ASSERT_TRUE(list.LoadKML(DataPath("kml/styles.kml"), false)) << log.Dump();
    EXPECT_TRUE(SameRecords(list, StylesExpected()));
    EXPECT_EQ(list.fileName, wxString(DataPath("kml/styles.kml")));
    // The placemark with empty coordinates must pass silently, unlike coordinates that cannot be
    // read, which give a warning.
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
}

TEST(LoadKML, MessyFormsOfTheSameFile)
{
    // The variants are made from the fixture's bytes at run time, so they follow it when it is
    // edited.
    const std::string styles = ReadBytes(DataPath("kml/styles.kml"));
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        size_t pos = 0;
        while ((pos = s.find(from, pos)) != std::string::npos) {
            s.replace(pos, from.size(), to);
            // Continues after the inserted text. The CRLF replacement contains the newline being
            // searched for, so without this step the same newline would be found again for ever.
            pos += to.size();
        }
        return s;
    };
    std::string crlf = replace(styles, "\n", "\r\n");
    TempDir dir;
    // Three variants: CRLF line ends, lone carriage returns, and CRLF behind a UTF-8 byte-order
    // mark. Each must give the same records as the plain fixture.
    for (const std::string& bytes : {crlf, replace(styles, "\n", "\r"), "\xEF\xBB\xBF" + crlf}) {
        Plotbook list;
        ASSERT_TRUE(list.LoadKML(dir.Write("m.kml", bytes), false));
        EXPECT_TRUE(SameRecords(list, StylesExpected()));
    }
}

TEST(LoadKML, CapitalHexDigitsGiveTheSameColour)
{
    TempDir dir;
    std::string kml =
        "<kml><Placemark><Style><LineStyle><color>FF0A0B0C</color></LineStyle></Style>"
        "<LineString><coordinates>1,1 2,2</coordinates></LineString></Placemark>"
        "<Placemark><Style><LineStyle><color>ff0a0b0c</color></LineStyle></Style>"
        "<LineString><coordinates>3,3 4,4</coordinates></LineString></Placemark></kml>";
    Plotbook list;
    ASSERT_TRUE(list.LoadKML(dir.Write("c.kml", kml), false));
    // Vertices leaves out the break records, so two lines of two points give four entries, and
    // index 2 is the start of the second line.
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 4u);
    // The text FF0A0B0C is read in pairs as alpha ff, blue 0a, green 0b and red 0c, while wxColour
    // takes red first.
    EXPECT_TRUE(SameColour(v[0].colour, wxColour(0x0c, 0x0b, 0x0a, 0xff)));
    EXPECT_TRUE(SameColour(v[2].colour, v[0].colour));
}

TEST(LoadKML, CommentsCdataAndEntities)
{
    LogCapture log;
    Plotbook list;
    ASSERT_TRUE(list.LoadKML(DataPath("kml/messy.kml"), false)) << log.Dump();
    Plotbook e;
    // Labels are compared after decoding: the ampersand and angle brackets stand for themselves,
    // and the accented letters are given as UTF-8 bytes, hence the explicit conversion.
    e.push_back(Rec(POINT_MARKED, 32.8, -96.8, NO_ALTITUDE, wxString::FromUTF8("AT&T <HQ> \xC3\xA9t\xC3\xA9"), WHITE));
    e.push_back(Break());
    e.push_back(Rec(POINT_MARKED, 32.9, -96.9, NO_ALTITUDE, "Bold & plain", WHITE));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(list, e));
}

// Faults: a comment between coordinate tuples ended the track (1 point of
// 1,329 loaded), and files whose tags are written over several lines were
// refused ("Not a KML file"). Fixtures named after the fault.
TEST(LoadKML, CommentsBetweenTuplesAndTagsOverSeveralLines)
{
    {
        LogCapture log;
        Plotbook list;
        ASSERT_TRUE(list.LoadKML(DataPath("kml/comment_between_coordinates_cut_track.kml"), false)) << log.Dump();
        Plotbook e;
        e.push_back(Rec(POINT_LINE, 1, 2, NO_ALTITUDE, "Logged track", WHITE));
        e.push_back(Rec(POINT_LINE, 3, 4, NO_ALTITUDE, "", WHITE));
        e.push_back(Break());
        const double lat[] = {-37.80, -37.81, -37.82, -37.83, -37.84, -37.85, -37.86};
        const double lon[] = {144.90, 144.91, 144.92, 144.93, 144.94, 144.95, 144.96};
        // Altitudes rise by one per vertex, 10 to 16, so a lost or misplaced vertex would show
        // even between close positions. The name is expected on the first vertex only.
        for (int i = 0; i < 7; ++i)
            e.push_back(Rec(POINT_LINE, lat[i], lon[i], 10 + i, i == 0 ? "Battery notes" : "", WHITE));
        e.push_back(Break());
        EXPECT_TRUE(SameRecords(list, e));
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
    }
    {
        LogCapture log;
        Plotbook list;
        ASSERT_TRUE(list.LoadKML(DataPath("kml/tags_over_several_lines_refused.kml"), false)) << log.Dump();
        Plotbook e;
        e.push_back(Rec(POINT_MARKED, 32.8, -96.8, NO_ALTITUDE, "Wrapped", BLUE));
        e.push_back(Break());
        e.push_back(Rec(POINT_MARKED, 32.9, -96.9, NO_ALTITUDE, "Second & last", GREEN));
        e.push_back(Break());
        EXPECT_TRUE(SameRecords(list, e));
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
    }
}

// The minimal form, on one placemark, and names and colours whose
// text stands on the lines after their tags.
TEST(LoadKML, ElementTextOverLines)
{
    TempDir dir;
    std::string kml = "<kml><Placemark><name>\n  Two\n  lines\n</name>"
                      "<Style><LineStyle><color>\n ff0000ff \n</color></LineStyle></Style>"
                      "<LineString><coordinates>2,1\n<!-- c -->\n4,3</coordinates></LineString></Placemark></kml>";
    Plotbook list;
    ASSERT_TRUE(list.LoadKML(dir.Write("l.kml", kml), false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 2u);
    // White space around the name is trimmed, but the line break and the indentation inside it
    // stay.
    EXPECT_EQ(v[0].label, "Two\n  lines");
    EXPECT_TRUE(SameColour(v[0].colour, RED));
    // The comment lies between the tuples 2,1 and 4,3, so the second vertex has longitude 4 and
    // latitude 3.
    EXPECT_EQ(v[1].lat, 3);
    EXPECT_EQ(v[1].lon, 4);
}

TEST(LoadKML, NamespacePrefixOfTheRootElement)
{
    Plotbook list;
    // The prefix on the root must not stop the file from being recognised. Prefixes cannot simply
    // be dropped everywhere, though, since the altitude mode with the gx prefix has to stay
    // without effect.
    ASSERT_TRUE(list.LoadKML(DataPath("kml/prefixed.kml"), false));
    Plotbook e;
    // gx:altitudeMode is an extension element and gives no altitude.
    e.push_back(Rec(POINT_MARKED, 41.9, 12.5, NO_ALTITUDE, "Prefixed", WHITE));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(list, e));
}

// Fault: a style map cycle used to hang the reader.
TEST(LoadKML, CyclicStyleMapsLoadWithDefaultColours)
{
    Plotbook list;
    // An unusual default, so that falling back to it cannot be mistaken for a colour from the
    // file.
    list.defaultColour = wxColour(7, 7, 7);
    ASSERT_TRUE(list.LoadKML(DataPath("kml/cyclic_stylemap_never_ends.kml"), false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_TRUE(SameColour(v[0].colour, wxColour(7, 7, 7)));
    EXPECT_TRUE(SameColour(v[2].colour, wxColour(7, 7, 7)));
    // The last pair of vertices still gets its own colour: a cycle elsewhere in the file must not
    // spoil styles that can be resolved.
    EXPECT_TRUE(SameColour(v[4].colour, GREEN));
}

TEST(LoadKML, UnnamedPlacemarkAfterANamedOne)
{
    TempDir dir;
    std::string kml = "<kml>\n<Placemark><name>First</name><Point><coordinates>1,1</coordinates></Point></Placemark>\n"
                      "<Placemark><Point><coordinates>2,2</coordinates></Point></Placemark>\n</kml>\n";
    Plotbook list;
    ASSERT_TRUE(list.LoadKML(dir.Write("u.kml", kml), false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].label, "First");
    // The name belongs to one placemark; it must be cleared before the next, or the second point
    // would be labelled "First".
    EXPECT_EQ(v[1].label, "");
}

TEST(LoadKML, UnreadableCoordinatesAreSkippedWithAWarning)
{
    TempDir dir;
    // The bad tuples fail in three ways: a longitude that is not a number, a latitude that is not
    // one, and "nan", which common number parsers accept but which is no position. That leaves 1,1
    // and 5,5.
    std::string kml = "<kml>\n<Placemark><LineString><coordinates>\n1,1 x,2 3,y nan,4 5,5\n"
                      "</coordinates></LineString></Placemark>\n</kml>\n";
    LogCapture log;
    Plotbook list;
    std::string path = dir.Write("x.kml", kml);
    ASSERT_TRUE(list.LoadKML(path, false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].lon, 1);
    EXPECT_EQ(v[1].lon, 5);
    // The coordinates start on the third line of the text, after the line with the opening tags.
    // The three skips are gathered into one warning that gives the line of the first.
    EXPECT_TRUE(log.Has(wxLOG_Warning,
                        "Skipped 3 coordinate(s) that are not numbers or lie off the map (first at line 3) in KML file:\n" +
                            wxString(path)))
        << log.Dump();
}

TEST(LoadKML, FailuresRollBackAndSayWhy)
{
    TempDir dir;
    // The message is a format string; its %s is filled with the path of the temporary file inside
    // the loop.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"no kml element", ReadBytes(DataPath("kml/not_kml.kml")),
         "Not a KML file (no kml element found):\n%s"},
        {"no coordinates", "<kml><Placemark><name>x</name></Placemark></kml>",
         "No placemarks with coordinates found in KML file:\n%s"},
        {"ends inside a colour", "<kml>\n<Style id=\"s\"><LineStyle>\n<color>\n\n",
         "Invalid KML file:\n%s\n\nLine 3: the file ends inside an element; nothing was loaded."},
        {"empty tag", "<kml>\n<Placemark><Point><coordinates>1,1</coordinates></Point></Placemark>\n< >\n</kml>",
         "Invalid KML file:\n%s\n\nLine 3: empty tag; nothing was loaded."},
    };
    // Wraps the member function as a plain callable, with the append flag left open so that the
    // shared helper can choose it.
    auto load = [](Plotbook& list, const std::string& path, bool append) { return list.LoadKML(path, append); };
    for (const Case& c : cases) {
        const std::string path = dir.Write("f.kml", c.bytes);
        // A KML file without points appended to records succeeds.
        const bool noRecords = std::string(c.name) == "no coordinates";
        ExpectFailedLoadKeepsList(load, path, wxString::Format(c.message, wxString(path)), c.name, noRecords);
    }
}

TEST(LoadKML, MissingFile)
{
    LogCapture log;
    Plotbook list;
    const wxString path = "/nonexistent/folder/none.kml";
    EXPECT_FALSE(list.LoadKML(path, false));
    // Compares the complete list of errors, so an additional message, such as one from the system
    // about the failed open, would fail the test.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Error - Failed to open file:\n" + path})
        << log.Dump();
}

TEST(LoadKML, HugeSingleLineCoordinates)
{
    TempDir dir;
    // All tuples stand on one line, which makes the text far longer than a usual line and would
    // expose a fixed line buffer or a rescan from the start for each tuple.
    const int n = 100000;
    std::string bytes = "<kml><Placemark><name>Long</name><LineString><coordinates>";
    // Latitudes run -89.25 .. 89.25 (text "-89.25" is -89 - 0.25), all on the map.
    for (int i = 0; i < n; ++i)
        bytes += std::to_string(i % 360 - 180) + ".5," + std::to_string(i % 179 - 89) + ".25,7 ";
    bytes += "</coordinates></LineString></Placemark></kml>";
    Plotbook list;
    ASSERT_TRUE(list.LoadKML(dir.Write("long.kml", bytes), false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), static_cast<size_t>(n));
    EXPECT_EQ(v[0].label, "Long");
    // For the last tuple the remainders are 279 and 117, giving 99.5 and 28.25. Both are positive,
    // so adding the fraction agrees with the text; for a negative whole part it would have to be
    // subtracted. Halves and quarters are exact in binary, so plain equality works.
    EXPECT_EQ(v[n - 1].lon, (n - 1) % 360 - 180 + 0.5);
    EXPECT_EQ(v[n - 1].lat, (n - 1) % 179 - 89 + 0.25);
}

// The vertices the reader takes from a fixture are the reference's tuples,
// in any order.
void ExpectSameTuples(const std::string& file, std::vector<Tuple> ref)
{
    Plotbook list;
    ASSERT_TRUE(list.LoadKML(DataPath(file), false)) << file;
    auto ours = Vertices(list);
    // Has to end the function on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(ours.size(), ref.size()) << file;
    // Orders by latitude, then longitude. Altitude is no key, so the stable sorts matter: repeated
    // positions, such as the two ends of a ring, stay in their original order and are paired that
    // way.
    auto less = [](double alat, double alon, double blat, double blon) {
        return alat != blat ? alat < blat : alon < blon;
    };
    std::stable_sort(ref.begin(), ref.end(),
                     [&](const Tuple& a, const Tuple& b) { return less(a.lat, a.lon, b.lat, b.lon); });
    std::stable_sort(ours.begin(), ours.end(),
                     [&](const MapPoint& a, const MapPoint& b) { return less(a.lat, a.lon, b.lat, b.lon); });
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i].lat, ref[i].lat, 1e-9) << file << " " << i;
        EXPECT_NEAR(ours[i].lon, ref[i].lon, 1e-9) << file << " " << i;
        if (ours[i].alt > NO_ALTITUDE) { // kept only with an altitude mode
            EXPECT_NEAR(ours[i].alt, ref[i].z, 1e-9) << file << " " << i;
        }
    }
}

// Reference: the tuples GDAL's ogrinfo read from the fixtures, committed as
// a table (tools/make-markup-reference.py), so that CI checks them without
// GDAL.
TEST(LoadKML, SameCoordinatesAsOgrinfoTable)
{
    std::map<std::string, std::vector<Tuple>> byFile;
    for (const auto& row : ReadTable(DataPath("kml/ogrinfo_tuples.tsv"))) {
        ASSERT_EQ(row.size(), 4u);
        // The columns are file name, longitude, latitude and altitude. An empty altitude becomes
        // NO_ALTITUDE, which keeps it apart from a written zero.
        byFile["kml/" + row[0]].push_back({Num(row[1]), Num(row[2]), row[3].empty() ? NO_ALTITUDE : Num(row[3])});
    }
    // Guards against a table that is empty or cut short, which would let the loop pass with little
    // or nothing compared. It has to be raised when a fixture is added to the table.
    ASSERT_EQ(byFile.size(), 5u);
    for (auto& [file, ref] : byFile) {
        ExpectSameTuples(file, std::move(ref));
    }
}

// Reference: GDAL reads the same coordinates from the fixtures.
TEST(LoadKML, SameCoordinatesAsOgrinfo)
{
    if (!ToolAvailable("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) not installed";
    // The fixture with the prefixed root element is not in this list; it is covered by its own
    // test.
    for (const char* file : {"kml/styles.kml", "kml/messy.kml", "kml/cyclic_stylemap_never_ends.kml",
                             "kml/comment_between_coordinates_cut_track.kml",
                             "kml/tags_over_several_lines_refused.kml"}) {
        ExpectSameTuples(file, OgrTuples(DataPath(file)));
    }
}

// ---------------------------------------------------------------------------
// Writer

std::string SaveToText(const Plotbook& list, const wxString& header, TempDir& dir,
                       const std::string& name = "out.kml")
{
    std::string path = dir.Path(name);
    // The cast lets callers pass a const reference. The lists handed in by the tests are ordinary
    // local objects, so calling a non-const member on them is well defined.
    const_cast<Plotbook&>(list).SaveKML(path, header);
    return ReadBytes(path);
}

// Well-formed by the toolkit's own XML parser (expat).
bool ParsesAsXml(const std::string& bytes)
{
    // Bytes that are not valid UTF-8 convert to an empty string, which then fails to load, so bad
    // encoding also counts as not well-formed.
    wxStringInputStream in(wxString::FromUTF8(bytes.data(), bytes.size()));
    // Silences the parser's messages for the rest of this scope; the return value carries the
    // result.
    wxLogNull quiet;
    wxXmlDocument doc;
    return doc.Load(in) && doc.GetRoot() && doc.GetRoot()->GetName() == "kml";
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches are counted too: "aa" occurs
    // twice in "aaa".
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

TEST(ColourToKML, AlphaBlueGreenRed)
{
    EXPECT_EQ(Plotbook::ColourToKML(wxColour(0, 0, 255, 255)), "ffff0000");
    EXPECT_EQ(Plotbook::ColourToKML(PALETTE_WHITE), "ffffffff");
    // Four different bytes, so that a swap of any two channels would change the text.
    EXPECT_EQ(Plotbook::ColourToKML(wxColour(1, 2, 3, 4)), "04030201");
}

TEST(SaveKML, OneMarkedPointWholeDocument)
{
    TempDir dir;
    Plotbook list;
    // There is no break after the point, so the writer must also finish a run at the end of the
    // list.
    list.push_back(Rec(POINT_MARKED, -33.86, 151.21, NO_ALTITUDE, "Home", wxColour(0, 0, 255)));
    // The leading slashes mark the header as a comment in another format; the writer removes them
    // and puts the rest in an XML comment.
    std::string text = SaveToText(list, "//GIS map data file created by Test 1.0", dir);
    // The view position uses the short form of a number, 151.21, while coordinates always have six
    // decimals. A point without an altitude is clamped to the ground and written with height 0.
    // Lines end in CRLF, except for the line end inside the coordinates.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!--GIS map data file created by Test 1.0-->\r\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
        "  <Document>\r\n"
        "    <LookAt>\r\n"
        "      <altitudeMode>clampToGround</altitudeMode>\r\n"
        "      <altitude>0</altitude>\r\n"
        "      <heading>0</heading>\r\n"
        "      <tilt>0</tilt>\r\n"
        "      <range>5000000</range>\r\n"
        "      <longitude>151.21</longitude>\r\n"
        "      <latitude>-33.86</latitude>\r\n"
        "    </LookAt>\r\n"
        "    <Placemark>\r\n"
        "      <name>Home</name>\r\n"
        "      <Style>\r\n"
        "        <LabelStyle>\r\n"
        "          <color>ffff0000</color>\r\n"
        "          <colorMode>normal</colorMode>\r\n"
        "          <scale>2</scale>\r\n"
        "        </LabelStyle>\r\n"
        "      </Style>\r\n"
        "      <Point>\r\n"
        "        <altitudeMode>clampToGround</altitudeMode>\r\n"
        "        <coordinates>151.210000,-33.860000,0.000000\n" // the vertex text's own line end
        "</coordinates>\r\n"
        "      </Point>\r\n"
        "    </Placemark>\r\n"
        "  </Document>\r\n"
        "</kml>\r\n";
    EXPECT_EQ(text, expected);
}

TEST(SaveKML, PointAndLinePlacemarks)
{
    TempDir dir;
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, 1, 2, 120, "Mast", wxColour(255, 0, 0), ALTREF_GROUND));
    list.push_back(Rec(POINT_MARKED, 3, 4, 50, "", wxColour(255, 0, 0)));
    list.push_back(Break());
    list.push_back(Rec(POINT_LINE, 5, 6, NO_ALTITUDE, "Second line", wxColour(0, 255, 0)));
    list.push_back(Rec(POINT_LINE, 7, 8, NO_ALTITUDE, "", wxColour(0, 0, 255)));
    list.push_back(Break());
    // A single line vertex after the last break cannot form a line, so neither it nor its label
    // should appear in the file.
    list.push_back(Rec(POINT_LINE, 9, 10, NO_ALTITUDE, "lonely", wxColour(0, 0, 0)));
    std::string text = SaveToText(list, "", dir);
    ASSERT_TRUE(ParsesAsXml(text)) << text;
    EXPECT_EQ(Count(text, "<!--"), 0u);
    // Two point placemarks, a line of the two marked points, one line.
    EXPECT_EQ(Count(text, "<Placemark>"), 4u);
    EXPECT_EQ(Count(text, "<Point>"), 2u);
    EXPECT_EQ(Count(text, "<LineString>"), 2u);
    // The search text joins the mode to the coordinates that follow it, which proves that the two
    // belong together. Latitude 1 and longitude 2 come out as 2,1.
    EXPECT_NE(text.find("<altitudeMode>relativeToGround</altitudeMode>\r\n        <coordinates>2.000000,1.000000,120.000000"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<coordinates>4.000000,3.000000,50.000000"), std::string::npos);
    // The other marked point leaves its altitude reference to Rec's default, and its height of 50
    // is written as absolute.
    EXPECT_NE(text.find("<altitudeMode>absolute</altitudeMode>"), std::string::npos);
    // The second line is styled from its first record only.
    EXPECT_NE(text.find("<name>Second line</name>"), std::string::npos);
    EXPECT_EQ(Count(text, "ff00ff00"), 2u); // its label and line colour
    EXPECT_EQ(Count(text, "ffff0000"), 0u); // the second record's colour is not written
    EXPECT_EQ(text.find("lonely"), std::string::npos);
}

TEST(SaveKML, LoneLineRecordWritesOnlyTheView)
{
    TempDir dir;
    Plotbook list;
    list.push_back(Rec(POINT_LINE, 5, 6, NO_ALTITUDE, "alone", PALETTE_WHITE));
    std::string text = SaveToText(list, "", dir);
    // The view is written even when no placemark follows, because the record still gives a
    // position to look at.
    EXPECT_NE(text.find("<LookAt>"), std::string::npos);
    EXPECT_EQ(text.find("<Placemark>"), std::string::npos);
}

TEST(SaveKML, DistanceCircleIsOneRingAndCentresTheView)
{
    TempDir dir;
    Plotbook list;
    list.AddCircle(-33.86, 151.21, 5.0, wxColour(255, 0, 255), "Sydney", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    list.AddBreak();
    // Makes sure that the subtraction further down cannot wrap round, and that the circle has some
    // ring vertices to count.
    ASSERT_GT(list.size(), 4u);
    std::string text = SaveToText(list, "", dir);
    ASSERT_TRUE(ParsesAsXml(text));
    // The view must be centred on the circle's centre and not on the first vertex of the ring.
    EXPECT_NE(text.find("<longitude>151.21</longitude>"), std::string::npos) << text.substr(0, 800);
    EXPECT_NE(text.find("<latitude>-33.86</latitude>"), std::string::npos);
    EXPECT_EQ(Count(text, "<Placemark>"), 1u);
    EXPECT_EQ(text.find("Sydney"), std::string::npos);
    size_t ring = list.size() - 3; // less the radius record, the centre and the break
    // Each vertex is written with height 0 and its own line end, so this ending occurs once per
    // vertex. A latitude of zero would not match, because a comma follows it.
    EXPECT_EQ(Count(text, ",0.000000\n"), ring);
}

// Fault: labels with "&", "<" or ">" came back with entity text after a
// KML save and load.
TEST(SaveKML, SaveThenLoadKeepsLabelsAndValues)
{
    TempDir dir;
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, -33.5, 151.25, 12.5, "Fish & Chips <best> \"shop\" 'x'",
                       wxColour(0, 0, 255)));
    list.push_back(Break());
    // The label itself contains the text of an entity. It has to be escaped when written and
    // decoded exactly once when read; decoding twice would turn it into "A&B".
    list.push_back(Rec(POINT_LINE, 1.125, 2.5, 100, "A&amp;B", wxColour(0, 128, 0), ALTREF_GROUND));
    // The numbers in this list are exact both in binary and in six decimals, so the values can be
    // the same after going through text.
    list.push_back(Rec(POINT_LINE, 3.25, 4.75, 200, "", wxColour(0, 128, 0), ALTREF_GROUND));
    list.push_back(Break());
    std::string path = dir.Path("round.kml");
    list.SaveKML(path, "header");
    EXPECT_NE(ReadBytes(path).find("Fish &amp; Chips &lt;best&gt;"), std::string::npos);

    Plotbook back;
    LogCapture log;
    ASSERT_TRUE(back.LoadKML(path, false)) << log.Dump();
    Plotbook e;
    e.push_back(Rec(POINT_MARKED, -33.5, 151.25, 12.5, "Fish & Chips <best> \"shop\" 'x'",
                    wxColour(0, 0, 255)));
    e.push_back(Break());
    e.push_back(Rec(POINT_LINE, 1.125, 2.5, 100, "A&amp;B", wxColour(0, 128, 0), ALTREF_GROUND));
    e.push_back(Rec(POINT_LINE, 3.25, 4.75, 200, "", wxColour(0, 128, 0), ALTREF_GROUND));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(back, e));
}

// Fault: a header with "--" or a final "-" made an ill-formed comment.
TEST(SaveKML, HeaderCommentStaysWellFormed)
{
    // XML forbids two hyphens in a row inside a comment and a hyphen right before its end. The
    // writer puts a space after such hyphens, so "---" becomes "- - - ", while a whole "-->" is
    // taken out. The slashes are removed at the start of each line, and a header with nothing left
    // gives no comment.
    struct Case {
        const char* header;
        const char* comment; // expected comment text, or null for none
    } cases[] = {
        {"//GIS data -- created by X", "GIS data - - created by X"},
        {"//ends in a dash-", "ends in a dash- "},
        {"//arrow --> inside", "arrow  inside"},
        {"//", nullptr},
        {"", nullptr},
        {"//---", "- - - "},
        {"//line one\n//line two", "line one\nline two"},
        {"bad\x01 control", "bad control"},
    };
    TempDir dir;
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, 1, 2, NO_ALTITUDE, "", PALETTE_WHITE));
    for (const Case& c : cases) {
        std::string text = SaveToText(list, wxString::FromUTF8(c.header), dir);
        EXPECT_TRUE(ParsesAsXml(text)) << c.header << "\n" << text;
        if (c.comment) {
            // The delimiters are part of the search text, so anything extra before or after the
            // expected words would fail the check.
            std::string expected = std::string("<!--") + c.comment + "-->";
            EXPECT_NE(text.find(expected), std::string::npos) << c.header << "\n" << text;
        } else {
            EXPECT_EQ(text.find("<!--"), std::string::npos) << c.header;
        }
    }
}

TEST(SaveKML, ControlCharactersInLabelsAreDropped)
{
    TempDir dir;
    Plotbook list;
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // \x01 and B would be read as one escape. XML 1.0 does not allow these control characters, so
    // they have to be dropped and not escaped.
    list.push_back(Rec(POINT_MARKED, 1, 2, NO_ALTITUDE, wxString("A\x01" "B\x1f" "C"), PALETTE_WHITE));
    std::string text = SaveToText(list, "", dir);
    EXPECT_TRUE(ParsesAsXml(text));
    EXPECT_NE(text.find("<name>ABC</name>"), std::string::npos);
}

TEST(SaveKML, FailuresAreReported)
{
    TempDir dir;
    {
        LogCapture log;
        Plotbook empty;
        empty.SaveKML(dir.Path("empty.kml"), "");
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Found no data to save!  "});
        // The check for data comes before the file is created, so a refused save leaves nothing on
        // disk.
        EXPECT_FALSE(std::filesystem::exists(dir.Path("empty.kml")));
    }
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, 1, 2, NO_ALTITUDE, "", PALETTE_WHITE));
    {
        LogCapture log;
        // An empty path is ignored without a message, unlike an empty list or a path that cannot
        // be written.
        list.SaveKML("", "");
        EXPECT_TRUE(log.Records().empty());
    }
    {
        LogCapture log;
        // The parent folders do not exist and the writer does not create them, so the save fails.
        wxString path = dir.Path("missing/folder/out.kml");
        list.SaveKML(path, "");
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Error Writing to File:\n" + path})
            << log.Dump();
    }
    // A read-only file is not replaced; a failed save keeps the old file.
    {
        std::string path = dir.Write("readonly.kml", "old content");
        std::filesystem::permissions(path, std::filesystem::perms::owner_read,
                                     std::filesystem::perm_options::replace);
        if (access(path.c_str(), W_OK) != 0) { // root may write anyway
            LogCapture log;
            list.SaveKML(path, "");
            EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Error Writing to File:\n" + wxString(path)});
            EXPECT_EQ(ReadBytes(path), "old content");
        }
    }
    // A symbolic link keeps pointing at the file it names, which gets the document.
    {
        std::string real = dir.Write("real.kml", "old");
        std::string link = dir.Path("link.kml");
        std::filesystem::create_symlink(real, link);
        list.SaveKML(link, "");
        // Replacing the file by renaming a new one over the given path would turn the link into a
        // regular file, so the writer has to work on the link's target.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_NE(ReadBytes(real).find("<kml"), std::string::npos);
    }
    // The list and its file name are not changed by a save.
    list.fileName = "kept.plotbook";
    // Loading sets fileName to the file that was read, but saving in this format must leave it
    // alone.
    list.SaveKML(dir.Path("ok.kml"), "");
    EXPECT_EQ(list.fileName, "kept.plotbook");
    EXPECT_EQ(list.size(), 1u);
}

TEST(SaveKML, SaveDataAndLoadDataDispatchToKml)
{
    TempDir dir;
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, 1.5, 2.5, NO_ALTITUDE, "P", PALETTE_WHITE));
    std::string path = dir.Path("d.kml");
    // No format is passed, so SaveData has to take it from the name of the file.
    list.SaveData(path, "//head");
    std::string text = ReadBytes(path);
    EXPECT_NE(text.find("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), std::string::npos);

    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    auto v = Vertices(back);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].lat, 1.5);
    EXPECT_EQ(v[0].label, "P");
}

// Reference: every file the writer makes is well-formed for xmllint and
// gives GDAL the same coordinates.
TEST(SaveKML, WrittenFilesPassXmllintAndOgrinfo)
{
    TempDir dir;
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, -33.86, 151.21, 12.5, "A & <B>", wxColour(1, 2, 3)));
    list.push_back(Rec(POINT_MARKED, -33.87, 151.22, NO_ALTITUDE, "", wxColour(1, 2, 3)));
    list.push_back(Break());
    list.push_back(Rec(POINT_LINE, 10, 20, 100, "line", wxColour(4, 5, 6), ALTREF_GROUND));
    list.push_back(Rec(POINT_LINE, 11, 21, 200, "", wxColour(4, 5, 6), ALTREF_GROUND));
    list.push_back(Rec(POINT_LINE, 12, 22, 300, "", wxColour(4, 5, 6), ALTREF_GROUND));
    list.push_back(Break());
    list.AddCircle(0, 10, 100, wxColour(7, 8, 9), "circle", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    list.AddBreak();
    std::string path = dir.Path("ref.kml");
    // The header has both a double hyphen and a final one, so xmllint also checks the comment
    // rules.
    list.SaveKML(path, "//created by -- test-");
    ASSERT_TRUE(std::filesystem::exists(path));

    if (ToolAvailable("xmllint")) {
        // Starts as a failure, so that a command whose status was never filled in cannot pass.
        int status = -1;
        std::string out = RunCommand("xmllint --noout '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
    }
    // Stands after the xmllint check because the skip ends the test; either tool is used when the
    // other is absent.
    if (!ToolAvailable("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) not installed";
    std::vector<Tuple> ref = OgrTuples(path);
    // What the writer writes: both marked points, the line of the two
    // marked points, the three-point line and the ring.
    std::vector<Tuple> expected;
    // A missing altitude is expected as 0 here, since the writer always puts a height in the
    // coordinates and GDAL reads that back.
    auto add = [&](const MapPoint& p) {
        expected.push_back({p.lon, p.lat, p.alt > NO_ALTITUDE ? p.alt : 0.0});
    };
    // Without the breaks the indices are 0 and 1 for the marked points, 2 to 4 for the line, 5 and
    // 6 for the circle's radius record and centre, and from 7 on the ring. The marked points are
    // added twice, once as points and once as a line.
    auto v = Vertices(list);
    add(v[0]);
    add(v[1]);
    add(v[0]);
    add(v[1]);
    for (int i = 2; i < 5; ++i)
        add(v[i]);
    for (size_t i = 7; i < v.size(); ++i) // the ring, past the radius record and centre
        add(v[i]);
    ASSERT_EQ(ref.size(), expected.size());
    // Altitude is a third key here, so entries that compare equal are the same in every field and
    // an unstable sort is enough.
    auto less = [](const Tuple& a, const Tuple& b) {
        return a.lat != b.lat ? a.lat < b.lat : a.lon != b.lon ? a.lon < b.lon : a.z < b.z;
    };
    std::sort(ref.begin(), ref.end(), less);
    std::sort(expected.begin(), expected.end(), less);
    for (size_t i = 0; i < ref.size(); ++i) {
        // Half a unit in the sixth decimal, the largest error that writing with six decimals can
        // cause.
        EXPECT_NEAR(ref[i].lon, expected[i].lon, 5e-7) << i;
        EXPECT_NEAR(ref[i].lat, expected[i].lat, 5e-7) << i;
        EXPECT_NEAR(ref[i].z, expected[i].z, 5e-7) << i;
    }
}

} // namespace
