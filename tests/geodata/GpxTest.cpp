// The GPX reader, checked against hand-worked expectations and, where GDAL
// is installed, against ogrinfo's reading of the same files.
#include "common/LogCapture.h"
#include "MarkupTestSupport.h"
#include "Plotbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace markuptest;

namespace {

// Colours the expected lists use: white for waypoints while the list's defaultColour is left
// alone, blue for route points and red for track points.
const wxColour WHITE(255, 255, 255, 255);
const wxColour BLUE(0, 0, 255, 255);
const wxColour RED(255, 0, 0, 255);

// What basic.gpx must give: waypoints, a route, a track of two segments.
Plotbook BasicExpected()
{
    // Every waypoint is closed by its own break, while a route or a track segment keeps its points
    // together and gets one break at its end. NO_ALTITUDE stands where a point is expected to
    // carry no elevation, so an elevation of 0 would not match it.
    Plotbook e;
    e.push_back(Rec(POINT_MARKED, -33.856784, 151.215297, 12.5, "Opera House", WHITE));
    e.push_back(Break());
    e.push_back(Rec(POINT_MARKED, -27.4705, 153.026, 28, "Brisbane", WHITE));
    e.push_back(Break());
    e.push_back(Rec(POINT_LINE, -35.0, 149.0, NO_ALTITUDE, "R1", BLUE));
    e.push_back(Rec(POINT_LINE, -35.5, 149.5, NO_ALTITUDE, "", BLUE));
    e.push_back(Rec(POINT_LINE, -36.0, 150.0, 100, "", BLUE));
    e.push_back(Break());
    // The track gives two runs with a break between them; without that break the last point of the
    // first segment would be joined to the first point of the second.
    e.push_back(Rec(POINT_LINE, -37.8, 144.9, 10, "", RED));
    e.push_back(Rec(POINT_LINE, -37.81, 144.91, 11.25, "", RED));
    e.push_back(Rec(POINT_LINE, -37.82, 144.92, 12, "", RED));
    e.push_back(Break());
    e.push_back(Rec(POINT_LINE, -37.9, 145.0, NO_ALTITUDE, "", RED));
    e.push_back(Rec(POINT_LINE, -37.91, 145.01, NO_ALTITUDE, "", RED));
    e.push_back(Break());
    return e;
}

// Replaces every occurrence in one pass from left to right and returns the changed copy. The text
// to find must not be empty, as an empty string matches at every position and the loop would not
// end.
std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Steps over the text just put in. When "\n" becomes "\r\n" the new text holds the
        // searched one again, and a search from the old position would find it for ever.
        pos += to.size();
    }
    return s;
}

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n" + body + "\n</gpx>\n";
}

TEST(LoadGPX, WaypointsRoutesAndTrackSegments)
{
    LogCapture log;
    Plotbook list;
    // The second argument is the append flag. The captured log is streamed into the failure text,
    // so a refused file shows the reader's own reason.
    ASSERT_TRUE(list.LoadGPX(DataPath("gpx/basic.gpx"), false)) << log.Dump();
    EXPECT_TRUE(SameRecords(list, BasicExpected()));
    EXPECT_EQ(list.fileName, wxString(DataPath("gpx/basic.gpx")));
    // A clean file must load without any message, so a stray warning fails the test even when the
    // records are right.
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
}

TEST(LoadGPX, DefaultColourColoursWaypoints)
{
    Plotbook list;
    // Has to be set before the load, as the loaded records carry the colour themselves. The front
    // record is the first waypoint, which would be white otherwise.
    list.defaultColour = wxColour(10, 20, 30);
    ASSERT_TRUE(list.LoadGPX(DataPath("gpx/basic.gpx"), false));
    EXPECT_TRUE(SameColour(list.front().colour, wxColour(10, 20, 30)));
    EXPECT_TRUE(SameColour(list.back().colour, PALETTE_WHITE)); // the closing break
}

// The same content written the ways other programs write it loads the same.
TEST(LoadGPX, MessyFormsOfTheSameFile)
{
    const std::string basic = ReadBytes(DataPath("gpx/basic.gpx"));
    // Most of the variants are made from these bytes, so a fixture that cannot be read stops the
    // test here and not as a row of puzzling load failures.
    ASSERT_FALSE(basic.empty());
    std::string crlf = Replace(basic, "\n", "\r\n");
    std::string cr = Replace(basic, "\n", "\r");
    // The bytes FF FE are the byte order mark of little-endian UTF-16.
    std::string utf16 = "\xFF\xFE";
    // Widens each byte to a UTF-16 unit by adding a zero high byte, so "<" (3C) becomes 3C 00.
    // This is right only for ASCII text, so basic.gpx must stay ASCII. The braces matter too: they
    // build a string of two characters, where parentheses would read the first value as a count.
    for (char c : crlf)
        utf16 += std::string{c, '\0'};
    struct Variant {
        const char* name;
        std::string bytes;
    } variants[] = {
        {"one line", ReadBytes(DataPath("gpx/oneline.gpx"))},
        {"CR LF", crlf},
        {"CR", cr},
        {"BOM", "\xEF\xBB\xBF" + basic},
        {"BOM and CR", "\xEF\xBB\xBF" + cr},
        {"UTF-16", utf16},
        {"tabs", Replace(basic, "  ", "\t")},
    };
    TempDir dir;
    for (const Variant& v : variants) {
        Plotbook list;
        LogCapture log;
        // Each variant overwrites the same file, while the list and the log are new in each round,
        // so nothing carries over from one variant to the next.
        ASSERT_TRUE(list.LoadGPX(dir.Write("v.gpx", v.bytes), false)) << v.name << log.Dump();
        EXPECT_TRUE(SameRecords(list, BasicExpected())) << v.name;
        EXPECT_TRUE(log.Records().empty()) << v.name << log.Dump();
    }
}

// Fault: a track point whose start tag is split over two lines was dropped as
// text, and its end tag used to append the previous point again. A tag over
// several lines is now read whole.
TEST(LoadGPX, SplitTrackPointDoesNotRepeatThePreviousOne)
{
    LogCapture log;
    Plotbook list;
    ASSERT_TRUE(list.LoadGPX(DataPath("gpx/split_trkpt_repeats_previous.gpx"), false));
    // Three different points in file order. SameRecords compares whole lists, so a repeated point
    // would show as an extra record and a dropped one as a missing record.
    Plotbook e;
    e.push_back(Rec(POINT_LINE, 10.0, 20.0, 5, "", RED));
    e.push_back(Rec(POINT_LINE, 11.0, 21.0, 6, "", RED));
    e.push_back(Rec(POINT_LINE, 12.0, 22.0, NO_ALTITUDE, "", RED));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(list, e));
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
}

// Faults: valid files were refused or misread because tags had to lie on
// one line, comments were not recognised, names kept entity text and
// single-quoted attributes were not found. Each fixture is named after the
// fault it showed; XML allows all of them.
TEST(LoadGPX, FilesAsXmlAllowsThem)
{
    struct Case {
        const char* file;
        Plotbook expected;
    };
    // Each block below builds its expected list in a scope of its own, so every list starts empty,
    // and pairs it with its fixture.
    std::vector<Case> cases;
    {
        Plotbook e;
        e.push_back(Rec(POINT_MARKED, 1, 2, NO_ALTITUDE, "", WHITE));
        e.push_back(Break());
        cases.push_back({"gpx/root_tag_over_two_lines_refused.gpx", e});
    }
    {
        Plotbook e;
        e.push_back(Rec(POINT_MARKED, -33.856784, 151.215297, 12.5, "Opera House", WHITE));
        e.push_back(Break());
        e.push_back(Rec(POINT_MARKED, -27.4705, 153.026, NO_ALTITUDE, "", WHITE));
        e.push_back(Break());
        e.push_back(Rec(POINT_LINE, -37.8, 144.9, 10, "", RED));
        // The middle point is expected without an elevation although its neighbours have one, so a
        // value carried over from the point before would fail here.
        e.push_back(Rec(POINT_LINE, -37.81, 144.91, NO_ALTITUDE, "", RED));
        e.push_back(Rec(POINT_LINE, -37.82, 144.92, 12, "", RED));
        e.push_back(Break());
        cases.push_back({"gpx/every_tag_over_several_lines_dropped.gpx", e});
    }
    {
        Plotbook e;
        // The label holds the decoded characters, an ampersand and angle brackets, which the file
        // can only give as entities or in a CDATA section.
        e.push_back(Rec(POINT_MARKED, -33.9, 151.2, NO_ALTITUDE, "Fish & Chips <best>", WHITE));
        e.push_back(Break());
        e.push_back(Rec(POINT_LINE, 10, 20, 5, "", RED));
        e.push_back(Rec(POINT_LINE, 11, 21, 6, "", RED));
        e.push_back(Rec(POINT_LINE, 12, 22, NO_ALTITUDE, "Lap end", RED));
        e.push_back(Break());
        cases.push_back({"gpx/comment_holding_tags_read_as_points.gpx", e});
    }
    {
        Plotbook e;
        // The bytes C3 A9 are UTF-8 for an accented e, hence FromUTF8 and not a plain literal,
        // which wxWidgets may convert by the current locale.
        e.push_back(Rec(POINT_MARKED, 32.8, -96.8, NO_ALTITUDE,
                        wxString::FromUTF8("AT&T <HQ> \xC3\xA9t\xC3\xA9 \"x\" 'y'"), WHITE));
        e.push_back(Break());
        // Entities are decoded exactly once: "&amp;lt;" in a file gives the text "&lt;", and a
        // second pass would wrongly turn that into "<".
        e.push_back(Rec(POINT_MARKED, 32.9, -96.9, NO_ALTITUDE, "Once: &lt; stays &lt;", WHITE));
        e.push_back(Break());
        cases.push_back({"gpx/entities_in_names_kept_undecoded.gpx", e});
    }
    {
        Plotbook e;
        e.push_back(Rec(POINT_MARKED, 1.5, 2.5, NO_ALTITUDE, "Single", WHITE));
        e.push_back(Break());
        e.push_back(Rec(POINT_MARKED, 3.5, 4.5, NO_ALTITUDE, "Spaced", WHITE));
        e.push_back(Break());
        e.push_back(Rec(POINT_LINE, 5, 6, NO_ALTITUDE, "", BLUE));
        e.push_back(Rec(POINT_LINE, 7, 8, NO_ALTITUDE, "", BLUE));
        e.push_back(Break());
        cases.push_back({"gpx/single_quoted_attributes_dropped.gpx", e});
    }
    for (const Case& c : cases) {
        LogCapture log;
        Plotbook list;
        ASSERT_TRUE(list.LoadGPX(DataPath(c.file), false)) << c.file << log.Dump();
        EXPECT_TRUE(SameRecords(list, c.expected)) << c.file;
        EXPECT_TRUE(log.Records().empty()) << c.file << log.Dump();
    }
}

// Fault: a point whose lat or lon is no number loaded at 0, 0 with "Done.".
TEST(LoadGPX, NonNumericCoordinatesAreSkippedNamingTheLine)
{
    LogCapture log;
    Plotbook list;
    const std::string path = DataPath("gpx/non_numeric_lat_loaded_at_zero.gpx");
    ASSERT_TRUE(list.LoadGPX(path, false));
    Plotbook e;
    // The two good points stay in one run: the skipped ones between them leave no break, so the
    // line is drawn straight from 10, 20 to 13, 23.
    e.push_back(Rec(POINT_LINE, 10, 20, NO_ALTITUDE, "", RED));
    e.push_back(Rec(POINT_LINE, 13, 23, NO_ALTITUDE, "", RED));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(list, e));
    // Comparing the whole vector demands exactly one warning: the three bad points are counted
    // into a single message that names the line of the first.
    EXPECT_EQ(log.Texts(wxLOG_Warning),
              std::vector<wxString>{"Skipped 3 point(s) with invalid coordinates (first at line 5) in GPX file:\n" +
                                    wxString(path)})
        << log.Dump();
}

// A tag with no ">" for longer than any real tag ends the load with a
// message naming its line; one cut off by the end of the file keeps what
// came before it.
TEST(LoadGPX, UnterminatedTags)
{
    TempDir dir;
    {
        std::string bytes = Gpx("<wpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"3\"\n" + std::string(70000, 'x'));
        std::string path = dir.Write("long.gpx", bytes);
        LogCapture log;
        Plotbook list;
        list.push_back(Rec(POINT_MARKED, 9, 9, NO_ALTITUDE, "old", WHITE));
        Plotbook before = list;
        EXPECT_FALSE(list.LoadGPX(path, true));
        EXPECT_TRUE(SameRecords(list, before));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Invalid GPX file:\n" + wxString(path) +
                                             "\n\nThe tag at line 4 has no \">\" within 65536 bytes; nothing was loaded."))
            << log.Dump();
    }
    {
        std::string path = dir.Write("cut.gpx", "<gpx>\n<wpt lat=\"1\" lon=\"2\"/>\n<wpt lat=\"3\"\n lon=");
        LogCapture log;
        Plotbook list;
        ASSERT_TRUE(list.LoadGPX(path, false));
        // Vertices leaves out the breaks, so the sizes and indexes count points only: the list
        // itself also holds the break after the waypoint.
        auto v = Vertices(list);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].lat, 1);
        EXPECT_EQ(log.Texts(wxLOG_Warning),
                  std::vector<wxString>{"The GPX file ends inside a tag (line 3); what came before it was loaded:\n" +
                                        wxString(path)})
            << log.Dump();
    }
}

// Element names in any case; attribute names exact, their values in either
// quotes.
TEST(LoadGPX, ElementNamesAnyCaseAttributesExact)
{
    TempDir dir;
    LogCapture log;
    Plotbook list;
    // Of the four waypoints the second must give no record: LAT and LON are not the names lat and
    // lon, so it has no position.
    std::string path = dir.Write("c.gpx", Gpx("<WPT lat=\"1\" lon=\"2\"><NAME>Upper</NAME></WPT>\n"
                                               "<wpt LAT=\"3\" LON=\"4\"><name>Caps attr</name></wpt>\n"
                                               "<wpt lat='5' lon='6'><name>Single</name></wpt>\n"
                                               "<wpt lat=\"7\" lon=\"8\"/>\n"));
    ASSERT_TRUE(list.LoadGPX(path, false));
    Plotbook e;
    e.push_back(Rec(POINT_MARKED, 1, 2, NO_ALTITUDE, "Upper", WHITE));
    e.push_back(Break());
    e.push_back(Rec(POINT_MARKED, 5, 6, NO_ALTITUDE, "Single", WHITE));
    e.push_back(Break());
    e.push_back(Rec(POINT_MARKED, 7, 8, NO_ALTITUDE, "", WHITE));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(list, e));
}

TEST(LoadGPX, NamesAndElevationsAroundLineEnds)
{
    TempDir dir;
    Plotbook list;
    // Three layouts: a name that starts on the line after its tag, an elevation surrounded by
    // blank lines and spaces, and a name followed by a line end before its closing tag. The white
    // space around the values must not reach the records.
    std::string path = dir.Write("n.gpx", Gpx("<wpt lat=\"1\" lon=\"2\"><name>\nNext line</name></wpt>\n"
                                               "<wpt lat=\"3\" lon=\"4\"><name>AT&amp;T</name><ele>\n\n  -5.5\n</ele></wpt>\n"
                                               "<wpt lat=\"5\" lon=\"6\"><name>open to the end\n</name></wpt>\n"));
    ASSERT_TRUE(list.LoadGPX(path, false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].label, "Next line"); // a name's text may start on the next line
    EXPECT_EQ(v[1].label, "AT&T");      // entities decoded
    EXPECT_EQ(v[1].alt, -5.5);
    // A point that has an elevation is also marked as measured from sea level, which is how GPX
    // defines ele.
    EXPECT_EQ(v[1].altRef, ALTREF_SEA_LEVEL);
    EXPECT_EQ(v[2].label, "open to the end");
}

TEST(LoadGPX, CommentedOutWaypointsAreSkipped)
{
    TempDir dir;
    Plotbook list;
    // The comment opens and closes on other lines than the waypoint inside it, so a reader that
    // looked at each line alone would take latitude 1 as a point.
    std::string path = dir.Write("c.gpx", Gpx("<!-- disabled\n<wpt lat=\"1\" lon=\"2\"></wpt>\n-->\n"
                                               "<wpt lat=\"3\" lon=\"4\"></wpt>"));
    ASSERT_TRUE(list.LoadGPX(path, false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].lat, 3);
}

TEST(LoadGPX, NamespacePrefixOfTheRootElement)
{
    Plotbook list;
    ASSERT_TRUE(list.LoadGPX(DataPath("gpx/prefixed.gpx"), false));
    Plotbook e;
    e.push_back(Rec(POINT_MARKED, 1.5, 2.5, 3, "Prefixed", WHITE));
    e.push_back(Break());
    e.push_back(Rec(POINT_LINE, 3.0, 4.0, NO_ALTITUDE, "", RED));
    e.push_back(Rec(POINT_LINE, 3.5, 4.5, NO_ALTITUDE, "", RED));
    e.push_back(Break());
    EXPECT_TRUE(SameRecords(list, e));
}

TEST(LoadGPX, NonNumericCoordinatesAreSkippedWithAWarning)
{
    TempDir dir;
    LogCapture log;
    Plotbook list;
    std::string path = dir.Write("bad.gpx", Gpx("<trk><trkseg>\n<trkpt lat=\"1\" lon=\"1\"/>\n"
                                                 "<trkpt lat=\"nan\" lon=\"2\"/>\n"
                                                 "<trkpt lat=\"3\" lon=\"inf\"/>\n"
                                                 "<trkpt lat=\"4\" lon=\"4\"/>\n</trkseg></trk>"));
    ASSERT_TRUE(list.LoadGPX(path, false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].lat, 4);
    EXPECT_TRUE(log.Has(wxLOG_Warning,
                        "Skipped 2 point(s) with invalid coordinates (first at line 5) in GPX file:\n" +
                            wxString(path)))
        << log.Dump();
}

// Failures leave the list as it was before an appending load, and report why.
TEST(LoadGPX, FailuresRollBackAndSayWhy)
{
    // Starts like a PNG file and holds zero bytes, so its length has to come from sizeof, less one
    // for the closing zero. Built from the bare pointer, the string would end after 8 bytes and
    // lose the angle brackets that tempt the tag reader.
    static const char BINARY[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR<<<>>>\xff\xfe";
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // %s: the path
    } cases[] = {
        {"no gpx element", "<xml><wpt lat=\"1\" lon=\"2\"/></xml>\n",
         "Not a GPX file (no gpx element found):\n%s"},
        {"empty tag", Gpx("<wpt lat=\"1\" lon=\"2\"/>\n\n<>\n<wpt lat=\"3\" lon=\"4\"/>"),
         "Invalid GPX file:\n%s\n\nEmpty tag at line 5; nothing was loaded."},
        {"metadata only", Gpx("<metadata><name>Empty</name></metadata>"),
         "No waypoints, routes or tracks found in GPX file:\n%s"},
        {"empty file", "", "Not a GPX file (no gpx element found):\n%s"},
        {"binary", std::string(BINARY, sizeof BINARY - 1),
         "Not a GPX file (no gpx element found):\n%s"},
    };
    // Wraps the member function in the form the shared helper calls, so the helper can check a
    // failed load without knowing which format is read.
    auto load = [](Plotbook& list, const std::string& path, bool append) { return list.LoadGPX(path, append); };
    for (const Case& c : cases) {
        const std::string path = dir.Write("f.gpx", c.bytes);
        // Nothing added from metadata alone, but the file is GPX.
        const bool noRecords = std::string(c.name) == "metadata only";
        ExpectFailedLoadKeepsList(load, path, wxString::Format(c.message, wxString(path)), c.name, noRecords,
                                  noRecords);
    }
}

TEST(LoadGPX, AppendKeepsEarlierRecords)
{
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, 9, 9, NO_ALTITUDE, "old", WHITE));
    ASSERT_TRUE(list.LoadGPX(DataPath("gpx/basic.gpx"), true));
    // A waypoint starts no break of its own, so the first one joins the
    // earlier records as a native file's first point would.
    Plotbook e;
    // No break is expected between the old record and the first new one; adding one here would
    // change the rule described above.
    e.push_back(Rec(POINT_MARKED, 9, 9, NO_ALTITUDE, "old", WHITE));
    for (const MapPoint& p : BasicExpected())
        e.push_back(p);
    EXPECT_TRUE(SameRecords(list, e));
}

TEST(LoadGPX, MissingFile)
{
    LogCapture log;
    Plotbook list;
    const wxString path = "/nonexistent/folder/none.gpx";
    EXPECT_FALSE(list.LoadGPX(path, false));
    // The exact list of errors is compared, so the failure must be reported once and with the full
    // path.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Error - Failed to open file:\n" + path})
        << log.Dump();
    // Opening a folder may succeed on some systems and only reading it fail, so this is a case of
    // its own beside the missing file.
    EXPECT_FALSE(list.LoadGPX(PBF_TEST_DATA_DIR, false)); // a folder
}

// Writes more than 5 MB without a single line end. This shows that the 65536 byte limit applies to
// one tag and not to a line, and that no point is lost however the reader divides its input.
TEST(LoadGPX, HugeSingleLineFileLoadsEveryPoint)
{
    TempDir dir;
    const int n = 100000;
    std::string bytes = "<gpx><trk><trkseg>";
    // The remainders keep the coordinates in range, at most 89.25 and 179.5, and the elevation is
    // the index, so each point can be told from the others.
    for (int i = 0; i < n; ++i)
        bytes += "<trkpt lat=\"" + std::to_string(i % 90) + ".25\" lon=\"" + std::to_string(i % 180) +
                 ".5\"><ele>" + std::to_string(i) + "</ele></trkpt>";
    bytes += "</trkseg></trk></gpx>";
    Plotbook list;
    ASSERT_TRUE(list.LoadGPX(dir.Write("big.gpx", bytes), false));
    auto v = Vertices(list);
    ASSERT_EQ(v.size(), static_cast<size_t>(n));
    // The fractions .25 and .5 are exact in binary, so plain equality is fair. For the last index,
    // 99999, the point is latitude 9.25, longitude 99.5 and elevation 99999.
    EXPECT_EQ(v[n - 1].lat, (n - 1) % 90 + 0.25);
    EXPECT_EQ(v[n - 1].lon, (n - 1) % 180 + 0.5);
    EXPECT_EQ(v[n - 1].alt, n - 1);
}

TEST(LoadGPX, LoadDataDispatchesByExtension)
{
    TempDir dir;
    Plotbook viaData;
    ASSERT_TRUE(viaData.LoadData(DataPath("gpx/basic.gpx"), false));
    // Only the entry point differs from the first test, so equal records show that the .gpx
    // extension led to the GPX reader.
    EXPECT_TRUE(SameRecords(viaData, BasicExpected()));
}

// The points the reader takes from a fixture are the reference's, in any
// order.
void ExpectSamePoints(const std::string& file, std::vector<OgrGpxPoint> ref)
{
    Plotbook list;
    ASSERT_TRUE(list.LoadGPX(DataPath(file), false)) << file;
    auto ours = Vertices(list);
    // The sizes must agree before the loop below indexes both lists. A failed ASSERT leaves only
    // this function, so the calling test still goes on to its next file.
    ASSERT_EQ(ours.size(), ref.size()) << file;
    // Packs a position into one number for sorting, with the latitude weighing most: 1.5, 2.5
    // gives 15000000 * 1e9 + 25000000. Rounding to 1e-7 degrees keeps differences in the last bits
    // of the two readings from changing the order.
    auto key = [](double lat, double lon) { return std::round(lat * 1e7) * 1e9 + std::round(lon * 1e7); };
    // The sort is stable, so points with equal keys keep the order of their own list; their
    // elevations and names are compared pairwise below.
    std::stable_sort(ref.begin(), ref.end(),
                     [&](const OgrGpxPoint& a, const OgrGpxPoint& b) { return key(a.lat, a.lon) < key(b.lat, b.lon); });
    std::stable_sort(ours.begin(), ours.end(),
                     [&](const MapPoint& a, const MapPoint& b) { return key(a.lat, a.lon) < key(b.lat, b.lon); });
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i].lat, ref[i].lat, 1e-9) << file << " " << i;
        EXPECT_NEAR(ours[i].lon, ref[i].lon, 1e-9) << file << " " << i;
        EXPECT_NEAR(ours[i].alt, ref[i].ele, 1e-9) << file << " " << i;
        wxString name = wxString::FromUTF8(ref[i].name);
        // Trims the right end, then the left. The reader drops white space around names, so the
        // reference has to be trimmed the same way before the labels are compared.
        name.Trim(true).Trim(false);
        EXPECT_EQ(ours[i].label, name) << file << " " << i;
    }
}

// Reference: the points GDAL's ogrinfo read from the fixtures, committed as
// a table (tools/make-markup-reference.py), so that CI checks them without
// GDAL.
TEST(LoadGPX, SamePointsAsOgrinfoTable)
{
    // Gathers the rows by fixture, so each file is loaded once and compared with all of its
    // points. The columns are file, latitude, longitude, elevation and name.
    std::map<std::string, std::vector<OgrGpxPoint>> byFile;
    for (const auto& row : ReadTable(DataPath("gpx/ogrinfo_points.tsv"))) {
        ASSERT_EQ(row.size(), 5u);
        OgrGpxPoint p;
        p.lat = Num(row[1]);
        p.lon = Num(row[2]);
        // An empty column means that the point has no elevation. It becomes the constant the
        // reader itself uses, so the comparison of altitudes holds for such points too.
        p.ele = row[3].empty() ? NO_ALTITUDE : Num(row[3]);
        p.name = row[4];
        byFile["gpx/" + row[0]].push_back(p);
    }
    // The loop below checks only the files the table names, so a table that lost a fixture would
    // pass unnoticed without this count. Change it when fixtures are added to the table.
    ASSERT_EQ(byFile.size(), 7u);
    for (auto& [file, ref] : byFile) {
        // The function sorts its own copy of the points, and the map entry is not used again, so
        // the vector can be moved.
        ExpectSamePoints(file, std::move(ref));
    }
}

// Reference: GDAL reads the same points (positions, elevations, names) from
// the fixtures. Skipped when ogrinfo is not installed.
TEST(LoadGPX, SamePointsAsOgrinfo)
{
    // GTEST_SKIP returns from the test, so ogrinfo is not run below when it is missing.
    if (!ToolAvailable("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) not installed";
    for (const char* file : {"gpx/basic.gpx", "gpx/oneline.gpx", "gpx/root_tag_over_two_lines_refused.gpx",
                             "gpx/every_tag_over_several_lines_dropped.gpx",
                             "gpx/comment_holding_tags_read_as_points.gpx",
                             "gpx/entities_in_names_kept_undecoded.gpx", "gpx/single_quoted_attributes_dropped.gpx"}) {
        ExpectSamePoints(file, OgrGpxPoints(DataPath(file)));
    }
}

} // namespace
