// The ".warray" reader: header, sizes, value splitting, line endings and
// encodings, missing values, and rejected files.
#include "GridTestUtil.h"

#include "common/LogCapture.h"
#include <MapArrayPlus.h>
#include <WarrayText.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <stop_token>
#include <string>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

std::vector<double> Row(const MapArray& g, int r)
{
    std::vector<double> v;
    for (int c = 0; c < g.cols; ++c)
        v.push_back(g.data[c][r]);
    return v;
}

// Values that one data line gives in a grid of `cols` columns.
std::vector<double> ReadLine(const std::string& line, int cols)
{
    std::string text = "0, 0\n0, " + std::to_string(cols - 1) + "\n1, 1\n" + line + "\n";
    TempFile f(text);
    MapArrayPlus g;
    EXPECT_TRUE(g.CreateFromFile(f.Path()));
    return Row(g, 0);
}

} // namespace

TEST(MapArrayFile, HeaderGivesSizeAndGeometry)
{
    std::string text = "10, 100\n-10, 120\n0.5, 0.5\n";
    for (int r = 0; r < 41; ++r) {
        for (int c = 0; c < 41; ++c)
            text += std::to_string(r * 100 + c) + (c < 40 ? " " : "\n");
    }
    TempFile f(text);
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(f.Path()));
    EXPECT_EQ(g.rows, 41);
    EXPECT_EQ(g.cols, 41);
    EXPECT_DOUBLE_EQ(g.RowLat(0), 10.0);
    EXPECT_DOUBLE_EQ(g.ColLon(40), 120.0);
    EXPECT_DOUBLE_EQ(g.RowLat(40), -10.0);
    EXPECT_EQ(g.data[7][3], 307.0);
    EXPECT_EQ(g.minValue, 0.0);
    EXPECT_EQ(g.maxValue, 4040.0);
    EXPECT_EQ(g.fileName, f.Path());
    EXPECT_EQ(g.lat2, -10.0);
    EXPECT_EQ(g.lon2, 120.0);
}

TEST(MapArrayFile, SizesRoundHalvesUp)
{
    struct Case { const char* header; int cols; int rows; };
    const Case cases[] = {
        {"0, 0\n-1, 2.5\n1, 1\n", 4, 2},
        {"0, 0\n-1, 2.4999\n1, 1\n", 3, 2},
        {"0, 10\n-2.5, 7.5\n1, 1\n", 4, 4},    // spans measured either way round
        {"5, 5\n5, 5\n0.25, 0.25\n", 1, 1},
    };
    for (const Case& c : cases) {
        TempFile f(c.header);
        MapArrayPlus g;
        ASSERT_TRUE(g.CreateFromFile(f.Path())) << c.header;
        EXPECT_EQ(g.cols, c.cols) << c.header;
        EXPECT_EQ(g.rows, c.rows) << c.header;
    }
}

// A file may run north from its first row or west from its first column:
// the cells must still lie inside the box the header gives, each where the
// file puts it, with row 0 the northern edge and column 0 the western one.
TEST(MapArrayFile, RowsRunningNorthAndColumnsRunningWestArePlacedInTheirBox)
{
    struct Case {
        const char* header;       // first corner, last corner, steps
        double firstLat, firstLon, latStep, lonStep;
        double north, south, west, east;
    };
    const Case cases[] = {
        {"0, 14\n2, 10\n1, 2\n", 0, 14, 1, 2, 2, 0, 10, 14},    // north and west
        {"0, 10\n2, 14\n1, 2\n", 0, 10, 1, 2, 2, 0, 10, 14},    // north only
        {"2, 14\n0, 10\n1, 2\n", 2, 14, 1, 2, 2, 0, 10, 14},    // west only
        {"2, 10\n0, 14\n1, 2\n", 2, 10, 1, 2, 2, 0, 10, 14},    // the usual way
        {"-1.5, 7\n0.5, 7\n0.5, 1\n", -1.5, 7, 0.5, 1, 0.5, -1.5, 7, 7},
    };
    for (const Case& c : cases) {
        // Value of file line r, position k: 10 r + k; file positions run
        // from the first corner by the steps towards the last corner.
        std::string text = c.header;
        TempFile probe(text);
        MapArrayPlus g;
        ASSERT_TRUE(g.CreateFromFile(probe.Path())) << c.header;
        std::string body;
        for (int r = 0; r < g.rows; ++r) {
            for (int k = 0; k < g.cols; ++k)
                body += std::to_string(10 * r + k) + " ";
            body += "\n";
        }
        TempFile f(text + body);
        ASSERT_TRUE(g.CreateFromFile(f.Path())) << c.header;
        EXPECT_DOUBLE_EQ(g.lat1, c.north) << c.header;
        EXPECT_DOUBLE_EQ(g.lat2, c.south) << c.header;
        EXPECT_DOUBLE_EQ(g.lon1, c.west) << c.header;
        EXPECT_DOUBLE_EQ(g.lon2, c.east) << c.header;
        EXPECT_DOUBLE_EQ(g.RowLat(g.rows - 1), c.south) << c.header;
        EXPECT_DOUBLE_EQ(g.ColLon(g.cols - 1), c.east) << c.header;

        for (int i = 0; i < g.rows; ++i)
            for (int j = 0; j < g.cols; ++j) {
                const int r = static_cast<int>(std::lround(std::fabs(g.RowLat(i) - c.firstLat) / c.latStep));
                const int k = static_cast<int>(std::lround(std::fabs(g.ColLon(j) - c.firstLon) / c.lonStep));
                EXPECT_EQ(g.data[j][i], 10.0 * r + k) << c.header << " row " << i << " column " << j;
            }
    }
}

TEST(MapArrayFile, CommittedRowsNorthColumnsWestFixture)
{
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/rows-north-columns-west-placed-outside-box.warray")));
    EXPECT_EQ(Row(g, 0), (std::vector<double>{9, 8, 7}));   // the file's last line, at 2 N
    EXPECT_EQ(Row(g, 2), (std::vector<double>{3, 2, 1}));   // its first line, at 0 N
    EXPECT_EQ(g.lat1, 2.0);
    EXPECT_EQ(g.lon1, 10.0);
    // The traced lines stay inside the box.
    g.SetDefaultContours();
    ASSERT_TRUE(g.CalculateContours());
    ASSERT_FALSE(g.contours.empty());
    for (const MapPoint& p : g.contours.ToPlotbook()) {
        if (p.type == POINT_BREAK)
            continue;
        EXPECT_TRUE(p.lat >= 0.0 && p.lat <= 2.0 && p.lon >= 10.0 && p.lon <= 14.0)
            << p.lat << ", " << p.lon;
    }
}

TEST(MapArrayFile, ValueSplittingRules)
{
    const double N = GRID_NO_DATA;
    struct Case { const char* line; int cols; std::vector<double> values; };
    const std::vector<Case> cases = {
        {"1\t2, 3,,4", 4, {1, 2, 3, 4}},
        {"  ,1 2 3,  ", 3, {1, 2, 3}},
        {"1a2", 2, {1, 2}},                   // any one character after a number separates
        {"1ab2", 3, {1, 0, 2}},               // a stray character reads as 0 and is consumed
        {"x y", 2, {0, 0}},
        {"1e5 -2.5E-1 .5 +3.", 4, {1e5, -0.25, 0.5, 3}},
        {"1e 7", 2, {1, 7}},                  // an exponent without digits is not part of the number
        {"1 2 3 4 5", 3, {1, 2, 3}},          // extra values are ignored
        {"-999 -999.5", 2, {-999, -999.5}},
        {"5", 3, {5, N, N}},                  // a short line leaves the rest missing
        {"1,2,", 3, {1, 2, N}},
        {"0x10 inf", 3, {0, 10, 0}},          // only the plain decimal form is a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLine(c.line, c.cols), c.values) << '"' << c.line << '"';
}

TEST(MapArrayFile, ShortLineInventsNoZeros)
{
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/short-line-invents-zeros.warray")));
    ASSERT_EQ(g.cols, 3);
    ASSERT_EQ(g.rows, 3);
    EXPECT_EQ(Row(g, 1), (std::vector<double>{5, GRID_NO_DATA, GRID_NO_DATA}));
    EXPECT_EQ(g.minValue, 1.0);   // not 0 from the missing values
    EXPECT_EQ(g.maxValue, 9.0);
}

TEST(MapArrayFile, LineEndingsAndEncodings)
{
    const std::string body = "2, 0\n1, 2\n1, 1\n1 2 3\n4 5 6\n";
    auto with = [](std::string s, const std::string& eol) {
        std::string out;
        for (char ch : s)
            out += (ch == '\n') ? eol : std::string(1, ch);
        return out;
    };
    std::string utf16;
    utf16 += "\xFF\xFE";
    for (char ch : with(body, "\r\n")) {
        utf16 += ch;
        utf16 += '\0';
    }
    const std::pair<const char*, std::string> cases[] = {
        {"LF", body},
        {"CR LF", with(body, "\r\n")},
        {"CR", with(body, "\r")},
        {"UTF-8 mark", "\xEF\xBB\xBF" + body},
        {"UTF-16 mark", utf16},
        {"no final line end", body.substr(0, body.size() - 1)},
    };
    for (const auto& [what, bytes] : cases) {
        TempFile f(bytes);
        MapArrayPlus g;
        ASSERT_TRUE(g.CreateFromFile(f.Path())) << what;
        ASSERT_EQ(g.cols, 3) << what;
        ASSERT_EQ(g.rows, 2) << what;
        EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 2, 3})) << what;
        EXPECT_EQ(Row(g, 1), (std::vector<double>{4, 5, 6})) << what;
    }
}

// Files larger than one read block, with a line ending split across two
// blocks and a line longer than a block.
TEST(MapArrayFile, LinesAcrossReadBlocks)
{
    const size_t block = WarrayLineReader::READ_BLOCK;
    const int cols = 400;
    for (const std::string eol : {"\r\n", "\r", "\n"}) {
        for (size_t offset : {block - 1, block, block + 1}) {
            std::string text = "0, 0\n-1999, " + std::to_string(cols - 1) + "\n1, 1\n";
            std::vector<std::vector<double>> rows;
            int r = 0;
            // Rows of whole numbers, one row padded with trailing blanks so
            // that its ending starts exactly at `offset`.
            bool placed = false;
            while (text.size() < 2 * block + 100) {
                std::string line;
                std::vector<double> values;
                for (int c = 0; c < cols; ++c) {
                    values.push_back(r * 1000 + c);
                    line += std::to_string(r * 1000 + c) + (c + 1 < cols ? " " : "");
                }
                if (!placed && text.size() + line.size() + eol.size() > offset) {
                    // Move the previous line's ending to the offset.
                    const size_t at = text.size() - eol.size();
                    text.insert(at, offset - at, ' ');
                    placed = true;
                }
                text += line + eol;
                rows.push_back(values);
                ++r;
            }
            // One line longer than a block: values far past the last column.
            std::string longLine = "1 2";
            longLine.append(block + 10, ' ');
            longLine += "3";
            text += longLine + eol + "7" + eol;
            ASSERT_EQ(text.substr(offset, eol.size()), eol);

            TempFile f(text);
            MapArrayPlus g;
            ASSERT_TRUE(g.CreateFromFile(f.Path()));
            ASSERT_GE(g.rows, r + 2);
            for (int i = 0; i < r; ++i)
                ASSERT_EQ(Row(g, i), rows[i]) << "row " << i << " offset " << offset;
            EXPECT_EQ(g.data[0][r], 1.0);
            EXPECT_EQ(g.data[1][r], 2.0);
            EXPECT_EQ(g.data[2][r], 3.0);
            EXPECT_EQ(g.data[0][r + 1], 7.0);
            EXPECT_EQ(g.data[0][r + 2], GRID_NO_DATA);
        }
    }
}

TEST(MapArrayFile, StrayNonAsciiCharacterIsOneValue)
{
    // "é" is two bytes in UTF-8 but one character: it reads as one 0; in a
    // single-byte file it is one byte.
    EXPECT_EQ(ReadLine("1 \xC3\xA9 2", 3), (std::vector<double>{1, 0, 2}));
    EXPECT_EQ(ReadLine("1 \xE9 2", 3), (std::vector<double>{1, 0, 2}));
    EXPECT_EQ(ReadLine("1\xE9\xE9 2", 3), (std::vector<double>{1, 0, 2}));
    EXPECT_EQ(ReadLine("1\xC3\xA9\xC3\xA9 2", 3), (std::vector<double>{1, 0, 2}));
}

TEST(MapArrayFile, BlankLineKeepsItsRowEmptyAndMissingRowsStayEmpty)
{
    TempFile f("2, 0\n-1, 1\n1, 1\n1 2\n\n3 4\n5 6\n");
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(f.Path()));
    ASSERT_EQ(g.rows, 4);
    EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 2}));
    EXPECT_EQ(Row(g, 1), (std::vector<double>{GRID_NO_DATA, GRID_NO_DATA}));
    EXPECT_EQ(Row(g, 2), (std::vector<double>{3, 4}));
    EXPECT_EQ(Row(g, 3), (std::vector<double>{5, 6}));

    TempFile f2("2, 0\n-1, 1\n1, 1\n1 2\n");
    ASSERT_TRUE(g.CreateFromFile(f2.Path()));
    EXPECT_EQ(Row(g, 3), (std::vector<double>{GRID_NO_DATA, GRID_NO_DATA}));
    EXPECT_EQ(g.minValue, 1.0);
    EXPECT_EQ(g.maxValue, 2.0);
}

TEST(MapArrayFile, LinesBeyondTheLastRowAreNotRead)
{
    TempFile f("1, 0\n0, 1\n1, 1\n1 2\n\n3 4\n");
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(f.Path()));
    EXPECT_EQ(Row(g, 1), (std::vector<double>{GRID_NO_DATA, GRID_NO_DATA}));
    EXPECT_EQ(g.maxValue, 2.0);   // 3 and 4 fall beyond the grid
}

TEST(MapArrayFile, HeaderOnlyLoadsWithEveryCellMissing)
{
    for (const char* text : {"10, 100\n9, 102\n0.5, 1\n", "10, 100\n9, 102\n0.5, 1"}) {
        TempFile f(text);
        MapArrayPlus g;
        ASSERT_TRUE(g.CreateFromFile(f.Path())) << text;
        EXPECT_EQ(g.rows, 3);
        EXPECT_EQ(g.cols, 3);
        EXPECT_EQ(g.data[2][2], GRID_NO_DATA);
        EXPECT_EQ(g.maxValue, -INF);
        EXPECT_EQ(g.minValue, INF);
    }
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/three-header-lines-no-line-end.warray")));
}

// A header alone may ask for up to MAX_UNBACKED_GRID_CELLS cells; a larger
// grid needs two bytes of file per cell, the least a value takes.
TEST(MapArrayFile, LargeGridsNeedTheBytesTheirCellsTake)
{
    MapArrayPlus g;
    TempFile headerOnly("0, 0\n-999, 999\n1, 1\n");   // 1000 x 1000
    ASSERT_TRUE(g.CreateFromFile(headerOnly.Path()));
    EXPECT_EQ(g.cols, 1000);
    EXPECT_EQ(g.data[999][999], GRID_NO_DATA);

    std::string text = "0, 0\n-1000, 1000\n1, 1\n";   // 1001 x 1001
    for (int r = 0; r < 1001; ++r)
        for (int c = 0; c < 1001; ++c)
            text += c < 1000 ? "1 " : "2\n";
    TempFile full(text);
    ASSERT_TRUE(g.CreateFromFile(full.Path()));
    EXPECT_EQ(g.data[1000][1000], 2.0);
    // A byte short of two per cell (the header counted) is refused.
    text.resize(2 * 1001 * 1001 - 1);
    TempFile cut(text);
    LogCapture log;
    EXPECT_FALSE(g.CreateFromFile(cut.Path()));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "the file's 2004001 bytes can hold at most 1002000 values")) << log.Dump();
    EXPECT_EQ(g.fileName, full.Path());
}

TEST(MapArrayFile, NoDataIsExcludedFromTheRangeByExactComparison)
{
    TempFile f("0, 0\n0, 3\n1, 1\n-999 -999.5 7 -999.0\n");
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(f.Path()));
    EXPECT_EQ(g.minValue, -999.5);
    EXPECT_EQ(g.maxValue, 7.0);
    EXPECT_EQ(g.data[0][0], GRID_NO_DATA);
}

// Every rejected file: a clear error naming the file, false, and the grid
// loaded before is untouched.
// Bytes of every value (a fixed sequence).
std::string BinaryBytes(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

TEST(MapArrayFile, RejectedFilesKeepWhatWasLoaded)
{
    struct Case { std::string what; std::string bytes; std::string message; };
    const std::vector<Case> cases = {
        {"two header lines", "10, 100\n9, 102\n", "fewer than three header lines"},
        {"empty file", "", "fewer than three header lines"},
        {"header without number", "10, 100\nlat2 lon2\n0.5, 1\n1 2 3\n", "header line 2 must hold two numbers"},
        {"header with one number", "10, 100\n9\n0.5, 1\n", "header line 2 must hold two numbers"},
        {"step zero", "10, 100\n9, 102\n0, 1\n", "steps must be positive numbers (found 0 and 1)"},
        {"negative step", "10, 100\n9, 102\n0.5, -1\n", "steps must be positive numbers (found 0.5 and -1)"},
        {"infinite step", "10, 100\n9, 102\n1e999, 1\n", "steps must be positive numbers"},
        {"infinite corner", "10, 1e999\n9, 102\n1, 1\n", "corner positions must be finite"},
        {"size beyond the cap", "10, 0\n-10, 20\n1e-3, 1e-3\n", "asks for 20001 x 20001 cells; at most 100000000 are supported"},
        {"size overflowing 32 bits", "90, -180\n-90, 180\n1e-300, 1e-300\n", "at most 100000000 are supported"},
        {"more cells than the file holds", "0, 0\n-1000, 1000\n1, 1\n5 5\n",
         "asks for 1001 x 1001 cells, but the file's 26 bytes can hold at most 13 values"},
        {"truncated in the header", "10, 100\n9, 1", "fewer than three header lines"},
        {"binary", BinaryBytes(3000), "Error - "},
        {"one huge line", std::string(4 << 20, '7'), "header line 1 must hold two numbers"},
    };
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/short-line-invents-zeros.warray")));
    const wxString loaded = g.fileName;
    g.brightness = 70;
    g.contourStep = 2.0;
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        LogCapture log;
        EXPECT_FALSE(g.CreateFromFile(f.Path())) << c.what;
        ASSERT_EQ(log.Texts(wxLOG_Error).size(), 1u) << c.what << "\n" << log.Dump();
        const wxString text = log.Texts(wxLOG_Error)[0];
        EXPECT_TRUE(text.Lower().Contains(wxString(c.message).Lower())) << c.what << ": " << text;
        EXPECT_TRUE(text.EndsWith("\n" + f.Path())) << c.what << ": " << text;
        EXPECT_TRUE(text.StartsWith("Error - ")) << text;
        EXPECT_EQ(g.fileName, loaded) << c.what;
        EXPECT_EQ(g.rows, 3);
        EXPECT_EQ(g.cols, 3);
        EXPECT_EQ(g.data[2][2], 9.0);
        EXPECT_EQ(g.brightness, 70);
        EXPECT_EQ(g.contourStep, 2.0);
    }
}

TEST(MapArrayFile, CommittedFaultFixturesAreRejected)
{
    const std::pair<const char*, const char*> cases[] = {
        {"warray/step-zero.warray", "steps must be positive"},
        {"warray/header-without-number.warray", "header line 2 must hold two numbers"},
        {"warray/two-header-lines.warray", "fewer than three header lines"},
        // 800 MB of cells asked for by 28 bytes.
        {"warray/header-claims-10000x10000-cells-without-data.warray",
         "header asks for 10000 x 10000 cells, but the file's 28 bytes can hold at most 14 values "
         "(each takes at least two bytes)"},
    };
    for (const auto& [file, message] : cases) {
        MapArrayPlus g;
        LogCapture log;
        EXPECT_FALSE(g.CreateFromFile(DataPath(file))) << file;
        EXPECT_TRUE(log.Contains(wxLOG_Error, message)) << log.Dump();
        EXPECT_FALSE(g.HasData());
    }
}

// Found by fuzzing: a UTF-16 grid with two low surrogates in a row (which the toolkit decodes
// as a pair, to a value past U+10FFFF) stopped on a toolkit
// assertion while it was turned into UTF-8. The character is one stray value.
TEST(MapArrayFile, LowSurrogatePairInUtf16GridIsOneValue)
{
    MapArrayPlus g;
    LogCapture log;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/utf16_two_low_surrogates_stopped_on_assertion.warray")))
        << log.Dump();
    ASSERT_EQ(g.cols, 3);
    EXPECT_EQ(g.data[0][0], 1.0);
    EXPECT_EQ(g.data[1][0], 2.0);
    EXPECT_EQ(Row(g, 1), (std::vector<double>{4, 5, 6}));
}

TEST(MapArrayFile, UnreadableFileClearsStatusAndReportsOpenFailure)
{
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/short-line-invents-zeros.warray")));
    const wxString missing = DataPath("warray/no-such-file.warray");
    LogCapture log;
    EXPECT_FALSE(g.CreateFromFile(missing));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + missing)) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Status, "")) << log.Dump();
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u) << log.Dump();
    EXPECT_EQ(g.rows, 3);   // the grid loaded before is still there
}

// A small grid loaded, then its display settings and contours changed as
// a user would; a load resets them (ExpectSettingsReset).
bool LoadWithSettingsChanged(MapArrayPlus& g)
{
    if (!g.CreateFromFile(DataPath("warray/short-line-invents-zeros.warray"))) return false;
    g.brightness = 20;
    g.contourStep = 3.0;
    g.arrows = true;
    g.contours.push_back(MapPoint(1.0, 2.0));
    return true;
}

void ExpectSettingsReset(const MapArrayPlus& g)
{
    EXPECT_TRUE(g.contours.empty());
    EXPECT_EQ(g.brightness, 50);
    EXPECT_EQ(g.contourStep, 0.0);
    EXPECT_FALSE(g.arrows);
}

TEST(MapArrayFile, SecondLoadReplacesEverythingAndResetsSettings)
{
    MapArrayPlus g;
    ASSERT_TRUE(LoadWithSettingsChanged(g));
    TempFile f("1, 1\n0, 2\n1, 1\n-4 -5\n-6 -7\n");
    ASSERT_TRUE(g.CreateFromFile(f.Path()));
    EXPECT_EQ(g.cols, 2);
    EXPECT_EQ(g.rows, 2);
    EXPECT_EQ(g.minValue, -7.0);
    EXPECT_EQ(g.maxValue, -4.0);
    EXPECT_EQ(g.fileName, f.Path());
    ExpectSettingsReset(g);
}

// A grid read elsewhere and handed over ends as the same file loaded in
// place: same cells, header and range, the display settings reset and the
// contours gone; the grid it came from keeps nothing.
TEST(MapArrayFile, TakingAReadGridEqualsLoadingTheFile)
{
    const wxString path = DataPath("warray/rows-north-columns-west-placed-outside-box.warray");
    MapArrayPlus loaded;
    ASSERT_TRUE(loaded.CreateFromFile(path));

    MapArrayPlus g;
    ASSERT_TRUE(LoadWithSettingsChanged(g));
    MapArray read;
    ASSERT_TRUE(read.CreateFromFile(path));
    double* const* cells = read.data;
    ASSERT_TRUE(g.TakeReadGrid(read));

    EXPECT_EQ(g.data, cells) << "the cells are moved, not copied";
    EXPECT_EQ(g.fileName, loaded.fileName);
    EXPECT_EQ(g.cols, loaded.cols);
    EXPECT_EQ(g.rows, loaded.rows);
    EXPECT_EQ(g.lat1, loaded.lat1);
    EXPECT_EQ(g.lat2, loaded.lat2);
    EXPECT_EQ(g.lon1, loaded.lon1);
    EXPECT_EQ(g.lon2, loaded.lon2);
    EXPECT_EQ(g.latStep, loaded.latStep);
    EXPECT_EQ(g.lonStep, loaded.lonStep);
    EXPECT_EQ(g.maxValue, loaded.maxValue);
    EXPECT_EQ(g.minValue, loaded.minValue);
    for (int r = 0; r < g.rows; ++r)
        EXPECT_EQ(Row(g, r), Row(loaded, r)) << "row " << r;
    ExpectSettingsReset(g);

    EXPECT_FALSE(read.HasData());
    EXPECT_EQ(read.rows, 0);
    EXPECT_EQ(read.cols, 0);
    EXPECT_EQ(read.lat1, 0.0);
    EXPECT_TRUE(read.fileName.empty());

    // Nothing to take: both stay as they are.
    g.brightness = 30;
    EXPECT_FALSE(g.TakeReadGrid(read));
    EXPECT_FALSE(g.TakeReadGrid(g));
    EXPECT_EQ(g.data, cells);
    EXPECT_EQ(g.fileName, path);
    EXPECT_EQ(g.brightness, 30);
}

// A stop requested before or while the rows are read ends the read
// without a message, and the grid held before stays.
TEST(MapArrayFile, AStoppedReadKeepsWhatWasLoadedAndSaysNothing)
{
    struct RowReader : MapArray {
        using MapArray::ReadRows;
    };
    std::string text = "0, 0\n-599, 1\n1, 1\n";
    for (int r = 0; r < 600; ++r)
        text += std::to_string(r) + " " + std::to_string(r) + "\n";
    TempFile f(text);
    const wxString kept = DataPath("warray/short-line-invents-zeros.warray");
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(kept));
    const int rows = g.rows;

    std::stop_source stop;
    stop.request_stop();
    LogCapture log;
    EXPECT_FALSE(g.CreateFromFile(f.Path(), stop.get_token()));
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    EXPECT_EQ(g.fileName, kept);
    EXPECT_EQ(g.rows, rows);

    // The rows stop at the first look: every cell stays empty.
    RowReader part;
    part.Create(2, 600);
    WarrayLineReader reader;
    reader.SetText(text.substr(text.find("0 0")));
    part.ReadRows(reader, f.Path(), false, false, stop.get_token());
    EXPECT_EQ(part.data[0][0], GRID_NO_DATA);
    EXPECT_EQ(part.data[1][599], GRID_NO_DATA);

    // Not stopped: the same file reads whole.
    EXPECT_TRUE(g.CreateFromFile(f.Path(), std::stop_source().get_token()));
    EXPECT_EQ(g.rows, 600);
    EXPECT_EQ(g.data[1][599], 599.0);
}

TEST(MapArrayFile, ClearAndCreate)
{
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/short-line-invents-zeros.warray")));
    g.Clear();
    EXPECT_FALSE(g.HasData());
    EXPECT_EQ(g.data, nullptr);
    EXPECT_EQ(g.rows, 0);
    EXPECT_EQ(g.cols, 0);
    EXPECT_EQ(g.lat1, 0.0);
    EXPECT_EQ(g.lonStep, 0.0);
    EXPECT_TRUE(g.fileName.empty());
    EXPECT_EQ(g.maxValue, -INF);
    EXPECT_EQ(g.minValue, INF);

    g.Create(3, 2);
    ASSERT_TRUE(g.HasData());
    EXPECT_EQ(g.data[2][1], GRID_NO_DATA);
    double** before = g.data;
    g.Create(5, 5);   // already allocated: nothing happens
    EXPECT_EQ(g.data, before);
    EXPECT_EQ(g.cols, 3);
    g.Clear();
    g.Create(0, 4);   // no cells to make
    EXPECT_FALSE(g.HasData());
}

TEST(WarrayText, ScanNumberTakesTheLongestPlainNumber)
{
    const std::pair<const char*, size_t> cases[] = {
        {"12.5e-3x", 7}, {"-.5", 3}, {"+", 0}, {".", 0}, {"-.e5", 0}, {"7.", 2},
        {"1e+", 1}, {"1E+7,", 4}, {"abc", 0}, {"0x1p3", 1},
    };
    for (const auto& [text, n] : cases)
        EXPECT_EQ(warray::ScanNumber(text), n) << text;
}

TEST(MapArrayFile, SpecialFilesAreRefusedAndTheGridKept)
{
    TempFile f("0, 0\n0, 1\n1, 1\n5 6\n");
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(f.Path()));
    const std::string fifo = f.Path().utf8_string() + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        LogCapture log;
        // A FIFO without a writer would block; /dev/zero never ends.
        EXPECT_FALSE(g.CreateFromFile(wxString::FromUTF8(path))) << path;
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Not a regular file:\n" + wxString::FromUTF8(path))) << log.Dump();
        EXPECT_EQ(g.cols, 2) << path;
        EXPECT_EQ(g.data[1][0], 6.0) << path;
    }
    unlink(fifo.c_str());
}
