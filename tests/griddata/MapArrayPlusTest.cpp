// Contour levels, tracing, the colour scale and the display defaults.
#include "GridTestUtil.h"

#include "common/LogCapture.h"
#include <LineLayerFile.h>
#include <MapArrayPlus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <tuple>

namespace {

using Seg = std::tuple<double, double, double, double>;   // lat0 lon0 lat1 lon1

// The pieces of contours between breaks, checking the record layout.
std::vector<std::vector<MapPoint>> Pieces(const LineLayer& layer)
{
    std::vector<std::vector<MapPoint>> out(1);
    for (const MapPoint& p : layer.ToPlotbook()) {
        if (p.type == POINT_BREAK) {
            EXPECT_FALSE(out.back().empty()) << "two breaks in a row";
            out.emplace_back();
            continue;
        }
        EXPECT_EQ(p.type, POINT_LINE);
        EXPECT_EQ(p.alt, NO_ALTITUDE);
        EXPECT_TRUE(p.label.empty());
        EXPECT_EQ(p.altRef, ALTREF_SEA_LEVEL);
        out.back().push_back(p);
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

std::vector<ContourSegment> TraceOne(MapArrayPlus& g, double level)
{
    std::vector<double> levels{level};
    std::vector<ContourSegmentList> segs(1);
    EXPECT_EQ(TraceContourLevels(g.Grid(), levels, 0, 1, segs), TraceOutcome::Done);
    return std::vector<ContourSegment>(segs[0].begin(), segs[0].end());
}

double Length(const std::vector<ContourSegment>& segs)
{
    double sum = 0.0;
    for (const auto& s : segs)
        sum += std::hypot(s.lat1 - s.lat0, s.lon1 - s.lon0);
    return sum;
}

// Unordered segment key.
Seg Key(const ContourSegment& s)
{
    Seg a{s.lat0, s.lon0, s.lat1, s.lon1}, b{s.lat1, s.lon1, s.lat0, s.lon0};
    return std::min(a, b);
}

void ExpectNoDegeneratePieces(const std::vector<ContourSegment>& segs, const std::string& what)
{
    std::set<Seg> seen;
    for (const auto& s : segs) {
        EXPECT_FALSE(s.lat0 == s.lat1 && s.lon0 == s.lon1) << what << ": zero-length piece";
        EXPECT_TRUE(seen.insert(Key(s)).second)
            << what << ": piece traced twice " << s.lat0 << "," << s.lon0 << " - " << s.lat1 << "," << s.lon1;
    }
}

std::string Rgb(const GridColour& c)
{
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

} // namespace

TEST(MapArrayPlusSettings, DefaultsAndReset)
{
    MapArrayPlus g;
    auto expectDefaults = [](const MapArrayPlus& g) {
        EXPECT_EQ(g.brightness, 50);
        EXPECT_EQ(g.minContour, 0.0);
        EXPECT_EQ(g.maxContour, 0.0);
        EXPECT_EQ(g.contourStep, 0.0);
        EXPECT_FALSE(g.showOutside);
        EXPECT_EQ(g.legendPos, LEGEND_BOTTOM_RIGHT);
        EXPECT_EQ(g.markerSize, 4.0f);
        EXPECT_EQ(g.lineWidth, 2.0f);
        EXPECT_TRUE(g.contourLines);
        EXPECT_TRUE(g.pointMarkers);
        EXPECT_EQ(g.arrowColour, PALETTE_WHITE);
        EXPECT_FALSE(g.arrows);
    };
    expectDefaults(g);
    EXPECT_FALSE(g.HasData());
    EXPECT_TRUE(g.contours.empty());
    g.brightness = 3;
    g.minContour = 1;
    g.maxContour = 9;
    g.contourStep = 2;
    g.showOutside = true;
    g.legendPos = LEGEND_TOP_LEFT;
    g.markerSize = 9;
    g.lineWidth = 5;
    g.contourLines = false;
    g.pointMarkers = false;
    g.arrowColour = ToWxColour(PALETTE_RED);
    g.arrows = true;
    g.ResetDisplaySettings();
    expectDefaults(g);
}

TEST(MapArrayPlusSettings, DefaultContoursFromTheDataRange)
{
    MapArrayPlus g;
    FillGrid(g, {{0, 50}, {100, 20}});
    g.SetDefaultContours();
    EXPECT_EQ(g.minContour, 0.0);
    EXPECT_EQ(g.maxContour, 100.0);
    EXPECT_EQ(g.contourStep, 10.0);
    ContourSet set;
    ASSERT_TRUE(g.TraceContours(set));
    EXPECT_EQ(set.levels.size(), 11u);
    EXPECT_EQ(set.levels.back(), 100.0);

    FillGrid(g, {{GRID_NO_DATA, GRID_NO_DATA}, {GRID_NO_DATA, GRID_NO_DATA}});
    g.SetDefaultContours();
    EXPECT_EQ(g.minContour, 0.0);
    EXPECT_EQ(g.maxContour, 0.0);
    EXPECT_EQ(g.contourStep, 1.0);

    FillGrid(g, {{7.5, 7.5}, {7.5, GRID_NO_DATA}});
    g.SetDefaultContours();
    EXPECT_EQ(g.minContour, 7.5);
    EXPECT_EQ(g.maxContour, 7.5);
    EXPECT_EQ(g.contourStep, 1.0);

    g.Clear();
    g.SetDefaultContours();
    EXPECT_EQ(g.contourStep, 1.0);
    EXPECT_EQ(g.maxContour, 0.0);
}

TEST(MapArrayPlusSettings, AccumulatedLevels)
{
    std::vector<double> levels;
    wxString error;
    ASSERT_TRUE(MakeContourLevels(0.0, 0.6, 0.1, levels, error));
    // 0.1 added six times gives 0.6 exactly here, so seven levels.
    ASSERT_EQ(levels.size(), 7u);
    EXPECT_EQ(levels[3], 0.1 + 0.1 + 0.1);
    EXPECT_EQ(ContourStepCount(0.0, 0.6, 0.1), 5);   // the quotient is just below 6
    ASSERT_TRUE(MakeContourLevels(5.0, 4.0, 1.0, levels, error));
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(error.empty());
}

TEST(MapArrayPlusSettings, DefaultMarkerSize)
{
    MapArrayPlus g;
    g.SetDefaultMarkerSize();
    EXPECT_EQ(g.markerSize, 4.0f);
    FillGrid(g, {{1, 2}, {3, 4}});
    const std::tuple<double, double, float> cases[] = {
        {0.1, 0.25, 3.0f}, {0.01, 0.01, 1.0f}, {1.0, 2.0, 30.0f}, {0.0, 1.0, 4.0f}, {0.5, 0.0, 4.0f},
    };
    for (const auto& [latStep, lonStep, size] : cases) {
        g.latStep = latStep;
        g.lonStep = lonStep;
        g.markerSize = 99.0f;
        g.SetDefaultMarkerSize();
        EXPECT_EQ(g.markerSize, size) << latStep << " " << lonStep;
    }
}

TEST(ContourColours, SixBandScale)
{
    const char* n12[] = {"140,0,255", "96,0,223", "64,0,191", "0,0,191", "0,0,255",
                         "0,127,255", "0,255,255", "0,223,127", "0,191,0", "127,223,0",
                         "255,255,0", "255,127,0", "255,0,0"};
    for (int k = 0; k <= 12; ++k)
        EXPECT_EQ(Rgb(ContourRampColour(k, 0.0, 120.0, 10.0, 50)), n12[k]) << "k " << k;
    EXPECT_EQ(Rgb(ContourRampColour(13, 0.0, 120.0, 10.0, 50)), "255,0,0");

    const char* n3[] = {"140,0,255", "0,0,255", "0,191,0", "255,0,0"};
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(Rgb(ContourRampColour(k, 0.0, 3.0, 1.0, 50)), n3[k]) << "k " << k;

    EXPECT_EQ(ContourRampColour(4, 0.0, 120.0, 10.0, 50).alpha, 255);
    // Below the lowest level: the colour of level 0.
    EXPECT_EQ(Rgb(ContourRampColour(-3, 0.0, 120.0, 10.0, 50)), "140,0,255");
    // Step 0: every level but the first is red.
    EXPECT_EQ(Rgb(ContourRampColour(0, 0.0, 10.0, 0.0, 50)), "140,0,255");
    EXPECT_EQ(Rgb(ContourRampColour(5, 0.0, 10.0, 0.0, 50)), "255,0,0");
    // A band count beyond the int range is limited, not undefined.
    // (1e15 bands: n is INT_MAX, and level 1 is still violet in single precision.)
    EXPECT_EQ(Rgb(ContourRampColour(1, 0.0, 1e12, 1e-3, 50)), "128,0,255");
    EXPECT_EQ(Rgb(ContourRampColour(INT_MAX - 1, 0.0, 1e12, 1e-3, 50)), "255,0,0");
    EXPECT_EQ(Rgb(ContourRampColour(INT_MAX, 0.0, 1e12, 1e-3, 50)), "255,0,0");
}

TEST(ContourColours, BrightnessFollowsTheToolkitLightnessChange)
{
    for (int k = 0; k <= 12; ++k) {
        const GridColour plain = ContourRampColour(k, 0.0, 120.0, 10.0, 50);
        EXPECT_EQ(Rgb(ContourRampColour(k, 0.0, 120.0, 10.0, 0)), "0,0,0");
        EXPECT_EQ(Rgb(ContourRampColour(k, 0.0, 120.0, 10.0, 100)), "255,255,255");
        for (int b : {10, 35, 65, 90}) {
            const wxColour expect = plain.ToColour().ChangeLightness(2 * b);
            const GridColour got = ContourRampColour(k, 0.0, 120.0, 10.0, b);
            EXPECT_EQ(got.ToColour(), expect) << k << " " << b;
        }
    }
    MapArrayPlus g;
    g.minContour = 0;
    g.maxContour = 120;
    g.contourStep = 10;
    g.brightness = 35;
    EXPECT_EQ(g.GetContourColour(7), wxColour(0, 223, 127).ChangeLightness(70));
    EXPECT_EQ(g.GetContourColour(7), g.ContourColour(7).ToColour());
}

TEST(ContourTrace, SmallCellCases)
{
    const double N = GRID_NO_DATA;
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        double level;
        std::vector<ContourSegment> expect;
    };
    // Cells of 1 degree; the top row at latitude 1, the bottom at 0.
    const std::vector<Case> cases = {
        {"plain crossing", {{0, 10}, {0, 10}}, 5, {{1, 0.5, 0, 0.5}}},
        {"corner on the level", {{5, 10}, {0, 10}}, 5, {{0, 0.5, 1, 0}}},
        {"all corners on the level", {{5, 5}, {5, 5}}, 5, {}},
        {"diagonal through two corners", {{0, 5}, {5, 10}}, 5, {{1, 1, 0, 0}}},
        {"one corner touching the level from below", {{5, 0}, {0, 0}}, 5, {}},
        {"one corner touching the level from above", {{5, 9}, {9, 9}}, 5, {}},
        {"saddle joined through the centre", {{10, 0}, {0, 10}}, 5,
         {{1, 0.5, 0.5, 1}, {0, 0.5, 0.5, 0}}},
        {"saddle with a low centre", {{10, 0}, {0, 10}}, 5.5,
         {{1, 0.45, 0.55, 0}, {0.45, 1, 0, 0.55}}},
        {"saddle the other way", {{0, 10}, {10, 0}}, 5,
         {{1, 0.5, 0.5, 0}, {0.5, 1, 0, 0.5}}},
        {"missing corner", {{N, 10}, {10, 10}}, 0, {}},
        {"missing corner, level inside the data", {{N, 10}, {0, 10}}, 5, {}},
    };
    for (const Case& c : cases) {
        MapArrayPlus g;
        FillGrid(g, c.rows);
        const auto got = TraceOne(g, c.level);
        ASSERT_EQ(got.size(), c.expect.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].lat0, c.expect[i].lat0, 1e-15) << c.what;
            EXPECT_NEAR(got[i].lon0, c.expect[i].lon0, 1e-15) << c.what;
            EXPECT_NEAR(got[i].lat1, c.expect[i].lat1, 1e-15) << c.what;
            EXPECT_NEAR(got[i].lon1, c.expect[i].lon1, 1e-15) << c.what;
        }
    }
}

TEST(ContourTrace, PointListLayout)
{
    MapArrayPlus g;
    FillGrid(g, {{10, 0, 0}, {0, 10, 0}});
    g.minContour = 5;
    g.maxContour = 5;
    g.contourStep = 1;
    ASSERT_TRUE(g.CalculateContours());
    // Saddle: two pieces; the next cell: one piece. A break ends each.
    const auto pieces = Pieces(g.contours);
    ASSERT_EQ(pieces.size(), 3u);
    for (const auto& p : pieces) {
        EXPECT_EQ(p.size(), 2u);
        for (const auto& pt : p)
            EXPECT_EQ(pt.colour, wxColour(140, 0, 255));
    }
    EXPECT_TRUE(g.contours.Records().back().isBreak);
    EXPECT_EQ(g.contours.size(), 9u);
}

TEST(ContourTrace, LevelsComeInOrderWithTheirColours)
{
    MapArrayPlus g;
    FillGrid(g, {{0, 10, 20, 30}, {0, 10, 20, 30}});
    g.minContour = 5;
    g.maxContour = 25;
    g.contourStep = 10;   // levels 5, 15, 25: one piece each
    ASSERT_TRUE(g.CalculateContours());
    const auto pieces = Pieces(g.contours);
    ASSERT_EQ(pieces.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pieces[k][0].lon, 0.5 + k) << k;
        EXPECT_EQ(pieces[k][0].colour, g.GetContourColour(k)) << k;
    }
    EXPECT_EQ(pieces[2][0].colour, wxColour(255, 0, 0));   // the last level of n = 2
}

TEST(ContourTrace, DefaultLevelsWhenStepIsNotSet)
{
    MapArrayPlus g;
    FillGrid(g, {{0, 100}, {0, 100}});
    ASSERT_TRUE(g.CalculateContours());
    EXPECT_EQ(g.contourStep, 10.0);
    EXPECT_EQ(g.maxContour, 100.0);
    // Level 0 leaves every corner at or above it; 10 .. 90 cross the cell
    // once each; 100 runs along the eastern edge, where the values reach it.
    const auto pieces = Pieces(g.contours);
    ASSERT_EQ(pieces.size(), 10u);
    EXPECT_EQ(pieces.back()[0].lon, 1.0);
    EXPECT_EQ(pieces.back()[1].lon, 1.0);
}

TEST(ContourTrace, NoLevelsWhenMaxBelowMin)
{
    MapArrayPlus g;
    FillGrid(g, {{0, 100}, {0, 100}});
    g.minContour = 50;
    g.maxContour = 40;
    g.contourStep = 1;
    LogCapture log;
    EXPECT_TRUE(g.CalculateContours());
    EXPECT_TRUE(g.contours.empty());
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
}

// A gap of missing values rings nothing: cells with a missing corner trace
// nothing, the other cells trace as usual.
TEST(ContourTrace, MissingCellsAreNotRinged)
{
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/nodata-gap-rings.warray")));
    const std::pair<double, size_t> cases[] = {
        {-500.0, 0}, {0.0, 0}, {1.5, 4}, {2.5, 2}, {3.5, 2}, {4.5, 4}};
    for (const auto& [level, count] : cases) {
        const auto segs = TraceOne(g, level);
        for (const auto& s : segs) {
            // The gap is at latitude 2, longitude 12; no piece may touch the
            // four cells around it.
            const double lat = (s.lat0 + s.lat1) / 2, lon = (s.lon0 + s.lon1) / 2;
            EXPECT_FALSE(lat > 1 && lat < 3 && lon > 11 && lon < 13) << level;
        }
        // Each level is a north-south line of one piece per row; beside the
        // gap the rows next to it are missing.
        EXPECT_EQ(segs.size(), count) << level;
    }
}

// Values exactly on a level: no zero-length pieces and no edge traced twice,
// and lines through grid nodes stay whole.
TEST(ContourTrace, ValuesOnTheLevel)
{
    {
        // A ridge row exactly on the level with lower values on both sides:
        // traced once along its full length.
        MapArrayPlus g;
        FillGrid(g, {{0, 0, 0, 0}, {5, 5, 5, 5}, {0, 0, 0, 0}});
        const auto segs = TraceOne(g, 5);
        ExpectNoDegeneratePieces(segs, "ridge");
        EXPECT_DOUBLE_EQ(Length(segs), 3.0);
        // Likewise a ridge column.
        FillGrid(g, {{0, 5, 0}, {0, 5, 0}, {0, 5, 0}, {0, 5, 0}});
        const auto col = TraceOne(g, 5);
        ExpectNoDegeneratePieces(col, "ridge column");
        EXPECT_DOUBLE_EQ(Length(col), 3.0);
    }
    {
        // A step: a plateau edge on the level is traced once.
        MapArrayPlus g;
        FillGrid(g, {{9, 9, 9}, {5, 5, 5}, {0, 0, 0}});
        const auto segs = TraceOne(g, 5);
        ExpectNoDegeneratePieces(segs, "step");
        EXPECT_DOUBLE_EQ(Length(segs), 2.0);
    }
    {
        // A tilted plane whose level lines run through grid nodes
        // diagonally: v = row + column, levels at whole numbers.
        MapArrayPlus g;
        std::vector<std::vector<double>> rows(8, std::vector<double>(9));
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 9; ++j)
                rows[i][j] = i + j;
        FillGrid(g, rows);
        for (int level = 1; level <= 14; ++level) {
            const auto segs = TraceOne(g, level);
            ExpectNoDegeneratePieces(segs, "plane " + std::to_string(level));
            // Nodes on the line i + j = level inside the grid, joined by
            // diagonals of length sqrt(2).
            int nodes = 0;
            for (int i = 0; i < 8; ++i)
                if (level - i >= 0 && level - i < 9)
                    ++nodes;
            EXPECT_NEAR(Length(segs), (nodes - 1) * std::sqrt(2.0), 1e-12) << level;
        }
    }
    {
        // Integer plateaus, pits and peaks at integer levels: nothing
        // degenerate anywhere.
        MapArrayPlus g;
        FillGrid(g, {{1, 1, 2, 2, 3, 2},
                     {1, 2, 2, 3, 3, 2},
                     {2, 2, 1, 2, 3, 3},
                     {3, 2, 2, 2, 1, 1},
                     {3, 3, 2, 1, 1, 2},
                     {2, 3, 3, 2, 2, 2}});
        for (double level : {1.0, 2.0, 3.0}) {
            const auto segs = TraceOne(g, level);
            ExpectNoDegeneratePieces(segs, "plateaus " + std::to_string(level));
        }
    }
}

// The level loop ends with a clear message instead of running for ever or
// overflowing its count.
TEST(ContourTrace, UnworkableStepsAreRefused)
{
    struct Case { const char* what; double min, max, step; const char* message; };
    const Case cases[] = {
        {"step below the spacing of doubles", 1e16, 1e16 + 10, 0.1, "too small for levels near 1.000000e+16"},
        {"level count beyond an int", 0, 1, 1e-300, "gives 1.000000e+300 levels; at most 10000 can be traced"},
        {"count just over the limit", 0, 10000, 1, "gives 10001 levels"},
        {"negative step", 0, 10, -1, "must be a positive number (found -1)"},
        {"not a number", 0, 10, std::nan(""), "must be a positive number (found nan)"},
        {"infinite level", 0, INFINITY, 1, "must be finite numbers"},
    };
    MapArrayPlus g;
    FillGrid(g, {{0, 1e16 + 10}, {1, 2}});
    for (const Case& c : cases) {
        g.minContour = c.min;
        g.maxContour = c.max;
        g.contourStep = c.step;
        g.contours.push_back(MapPoint(1.0, 1.0));
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(g.CalculateContours()) << c.what;
        // Refused before any tracing: bounded only against a hang.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << c.what;
        EXPECT_TRUE(g.contours.empty()) << c.what;
        ASSERT_EQ(log.Texts(wxLOG_Error).size(), 1u) << c.what << log.Dump();
        EXPECT_TRUE(log.Texts(wxLOG_Error)[0].Contains(c.message)) << c.what << ": " << log.Dump();
    }
    // The largest accepted count traces.
    g.minContour = 0;
    g.maxContour = 9999;
    g.contourStep = 1;
    EXPECT_TRUE(g.CalculateContours());
    EXPECT_EQ(ContourStepCount(0, 1, 1e-300), MAX_CONTOUR_LEVELS);
    EXPECT_EQ(ContourStepCount(0, 1, 0), -1);
}

TEST(ContourTrace, CancelStopsBetweenRows)
{
    MapArrayPlus g;
    std::vector<std::vector<double>> rows(50, std::vector<double>(50));
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            rows[i][j] = i;
    FillGrid(g, rows);
    g.minContour = 0.5;
    g.maxContour = 48.5;
    g.contourStep = 1;
    ContourSet set;
    std::atomic<int> asked{0};
    EXPECT_FALSE(g.TraceContours(set, [&] { return ++asked > 10; }));
    EXPECT_EQ(asked.load(), 11);
    EXPECT_EQ(set.SegmentCount(), 10u * 49u);   // ten rows, one level each, 49 cells
    ContourSet all;
    EXPECT_TRUE(g.TraceContours(all, [] { return false; }));
    EXPECT_EQ(all.SegmentCount(), 49u * 49u);
}

TEST(ContourTrace, AddEdgeCrossing)
{
    MapArrayPlus g;
    const GridColour red{255, 0, 0, 255};
    g.AddEdgeCrossing(0, 10, 2.5, red, 1, 0, 1, 2);       // a quarter along
    g.AddEdgeCrossing(10, 0, 2.5, red, 0, 0, 4, 0);       // from the high end
    g.AddEdgeCrossing(0, 10, 11, red, 0, 0, 1, 1);        // outside: nothing
    g.AddEdgeCrossing(3, 3, 3, red, 0, 0, 0, 1);          // on the level: both ends
    ASSERT_EQ(g.contours.size(), 4u);
    const Plotbook records = g.contours.ToPlotbook();
    auto it = records.begin();
    EXPECT_EQ(it->lat, 1.0);
    EXPECT_EQ(it->lon, 0.5);
    EXPECT_EQ(it->colour, wxColour(255, 0, 0));
    ++it;
    EXPECT_EQ(it->lat, 3.0);
    ++it;
    EXPECT_EQ(it->lon, 0.0);
    ++it;
    EXPECT_EQ(it->lon, 1.0);
}

// The traced contours saved from their store are the file the record
// list's writer makes of them, byte for byte, in every format: the fixture
// grids and a small checkerboard (the shape of the largest stores).
TEST(ContourSave, TheStoreSavedAsTheRecordListIs)
{
    LogCapture quiet;
    std::vector<std::pair<std::string, MapArrayPlus>> grids(5);
    const char* files[] = {"saddles", "smooth_bumps", "smooth_gap", "smooth_square"};
    for (int i = 0; i < 4; ++i) {
        grids[i].first = files[i];
        ASSERT_TRUE(grids[i].second.CreateFromFile(DataPath(std::string("warray/reference/") + files[i] + ".warray")));
    }
    std::vector<std::vector<double>> board(12, std::vector<double>(12));
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) board[r][c] = (r + c) % 2 ? 2.0 : 0.0;
    grids[4].first = "checkerboard";
    FillGrid(grids[4].second, board, 0.25);
    const wxString header = "//GIS map data file created by Plotbook-Flat version 1.5 \n"
                            "//Contours From Grid Data File: grid.warray\n"
                            "//Grid Data: Min Value:  0.0000, Max Value:  2.0000\n";
    const TempFile scratch("", "unused");
    const std::string dir = std::filesystem::path(scratch.Path().utf8_string()).parent_path().string();
    for (auto& [name, grid] : grids) {
        grid.SetDefaultContours();
        ASSERT_TRUE(grid.CalculateContours()) << name;
        ASSERT_FALSE(grid.contours.empty()) << name;
        for (const char* ext : {"plotbook", "kml", "json"}) {
            SCOPED_TRACE(name + "." + ext);
            const wxString expectedPath = wxString::FromUTF8(dir + "/expected." + ext);
            const wxString path = wxString::FromUTF8(dir + "/saved." + ext);
            Plotbook records = grid.contours.ToPlotbook();
            ASSERT_TRUE(records.SaveData(expectedPath, header));
            ASSERT_EQ(SaveLineLayer(grid.contours, MakeLineLayerSaveJob(path, header)), LineLayerSaveOutcome::Saved);
            std::ifstream a(expectedPath.utf8_string(), std::ios::binary), b(path.utf8_string(), std::ios::binary);
            const std::string want((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
            const std::string got((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
            EXPECT_GT(want.size(), 100u);
            EXPECT_TRUE(got == want) << got.size() << " bytes, expected " << want.size();
        }
    }
}
