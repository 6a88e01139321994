// GeoJSON reader and writer of point lists.
#include "Plotbook.h"
#include "GeoJsonTreeReader.h"
#include "PlotbookGeoJSON.h"
#include "wxJSONFile.h"

#include "CNumbers.h"
#include "common/LogCapture.h"
#include "TestFiles.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Readable wxString values in failure messages.
void PrintTo(const wxString& text, std::ostream* os)
{
    *os << '"' << text.utf8_string() << '"';
}

using namespace testfiles;

namespace {

// wxColour's alpha defaults to 255, so these are opaque and the writer gives them six digits, as
// in "#FF0000". An alpha of 128 adds two more, as in "#0000FF80".
const wxColour Red(255, 0, 0);
const wxColour Green(0, 255, 0);
const wxColour Blue(0, 0, 255);

// The macro is a string literal from the build. It is made a wxString first because two literals
// cannot be joined with +.
const wxString dataDir = wxString(PBF_TEST_DATA_DIR) + "/geojson/";

// The written file parsed by the JSON library directly (not by our reader).
JSONValue SaveAndParse(Plotbook& list, const wxString& path, const wxString& header = wxString())
{
    // Runs the save and reads the bytes back, so the tests that use this helper judge the file
    // itself and not the list in memory.
    list.SaveGeoJSON(path, header);
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // substr(3) throws when the string is shorter than three bytes. The EXPECT above has recorded
    // the failure without leaving the function, so a short file has to be turned away here.
    if (bytes.size() < 3)
        return JSONValue();
    return JSONValue::parse(bytes.substr(3));
}

// Builds a line vertex. The altitude comes last, unlike in MapPoint's constructor, because few
// tests set one; left out, the point has NO_ALTITUDE.
MapPoint Line(double lat, double lon, const wxString& label = wxString(),
              const wxColour& colour = Red, double alt = NO_ALTITUDE)
{
    return MapPoint(lat, lon, alt, POINT_LINE, label, colour);
}

// Builds a marked point without a height. Tests that need a marked point with an altitude call
// MapPoint directly.
MapPoint Marked(double lat, double lon, const wxString& label = wxString(),
                const wxColour& colour = Red)
{
    return MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, label, colour);
}

// Lists the geometry types in the order of the features, so one comparison fixes how many features
// were written, of which kind, and in what order.
std::vector<std::string> GeometryTypes(const JSONValue& root)
{
    std::vector<std::string> types;
    for (const auto& f : root["features"])
        types.push_back(f["geometry"]["type"]);
    return types;
}

// One expected record: type, latitude, longitude, altitude, label, colour.
struct Rec {
    // Has no default, so a record names its type, while the members after it may be left out.
    MapPointType type;
    // Latitude comes first here, while the GeoJSON texts in these tests put longitude first:
    // "coordinates":[151.2,-33.9] is expected as {-33.9, 151.2}.
    double lat = 0, lon = 0, alt = NO_ALTITUDE;
    // UTF-8 and not owned. The text pointed to must live until the comparison is done, which
    // matters when the label is built at run time instead of written as a literal.
    const char* label = "";
    // The colour that these tests expect when the file names none and the list's default colour
    // was not changed.
    const char* colour = "#FFFFFF";
};
// Short, because it closes nearly every line and point in the tables below. Its position and label
// are not compared.
const Rec B{POINT_BREAK};

// Walks the list and the expected records in step. A break is compared by type alone, other
// records by position, altitude, label, colour and altitude reference.
void ExpectRecords(const Plotbook& list, const std::vector<Rec>& expected)
{
    // A fatal failure returns from this helper, not from the calling test. It has to come before
    // the loop, which would otherwise index past the end of expected when the list is longer.
    ASSERT_EQ(list.size(), expected.size());
    size_t i = 0;
    for (const MapPoint& p : list) {
        const Rec& e = expected[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(p.type, e.type);
        if (e.type != POINT_BREAK) {
            EXPECT_DOUBLE_EQ(p.lat, e.lat);
            EXPECT_DOUBLE_EQ(p.lon, e.lon);
            EXPECT_DOUBLE_EQ(p.alt, e.alt);
            EXPECT_EQ(p.label, wxString::FromUTF8(e.label));
            EXPECT_EQ(GeoJSONColourText(p.colour), e.colour);
            // Checked for every point record, since a height read from GeoJSON is taken as one
            // above sea level.
            EXPECT_EQ(p.altRef, ALTREF_SEA_LEVEL);
        }
        ++i;
    }
}

// Loads text written to a temporary file; returns the result, the list and the log.
bool LoadString(Plotbook& list, const std::string& text, LogCapture& log, bool append = false)
{
    // The folder is local to the call, and the load has finished by the time it goes out of scope.
    TempDir dir;
    const wxString path = dir.Str("in.geojson");
    WriteBytes(path, text);
    // Tests call this several times with one LogCapture. Clearing just before the load leaves the
    // messages of this load alone, so they can be compared exactly.
    log.Clear();
    return list.LoadGeoJSON(path, append);
}

// Both parts are pasted in as raw JSON without a check, which lets a test build a feature with a
// broken geometry or odd properties.
std::string Feature(const std::string& geometry, const std::string& properties = "{}")
{
    return "{\"type\":\"Feature\",\"properties\":" + properties + ",\"geometry\":" + geometry + "}";
}

// Puts a comma before each element except the first. The elements are raw text too, so
// Collection({"5"}) gives a number where a feature belongs, and Collection({}) an empty array.
std::string Collection(const std::vector<std::string>& features)
{
    std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t i = 0; i < features.size(); ++i)
        text += (i ? "," : "") + features[i];
    return text + "]}";
}

} // namespace

// ---------------------------------------------------------------- writer

TEST(GeoJsonWrite, MeridianLineIsDensifiedAlongTheGeodesicWithoutMadeUpHeights)
{
    // A single unlabelled segment from latitude 0 to 10 along longitude 0. No label means no Point
    // feature, so one MultiLineString is the whole file.
    Plotbook list;
    list.push_back(Line(0, 0));
    list.push_back(Line(10, 0));
    TempDir dir;
    const JSONValue root = SaveAndParse(list, dir.Str("meridian.geojson"));
    ASSERT_EQ(GeometryTypes(root), std::vector<std::string>{"MultiLineString"});
    const JSONValue& line = root["features"][0]["geometry"]["coordinates"][0];
    // Ten steps of about one degree make eleven positions with both ends.
    ASSERT_EQ(line.size(), 11u);
    // Reference: GeographicLib's geodesic, equal steps of distance.
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    // Receive the distance in metres and the azimuths at the two ends. Only the first azimuth is
    // needed to walk the same line again.
    double s12, azi1, azi2;
    wgs84.Inverse(0, 0, 10, 0, s12, azi1, azi2);
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        double lat, lon;
        // Goes i tenths of the distance from the start. On the ellipsoid equal distances are not
        // exactly equal steps of latitude, so the test cannot simply expect latitude i.
        wgs84.Direct(0, 0, azi1, s12 * i / 10, lat, lon);
        // Two numbers per position: neither end has a height, so none may appear between them.
        ASSERT_EQ(line[i].size(), 2u) << line[i].dump();
        // Index 0 is the longitude and index 1 the latitude. The tolerance of 1e-8 degree is about
        // a millimetre on the ground.
        EXPECT_NEAR(line[i][0].get<double>(), lon, 1e-8);
        EXPECT_NEAR(line[i][1].get<double>(), lat, 1e-8);
    }
    // The two ends are compared exactly, since they are the list's own vertices and not computed
    // positions.
    EXPECT_EQ(line[0], JSONValue::array({0, 0}));
    EXPECT_EQ(line[10], JSONValue::array({0, 10}));
}

TEST(GeoJsonWrite, DensifiedHeightsAreInterpolatedWhenBothEndsHaveOne)
{
    // Three segments of 4 degrees: one level, one climbing, and one towards a vertex without a
    // height.
    Plotbook list;
    list.push_back(Line(-30, 150, "", Red, 1000));
    list.push_back(Line(-30, 154, "", Red, 1000));
    list.push_back(Line(-30, 158, "", Red, 1800));
    list.push_back(Line(-30, 162));  // no height: the steps to it carry none
    TempDir dir;
    const JSONValue root = SaveAndParse(list, dir.Str("heights.geojson"));
    const JSONValue& line = root["features"][0]["geometry"]["coordinates"][0];
    // Four vertices and three positions inside each of the three segments: 4 + 3 * 3 = 13.
    ASSERT_EQ(line.size(), 13u);
    // From 1000 to 1800 in four equal steps adds 200 each time, which gives 1200, 1400 and 1600
    // between the vertices at index 4 and index 8.
    const double expected[] = {1000, 1000, 1000, 1000, 1000, 1200, 1400, 1600, 1800};
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(line[i].size(), 3u) << i;
        EXPECT_NEAR(line[i][2].get<double>(), expected[i], 1e-6) << i;
    }
    // Index 8 is the last vertex with a height. The three positions after it and the end vertex
    // must hold two numbers, because a height cannot be interpolated with one end unknown.
    for (int i = 9; i < 13; ++i)
        EXPECT_EQ(line[i].size(), 2u) << i;
    // Intermediate longitudes follow the geodesic between the vertices.
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double s12, azi1, azi2, lat, lon;
    wgs84.Inverse(-30, 154, -30, 158, s12, azi1, azi2);
    // Index 4 is the vertex at longitude 154, so index 5 lies a quarter of the way to the next
    // vertex.
    wgs84.Direct(-30, 154, azi1, s12 / 4, lat, lon);
    EXPECT_NEAR(line[5][0].get<double>(), lon, 1e-7);
    EXPECT_NEAR(line[5][1].get<double>(), lat, 1e-7);
}

TEST(GeoJsonWrite, ShortAndAntimeridianSegmentsGetNoIntermediatePositions)
{
    // The first pair is under half a degree apart in both directions. The other two cross the 180
    // degree meridian: 179.6 to -179.6 is 0.8 degree on the ground although the numbers differ by
    // 359.2, and a plain subtraction would fill in hundreds of positions.
    const struct {
        double lat1, lon1, lat2, lon2;
    } cases[] = {{10, 20, 10.4, 20.49}, {-5, 179.6, -5, -179.6}, {0, 179.2, 0.3, -179.9}};
    for (const auto& c : cases) {
        Plotbook list;
        list.push_back(Line(c.lat1, c.lon1));
        list.push_back(Line(c.lat2, c.lon2));
        TempDir dir;
        const JSONValue root = SaveAndParse(list, dir.Str("short.geojson"));
        const JSONValue& line = root["features"][0]["geometry"]["coordinates"][0];
        // Comparing the whole array shows two things at once: nothing was inserted, and the
        // longitudes were written as given, not shifted to the other side of the meridian.
        EXPECT_EQ(line, JSONValue::array({JSONValue::array({c.lon1, c.lat1}),
                                          JSONValue::array({c.lon2, c.lat2})}));
    }
}

TEST(GeoJsonWrite, RunsOfMarkedPointsKeepTheirLinesAndTheirMarkers)
{
    // As the native reader makes a file of bare "lat,lon" lines: marked
    // points joined in one segment, ended by a break.
    Plotbook list;
    // Three marked points in a row without a break, the middle one unlabelled.
    list.push_back(Marked(-33.0, 151.0, "A"));
    list.push_back(Marked(-33.2, 151.3));
    list.push_back(Marked(-33.4, 151.1, "C"));
    list.AddBreak();
    list.push_back(Marked(-20, 140, "alone"));
    list.AddBreak();
    TempDir dir;
    const JSONValue root = SaveAndParse(list, dir.Str("marked.geojson"));
    // One line for the run of three, then one Point per marked point, 1 + 3 + 1 features. "alone"
    // has no neighbour before its breaks and so adds no line of its own.
    ASSERT_EQ(GeometryTypes(root),
              (std::vector<std::string>{"MultiLineString", "Point", "Point", "Point", "Point"}));
    EXPECT_EQ(root["features"][0]["geometry"]["coordinates"],
              JSONValue::parse("[[[151.0,-33.0],[151.3,-33.2],[151.1,-33.4]]]"));
    // Points follow in list order after the lines, so features 1 to 3 belong to the run and
    // feature 4 is the lone point.
    EXPECT_EQ(root["features"][1]["properties"]["name"], "A");
    // A point without a label still gets its marker, but the "name" member is left out instead of
    // being written empty.
    EXPECT_FALSE(root["features"][2]["properties"].contains("name"));
    EXPECT_EQ(root["features"][4]["geometry"]["coordinates"], JSONValue::parse("[140, -20]"));
}

TEST(GeoJsonWrite, LoneVertexColourChangeAndLabelledVertex)
{
    // The first vertex stands alone before a break. The four after it are joined in the list, but
    // change colour halfway.
    Plotbook list;
    list.push_back(Line(1, 1, "", Red));
    list.AddBreak();
    list.push_back(Line(2, 2, "", Red));
    list.push_back(Line(2.2, 2.2, "mid", Red));
    list.push_back(Line(2.4, 2.4, "", wxColour(0, 0, 255, 128)));
    list.push_back(Line(2.6, 2.6, "", wxColour(0, 0, 255, 128)));
    TempDir dir;
    const JSONValue root = SaveAndParse(list, dir.Str("colours.geojson"));
    // A single vertex cannot form a line and is written as a MultiPoint. The run splits in two by
    // colour, and the Point for the label "mid" comes after the lines.
    ASSERT_EQ(GeometryTypes(root),
              (std::vector<std::string>{"MultiPoint", "MultiLineString", "MultiLineString", "Point"}));
    const JSONValue& f = root["features"];
    EXPECT_EQ(f[0]["geometry"]["coordinates"], JSONValue::parse("[[1,1]]"));
    // The same colour goes out under both keys, so a program that knows just one of them still
    // finds it.
    EXPECT_EQ(f[0]["properties"], JSONValue::parse(R"({"color":"#FF0000","stroke":"#FF0000"})"));
    EXPECT_EQ(f[1]["geometry"]["coordinates"], JSONValue::parse("[[[2,2],[2.2,2.2]]]"));
    // The line's properties are repeated whole under "style".
    EXPECT_EQ(f[1]["style"], f[1]["properties"]);
    // The colour change cuts the line: nothing joins 2.2 to 2.4.
    EXPECT_EQ(f[2]["geometry"]["coordinates"], JSONValue::parse("[[[2.4,2.4],[2.6,2.6]]]"));
    // Alpha 128 is 0x80 and is appended as two more digits. Opaque colours such as the red above
    // get none.
    EXPECT_EQ(f[2]["properties"]["stroke"], "#0000FF80");
    // A label cannot sit on one vertex of a MultiLineString, so the vertex also gets a Point
    // feature. Its text goes under three names, and its colour is that of the line it belongs to.
    EXPECT_EQ(f[3]["properties"],
              JSONValue::parse(R"({"color":"#FF0000","stroke":"#FF0000","name":"mid","title":"mid","description":"mid"})"));
}

TEST(GeoJsonWrite, DistanceCircleIsOneClosedRingWithoutTheSpoke)
{
    Plotbook list;
    list.AddCircle(0, 10, 100, Green, "A", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    // The list holds three records more than the ring has positions. The checks below show that
    // these leave no second line and no centre position in the file.
    ASSERT_EQ(list.size(), 364u);
    TempDir dir;
    const JSONValue root = SaveAndParse(list, dir.Str("circle.geojson"));
    ASSERT_EQ(GeometryTypes(root), (std::vector<std::string>{"MultiLineString", "Point"}));
    const JSONValue& lines = root["features"][0]["geometry"]["coordinates"];
    // A spoke from the centre would show up here as a second line.
    ASSERT_EQ(lines.size(), 1u);
    const JSONValue& ring = lines[0];
    // 361 positions with the last equal to the first, which closes the ring.
    ASSERT_EQ(ring.size(), 361u);
    EXPECT_EQ(ring.front(), ring.back());
    // Every position lies on the circle (none at the centre), 100 km out.
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (const auto& p : ring) {
        double s12;
        // Inverse takes latitude before longitude, hence index 1 before index 0. It returns the
        // distance from the centre in metres, so 100 km is 100000, and a centre position among
        // them would give 0.
        wgs84.Inverse(0, 10, p[1].get<double>(), p[0].get<double>(), s12);
        EXPECT_NEAR(s12, 100000, 0.1) << p.dump();
    }
    const JSONValue& label = root["features"][1];
    EXPECT_EQ(label["properties"]["name"], "A");
    // The circle's label is placed where the ring ends, not at its centre.
    EXPECT_EQ(label["geometry"]["coordinates"], ring.back());
    EXPECT_EQ(label["properties"]["stroke"], "#00FF00");
}

TEST(GeoJsonWrite, HeaderAltitudesAndTheGroundWarning)
{
    // Two points measured from the ground, so that the test can tell one warning per file from one
    // per point.
    Plotbook list;
    list.push_back(MapPoint(-33.86, 151.21, 12.5, POINT_MARKED, "Home", Red, ALTREF_GROUND));
    list.push_back(MapPoint(-33.87, 151.22, 20, POINT_MARKED, "", Red, ALTREF_GROUND));
    TempDir dir;
    const wxString path = dir.Str("alt.geojson");
    LogCapture log;
    const JSONValue root =
        SaveAndParse(list, path, "//GIS map data file created by Plotbook\n//line two a/b");
    EXPECT_TRUE(list.groundAltitudeSeen);
    const auto errors = log.Texts(wxLOG_Error);
    // Exactly one message for the two points. It is logged at error level although its text begins
    // with "Warning".
    ASSERT_EQ(errors.size(), 1u) << log.Dump();
    EXPECT_TRUE(errors[0].StartsWith("Warning: GeoJSON cannot differentiate altitude"));
    EXPECT_EQ(log.Records()[0].func, "Plotbook::SaveGeoJSON");
    EXPECT_EQ(root.begin().key(), "//");
    // The "//" at the start of each header line is taken off and the lines are joined with a
    // newline. The slash inside "a/b" is part of the text and stays.
    EXPECT_EQ(root["//"], "GIS map data file created by Plotbook\nline two a/b");
    // Feature 0 is the line joining the two points, so feature 1 is the first marker. Its height
    // is written as it stands, even though it is measured from the ground.
    EXPECT_EQ(root["features"][1]["geometry"]["coordinates"], JSONValue::parse("[151.21,-33.86,12.5]"));
    // Layout: indent 3, " : ", slash not escaped.
    const std::string bytes = ReadBytes(path);
    // The layout is checked on the raw bytes because parsing throws away indentation and spacing.
    EXPECT_NE(bytes.find("\n   \"type\" : \"FeatureCollection\",\n"), std::string::npos);
    EXPECT_NE(bytes.find("line two a/b"), std::string::npos);

    // Sea-level heights bring no warning; an empty header no "//" member.
    list.front().altRef = ALTREF_SEA_LEVEL;
    list.back().altRef = ALTREF_SEA_LEVEL;
    // A new capture, so that the warning caught earlier is not counted against this second save.
    LogCapture quiet;
    const JSONValue plain = SaveAndParse(list, path);
    // The flag was true after the first save, so this also shows that a save sets it afresh for
    // the list as it is now.
    EXPECT_FALSE(list.groundAltitudeSeen);
    EXPECT_TRUE(quiet.Records().empty()) << quiet.Dump();
    EXPECT_FALSE(plain.contains("//"));
}

TEST(GeoJsonWrite, NothingToSaveAndUnwritablePaths)
{
    TempDir dir;
    // Three refusals that must differ: an empty list gives its own message, an empty path gives
    // none, and a path that cannot be written gives the save errors.
    Plotbook empty;
    {
        LogCapture log;
        empty.SaveGeoJSON(dir.Str("empty.geojson"), "");
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Found no data to save!"});
        // The check for data comes before the file is opened, so no empty file is left behind.
        EXPECT_FALSE(wxFileExists(dir.Str("empty.geojson")));
    }
    Plotbook list;
    list.push_back(Marked(1, 2));
    {
        LogCapture log;
        // There is a point to save, so the silence is due to the empty path alone.
        list.SaveGeoJSON("", "");
        EXPECT_TRUE(log.Records().empty());
    }
    {
        LogCapture log;
        list.SaveGeoJSON("/nonexistent/folder/x.geojson", "");
        const auto errors = log.Texts(wxLOG_Error);
        ASSERT_FALSE(errors.empty());
        // Other errors may be logged before this one, so the final summary is looked up from the
        // back and the message with the path is searched for anywhere.
        EXPECT_EQ(errors.back(), "Failed to save GeoJSON output file.");
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error saving to JSON file:\n/nonexistent/folder/x.geojson"));
    }
}

// ogrinfo (GDAL) and Python's json module read what the writer produces.
TEST(GeoJsonWrite, ReadByOgrinfoAndPython)
{
    // A shell that cannot find the command returns a non-zero status, and the test is then
    // skipped.
    if (std::system("ogrinfo --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo (gdal-bin) not available";
    // Covers the kinds of feature the writer makes in one file: a line with heights, a lone
    // vertex, a line through marked points, a closed ring and labelled points.
    Plotbook list;
    list.push_back(Line(-33.0, 151.0, "", Red, 100));
    list.push_back(Line(-33.2, 151.3, "", Red, 200));
    list.AddBreak();
    list.push_back(Line(5, 6, "", Blue));
    list.AddBreak();
    list.push_back(Marked(-20, 140, "m1"));
    // Quotes, a slash and a non-ASCII letter, to see that another program decodes the escapes to
    // the same text.
    list.push_back(Marked(-20.1, 140.2, wxString::FromUTF8("Z\xC3\xBCrich \"q\" a/b")));
    list.AddCircle(45, -75, 10, Green, "ring", NO_ALTITUDE, ALTREF_SEA_LEVEL);
    TempDir dir;
    // The blank in the name makes the quoting in the shell commands below necessary.
    const wxString path = dir.Str("ogr check.geojson");
    list.SaveGeoJSON(path, "//header");

    int status = -1;
    // Error output is merged in, so it is shown when a check fails. ISO WKT marks heights with a
    // "Z" after the type, which is how the list of types can tell the first line from the others.
    const std::string output =
        RunCommand("ogrinfo -ro -al -geom=ISO_WKT '" + path.utf8_string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << output;

    // Geometries in order, as WKT type and its numbers.
    std::vector<std::string> types;
    // Runs parallel to types: numbers[i] holds the coordinates of the geometry types[i].
    std::vector<std::vector<double>> numbers;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(' ');
        // Geometry lines are indented by at least two blanks. This drops blank lines and the
        // headings at the margin.
        if (start == std::string::npos || start < 2)
            continue;
        const std::string body = line.substr(start);
        const size_t paren = body.find('(');
        // Attributes are indented as well, so a line must also have a bracket and begin with
        // "MULTI" or "POINT" to count as a geometry.
        if (paren == std::string::npos || (body.compare(0, 5, "MULTI") != 0 && body.compare(0, 5, "POINT") != 0))
            continue;
        std::string type = body.substr(0, paren);
        // Removes the blank between type and bracket, so "MULTIPOINT ((6 5))" gives "MULTIPOINT",
        // while the inner blank of "MULTILINESTRING Z" stays.
        while (!type.empty() && type.back() == ' ')
            type.pop_back();
        types.push_back(type);
        std::vector<double> values;
        const char* p = body.c_str() + paren;
        // Tries to read a number at each place. If one starts there with a digit or a minus sign
        // it is stored and skipped as a whole, otherwise the scan moves on by one character.
        // "((151 -33 100,151.3" thus gives 151, -33, 100 and 151.3, with brackets and commas
        // ignored.
        while (*p) {
            char* end = nullptr;
            const double v = cnum::StrToD(p, &end);
            if (end != p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-')) {
                values.push_back(v);
                p = end;
            } else {
                ++p;
            }
        }
        numbers.push_back(values);
    }
    // Seven features: the four lines and vertices in list order, then the two marked points and
    // the label of the ring. The same seven are counted again in the Python check below.
    ASSERT_EQ(types, (std::vector<std::string>{"MULTILINESTRING Z", "MULTIPOINT", "MULTILINESTRING",
                                               "MULTILINESTRING", "POINT", "POINT", "POINT"}))
        << output;
    // Longitude, latitude and height for each vertex. The two are so close together that nothing
    // is filled in between.
    EXPECT_EQ(numbers[0], (std::vector<double>{151.0, -33.0, 100, 151.3, -33.2, 200}));
    EXPECT_EQ(numbers[1], (std::vector<double>{6, 5}));
    EXPECT_EQ(numbers[2], (std::vector<double>{140, -20, 140.2, -20.1}));
    // 361 positions of two numbers each, the same ring size as in the circle test.
    EXPECT_EQ(numbers[3].size(), 361u * 2);
    EXPECT_EQ(numbers[4], (std::vector<double>{140, -20}));
    EXPECT_NE(output.find("name (String) = Z\xC3\xBCrich \"q\" a/b"), std::string::npos) << output;

    // Python is optional here: if it is missing this part is left out and the results above still
    // count.
    if (std::system("python3 -c '' >/dev/null 2>&1") == 0) {
        // The codec utf-8-sig removes the byte-order mark, which json.load would refuse. The
        // feature count is turned into the exit status, so 0 means that the file was parsed and is
        // complete.
        const std::string py = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8-sig\")); "
                               "sys.exit(0 if len(d[\"features\"]) == 7 else 1)' '" + path.utf8_string() + "'";
        EXPECT_EQ(std::system(py.c_str()), 0);
    }
}

// ---------------------------------------------------------------- reader

TEST(GeoJsonRead, FileMadeByOgr2ogrLoadsToTheExpectedPoints)
{
    // Made with: ogr2ogr -f GeoJSON -nln all_types ogr2ogr_all_types.geojson
    //            ogr2ogr_all_types_source.geojson   (GDAL 3.6.2)
    Plotbook list;
    LogCapture log;
    ASSERT_TRUE(list.LoadGeoJSON(dataDir + "ogr2ogr_all_types.geojson", false)) << log.Dump();
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    // A successful load also sets the list's file name to the path that was read.
    EXPECT_EQ(list.fileName, dataDir + "ogr2ogr_all_types.geojson");
    const char* R = "#FF0000";
    const char* G = "#00FF00";
    const char* W = "#FFFFFF";
    // The parts of a geometry each end with a break, and the rings of a polygon become separate
    // closed lines. The label goes to the first record of a geometry and not to its later parts,
    // so "Trio" and "Islands" appear once, while both members of the collection are called
    // "Mixed".
    ExpectRecords(list, {
        {POINT_MARKED, -33.9, 151.2, 25, "Sydney", W}, B,
        {POINT_LINE, -34, 150, NO_ALTITUDE, "Track", R}, {POINT_LINE, -34.2, 150.5, NO_ALTITUDE, "", R},
        {POINT_LINE, -34.1, 151, NO_ALTITUDE, "", R}, B,
        {POINT_LINE, 10, 10, NO_ALTITUDE, "Park", G}, {POINT_LINE, 10, 20, NO_ALTITUDE, "", G},
        {POINT_LINE, 20, 20, NO_ALTITUDE, "", G}, {POINT_LINE, 20, 10, NO_ALTITUDE, "", G},
        {POINT_LINE, 10, 10, NO_ALTITUDE, "", G}, B,
        {POINT_LINE, 12, 12, NO_ALTITUDE, "", G}, {POINT_LINE, 14, 12, NO_ALTITUDE, "", G},
        {POINT_LINE, 14, 14, NO_ALTITUDE, "", G}, {POINT_LINE, 12, 14, NO_ALTITUDE, "", G},
        {POINT_LINE, 12, 12, NO_ALTITUDE, "", G}, B,
        {POINT_MARKED, 2, 1, NO_ALTITUDE, "Trio", W}, B, {POINT_MARKED, 4, 3, NO_ALTITUDE, "", W}, B,
        {POINT_MARKED, 6, 5, NO_ALTITUDE, "", W}, B,
        {POINT_LINE, 0, 0, NO_ALTITUDE, "Roads", W}, {POINT_LINE, 0.5, 0.5, NO_ALTITUDE, "", W}, B,
        {POINT_LINE, 1, 1, NO_ALTITUDE, "", W}, {POINT_LINE, 1.5, 1.5, NO_ALTITUDE, "", W},
        {POINT_LINE, 2, 2, NO_ALTITUDE, "", W}, B,
        {POINT_LINE, 30, 30, NO_ALTITUDE, "Islands", W}, {POINT_LINE, 30, 31, NO_ALTITUDE, "", W},
        {POINT_LINE, 31, 31, NO_ALTITUDE, "", W}, {POINT_LINE, 30, 30, NO_ALTITUDE, "", W}, B,
        {POINT_LINE, 40, 40, NO_ALTITUDE, "", W}, {POINT_LINE, 40, 45, NO_ALTITUDE, "", W},
        {POINT_LINE, 45, 45, NO_ALTITUDE, "", W}, {POINT_LINE, 45, 40, NO_ALTITUDE, "", W},
        {POINT_LINE, 40, 40, NO_ALTITUDE, "", W}, B,
        {POINT_LINE, 41, 41, NO_ALTITUDE, "", W}, {POINT_LINE, 42, 41, NO_ALTITUDE, "", W},
        {POINT_LINE, 42, 42, NO_ALTITUDE, "", W}, {POINT_LINE, 41, 41, NO_ALTITUDE, "", W}, B,
        {POINT_MARKED, -33.4, -70.5, NO_ALTITUDE, "Mixed", W}, B,
        {POINT_LINE, -33, -71, NO_ALTITUDE, "Mixed", W}, {POINT_LINE, -33.5, -71.5, NO_ALTITUDE, "", W}, B,
        // "name" is null: the title is taken; "stroke" is null: "color" is taken.
        {POINT_MARKED, 51.5, -0.1, NO_ALTITUDE, "Fish & Chips km/nm", "#0000FF"}, B,
    });
}

// Accepted documents, checked down to the record. A third number becomes the altitude, a third
// value that is no number is ignored, and so is a fourth number. The limits of 90 and 360 degrees
// are themselves valid. A feature with a null geometry or a collection without features loads
// successfully and adds nothing, not even a break.
TEST(GeoJsonRead, RootsAndGeometriesTable)
{
    const struct {
        const char* name;
        std::string text;
        // May be empty: success with no records is a valid outcome.
        std::vector<Rec> records;
    } cases[] = {
        {"empty collection", Collection({}), {}},
        {"null geometry", Feature("null", R"({"name":"x"})"), {}},
        {"feature at the root", Feature(R"({"type":"Point","coordinates":[151.2,-33.9]})", R"({"title":"T"})"),
         {{POINT_MARKED, -33.9, 151.2, NO_ALTITUDE, "T"}, B}},
        {"bare line string", R"({"type":"LineString","coordinates":[[1,2],[3,4,5]]})",
         {{POINT_LINE, 2, 1}, {POINT_LINE, 4, 3, 5}, B}},
        {"integer and odd altitudes",
         Collection({Feature(R"({"type":"MultiPoint","coordinates":[[151,-34],[10,20,"high"],[11,21,7,8]]})",
                             R"({"name":"M"})")}),
         {{POINT_MARKED, -34, 151, NO_ALTITUDE, "M"}, B, {POINT_MARKED, 20, 10}, B,
          {POINT_MARKED, 21, 11, 7}, B}},
        {"nested collections share the label",
         Feature(R"({"type":"GeometryCollection","geometries":[{"type":"GeometryCollection","geometries":[
                   {"type":"Point","coordinates":[1,1]},{"type":"Point","coordinates":[2,2]}]}]})",
                 R"({"name":"N","stroke":"#F00"})"),
         {{POINT_MARKED, 1, 1, NO_ALTITUDE, "N", "#FF0000"}, B, {POINT_MARKED, 2, 2, NO_ALTITUDE, "N", "#FF0000"}, B}},
        {"empty parts are skipped",
         Feature(R"({"type":"MultiLineString","coordinates":[[],[[1,1],[2,2]],[]]})", R"({"name":"E"})"),
         {{POINT_LINE, 1, 1}, {POINT_LINE, 2, 2}, B}},
        {"limits accepted", Feature(R"({"type":"LineString","coordinates":[[-360,-90],[360,90]]})"),
         {{POINT_LINE, -90, -360}, {POINT_LINE, 90, 360}, B}},
        {"foreign members ignored",
         R"({"type":"FeatureCollection","//":"header","crs":{},"features":[{"type":"Feature","style":{"stroke":"#00FF00"},"properties":null,"geometry":{"type":"Point","coordinates":[0,0]}}]})",
         {{POINT_MARKED, 0, 0}, B}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plotbook list;
        LogCapture log;
        EXPECT_TRUE(LoadString(list, c.text, log)) << log.Dump();
        // Accepting a document also means accepting it silently, so a stray warning fails the row.
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
        ExpectRecords(list, c.records);
    }
}

TEST(GeoJsonRead, InvalidDocumentsGiveTheirMessage)
{
    // A valid geometry, used below where a feature is expected and the other way round.
    const std::string point = R"({"type":"Point","coordinates":[1,2]})";
    const struct {
        std::string text;
        // The method expected to report the fault, which fixes the level at which it is found: the
        // root, a feature, a geometry or its coordinates.
        const char* func;
        // Names the shape being read at the time, not necessarily the type in the file: a polygon
        // whose second ring is {} is read as a set of lines and is reported as MultiLineString.
        // Range errors also quote the offending position.
        const char* message;
    } cases[] = {
        {"[1,2]", "Plotbook::LoadGeoJSON", "Invalid JSON file."},
        {R"({"features":[]})", "Plotbook::LoadGeoJSON", "Invalid GeoJSON file: GeoJSON object missing \"type\" member."},
        {R"({"type":"point","coordinates":[1,2]})", "Plotbook::LoadGeoJSON", "Invalid GeoJSON file: GeoJSON object has invalid type.\npoint\n"},
        {R"({"type":"FeatureCollection"})", "Plotbook::LoadGeoJSON", "Invalid GeoJSON file: FeatureCollection object missing \"features\" member."},
        {R"({"type":"FeatureCollection","features":{}})", "Plotbook::LoadGeoJSON", "Invalid GeoJSON file: \"features\" member is not array."},
        {Collection({"5"}), "Plotbook::LoadFeature", "Invalid JSON file."},
        {Collection({R"({"geometry":null})"}), "Plotbook::LoadFeature", "Invalid GeoJSON file: GeoJSON object missing \"type\" member."},
        {Collection({point}), "Plotbook::LoadFeature", "Invalid GeoJSON file: Expected a feature object not Point."},
        {Collection({R"({"type":"Feature"})"}), "Plotbook::LoadFeature", "Invalid GeoJSON file: Feature object missing \"geometry\" member."},
        {Feature("[]"), "Plotbook::LoadGeometry", "Invalid JSON file."},
        {Feature(R"({"coordinates":[1,2]})"), "Plotbook::LoadGeometry", "Invalid GeoJSON file: GeoJSON object missing \"type\" member."},
        {Feature(Feature(point)), "Plotbook::LoadGeometry", "Invalid GeoJSON file: Geometry object has invalid type.\nFeature\n"},
        {Feature(R"({"type":"FeatureCollection","features":[]})"), "Plotbook::LoadGeometry", "Invalid GeoJSON file: Geometry object has invalid type.\nFeatureCollection\n"},
        {Feature(R"({"type":"GeometryCollection"})"), "Plotbook::LoadGeometry", "Invalid GeoJSON file: GeometryCollection object missing \"geometries\" member."},
        {Feature(R"({"type":"GeometryCollection","geometries":5})"), "Plotbook::LoadGeometry", "Invalid GeoJSON file: \"geometries\" member is not array."},
        {Feature(R"({"type":"Point"})"), "Plotbook::LoadGeometry", "Invalid GeoJSON file: Geometry object missing \"coordinates\" member."},
        {Feature(R"({"type":"Polygon","coordinates":"x"})"), "Plotbook::LoadGeometry", "Invalid GeoJSON file: Polygon \"coordinates\" member is not array."},
        {Feature(R"({"type":"Point","coordinates":[1]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid Point coordinates format."},
        {Feature(R"({"type":"Point","coordinates":["151.2",-33.9]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid Point coordinates format."},
        {Feature(R"({"type":"Point","coordinates":[151.2,null]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid Point coordinates format."},
        {Feature(R"({"type":"MultiPoint","coordinates":[5]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid MultiPoint coordinates format."},
        {Feature(R"({"type":"LineString","coordinates":[[1,1],"x"]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid LineString coordinates format."},
        {Feature(R"({"type":"MultiLineString","coordinates":[1]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid MultiLineString coordinates format."},
        {Feature(R"({"type":"Polygon","coordinates":[[[1,1],[2,2]],{}]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid MultiLineString coordinates format."},
        {Feature(R"({"type":"MultiPolygon","coordinates":[[[[1,1]]],[5]]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: invalid MultiLineString coordinates format."},
        // Out of range as the native reader sees it.
        {Feature(R"({"type":"Point","coordinates":[10,95]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: Latitude or Longitude value out of range.\n[10,95]"},
        {Feature(R"({"type":"Point","coordinates":[-400,0]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: Latitude or Longitude value out of range.\n[-400,0]"},
        {Feature(R"({"type":"LineString","coordinates":[[0,0],[361,0]]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: Latitude or Longitude value out of range.\n[361,0]"},
        {Feature(R"({"type":"Point","coordinates":[0,-90.5]})"), "Plotbook::LoadCoordinates", "Invalid GeoJSON file: Latitude or Longitude value out of range.\n[0,-90.5]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Plotbook list;
        LogCapture log;
        // Each faulty document must give exactly one error and leave the list empty.
        EXPECT_FALSE(LoadString(list, c.text, log));
        // Has to stop the test if nothing was logged, because the lines below read the first
        // record.
        ASSERT_EQ(log.Records().size(), 1u) << log.Dump();
        EXPECT_EQ(log.Records()[0].level, wxLOG_Error);
        EXPECT_EQ(log.Records()[0].text, c.message);
        EXPECT_EQ(log.Records()[0].func, c.func);
        EXPECT_TRUE(list.empty());
    }
}

TEST(GeoJsonRead, SyntaxErrorsAndMissingFiles)
{
    // Shared by the three loads, so the last one can show that a failure keeps what was read
    // before.
    Plotbook list;
    LogCapture log;
    // The features array is left open at the end of the text.
    EXPECT_FALSE(LoadString(list, "{\"type\": \"FeatureCollection\", \"features\": [", log));
    // The parser may describe the fault first, so the closing summary is taken from the back.
    EXPECT_EQ(log.Texts(wxLOG_Error).back(), "ERROR: the JSON document is not well-formed");
    // Comments, a byte-order mark and capitalised literals are fine.
    EXPECT_TRUE(LoadString(list,
                           "\xEF\xBB\xBF/* made by hand */\n" +
                               Collection({Feature(R"({"type":"Point","coordinates":[1,2]})",
                                                   R"({"visible": TRUE, "name": "c"})")}),
                           log))
        << log.Dump();
    // One point and its break, the records that the missing file below must leave in place.
    EXPECT_EQ(list.size(), 2u);
    LogCapture missing;
    EXPECT_FALSE(list.LoadGeoJSON("/nonexistent/folder/x.geojson", false));
    EXPECT_FALSE(missing.Records().empty());
    EXPECT_EQ(list.size(), 2u);
}

TEST(GeoJsonRead, FailedLoadLeavesTheEarlierListAsItWas)
{
    // The first feature is good and the second has latitude 95, so the load fails after records
    // have already been read. That is the case in which a partly filled list could leak out.
    const std::string bad = Collection({Feature(R"({"type":"LineString","coordinates":[[1,1],[2,2]]})"),
                                        Feature(R"({"type":"Point","coordinates":[1,95]})")});
    // Replacing must be as careful as appending: the old records may be dropped only once the new
    // file has been read to the end.
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append);
        Plotbook list;
        list.push_back(Marked(5, 5, "keep"));
        list.push_back(Marked(6, 6));
        list.fileName = "earlier.plotbook";
        LogCapture log;
        EXPECT_FALSE(LoadString(list, bad, log, append));
        // Comes before front(), which needs a list that is not empty.
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list.front().label, "keep");
        // The name must go on describing the records in the list, so a failed load may not change
        // it.
        EXPECT_EQ(list.fileName, "earlier.plotbook");
    }
    // A good append adds after a break.
    Plotbook list;
    // Stands without a break after it. The load has to add one, or the new point would join this
    // one as part of the same line.
    list.push_back(Marked(5, 5));
    LogCapture log;
    ASSERT_TRUE(LoadString(list, Feature(R"({"type":"Point","coordinates":[1,2]})"), log, true));
    ExpectRecords(list, {{POINT_MARKED, 5, 5, NO_ALTITUDE, "", "#FF0000"}, B, {POINT_MARKED, 2, 1}, B});
    // Replacing clears the earlier records.
    ASSERT_TRUE(LoadString(list, Feature(R"({"type":"Point","coordinates":[3,4]})"), log, false));
    // With append false the three kinds of earlier content, old point, break and appended point,
    // are gone.
    ExpectRecords(list, {{POINT_MARKED, 4, 3}, B});
}

TEST(GeoJsonRead, CollectionNestingIsCapped)
{
    // Wraps one point in the given number of collections by writing the openings, the point and as
    // many closings.
    auto nested = [](int depth) {
        const std::string open = R"({"type":"GeometryCollection","geometries":[)";
        std::string g;
        // One opening and the two characters "]}" for each level, plus 64 for the point, so the
        // text of 100000 levels is built without growing the string again and again.
        g.reserve(depth * (open.size() + 2) + 64);
        for (int i = 0; i < depth; ++i)
            g += open;
        g += R"({"type":"Point","coordinates":[1,2]})";
        for (int i = 0; i < depth; ++i)
            g += "]}";
        return Feature(g);
    };
    Plotbook list;
    LogCapture log;
    // The limit itself is still accepted, which together with the next case pins the boundary to a
    // single level.
    EXPECT_TRUE(LoadString(list, nested(GEOJSON_MAX_COLLECTION_DEPTH), log)) << log.Dump();
    ExpectRecords(list, {{POINT_MARKED, 2, 1}, B});
    // One level too many tests the limit. 100000 levels test that the reader stops at it: one that
    // recursed to the bottom first could run out of stack before it had anything to report.
    for (const int depth : {GEOJSON_MAX_COLLECTION_DEPTH + 1, 100000}) {
        EXPECT_FALSE(LoadString(list, nested(depth), log));
        // The text contains the number, so changing the constant from 32 means changing this line
        // too. The dump is cut to 500 characters to keep a failure readable.
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<wxString>{"Invalid GeoJSON file: GeometryCollection nested more than 32 levels deep."})
            << log.Dump().substr(0, 500);
    }
    // Still the two records of the accepted load, so both refusals left the list alone.
    EXPECT_EQ(list.size(), 2u);
}

// "stroke" decides when it holds something, and "color" is used when "stroke" is absent, null or
// empty. A stroke that is present but cannot be read, such as "seaweed", gives no colour at all,
// even with a good "color" beside it.
TEST(GeoJsonRead, FeatureColours)
{
    const struct {
        const char* properties;
        const char* colour;  // empty: invalid
    } cases[] = {
        {R"({"stroke":"#ff0000","color":"#00ff00"})", "#FF0000"},
        {R"({"stroke":"seaweed","color":"#00ff00"})", ""},
        {R"({"stroke":"#FF000080"})", "#FF000080"},
        {R"({"stroke":"#0f0"})", "#00FF00"},
        {R"x({"color":"rgb(0, 0, 255)"})x", "#0000FF"},
        {R"x({"color":"RGBA(0,0,255,0.5)"})x", "#0000FF80"},
        {R"({"color":"blue"})", "#0000FF"},
        {R"({"stroke":null,"color":"#00ff00"})", "#00FF00"},
        {R"({"stroke":"","color":"#00ff00"})", "#00FF00"},
        {R"({"stroke":5})", ""},
        {R"({})", ""},
        {R"(null)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        // The function is called directly on a parsed feature, without a file or a geometry, so
        // just the choice of colour is tested.
        const JSONValue feature = {{"type", "Feature"}, {"properties", JSONValue::parse(c.properties)}};
        const PackedColour colour = GetFeatureColour(feature);
        // An empty expected text stands for no colour. It is tested apart because there is then no
        // value to format.
        if (*c.colour == 0)
            EXPECT_FALSE(colour.IsOk());
        else
            EXPECT_EQ(GeoJSONColourText(colour), c.colour);
    }
    EXPECT_FALSE(GetFeatureColour(JSONValue::object()).IsOk());
    // An unusable stroke falls back to the list's default colour, not to "color".
    Plotbook list;
    // Set before the load, since points without a usable colour take it as they are read. The
    // values 1, 2 and 3 become "#010203", which differs from both colours in the file.
    list.defaultColour = wxColour(1, 2, 3);
    LogCapture log;
    ASSERT_TRUE(LoadString(list, Feature(R"({"type":"Point","coordinates":[1,2]})",
                                         R"({"stroke":"seaweed","color":"#00ff00"})"), log));
    EXPECT_EQ(GeoJSONColourText(list.front().colour), "#010203");
}

// The feature's own members come before its properties, and name before title before description.
// Empty, null, array and object values are passed over, and a number is written out as text. Tags
// are removed before entities are decoded, so "&lt;b&gt;" ends as a visible "<b>". Decoding
// happens once: "&amp;lt;" becomes "&lt;" and no more. The label stops at the first newline.
TEST(GeoJsonRead, FeatureLabels)
{
    const struct {
        // The member at fault or in use differs from row to row, so the feature itself serves as
        // the trace text.
        const char* feature;
        const char* label;
    } cases[] = {
        {R"({"name":"Own","properties":{"name":"Prop"}})", "Own"},
        {R"({"properties":{"description":"D","title":"T"}})", "T"},
        {R"({"name":"","title":"","properties":{"description":"D"}})", "D"},
        {R"({"properties":{"name":null,"title":"T"}})", "T"},
        {R"({"properties":{"name":[1,2],"title":{"a":1},"description":"D"}})", "D"},
        {R"({"properties":{"name":42}})", "42"},
        {R"({"properties":{"name":"km/nm"}})", "km/nm"},
        {R"({"properties":{"name":"a<b"}})", "a<b"},
        {R"({"properties":{"name":"1 < 2 and 3 > 2"}})", "1 < 2 and 3 > 2"},
        {R"({"properties":{"name":"x<y && y>z"}})", "x<y && y>z"},
        {R"({"properties":{"name":"<b>Bold</b> text"}})", "Bold text"},
        {R"({"properties":{"name":"<a href=\"http://x/y?a=1&b=2\" target=_blank>Link</a><br/>!"}})", "Link!"},
        {R"({"properties":{"name":"A<!-- note -->B"}})", "AB"},
        {R"({"properties":{"title":"Fish &amp;lt; Chips"}})", "Fish &lt; Chips"},
        {R"({"properties":{"name":"&lt;b&gt;kept&lt;/b&gt;"}})", "<b>kept</b>"},
        {R"({"properties":{"name":"AT&T &bogus; &#233;&#x41;&nbsp;&quot;q&quot; &#0; &#xD800;"}})",
         "AT&T &bogus; \xC3\xA9" "A \"q\" &#0; &#xD800;"},
        {R"({"properties":{"name":"Line one\nLine two"}})", "Line one"},
        {R"({"properties":{"name":"Line one/nLine two"}})", "Line one/nLine two"},
        {R"({"properties":{}})", ""},
        {R"({})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // Expected labels are UTF-8 bytes and have to be converted, as the table contains a
        // non-ASCII letter and a non-breaking blank's plain replacement.
        EXPECT_EQ(GetFeatureLabel(JSONValue::parse(c.feature)), wxString::FromUTF8(c.label));
    }
}

TEST(GeoJsonRead, TypeIndex)
{
    // The order is part of the test: a name's place in this array must be the index returned, so
    // reordering the reader's own table fails here.
    const char* names[] = {"Point", "MultiPoint", "LineString", "MultiLineString", "Polygon",
                           "MultiPolygon", "GeometryCollection", "Feature", "FeatureCollection"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Plotbook::GeoJSONTypeIndex(names[i]), i);
    // Names match in full and with their case. A different case, an empty text and a trailing
    // blank each give -1.
    EXPECT_EQ(Plotbook::GeoJSONTypeIndex("point"), -1);
    EXPECT_EQ(Plotbook::GeoJSONTypeIndex(""), -1);
    EXPECT_EQ(Plotbook::GeoJSONTypeIndex("Point "), -1);
}

// ---------------------------------------------------------------- round trip

TEST(GeoJsonRoundTrip, WrittenListReadsBack)
{
    // A list does not come back record for record: these five records, two breaks included, return
    // as seven. The labelled vertex "start" comes back as an unlabelled line vertex plus a marked
    // point carrying the label.
    Plotbook list;
    list.push_back(Line(-33.0, 151.0, "start", Red, 100));
    list.push_back(Line(-33.2, 151.3, "", Red, 200));
    list.AddBreak();
    // An ampersand and a non-ASCII letter, to show that the reader's entity decoding leaves plain
    // text as it was written.
    list.push_back(Marked(-20, 140, wxString::FromUTF8("Z\xC3\xBCrich & Co"), Blue));
    list.AddBreak();
    TempDir dir;
    const wxString path = dir.Str("round.geojson");
    list.SaveGeoJSON(path, "//header");
    Plotbook back;
    LogCapture log;
    ASSERT_TRUE(back.LoadGeoJSON(path, false)) << log.Dump();
    // Line feature, then the point features of the labelled vertex and the
    // marked point.
    ExpectRecords(back, {
        {POINT_LINE, -33.0, 151.0, 100, "", "#FF0000"}, {POINT_LINE, -33.2, 151.3, 200, "", "#FF0000"}, B,
        {POINT_MARKED, -33.0, 151.0, 100, "start", "#FF0000"}, B,
        {POINT_MARKED, -20, 140, NO_ALTITUDE, "Z\xC3\xBCrich & Co", "#0000FF"}, B,
    });
}

// ---------------------------------------------------------------- dispatch

TEST(GeoJsonDispatch, JsonAndGeojsonExtensionsUseTheGeoJsonFormat)
{
    Plotbook list;
    list.push_back(Marked(-33.86, 151.21, "Home"));
    list.AddBreak();
    TempDir dir;
    for (const char* name : {"a.json", "b.geojson"}) {
        SCOPED_TRACE(name);
        const wxString path = dir.Str(name);
        // No format is passed, so the choice follows from the extension in the path.
        list.SaveData(path, "//header");
        const std::string bytes = ReadBytes(path);
        // Guards the substr(3) that skips the byte-order mark.
        ASSERT_GT(bytes.size(), 3u);
        const JSONValue root = JSONValue::parse(bytes.substr(3));
        EXPECT_EQ(root["type"], "FeatureCollection");
        Plotbook back;
        LogCapture log;
        // The load goes through the same dispatch as the save, so a mismatch between the two
        // tables of extensions would show up here.
        ASSERT_TRUE(back.LoadData(path, false)) << log.Dump();
        ExpectRecords(back, {{POINT_MARKED, -33.86, 151.21, NO_ALTITUDE, "Home", "#FF0000"}, B});
    }
    // The comparison is case-sensitive: ".JSON" is native text.
    const wxString upper = dir.Str("c.JSON");
    // Saved from the same list as before, so only the letter case of the extension can explain the
    // different format.
    list.SaveData(upper, "");
    EXPECT_EQ(ReadBytes(upper).find("FeatureCollection"), std::string::npos);
    // The native text puts latitude first and gives six decimals, which tells it apart from
    // GeoJSON.
    EXPECT_NE(ReadBytes(upper).find("-33.860000,151.210000"), std::string::npos);
}

// ---------------------------------------------------------------- reading while parsing

namespace {

// What one reader did with one document: whether it succeeded, what it logged and what it read.
// Two of these are compared to hold the streaming reader to the tree reader.
struct Outcome {
    bool loaded = false;
    // A copy of the records, because the capture itself ends with the function that did the
    // reading.
    std::vector<CapturedLog> log;
    Plotbook list;
};

// Compares the result, then the messages, then the records. want comes from the tree reader and
// decides whether the lists are looked at.
void ExpectSameOutcome(const Outcome& got, const Outcome& want)
{
    EXPECT_EQ(got.loaded, want.loaded);
    // Ends the helper on different counts, since the loop below indexes both logs with the same
    // number.
    ASSERT_EQ(got.log.size(), want.log.size());
    for (size_t i = 0; i < got.log.size(); ++i) {
        EXPECT_EQ(got.log[i].level, want.log[i].level);
        EXPECT_EQ(got.log[i].text, want.log[i].text);
        // The reporting function's name has to match too, so both readers must find a fault at the
        // same level of the document.
        EXPECT_EQ(got.log[i].func, want.log[i].func);
    }
    // After a failure the lists may hold a different amount of partial reading, so they are not
    // compared.
    if (!want.loaded)
        return;
    // Needed before the loop, which tests just one of its two iterators for the end.
    ASSERT_EQ(got.list.size(), want.list.size());
    size_t i = 0;
    for (auto a = got.list.begin(), b = want.list.begin(); a != got.list.end(); ++a, ++b, ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(a->type, b->type);
        // Exact equality, with no tolerance: both readers start from the same digits and must
        // arrive at the same double.
        EXPECT_EQ(a->lat, b->lat);
        EXPECT_EQ(a->lon, b->lon);
        EXPECT_EQ(a->alt, b->alt);
        EXPECT_EQ(a->label, b->label);
        // Whether a colour is set is compared first. Formatting is limited to the case where both
        // have one.
        EXPECT_EQ(a->colour.IsOk(), b->colour.IsOk());
        if (a->colour.IsOk() && b->colour.IsOk()) {
            EXPECT_EQ(GeoJSONColourText(a->colour), GeoJSONColourText(b->colour));
        }
    }
}

// The reader as the program runs it, on a file.
Outcome ReadStreaming(const std::string& text)
{
    Outcome out;
    LogCapture log;
    // The same unusual default as in ReadTree, so a record that falls back to it can be told from
    // one coloured by the file.
    out.list.defaultColour = wxColour(1, 2, 3);
    out.loaded = LoadString(out.list, text, log);
    out.log = log.Records();
    return out;
}

// The tree reader over the whole parsed document: the reference.
Outcome ReadTree(const std::string& text)
{
    // Parses the document into a tree first and then reads the points from it, so the order of the
    // members in the text plays no part in the reading.
    Outcome out;
    LogCapture log;
    Plotbook read;
    read.defaultColour = wxColour(1, 2, 3);
    // The stream reads straight from the text's memory without a copy, so text has to outlive it,
    // which it does as the caller's string.
    wxMemoryInputStream stream(text.data(), text.size());
    JSONValue root;
    // The tree is read only if the parse succeeded; otherwise the parser's own messages are the
    // outcome.
    out.loaded = wxJSONFile::LoadFromFile(stream, root) && ReadGeoJSONTree(root, read);
    // Moves the records over instead of copying them.
    out.list.splice(out.list.end(), read);
    out.log = log.Records();
    return out;
}

// The document with the members of its objects reversed at the chosen
// depths (bit d of depths: depth d), so that "type", "properties" and the
// like come after the coordinates or geometries they describe.
JSONValue Reordered(const JSONValue& value, unsigned depths, int depth = 0)
{
    // An array keeps its order, because the order of features and positions has a meaning. It
    // still counts as a level: in a collection the document is depth 0, the features array 1 and
    // each feature 2.
    if (value.is_array()) {
        JSONValue out = JSONValue::array();
        for (const auto& e : value)
            out.push_back(Reordered(e, depths, depth + 1));
        return out;
    }
    // Numbers, strings, booleans and null have no members to reorder and end the recursion.
    if (!value.is_object())
        return value;
    // The members are collected in a vector first, since an object offers no way to reverse it in
    // place. Their values have already been reordered on the way.
    std::vector<std::pair<std::string, JSONValue>> members;
    for (auto it = value.begin(); it != value.end(); ++it)
        members.emplace_back(it.key(), Reordered(it.value(), depths, depth + 1));
    // Shifting a 32-bit value by 32 or more is undefined, so levels below 31 share the last bit. A
    // mask of ~0u therefore reverses the objects at every depth.
    if (depths & (1u << std::min(depth, 31)))
        std::reverse(members.begin(), members.end());
    JSONValue out = JSONValue::object();
    // Relies on JSONValue keeping its members in the order of insertion; with sorted names the
    // reversal would be lost and the test would compare the same text again.
    for (auto& m : members)
        out[m.first] = std::move(m.second);
    return out;
}

// Documents that parse as JSON, good and bad as GeoJSON.
std::vector<std::string> ReaderDocuments()
{
    // A correct geometry to put beside the faulty ones, so that several failures come after
    // something has been read.
    const std::string point = R"({"type":"Point","coordinates":[1,2]})";
    // The documents need no expected results, since the tree reader supplies them. Adding a case
    // means adding its text, provided that it is well-formed JSON, as the test parses it before
    // use.
    std::vector<std::string> docs = {
        Collection({}),
        Collection({Feature("null", R"({"name":"x"})"), Feature(point, R"({"name":"after null"})")}),
        Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4,5],[5,6,"x"],[7,8,9,10]]})",
                R"({"stroke":"#00ff00","name":"L"})"),
        Feature(R"({"type":"MultiPoint","coordinates":[[],[1,1],[2,2,7]]})", R"({"title":"first is empty"})"),
        Feature(R"({"type":"MultiLineString","coordinates":[[[1,1],[2,2]],[],[[3,3]],[[4,4],[5,5]]]})",
                R"({"description":"<b>M</b> &amp; L"})"),
        Feature(R"({"type":"Polygon","coordinates":[[[0,0],[0,1],[1,1],[0,0]],[[0.2,0.2],[0.3,0.3],[0.2,0.2]]]})",
                R"x({"color":"rgb(10,20,30)"})x"),
        Feature(R"({"type":"MultiPolygon","coordinates":[[[[0,0],[0,1],[1,0],[0,0]]],[],[[[5,5],[5,6],[6,5],[5,5]]]]})",
                R"({"name":"MP"})"),
        // Colours and labels at every level of nested collections.
        Feature(R"({"type":"GeometryCollection","properties":{"stroke":"#0000ff"},"geometries":[
                   {"type":"Point","coordinates":[1,1],"name":"own"},
                   {"type":"GeometryCollection","name":"inner","geometries":[
                      {"type":"LineString","coordinates":[[2,2],[3,3]],"properties":{"color":"#ff0000"}},
                      {"type":"MultiPoint","coordinates":[[4,4],[5,5]]}]},
                   {"type":"GeometryCollection","geometries":[]},
                   {"type":"Point","coordinates":[6,6],"properties":{"stroke":"seaweed"}}]})",
                R"({"name":"outer","stroke":"#00ff00"})"),
        // Foreign members, odd properties, members repeated (the later wins).
        R"({"type":"FeatureCollection","bbox":[0,0,1,1],"crs":{"type":"name","properties":{"name":"x"}},
            "features":[{"type":"Feature","id":7,"properties":null,"geometry":{"type":"Point","coordinates":[3,4],
            "bbox":[[1,2]]}},{"type":"Feature","properties":[1,2],"geometry":{"type":"Point","coordinates":[5,6]}},
            {"type":"Feature","name":{"a":1},"title":["t"],"properties":{"name":"p","name":"q","stroke":"#ff0000",
            "extra":{"stroke":"#00ff00"}},"geometry":{"type":"Point","coordinates":[7,8]}}]})",
        R"({"type":"Point","coordinates":[1,2],"coordinates":[3,4]})",
        R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,95]},"geometry":{"type":"Point","coordinates":[1,2]}})",
        R"({"type":"FeatureCollection","features":[5],"features":[)" + Feature(point) + "]}",
        R"({"type":"Point","type":"Point","coordinates":[1,2]})",
        R"({"type":"LineString","coordinates":[[1,2],[3,4]],"properties":{"stroke":"#123456"},"name":"bare"})",
        R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]}],"title":"root"})",
        // Failures, for the message and where it was found.
        "[" + point + "]",
        R"({"features":[]})",
        R"({"type":5})",
        R"({"type":["Point"],"coordinates":[1,2]})",
        R"({"type":"FeatureCollection","features":{}})",
        Collection({Feature(point), "[1]"}),
        Collection({Feature(point), R"({"geometry":null,"properties":{}})"}),
        Collection({Feature(point), R"({"type":"feature","geometry":null})"}),
        Collection({Feature(point), R"({"type":"Feature"})"}),
        Collection({Feature(R"({"type":"Point","coordinates":[1]})"), Feature(R"({"type":"Pt"})")}),
        Feature("[]"),
        Feature(R"({"coordinates":[[1,2]]})"),
        Feature(R"({"type":"Circle","coordinates":[[1,2]]})"),
        Feature(R"({"type":"GeometryCollection","geometries":[5,{"type":"X"}]})"),
        Feature(R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},{"type":"X"}]})"),
        Feature(R"({"type":"GeometryCollection"})"),
        Feature(R"({"type":"GeometryCollection","geometries":null})"),
        Feature(R"({"type":"MultiPoint"})"),
        Feature(R"({"type":"MultiPoint","coordinates":{"a":[1,2]}})"),
        Feature(R"({"type":"MultiPoint","coordinates":[[1,2],[3],[4,5]]})"),
        Feature(R"({"type":"MultiPoint","coordinates":[[1,2],{"x":[3]},[4,5]]})"),
        Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4],7]})"),
        Feature(R"({"type":"MultiLineString","coordinates":[[[1,2]],[[3,4],[3,"4"]]]})"),
        Feature(R"({"type":"MultiPolygon","coordinates":[[[[1,2]]],[[[3,4]],[5]]]})"),
        Feature(R"({"type":"Point","coordinates":[10,95,{"a":[1,2.5]},null]})"),
        Feature(R"({"type":"Point","coordinates":[-360.0000001,0]})"),
    };
    // The fixture written by another program.
    docs.push_back(ReadBytes(dataDir + "ogr2ogr_all_types.geojson"));
    // The fixture is compared in every member order along with the texts above.
    return docs;
}

} // namespace

TEST(GeoJsonStreaming, AgreesWithTheTreeReaderWhateverTheMemberOrder)
{
    // Depth sets: as written, every object reversed, features only (depth 2
    // in a collection: properties after geometry), geometries only.
    const unsigned orders[] = {0u, ~0u, 1u << 2, (1u << 1) | (1u << 4) | (1u << 6)};
    for (const std::string& doc : ReaderDocuments()) {
        // Parsed once and written out anew for each order, so both readers are given identical
        // text.
        const JSONValue parsed = JSONValue::parse(doc);
        for (const unsigned depths : orders) {
            const std::string text = Reordered(parsed, depths).dump();
            // Cut to 400 characters because the fixture would otherwise flood the failure message.
            SCOPED_TRACE(text.substr(0, 400));
            ExpectSameOutcome(ReadStreaming(text), ReadTree(text));
        }
    }
}

TEST(GeoJsonStreaming, PropertiesBeforeOrAfterTheGeometryGiveTheSameRecords)
{
    // The point has a stroke of its own and the line has none, so the feature's colour must reach
    // the one without replacing the other's.
    const std::string geometry =
        R"({"type":"GeometryCollection","geometries":[{"type":"LineString","coordinates":[[1,2],[3,4]]},
            {"type":"Point","coordinates":[5,6],"properties":{"stroke":"#0000ff"}}]})";
    const std::string properties = R"({"name":"Route","stroke":"#ff0000"})";
    // The label goes to the first record of both members, whereas red stays with the line and blue
    // with the point.
    const std::vector<Rec> expected = {{POINT_LINE, 2, 1, NO_ALTITUDE, "Route", "#FF0000"},
                                       {POINT_LINE, 4, 3, NO_ALTITUDE, "", "#FF0000"}, B,
                                       {POINT_MARKED, 6, 5, NO_ALTITUDE, "Route", "#0000FF"}, B};
    // In the second text the geometry comes first and even "type" is last. The reader has met the
    // positions before it knows their label, colour or that they belong to a feature, and has to
    // complete the records afterwards.
    const std::string orders[] = {
        R"({"type":"Feature","properties":)" + properties + R"(,"geometry":)" + geometry + "}",
        R"({"geometry":)" + geometry + R"(,"properties":)" + properties + R"(,"type":"Feature"})",
    };
    for (const std::string& text : orders) {
        SCOPED_TRACE(text);
        Plotbook list;
        LogCapture log;
        ASSERT_TRUE(LoadString(list, text, log)) << log.Dump();
        // Both orders are held to one expected list, so they must agree with each other as well as
        // with the table.
        ExpectRecords(list, expected);
    }
}

TEST(GeoJsonStreaming, GeometryTypeChangedAfterItsCoordinatesIsRefused)
{
    // The coordinates were read as one type; a second "type" cannot be honoured.
    for (const std::string& text : {std::string(R"({"type":"Point","coordinates":[1,2],"type":"MultiPoint"})"),
                                   Feature(R"({"type":"LineString","coordinates":[[1,2]],"type":"Point"})")}) {
        SCOPED_TRACE(text);
        Plotbook list;
        LogCapture log;
        // Tried both as a bare geometry and inside a feature, where the refusal has to come out
        // the same.
        EXPECT_FALSE(LoadString(list, text, log));
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<wxString>{"Invalid GeoJSON file: GeoJSON object has more than one \"type\" member."});
        // Positions had been read before the second type turned up, and none of them may reach the
        // list.
        EXPECT_TRUE(list.empty());
    }
}

TEST(GeoJsonStreaming, FileLargerThanTheReadBufferWithTokensAcrossItsEdges)
{
    // Features of every length so that literals, comments, strings with
    // escapes and numbers fall across every edge of the reader's buffer.
    std::string text = "\xEF\xBB\xBF/* a large file */ {\"type\":\"FeatureCollection\",\"features\":[";
    std::vector<Rec> expected;
    std::vector<std::string> labels;
    // expected keeps pointers from c_str() into these strings. If the vector grew it would move
    // them, and the pointers of short strings would dangle, so the capacity must be at least the
    // number of rounds in the loop.
    labels.reserve(6000);
    for (int i = 0; i < 6000; ++i) {
        // The name as JSON text, with an escaped quote and an escaped backslash around up to 36
        // letters. The changing length shifts what follows by a different amount from feature to
        // feature.
        const std::string name = "F\\\"" + std::string(i % 37, 'x') + "\\\\";
        text += cnum::Format(
            "%s{\"type\":\"Feature\", // feature %d\n \"properties\":{\"visible\":%s,\"name\":\"%s\","
            "\"note\":NULL},\"geometry\":{\"type\":\"LineString\",/* %s */\"coordinates\":[[%d.%04d,%d.5],[1e-%d,-0.%d]]}}",
            i ? "," : "", i, i % 2 ? "True" : "FALSE", name.c_str(), std::string(i % 11, '*').c_str(),
            i % 360 - 180, i, i % 90, i % 7, i);
        // The same name after decoding: a quote after the F and one backslash at the end.
        labels.push_back("F\"" + std::string(i % 37, 'x') + "\\");
        // The text puts the digits of i behind the whole degrees, so they count away from zero.
        // For i = 1 it reads -179.0001, which is -179 minus 1/10000 and not plus; for i = 185 it
        // reads 5.0185. As i stays below 10000, four digits are enough.
        expected.push_back({POINT_LINE, i % 90 + 0.5, (i % 360 - 180) + (i % 360 - 180 < 0 ? -1 : 1) * i / 1e4,
                            NO_ALTITUDE, labels.back().c_str()});
        // Works out the number written as "-0." followed by i. For 185 the divisions give 18.5,
        // 1.85 and 0.185. The small rounding errors of this fit within what EXPECT_DOUBLE_EQ
        // tolerates.
        double fraction = i;
        while (fraction >= 1)
            fraction /= 10;
        // The longitude was written as an exponent, such as 1e-3 for i = 185, since 185 % 7 is 3.
        // It stands first in the text but last here.
        expected.push_back({POINT_LINE, -fraction, std::pow(10.0, -(i % 7))});
        expected.push_back(B);
    }
    text += "]} // end\n";
    // Makes sure that the text is long enough to cross several blocks of 65536 bytes, without
    // which the test would say nothing about edges.
    ASSERT_GT(text.size(), 4u * 65536);

    Plotbook list;
    LogCapture log;
    ASSERT_TRUE(LoadString(list, text, log)) << log.Dump();
    // Checks against values worked out independently of both readers, before the comparison
    // between the two.
    ExpectRecords(list, expected);
    // The same document read whole agrees.
    ExpectSameOutcome(ReadStreaming(text), ReadTree(text));
}

TEST(GeoJsonStreaming, FixturesReadAsTheTreeReaderReadsThem)
{
    for (const char* name : {"ogr2ogr_all_types.geojson", "ogr2ogr_all_types_source.geojson",
                             "nul_ends_comment_before_a_bare_root.geojson"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadBytes(dataDir + name);
        // Agreement is enough for the fixtures here, whether they load or fail.
        ExpectSameOutcome(ReadStreaming(text), ReadTree(text));
    }
    Plotbook list;
    LogCapture log;
    // Agreement alone would also hold if both readers accepted this file, so the refusal and its
    // one message are checked separately through LoadGeoJSON.
    EXPECT_FALSE(list.LoadGeoJSON(dataDir + "nul_ends_comment_before_a_bare_root.geojson", false));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Invalid JSON file."});
}
