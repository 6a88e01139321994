// The native point-list format: reader commands and data lines, the writer,
// the dispatch by extension, rollback of failed loads and save/load round trips.
#include "common/LogCapture.h"
#include "Plotbook.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

const std::string kDataDir = std::string(PBF_TEST_DATA_DIR) + "/plotbook/";

std::vector<MapPoint> Records(const Plotbook& pb) { return {pb.begin(), pb.end()}; }

int Breaks(const Plotbook& pb)
{
    int n = 0;
    for (const MapPoint& p : pb)
        n += p.type == POINT_BREAK;
    return n;
}

// Loads text as a native file (extension "plotbook").
bool LoadText(Plotbook& pb, const std::string& text, bool append = false)
{
    TempDir dir;
    return pb.LoadData(dir.Write("list.plotbook", text), append);
}

const char* kOutOfRange = "Invalid file format.\n\nLatitude or Longitude value out of range.\n%s\nTerminating file load.\n";

// The message of an out-of-range data line: it names the file line.
wxString OutOfRange(int lineNumber, const wxString& line)
{
    wxString s = kOutOfRange;
    s.Replace("%s", wxString::Format("Line %d: %s", lineNumber, line));
    return s;
}

} // namespace

TEST(NativeFormat, FileTypeStrings)
{
    EXPECT_EQ(PlotbookSaveFilter,
              "Plotbook Files (*.plotbook)|*.plotbook|Plotbook Text Files (*.plotbook.txt)|*.plotbook.txt|"
              "Text Files (*.txt)|*.txt|Comma Separated (*.csv)|*.csv|Keyhole Markup Format (*.kml)|*.kml|"
              "GeoJSON Format (*.json)|*.json||");
    EXPECT_EQ(PlotbookOpenFilter,
              "All Recognised Files|*.plotbook.txt;*.plotbook;*.txt;*.csv;*.gpx;*.kml;*.json;*.geojson;*.amg|"
              "Plotbook Files (*.plotbook)|*.plotbook.txt;*.plotbook|Text Files (*.txt)|*.txt|"
              "Comma Separated (*.csv)|*.csv|GPS eXchange Format (*.gpx)|*.gpx|"
              "Keyhole Markup Format (*.kml)|*.kml|GeoJSON Format (*.json)|*.json;*.geojson|"
              "AMG List Format (*.amg)|*.amg|All Files (*.*)|*.*||");
    EXPECT_EQ(PlotbookDefaultExt, "plotbook");
    EXPECT_EQ(PlotbookSaveTitle, "Select Map Data Output File...");
    EXPECT_EQ(PlotbookOpenTitle, "Select Map Data Input File...");
    const char* names[9] = {"Point", "MultiPoint", "LineString", "MultiLineString", "Polygon",
                            "MultiPolygon", "GeometryCollection", "Feature", "FeatureCollection"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(GeoJSONTypeNames[i], names[i]);
}

TEST(NativeReader, BareLatLonLinesGiveOneMarkedLineInTheDefaultColour)
{
    Plotbook pb;
    ASSERT_TRUE(LoadText(pb, "-33.86,151.21\n-27.47 153.03\n\t-37.81\t144.96\t\n"));
    auto r = Records(pb);
    ASSERT_EQ(r.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].type, POINT_MARKED);
        EXPECT_EQ(r[i].colour, PALETTE_WHITE);
        EXPECT_EQ(r[i].alt, NO_ALTITUDE);
        EXPECT_TRUE(r[i].label.empty());
        EXPECT_EQ(r[i].altRef, ALTREF_SEA_LEVEL);
    }
    EXPECT_DOUBLE_EQ(r[1].lat, -27.47);
    EXPECT_DOUBLE_EQ(r[1].lon, 153.03);
    EXPECT_DOUBLE_EQ(r[2].lon, 144.96);
    EXPECT_EQ(r[3].type, POINT_BREAK);
}

TEST(NativeReader, DataLineFields)
{
    struct Case {
        const char* line;
        double lat, lon, alt;
        const char* label;
    };
    const Case cases[] = {
        {"-33.5, 151.2, 20, Sydney", -33.5, 151.2, 20, " Sydney"},
        {"-33.5 151.2 20 Sydney", -33.5, 151.2, 20, "Sydney"},
        {"-33.5\t151.2\t20\tSydney", -33.5, 151.2, 20, "Sydney"},
        {"-33.5 151.2 New York", -33.5, 151.2, NO_ALTITUDE, "New York"},
        {"-33.5,151.2,\"Sydney, NSW\"", -33.5, 151.2, NO_ALTITUDE, "Sydney, NSW"},
        {"-33.5,151.2,12.5,\"He said \"\"hi\"\"\",ignored", -33.5, 151.2, 12.5, "He said \"hi\""},
        {"-33.5,151.2,-1.5e2", -33.5, 151.2, -150, ""},
        {"-33.5,151.2,12.5", -33.5, 151.2, 12.5, ""},
        {"Brisbane", 0, 0, NO_ALTITUDE, "risbane"},
        {"-33.5,151.2,Nan", -33.5, 151.2, NO_ALTITUDE, "Nan"},
        {"-33.5,151.2,inf", -33.5, 151.2, NO_ALTITUDE, "inf"},
        {"-33.5,151.2,20,,,", -33.5, 151.2, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, std::string(c.line) + "\n"));
        const MapPoint& p = pb.front();
        EXPECT_DOUBLE_EQ(p.lat, c.lat);
        EXPECT_DOUBLE_EQ(p.lon, c.lon);
        EXPECT_DOUBLE_EQ(p.alt, c.alt);
        EXPECT_EQ(p.label, wxString::FromUTF8(c.label));
    }
}

TEST(NativeReader, Commands)
{
    {
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, "C,300,-20,12\n1,2\nc 1 2\n3,4\n"));
        auto r = Records(pb);
        EXPECT_EQ(r[0].colour, wxColour(255, 20, 12));
        EXPECT_EQ(r[1].colour, wxColour(1, 2, 0));
    }
    {
        // S: each later point is a spoke from the first.
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, "S\n1,1\n2,2\n3,3\n"));
        auto r = Records(pb);
        ASSERT_EQ(r.size(), 8u);
        const double lats[] = {1, BREAK_LATLON, 1, 2, BREAK_LATLON, 1, 3, BREAK_LATLON};
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ(r[i].lat, lats[i]) << i;
    }
    {
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, "L\n1,1\n2,2\n"));
        auto r = Records(pb);
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[1].type, POINT_BREAK);
        EXPECT_EQ(r[3].type, POINT_BREAK);
    }
    {
        // W gives line vertices, P marked points; neither breaks the line.
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, "W\n1,1\nP\n2,2\n"));
        auto r = Records(pb);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].type, POINT_LINE);
        EXPECT_EQ(r[1].type, POINT_MARKED);
    }
    {
        // R 0 keeps the point type and only breaks; A and H break and set the reference.
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, "W\n1,1\nR 0\n2,2\nH\n3,3,10\nA\n4,4,5\n"));
        auto r = Records(pb);
        ASSERT_EQ(r.size(), 8u);
        EXPECT_EQ(r[2].type, POINT_LINE);
        EXPECT_EQ(r[1].type, POINT_BREAK);
        EXPECT_EQ(r[3].type, POINT_BREAK);
        EXPECT_EQ(r[4].altRef, ALTREF_GROUND);
        EXPECT_EQ(r[5].type, POINT_BREAK);
        EXPECT_EQ(r[6].altRef, ALTREF_SEA_LEVEL);
    }
    {
        // Comments and empty lines.
        Plotbook pb;
        ASSERT_TRUE(LoadText(pb, "// header\n; note\n1,1\n\n\n2,2\n"));
        EXPECT_EQ(pb.size(), 4u);
        EXPECT_EQ(Breaks(pb), 2);
    }
}

TEST(NativeReader, CircleCommandMakesADistanceCircle)
{
    Plotbook pb;
    ASSERT_TRUE(LoadText(pb, "R 5\n-33.86,151.21,Sydney\n"));
    auto r = Records(pb);
    ASSERT_EQ(r.size(), 364u);
    EXPECT_EQ(r[0].type, POINT_CIRCLE);
    EXPECT_DOUBLE_EQ(r[0].lat, 5.0);
    EXPECT_DOUBLE_EQ(r[1].lat, -33.86);
    EXPECT_EQ(r[1].label, "Sydney");
    EXPECT_EQ(r[362].label, "Sydney");
    EXPECT_EQ(r[363].type, POINT_BREAK);
}

TEST(NativeReader, OnlyCommentsGiveAnEmptyListAndFalse)
{
    Plotbook pb;
    EXPECT_FALSE(LoadText(pb, "// nothing\n\n; here\n\n"));
    EXPECT_TRUE(pb.empty());
    EXPECT_FALSE(LoadText(pb, ""));
}

TEST(NativeReader, OutOfRangeEndsTheLoadAndRollsBack)
{
    LogCapture log;
    Plotbook pb;
    ASSERT_TRUE(LoadText(pb, "1,1\n2,2\n"));
    const auto before = Records(pb);

    EXPECT_FALSE(LoadText(pb, "5,5\n95,10\n6,6\n", true));
    EXPECT_TRUE(log.Has(wxLOG_Error, OutOfRange(2, "95,10"))) << log.Dump();
    auto after = Records(pb);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].lat, before[i].lat);

    // Not appending: the list is cleared.
    EXPECT_FALSE(LoadText(pb, "5,5\n10,400\n"));
    EXPECT_TRUE(pb.empty());
}

// NaN and infinite coordinates are out of range like any other bad value.
TEST(NativeReader, NonFiniteCoordinatesAreRejected)
{
    for (const char* line : {"nan,10", "10,nan", "inf,10", "10,-inf", "-nan,-nan", "1e999,5"}) {
        SCOPED_TRACE(line);
        LogCapture log;
        Plotbook pb;
        EXPECT_FALSE(LoadText(pb, std::string("1,1\n") + line + "\n"));
        EXPECT_TRUE(pb.empty());
        EXPECT_TRUE(log.Has(wxLOG_Error, OutOfRange(2, line))) << log.Dump();
    }
    // A radius that is not finite would make a ring of undefined points.
    LogCapture log;
    Plotbook pb;
    EXPECT_FALSE(LoadText(pb, "1,1\nR inf\n2,2\n"));
    EXPECT_TRUE(log.Has(wxLOG_Error,
                        "Invalid file format.\n\nCircle radius out of range.\nLine 2: R inf\nTerminating file load.\n"))
        << log.Dump();
}

// Every message of the reader says where the file went wrong: the line's
// number, counted over every line end and encoding, and its text, shortened
// when long.
TEST(NativeReader, MessagesNameTheLine)
{
    const std::string longLabel(200, 'x');
    const std::string longLine = "95,10," + longLabel;
    const wxString longShown = wxString::FromUTF8(longLine.substr(0, 77)) + "...";
    const struct {
        const char* name;
        std::string bytes;
        wxString message;
    } cases[] = {
        {"LF with comments and blanks", "// header\n\n1,1\n  95,10  \n", OutOfRange(4, "95,10")},
        {"CR LF", "1,1\r\n2,2\r\n3,400\r\n", OutOfRange(3, "3,400")},
        {"CR", "1,1\r2,2\r3,400\r", OutOfRange(3, "3,400")},
        {"labelled line", "1,1,\"A\"\n-91,0,\"South\"\n", OutOfRange(2, "-91,0,\"South\"")},
        {"long line", "1,1\n" + longLine + "\n", OutOfRange(2, longShown)},
        {"UTF-16LE", std::string("\xFF\xFE" "1\0,\0" "1\0\n\0" "9\0" "5\0,\0" "1\0\n\0", 20),
         OutOfRange(2, "95,1")},
        {"radius", "1,1\n\nR nan\n", "Invalid file format.\n\nCircle radius out of range.\nLine 3: R nan\n"
                                       "Terminating file load.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Plotbook pb;
        EXPECT_FALSE(LoadText(pb, c.bytes));
        EXPECT_TRUE(log.Has(wxLOG_Error, c.message)) << log.Dump();
    }
    // A line applied on its own, outside a file load, has no number to name.
    LogCapture log;
    Plotbook pb;
    EXPECT_TRUE(pb.AddFromString("95,10"));
    wxString bare = kOutOfRange;
    bare.Replace("%s", "95,10");
    EXPECT_TRUE(log.Has(wxLOG_Error, bare)) << log.Dump();
}

TEST(NativeReader, LineEndsAndEncodings)
{
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"LF", "1,1,\"K\xC3\xB6ln\"\n2,2\n"},
        {"CRLF", bom + "1,1,\"K\xC3\xB6ln\"\r\n2,2\r\n"},
        {"CR", "1,1,\"K\xC3\xB6ln\"\r2,2\r"},
        {"no final end", "1,1,\"K\xC3\xB6ln\"\r\n2,2"},
        {"Latin-1", "1,1,\"K\xF6ln\"\n2,2\n"},
        {"UTF-16LE", std::string("\xFF\xFE" "1\0,\0" "1\0,\0\"\0K\0\xF6\0l\0n\0\"\0\r\0\n\0" "2\0,\0" "2\0", 32)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        Plotbook pb;
        ASSERT_TRUE(pb.LoadData(dir.Write("x.txt", f.bytes), false));
        auto r = Records(pb);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].label, wxString::FromUTF8("K\xC3\xB6ln"));
        EXPECT_EQ(r[1].lat, 2.0);
        EXPECT_EQ(r[1].lon, 2.0);
    }
}

TEST(NativeReader, LongLinesAcrossTheReadBuffer)
{
    // Lines that straddle the reader's block boundaries come back whole.
    std::string text;
    std::string label(3000, 'x');
    for (int i = 0; i < 1000; ++i)
        text += "-33.5,151.25,\"" + label + std::to_string(i) + "\"\r\n";
    Plotbook pb;
    ASSERT_TRUE(LoadText(pb, text));
    ASSERT_EQ(pb.size(), 1001u);
    int i = 0;
    for (const MapPoint& p : pb) {
        if (p.type == POINT_BREAK)
            break;
        ASSERT_EQ(p.label, wxString(label + std::to_string(i)));
        ASSERT_EQ(p.lon, 151.25);
        ++i;
    }
}

TEST(NativeReader, DispatchByExtension)
{
    TempDir dir;
    // Extensions compare with case: upper-case names are native text.
    for (const char* name : {"a.KML", "a.GPX", "a.Json", "a.AMG", "noext", "a.csv"}) {
        SCOPED_TRACE(name);
        Plotbook pb;
        EXPECT_TRUE(pb.LoadData(dir.Write(name, "1,2\n"), false));
        EXPECT_EQ(pb.front().lat, 1.0);
        EXPECT_EQ(pb.fileName, wxString(dir.Path(name)));
    }
    // "amg" goes to the grid reader: the same line is zone 1, easting 2, no northing.
    LogCapture log;
    Plotbook pb;
    EXPECT_FALSE(pb.LoadData(dir.Write("a.amg", "1,2\n"), false));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Invalid file format.\n\nExpected AMG data missing.\nTerminating file load.\n"))
        << log.Dump();
}

TEST(NativeReader, MissingFileReportsAndFails)
{
    LogCapture log;
    Plotbook pb;
    pb.push_back(MapPoint(1, 1));
    const std::string path = "/nonexistent-folder/none.plotbook";
    EXPECT_FALSE(pb.LoadData(path, false));
    EXPECT_TRUE(pb.empty());
    EXPECT_EQ(pb.fileName, wxString(path));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + wxString(path))) << log.Dump();

    // A folder is no file to read: an error, not an empty success.
    TempDir dir;
    const std::string folder = dir.Path("folder.plotbook");
    fs::create_directory(folder);
    log.Clear();
    pb.push_back(MapPoint(1, 1));
    EXPECT_FALSE(pb.LoadData(folder, true));
    EXPECT_EQ(pb.size(), 1u);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + wxString(folder))) << log.Dump();
}

TEST(NativeReader, EachLoadStartsFromTheDefaultState)
{
    Plotbook pb;
    pb.defaultColour = PALETTE_GREEN;
    ASSERT_TRUE(LoadText(pb, "C 1 2 3\nW\nH\nR 5\n1,1,10\n"));
    ASSERT_TRUE(LoadText(pb, "2,2,10\n", true));
    const MapPoint& last = *std::prev(pb.end(), 2);
    EXPECT_EQ(last.type, POINT_MARKED);
    EXPECT_EQ(last.colour, PALETTE_GREEN);
    EXPECT_EQ(last.altRef, ALTREF_SEA_LEVEL);
    EXPECT_EQ(last.lat, 2.0);
}

TEST(NativeWriter, WritesTheDocumentedText)
{
    TempDir dir;
    Plotbook pb;
    pb.push_back(MapPoint(-33.86, 151.21, 12.5, POINT_MARKED, "Home", PALETTE_RED));
    pb.push_back(MapPoint(-34, 150, NO_ALTITUDE, POINT_LINE, "", PALETTE_RED));
    pb.AddBreak();
    pb.AddCircle(-33.5, 151.5, 5, PALETTE_BLUE, "Ring", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    const std::string path = dir.Path("out.plotbook");
    pb.SaveData(path, "// First line\n   second\n\n");
    EXPECT_EQ(ReadBytes(path),
              "\xEF\xBB\xBF"
              "//First line\n//second\n\n"
              "C,255,0,0\n-33.860000,151.210000,12.5,\"Home\"\n"
              "W\n-34.000000,150.000000\n"
              "\n"
              "C,0,0,255\n\nR 5.000\n-33.500000,151.500000,\"Ring\"\n"
              "\n\n");
    EXPECT_EQ(pb.fileName, wxString(path));

    // Loading it rebuilds the same circle.
    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    auto a = Records(pb), b = Records(back);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].type, b[i].type) << i;
        EXPECT_NEAR(a[i].lat, b[i].lat, 1e-9) << i;
        EXPECT_NEAR(a[i].lon, b[i].lon, 1e-9) << i;
        EXPECT_EQ(a[i].label, b[i].label) << i;
        EXPECT_EQ(a[i].colour, b[i].colour) << i;
    }
}

TEST(NativeWriter, NothingToSaveAndUnwritablePaths)
{
    TempDir dir;
    {
        LogCapture log;
        Plotbook empty;
        empty.SaveData(dir.Path("e.plotbook"), "");
        EXPECT_TRUE(log.Has(wxLOG_Error, "Found no data to save!  ")) << log.Dump();
        EXPECT_FALSE(fs::exists(dir.Path("e.plotbook")));
    }
    {
        LogCapture log;
        Plotbook pb;
        pb.push_back(MapPoint(1, 2));
        pb.SaveData("", "");
        EXPECT_TRUE(log.Records().empty());
        const std::string bad = dir.Path("no-such-folder/x.plotbook");
        pb.SaveData(bad, "");
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + wxString(bad))) << log.Dump();
        EXPECT_TRUE(pb.fileName.empty());
    }
    if (fs::exists("/dev/full")) {
        // A device is never written as a point list (a full disk is tested
        // with the other writers in SafeFileTest), and the name is not taken.
        LogCapture log;
        Plotbook pb;
        for (int i = 0; i < 20000; ++i)
            pb.push_back(MapPoint(1, 2, NO_ALTITUDE, POINT_MARKED, "label"));
        pb.SaveData("/dev/full", "");
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n/dev/full")) << log.Dump();
        EXPECT_TRUE(pb.fileName.empty());
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

namespace {

// A list as the reader builds it: every record kind, colour changes, labels
// that look like numbers or hold quotes, altitudes of every size and both
// references, changing within a line, and circles, one of them tiny.
Plotbook SampleList()
{
    Plotbook pb;
    auto add = [&](double lat, double lon, double alt, MapPointType type, const char* label,
                   PackedColour colour, AltitudeReference ref) {
        pb.push_back(MapPoint(lat, lon, alt, type, wxString::FromUTF8(label), colour, ref));
    };
    add(-33.86, 151.21, 12.5, POINT_MARKED, "Home", PALETTE_WHITE, ALTREF_SEA_LEVEL);
    add(-33.87, 151.22, NO_ALTITUDE, POINT_MARKED, "123", PALETTE_WHITE, ALTREF_SEA_LEVEL);
    add(-33.88, 151.23, 40, POINT_MARKED, "456", PALETTE_WHITE, ALTREF_SEA_LEVEL);
    add(-33.89, 151.24, 30, POINT_MARKED, "", PALETTE_WHITE, ALTREF_GROUND); // reference changes mid-line
    add(-33.90, 151.25, 20, POINT_MARKED, "-7.5e3", PALETTE_WHITE, ALTREF_SEA_LEVEL);
    add(-33.91, 151.26, NO_ALTITUDE, POINT_MARKED, "Nan", PALETTE_WHITE, ALTREF_GROUND);
    pb.AddBreak();
    add(10, -170, 0.0004, POINT_LINE, "\"quoted\" start", PALETTE_RED, ALTREF_GROUND);
    add(11, 170, 35786000.25, POINT_LINE, "a, b, and \"c\"", PALETTE_RED, ALTREF_GROUND);
    add(12, 171, -400, POINT_MARKED, "  padded  ", PALETTE_BLUE, ALTREF_SEA_LEVEL);
    add(13, 172, NO_ALTITUDE, POINT_LINE, "K\xC3\xB6ln \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC", PALETTE_BLUE,
        ALTREF_SEA_LEVEL);
    pb.AddBreak();
    pb.AddCircle(-20, 130, 0.0003, PALETTE_GREEN, "Tiny", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    pb.AddCircle(-21, 131, 100.0 / 3.0, PALETTE_GREEN, "1000", 250, ALTREF_GROUND);
    add(-22, 132, NO_ALTITUDE, POINT_MARKED, "after", PALETTE_GREEN, ALTREF_SEA_LEVEL);
    add(-23, 133, NO_ALTITUDE, POINT_LINE, "", wxColour(1, 2, 3), ALTREF_SEA_LEVEL);
    pb.AddBreak();
    return pb;
}

void ExpectSameRecords(const Plotbook& expected, const Plotbook& actual)
{
    auto a = Records(expected), b = Records(actual);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].type, b[i].type);
        // Positions are written to six decimals; circle rings are rebuilt
        // from the written centre.
        EXPECT_NEAR(a[i].lat, b[i].lat, a[i].type == POINT_CIRCLE ? 2e-6 : 5e-7);
        EXPECT_NEAR(a[i].lon, b[i].lon, a[i].type == POINT_CIRCLE ? 2e-6 : 5e-7);
        if (a[i].alt == NO_ALTITUDE)
            EXPECT_EQ(b[i].alt, NO_ALTITUDE);
        else
            EXPECT_NEAR(a[i].alt, b[i].alt, std::max(5e-4, std::fabs(a[i].alt) * 1e-9));
        EXPECT_EQ(a[i].label, b[i].label);
        if (a[i].type != POINT_BREAK) {
            EXPECT_EQ(a[i].colour, b[i].colour);
            EXPECT_EQ(a[i].altRef, b[i].altRef);
        }
    }
}

} // namespace

TEST(NativeRoundTrip, SaveThenLoadGivesTheSameRecords)
{
    TempDir dir;
    const Plotbook original = SampleList();
    Plotbook pb = original;
    const std::string path = dir.Path("trip.plotbook");
    pb.SaveData(path, "Round trip\nsecond line");

    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    ExpectSameRecords(original, back);

    // And a second trip writes the same bytes.
    const std::string path2 = dir.Path("trip2.plotbook");
    back.SaveData(path2, "Round trip\nsecond line");
    EXPECT_EQ(ReadBytes(path), ReadBytes(path2));
}

// A label made only of digits, on a point without an altitude, stays a label.
TEST(NativeRoundTrip, LabelOfDigitsIsNotReadAsAnAltitude)
{
    Plotbook pb;
    ASSERT_TRUE(pb.LoadData(kDataDir + "label_of_digits_read_as_altitude.plotbook", false));
    auto r = Records(pb);
    ASSERT_EQ(r.size(), 6u);
    // The writer's form: a quoted last field is the label.
    EXPECT_EQ(r[0].alt, NO_ALTITUDE);
    EXPECT_EQ(r[0].label, "2024");
    // An altitude and a numeric label.
    EXPECT_EQ(r[1].alt, 15.0);
    EXPECT_EQ(r[1].label, "99");
    // Unquoted numbers and a quoted number followed by a label stay altitudes.
    EXPECT_EQ(r[2].alt, 20.0);
    EXPECT_TRUE(r[2].label.empty());
    EXPECT_EQ(r[3].alt, 30.0);
    EXPECT_EQ(r[3].label, "Hill");
    EXPECT_EQ(r[4].alt, 40.0);
    EXPECT_EQ(r[4].label, "Peak");
}

// A change of altitude reference between two records of one line keeps the
// line whole; files with the plain command keep their break.
TEST(NativeRoundTrip, ReferenceChangeWithinALineKeepsTheLine)
{
    TempDir dir;
    Plotbook pb;
    pb.push_back(MapPoint(1, 1, 100, POINT_LINE, "", PALETTE_WHITE, ALTREF_SEA_LEVEL));
    pb.push_back(MapPoint(2, 2, 50, POINT_LINE, "", PALETTE_WHITE, ALTREF_GROUND));
    pb.push_back(MapPoint(3, 3, 60, POINT_LINE, "", PALETTE_WHITE, ALTREF_SEA_LEVEL));
    pb.AddBreak();
    const std::string path = dir.Path("ref.plotbook");
    pb.SaveData(path, "");
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF" "C,255,255,255\nW\n1.000000,1.000000,100\n"
                               "H+\n2.000000,2.000000,50\nA+\n3.000000,3.000000,60\n\n\n\n");
    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    EXPECT_EQ(Breaks(back), 1);
    ExpectSameRecords(pb, back);

    Plotbook old;
    ASSERT_TRUE(old.LoadData(kDataDir + "altitude_reference_changes_mid_line.plotbook", false));
    auto r = Records(old);
    ASSERT_EQ(r.size(), 8u);
    // The plain commands still break, "H+" and "A +" do not.
    EXPECT_EQ(r[1].type, POINT_BREAK);
    EXPECT_EQ(r[2].altRef, ALTREF_GROUND);
    EXPECT_EQ(r[3].altRef, ALTREF_SEA_LEVEL);
    EXPECT_EQ(r[3].type, POINT_MARKED);
    EXPECT_EQ(r[4].altRef, ALTREF_GROUND);
    EXPECT_EQ(r[5].altRef, ALTREF_SEA_LEVEL);
    EXPECT_EQ(r[6].type, POINT_MARKED);
    EXPECT_EQ(r[7].type, POINT_BREAK);
}

// A circle of less than half a metre keeps its radius.
TEST(NativeRoundTrip, TinyCircleRadiusIsWrittenWithEnoughDigits)
{
    TempDir dir;
    for (double km : {0.0003, 0.0004999, 1e-7, 0.0123456789, 5.0, 20003.9}) {
        SCOPED_TRACE(km);
        Plotbook pb;
        pb.AddCircle(-20, 130, km, PALETTE_GREEN, "c", NO_ALTITUDE, ALTREF_SEA_LEVEL);
        const std::string path = dir.Path("circle.plotbook");
        pb.SaveData(path, "");
        Plotbook back;
        ASSERT_TRUE(back.LoadData(path, false));
        ASSERT_EQ(back.size(), pb.size());
        EXPECT_NEAR(back.front().lat, km, km * 1e-9);
        EXPECT_EQ(back.front().type, POINT_CIRCLE);
    }
    // Radii that three decimals hold keep their familiar form.
    Plotbook pb;
    pb.AddCircle(-20, 130, 5, PALETTE_GREEN, "", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    pb.SaveData(dir.Path("five.plotbook"), "");
    EXPECT_NE(ReadBytes(dir.Path("five.plotbook")).find("\nR 5.000\n"), std::string::npos);
}

// A label with a line break cannot be held by a line-based format: it is
// written on one line instead of spilling a stray point into the file.
TEST(NativeRoundTrip, LabelWithLineBreaksStaysOnItsLine)
{
    TempDir dir;
    Plotbook pb;
    pb.push_back(MapPoint(1, 1, NO_ALTITUDE, POINT_MARKED, "first\r\nR 5\nthird\rfourth", PALETTE_WHITE));
    pb.push_back(MapPoint(2, 2, NO_ALTITUDE, POINT_MARKED, "", PALETTE_WHITE));
    const std::string path = dir.Path("nl.plotbook");
    pb.SaveData(path, "");
    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    auto r = Records(back);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].label, "first R 5 third fourth");
    EXPECT_EQ(r[1].lat, 2.0);
}

// Loads the lines from a file in chunks (an error line ends a load) and
// expects exactly the records that AddFromString makes of the same lines.
static void ExpectFileLoadMatchesLineByLine(const std::vector<std::string>& lines)
{
    LogCapture log;
    TempDir dir;
    size_t first = 0;
    while (first < lines.size()) {
        std::string chunk;
        size_t last = first;
        for (; last < lines.size() && last < first + 50; ++last)
            chunk += lines[last] + "\n";
        Plotbook fromFile;
        const bool okFile = fromFile.LoadData(dir.Write("chunk.txt", chunk), false);

        Plotbook byLine;
        byLine.LoadData(dir.Write("empty.txt", ""), false); // the reader's start state
        bool error = false;
        for (size_t i = first; i < last && !error; ++i)
            error = byLine.AddFromString(wxString::FromUTF8(lines[i]));
        byLine.AddBreak();
        if (error)
            byLine.Clear();
        EXPECT_EQ(okFile, !error && !byLine.empty()) << chunk;
        auto a = Records(fromFile), b = Records(byLine);
        ASSERT_EQ(a.size(), b.size()) << chunk;
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(a[i].type, b[i].type);
            EXPECT_TRUE(a[i].lat == b[i].lat || (std::isnan(a[i].lat) && std::isnan(b[i].lat)));
            EXPECT_TRUE(a[i].lon == b[i].lon || (std::isnan(a[i].lon) && std::isnan(b[i].lon)));
            EXPECT_EQ(a[i].alt, b[i].alt);
            EXPECT_EQ(a[i].label, b[i].label);
            EXPECT_EQ(a[i].colour, b[i].colour);
            EXPECT_EQ(a[i].altRef, b[i].altRef);
        }
        first = last;
    }
}

// The loader reads plain number lines straight from the file's bytes; the
// records must be exactly those that AddFromString makes of the same lines.
TEST(NativeReader, FileLoadMatchesLineByLineReading)
{
    const char* pieces[] = {"1", "-33.5", "151.25", "+2", ".5", "-.5e1", "1e", "1e999", "nan", "95", "-400",
                            "0x10", "--1", "7.", "12.5", "\"3\"", "x", "Home", ",", ", ", " ", "\t", ",,",
                            "1-2", "2e-3", "+", "E5", "P", "R 1"};
    const int n = sizeof pieces / sizeof pieces[0];
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 4000; ++i) {
        std::string line;
        const int parts = 1 + next() % 6;
        for (int k = 0; k < parts; ++k)
            line += pieces[next() % n];
        // Keep the coordinates in range on most lines so that loads go on.
        if (next() % 3)
            line = "10,20," + line;
        lines.push_back(line);
    }
    ExpectFileLoadMatchesLineByLine(lines);
}

// Labelled lines are read from the bytes too: plain, quoted, after an
// altitude, with separators, quotes or other than ASCII inside.
TEST(NativeReader, LabelledLinesLoadAsLineByLineReading)
{
    const char* coords[] = {"10,20", "-33.5 151.25", "1\t2", "1, 2", "45,-120.5,"};
    const char* alts[] = {"", ",100", " 100", ",-5.5", ",1e3", ",+7", ", 100", ",100 "};
    const char* labels[] = {"", "Home", "New York, NY", "\"Point 5\"", "\"a,b\"", "\"\"", "x\"y", "\"q\"\"q\"",
                            " lead", "\tTab", "nan", "inf", "e5", "Z\xC3\xBCrich", "\"Z\xC3\xBCrich\"", "5 apples",
                            "-", "+x", ".", "\"open", "a \"b\"", "\"x\" y", "P", "trail ,", "12"};
    const char* seps[] = {",", " ", "\t", ", ", ",,"};
    std::vector<std::string> lines;
    for (const char* c : coords)
        for (const char* a : alts)
            for (const char* l : labels)
                for (const char* sep : seps)
                    lines.push_back(std::string(c) + a + (*l ? sep : "") + l);
    ExpectFileLoadMatchesLineByLine(lines);
}
