// Every line reader (native and AMG point lists, element sets, satellite
// patterns, grid files) against the faults of the text source under them:
// a line longer than TextSource::MAX_LINE fails the load with a message
// naming the file, the line and the cap, and keeps what was loaded before; a
// line of exactly the cap loads; a UTF-16 or UTF-32 file whose last code unit
// is cut off loads as if the unit were not there, with one warning. The GPX
// and KML readers gather no line, but element texts: they have the same cap.
#include "Plotbook.h"
#include "TestFiles.h"
#include "TextSource.h"
#include "common/LogCapture.h"

#include <MapArray.h>
#include <SatPatList.h>
#include <TLEList.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testfiles::TempDir;

namespace {

const std::string ISS1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string ISS2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// A reader as the program runs it: load is handed the path and says whether
// the load succeeded; kept tells whether what was loaded before the load is
// still there; count gives what the load added (points, sets, cells).
struct LineReader {
    const char* name;
    const char* extension;
    std::string head;   // good lines before the line under test, each with its end
    std::string Padded(size_t bytes) const; // a good line of exactly bytes bytes, without its end
    std::function<bool(const wxString& path, bool& kept, size_t& count)> load;
};

std::string Pad(std::string line, size_t bytes)
{
    line.resize(bytes, 'x');
    return line;
}

std::string LineReader::Padded(size_t bytes) const
{
    const std::string ext = extension;
    if (ext == "warray") {
        // A row of values "1.5," filling the line, for a grid of as many columns.
        std::string row;
        row.reserve(bytes);
        while (row.size() < bytes)
            row += "1.5,";
        return row;
    }
    if (ext == "amg")
        return Pad("56 334000 6252000 ", bytes);
    if (ext == "tle")
        return Pad("NAME ", bytes);
    if (ext == "satpat")
        return Pad("-1.0,2.0,", bytes);
    return Pad("-33.5,151.25,", bytes);
}

// A list holding one point before the load: an appending load that fails
// leaves it alone.
bool LoadPlotbook(const wxString& path, bool& kept, size_t& count)
{
    Plotbook list;
    list.push_back(MapPoint(12.5, -45.25, NO_ALTITUDE, POINT_MARKED, "kept"));
    const bool ok = list.LoadData(path, true);
    kept = !list.empty() && list.front().label == "kept" && list.front().lat == 12.5;
    count = 0;
    for (const MapPoint& p : list)
        count += p.type != POINT_BREAK;
    --count;
    return ok;
}

// A fresh list, as the program loads a file that replaces the list.
bool LoadPlotbookFresh(const wxString& path, bool& kept, size_t& count)
{
    Plotbook list;
    const bool ok = list.LoadData(path, false);
    kept = true;
    count = 0;
    for (const MapPoint& p : list)
        count += p.type != POINT_BREAK;
    return ok;
}

bool LoadTle(const wxString& path, bool& kept, size_t& count)
{
    TLEList list;
    const bool ok = list.LoadFile(path);
    kept = true; // the program reads element sets into a list of their own
    count = list.size();
    return ok && !list.empty();
}

bool LoadSatPat(const wxString& path, bool& kept, size_t& count)
{
    SatPatList pattern;
    const bool ok = pattern.LoadData(path);
    kept = true; // the program reads a pattern into one of its own
    count = pattern.points.size();
    return ok;
}

// A grid of 2 x 2 cells loaded before: a failed load leaves it.
bool LoadGrid(const wxString& path, bool& kept, size_t& count)
{
    TempDir dir;
    MapArray grid;
    const std::string before = dir.Write("before.warray", "1 0\n0 1\n1 1\n5 6\n7 8\n");
    if (!grid.CreateFromFile(wxString::FromUTF8(before)))
        return false;
    const bool ok = grid.CreateFromFile(path);
    if (ok) {
        kept = true;
        count = static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.cols);
    } else {
        kept = grid.rows == 2 && grid.cols == 2 && grid.data[0][0] == 5 && grid.data[1][1] == 8;
        count = 0;
    }
    return ok;
}

std::vector<LineReader> Readers()
{
    // The grid header asks for one row of as many columns as a line of
    // MAX_LINE bytes holds.
    const size_t cols = TextSource::MAX_LINE / 4;
    const std::string gridHead = "0 0\n0 " + std::to_string(cols - 1) + "\n1 1\n";
    return {
        {"native", "txt", "// head\n-33.8688,151.2093,Sydney\n", LoadPlotbook},
        {"amg", "amg", "D 94\n56 334000 6252000 Sydney\n", LoadPlotbook},
        {"tle", "tle", "ISS (ZARYA)\n" + ISS1 + "\n" + ISS2 + "\n", LoadTle},
        {"satpat", "satpat", "Beam\n156.0,0.0,0.0,N\n\n50.0\n-1.0,2.0\n", LoadSatPat},
        {"warray", "warray", gridHead, LoadGrid},
    };
}

long LinesIn(const std::string& text)
{
    long n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class LineReaders : public ::testing::TestWithParam<LineReader> {};

TEST_P(LineReaders, LineOverTheCapFailsTheLoadAndKeepsTheEarlierData)
{
    const LineReader& r = GetParam();
    TempDir dir;
    const struct {
        const char* what;
        std::string tail; // after the good head lines
    } cases[] = {
        {"one byte over, with a line end", r.Padded(TextSource::MAX_LINE + 1) + "\n-33,151\n"},
        {"far over, no line end", r.Padded(3 * TextSource::MAX_LINE + 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(r.name) + ": " + c.what);
        const wxString path = wxString::FromUTF8(dir.Write(std::string("long.") + r.extension, r.head + c.tail));
        LogCapture log;
        bool kept = false;
        size_t count = 0;
        EXPECT_FALSE(r.load(path, kept, count));
        EXPECT_TRUE(kept);
        const wxString want = wxString::Format("Error - Failed to read file:\n%s\n\nLine %ld is longer than 4 MiB "
                                               "(4194304 bytes), the longest line read.",
                                               path, LinesIn(r.head) + 1);
        EXPECT_TRUE(log.Has(wxLOG_Error, want)) << log.Dump();
    }
}

TEST_P(LineReaders, LineAtTheCapLoads)
{
    const LineReader& r = GetParam();
    TempDir dir;
    const std::string line = r.Padded(TextSource::MAX_LINE);
    ASSERT_EQ(line.size(), TextSource::MAX_LINE);
    std::string file = r.head + line + "\n";
    if (std::string(r.extension) == "tle")
        file += ISS1 + "\n" + ISS2 + "\n";
    const wxString path = wxString::FromUTF8(dir.Write(std::string("at-cap.") + r.extension, file));
    LogCapture log;
    bool kept = false;
    size_t count = 0;
    EXPECT_TRUE(r.load(path, kept, count)) << log.Dump();
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    const std::string ext = r.extension;
    const size_t want = ext == "warray" ? TextSource::MAX_LINE / 4 : 2;
    EXPECT_EQ(count, want);
}

INSTANTIATE_TEST_SUITE_P(Readers, LineReaders, ::testing::ValuesIn(Readers()),
                         [](const ::testing::TestParamInfo<LineReader>& info) { return std::string(info.param.name); });

// UTF-16 and UTF-32 fixtures with 1 to 3 bytes of a unit after their last
// character: each loads what it holds, nothing more, with one warning.
TEST(LineReadersCutUnit, LastUnitCutOffIsLeftOutWithAWarning)
{
    auto loaderFor = [](const std::string& file) {
        const std::string ext = file.substr(file.rfind('.') + 1);
        if (ext == "tle")
            return LoadTle;
        if (ext == "satpat")
            return LoadSatPat;
        if (ext == "warray")
            return LoadGrid;
        return LoadPlotbookFresh;
    };
    const struct {
        const char* file;
        bool ok;
        size_t count; // points, sets or cells
    } cases[] = {
        {"plotbook/utf16-last-unit-cut.txt", true, 2},
        // Comments only: nothing to load and a failed load, as without the
        // cut byte.
        {"plotbook/utf16-comments-only-last-unit-cut.txt", false, 0},
        {"amg/utf16-last-unit-cut.amg", true, 4},
        {"tle/utf16-last-unit-cut.tle", true, 2},
        {"tle/utf32-last-unit-cut.tle", true, 2},
        {"satpat/utf16-last-unit-cut.satpat", true, 8},
        {"warray/utf32-last-unit-cut.warray", true, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const wxString path = wxString::FromUTF8(std::string(PBF_TEST_DATA_DIR) + "/" + c.file);
        LogCapture log;
        bool kept = false;
        size_t count = 0;
        EXPECT_EQ(loaderFor(c.file)(path, kept, count), c.ok) << log.Dump();
        EXPECT_EQ(count, c.count);
        const std::vector<wxString> warnings = log.Texts(wxLOG_Warning);
        ASSERT_EQ(warnings.size(), 1u) << log.Dump();
        EXPECT_TRUE(warnings[0].StartsWith("The file ends inside a UTF-")) << warnings[0];
        EXPECT_TRUE(warnings[0].EndsWith("\n" + path)) << warnings[0];
    }

    // The element sets decode, the last one too.
    TLEList sets;
    ASSERT_TRUE(sets.LoadFile(wxString::FromUTF8(std::string(PBF_TEST_DATA_DIR) + "/tle/utf32-last-unit-cut.tle")));
    for (const TLEData& set : sets)
        EXPECT_EQ(set.line2.length(), 69u) << set.name;
}

// An element text (a name, a style reference) longer than the cap fails a
// GPX or KML load with a message naming its line and the cap, whether it
// comes in one piece, in CDATA sections or in pieces between comments; one
// of exactly the cap loads.
TEST(LineReadersMarkup, ElementTextOverTheCapFailsTheLoad)
{
    const size_t cap = TextSource::MAX_LINE;
    const std::string big(cap + 1, 'n');
    const std::string atCap(cap, 'n');
    std::string pieces; // cap + 2 bytes of text in pieces of at most 1 MiB between comments
    for (size_t text = 0; text < cap + 2;) {
        const size_t n = std::min<size_t>(1 << 20, cap + 2 - text);
        pieces += std::string(n, 'p') + "<!---->";
        text += n;
    }
    auto gpx = [](const std::string& name) {
        return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n<wpt lat=\"-33.8\" lon=\"151.2\"><name>" + name +
               "</name></wpt>\n</gpx>\n";
    };
    auto kml = [](const std::string& inPlacemark) {
        return "<?xml version=\"1.0\"?>\n<kml><Document>\n<Placemark>" + inPlacemark +
               "<Point><coordinates>151.2,-33.8</coordinates></Point></Placemark>\n</Document></kml>\n";
    };
    const std::string gpxText = "The element text at line 3 is longer than 4 MiB (4194304 bytes); nothing was loaded.";
    const std::string kmlText = "Line 3: an element text longer than 4 MiB (4194304 bytes); nothing was loaded.";
    const struct {
        const char* what;
        const char* extension;
        std::string bytes;
        const char* error; // nullptr: loads
    } cases[] = {
        {"GPX name", "gpx", gpx(big), gpxText.c_str()},
        {"GPX name in CDATA", "gpx", gpx("<![CDATA[" + big + "]]>"), gpxText.c_str()},
        {"GPX name in pieces", "gpx", gpx(pieces), gpxText.c_str()},
        {"GPX name at the cap", "gpx", gpx(atCap), nullptr},
        {"KML name", "kml", kml("<name>" + big + "</name>"), kmlText.c_str()},
        {"KML name in CDATA sections", "kml",
         kml("<name><![CDATA[" + atCap.substr(0, cap / 2) + "]]><![CDATA[" + atCap.substr(0, cap / 2 + 1) + "]]></name>"),
         kmlText.c_str()},
        {"KML style reference", "kml", kml("<styleUrl>#" + big + "</styleUrl>"), kmlText.c_str()},
        {"KML name at the cap", "kml", kml("<name>" + atCap + "</name>"), nullptr},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString path = wxString::FromUTF8(dir.Write(std::string("text.") + c.extension, c.bytes));
        LogCapture log;
        bool kept = false;
        size_t count = 0;
        const bool ok = LoadPlotbook(path, kept, count);
        EXPECT_TRUE(kept);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(count, 0u);
            const std::vector<wxString> errors = log.Texts(wxLOG_Error);
            ASSERT_EQ(errors.size(), 1u) << log.Dump();
            EXPECT_TRUE(errors[0].Contains(path)) << errors[0];
            EXPECT_TRUE(errors[0].EndsWith(c.error)) << errors[0];
        } else {
            EXPECT_TRUE(ok) << log.Dump();
            EXPECT_EQ(count, 1u);
        }
    }
}

} // namespace
