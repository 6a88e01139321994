// The grid legend's layout for several contour ranges and corners, and the
// file legend's lines and box, on the recording back end.
#include "MapViewTestSupport.h"

#include <FlatMapScene.h>
#include <LegendLayout.h>
#include <MapArrayPlus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using gfx::DrawCall;
using Kind = gfx::DrawCall::Kind;

namespace {

std::shared_ptr<gfx::Texture> WhiteBox()
{
    std::vector<uint32_t> px(100, 0xFFFFFFFFu);
    return gfx::Texture::fromArgb(px.data(), 10, 10, {}, "WHITEBOX");
}

gfx::Colour Packed(const wxColour& c) { return gfx::Colour::opaque(c.Red(), c.Green(), c.Blue()); }

// A grid holding the values lo and hi (and one missing cell).
void SmallGrid(MapArrayPlus& g, double lo, double hi)
{
    g.Clear();
    g.Create(3, 1);
    g.lat1 = g.lat2 = 0;
    g.lon1 = 0;
    g.lon2 = 2;
    g.latStep = g.lonStep = 1;
    g.data[0][0] = lo;
    g.data[1][0] = GRID_NO_DATA;
    g.data[2][0] = hi;
    g.minValue = std::min(lo, hi);
    g.maxValue = std::max(lo, hi);
}

class LegendTest : public ::testing::Test {
protected:
    ScopedDeviceConfig config;
    PlotData pd;
    FlatMapScene scene{801, 481};
    MapArrayPlus grid;
    gfx::DrawLog& log = config.log;

    void SetUp() override
    {
        scene.plotData = &pd;
        scene.whiteBoxTexture = WhiteBox();
        scene.whiteBoxSize = {10.0f, 10.0f};
        scene.grid = &grid;
        SmallGrid(grid, 0, 10);
        // The legends' own geometry first; where they go beside each other
        // is tested with both shown (PlaceLegends, below).
        pd.showFileLegend = false;
        log.clear();
    }

    std::vector<const DrawCall*> Texts() const
    {
        std::vector<const DrawCall*> out;
        for (const DrawCall* c : log.of(Kind::Text))
            if (!(c->format & gfx::TextCalcRect)) out.push_back(c);
        return out;
    }

    static void ExpectAt(const DrawCall* c, double x, double y, double sx, double sy, const std::string& what)
    {
        EXPECT_NEAR(c->transform.x0, x, 1e-3) << what;
        EXPECT_NEAR(c->transform.y0, y, 1e-3) << what;
        EXPECT_NEAR(c->transform.xx, sx, 1e-6) << what;
        EXPECT_NEAR(c->transform.yy, sy, 1e-6) << what;
    }

    static void ExpectSegment(const DrawCall* c, double x0, double y0, double x1, double y1, const std::string& what)
    {
        ASSERT_EQ(c->points.size(), 2u) << what;
        EXPECT_NEAR(c->points[0].x, x0, 1e-3) << what;
        EXPECT_NEAR(c->points[0].y, y0, 1e-3) << what;
        EXPECT_NEAR(c->points[1].x, x1, 1e-3) << what;
        EXPECT_NEAR(c->points[1].y, y1, 1e-3) << what;
    }
};

// ------------------------------------------------------------ grid legend

struct RangeCase {
    double minContour, maxContour, step;
    // Level values from the bottom up, then the top value; empty where none
    // is written.
    std::vector<std::string> values;
};

TEST_F(LegendTest, GridLegendLayoutForSeveralRanges)
{
    const std::vector<RangeCase> cases = {
        // The highest level at the maximum: its value is written once, at the top.
        {0, 10, 2, {"0", "2", "4", "6", "8", "", "10"}},
        {-5, 5, 2.5, {"-5", "-2.5", "0", "2.5", "", "5"}},
        // 1 / 0.3 levels: three steps, the top level 0.9 below the maximum 1.
        {0, 1, 0.3, {"0", "0.3", "0.6", "0.9", "1"}},
        {1000, 1500, 250, {"1000", "1250", "", "1500"}},
        {0.5, 0.5, 1, {"0.5", ""}},
    };
    grid.legendPos = LEGEND_TOP_LEFT;
    for (const RangeCase& c : cases) {
        grid.minContour = c.minContour;
        grid.maxContour = c.maxContour;
        grid.contourStep = c.step;
        log.clear();
        scene.DrawGridLegend();
        const int n = static_cast<int>(c.values.size()) - 1;
        const double a = 190.0 / (n + 1);
        const std::string name = "range " + std::to_string(c.minContour) + ".." + std::to_string(c.maxContour);

        // Box, then one band per level from the bottom up.
        const auto sprites = log.of(Kind::Sprite);
        ASSERT_EQ(sprites.size(), 1u + n) << name;
        ExpectAt(sprites[0], 0, 0, 14, 22, name + " box");
        EXPECT_EQ(sprites[0]->tint, gfx::Colour::black());
        EXPECT_EQ(sprites[0]->alphaRef, 0);
        for (int i = 0; i < n; ++i) {
            ExpectAt(sprites[1 + i], 14, 27 + (n - 1 - i) * a, 6, a / 10, name + " band " + std::to_string(i));
            EXPECT_EQ(sprites[1 + i]->tint, Packed(grid.GetContourColour(i))) << name << " band " << i;
        }
        // The lowest band violet, the top one red once there are levels above it.
        EXPECT_EQ(sprites[1]->tint, gfx::Colour::opaque(140, 0, 255)) << name;

        const auto texts = Texts();
        const size_t written = c.values.size() - std::count(c.values.begin(), c.values.end(), "");
        ASSERT_EQ(texts.size(), 1u + written) << name;
        EXPECT_EQ(texts[0]->text, "LEGEND");
        EXPECT_EQ(texts[0]->format, unsigned(gfx::TextCenter | gfx::TextNoClip));
        EXPECT_EQ(texts[0]->fontHeight, scene.titleFont->desc().height);
        ExpectAt(texts[0], 70, 4, 1, 1, name + " title");
        for (int i = 0, next = 1; i <= n; ++i) {
            if (c.values[i].empty()) continue;
            const DrawCall* t = texts[static_cast<size_t>(next++)];
            EXPECT_EQ(t->text, c.values[i]) << name << " value " << i;
            EXPECT_EQ(t->format, unsigned(gfx::TextNoClip));
            EXPECT_EQ(t->colour, gfx::Colour::white());
            const double y = i < n ? 25 + (n - i) * a : 25;
            ExpectAt(t, 81, y, 0.7, 0.7, name + " value " + std::to_string(i));
        }

        // Ticks (width 2), then the frame (width 1).
        const auto begins = log.of(Kind::LineBegin);
        ASSERT_EQ(begins.size(), 2u);
        EXPECT_FLOAT_EQ(begins[0]->width, 2.0f);
        EXPECT_FALSE(begins[0]->antialias);
        EXPECT_FLOAT_EQ(begins[1]->width, 1.0f);
        EXPECT_FALSE(begins[1]->antialias);
        const auto lines = log.of(Kind::Line);
        ASSERT_EQ(lines.size(), n + 1u + 4u) << name;
        for (int i = 0; i < n; ++i) {
            ExpectSegment(lines[i], 13.5, 27 + (n - i) * a, 79, 27 + (n - i) * a, name + " tick");
            EXPECT_EQ(lines[i]->colour, Packed(grid.GetContourColour(i))) << name << " tick " << i;
        }
        ExpectSegment(lines[n], 13.5, 27 + a / 2, 79, 27 + a / 2, name + " top tick");
        EXPECT_EQ(lines[n]->colour, gfx::Colour::white());
        ExpectSegment(lines[n + 1], 2, 2, 138, 2, name + " frame top");
        ExpectSegment(lines[n + 2], 138, 2, 138, 218, name + " frame right");
        ExpectSegment(lines[n + 3], 138, 218, 2, 218, name + " frame bottom");
        ExpectSegment(lines[n + 4], 2, 218, 2, 2, name + " frame left");
        for (int i = n + 1; i < n + 5; ++i) EXPECT_EQ(lines[i]->colour, gfx::Colour::white());
    }
}

TEST_F(LegendTest, SixLevelsFromVioletToRed)
{
    grid.minContour = 0;
    grid.maxContour = 10;
    grid.contourStep = 2;
    scene.DrawGridLegend();
    const auto sprites = log.of(Kind::Sprite);
    ASSERT_EQ(sprites.size(), 7u);
    EXPECT_EQ(sprites[1]->tint, gfx::Colour::opaque(140, 0, 255));
    EXPECT_EQ(sprites[6]->tint, gfx::Colour::opaque(255, 0, 0));
}

TEST_F(LegendTest, GridLegendCorners)
{
    grid.minContour = 0;
    grid.maxContour = 10;
    grid.contourStep = 2;
    struct Case {
        int pos;
        float x, y;
    };
    // 801 x 481: the right column at 661, the bottom row at 261.
    const Case cases[] = {{LEGEND_TOP_LEFT, 0, 0},       {LEGEND_TOP_RIGHT, 661, 0},  {LEGEND_BOTTOM_LEFT, 0, 261},
                          {LEGEND_BOTTOM_RIGHT, 661, 261}, {5, 661, 261}, {-1, 661, 261}};
    for (const Case& c : cases) {
        grid.legendPos = c.pos;
        log.clear();
        scene.DrawGridLegend();
        const auto sprites = log.of(Kind::Sprite);
        ASSERT_FALSE(sprites.empty());
        ExpectAt(sprites[0], c.x, c.y, 14, 22, "corner " + std::to_string(c.pos));
        const auto texts = Texts();
        ExpectAt(texts[0], c.x + 70, c.y + 4, 1, 1, "title " + std::to_string(c.pos));
        const auto lines = log.of(Kind::Line);
        ExpectSegment(lines[lines.size() - 4], c.x + 2, c.y + 2, c.x + 138, c.y + 2, "frame");
    }
}

TEST_F(LegendTest, ShowOutsideAddsAWhiteHalfBandAtTheTop)
{
    grid.minContour = 0;
    grid.maxContour = 10;
    grid.contourStep = 2;
    grid.showOutside = true;
    grid.legendPos = LEGEND_TOP_LEFT;
    scene.DrawGridLegend();
    const auto sprites = log.of(Kind::Sprite);
    ASSERT_EQ(sprites.size(), 8u);
    const double a = 190.0 / 7;
    ExpectAt(sprites[7], 14, 27, 6, a / 2 / 10, "outside box");
    EXPECT_EQ(sprites[7]->tint, gfx::Colour::white());
}

TEST_F(LegendTest, AStepThatIsNotAboveZeroFallsBackToTheMarkersScale)
{
    grid.legendPos = LEGEND_TOP_LEFT;
    // Contours not set up: ten steps over the data range 0..10.
    grid.contourStep = 0;
    scene.DrawGridLegend();
    auto values = [&] {
        std::vector<std::string> out;
        const auto texts = Texts();
        for (size_t i = 1; i < texts.size(); ++i) out.push_back(texts[i]->text);
        return out;
    };
    EXPECT_EQ(values(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    for (const DrawCall* l : log.of(Kind::Line)) {
        for (const gfx::Vec2& p : l->points) {
            EXPECT_TRUE(std::isfinite(p.x));
            EXPECT_TRUE(std::isfinite(p.y));
        }
    }

    // A negative or non-finite step from the settings: the same.
    for (double bad : {-2.0, std::nan(""), static_cast<double>(INFINITY)}) {
        grid.contourStep = bad;
        log.clear();
        scene.DrawGridLegend();
        EXPECT_EQ(values().size(), 11u) << bad;
    }

    // A constant grid: one level.
    SmallGrid(grid, 7.5, 7.5);
    grid.legendPos = LEGEND_TOP_LEFT;
    log.clear();
    scene.DrawGridLegend();
    EXPECT_EQ(values(), (std::vector<std::string>{"7.5"}));
    const auto sprites = log.of(Kind::Sprite);
    ASSERT_EQ(sprites.size(), 2u);
    ExpectAt(sprites[1], 14, 27, 6, 9.5, "single band");

    // No valid cell.
    SmallGrid(grid, GRID_NO_DATA, GRID_NO_DATA);
    grid.minValue = INFINITY;
    grid.maxValue = -INFINITY;
    log.clear();
    scene.DrawGridLegend();
    EXPECT_EQ(values(), (std::vector<std::string>{"0"}));

    // A step far too small for its range: the band count stays bounded.
    SmallGrid(grid, 0, 10);
    grid.minContour = 0;
    grid.maxContour = 1;
    grid.contourStep = 1e-300;
    log.clear();
    scene.DrawGridLegend();
    EXPECT_EQ(log.of(Kind::Sprite).size(), 1u + MAX_CONTOUR_LEVELS + 1u);

    // Highest below lowest: one band, no division by zero.
    SmallGrid(grid, 0, 10);
    grid.minContour = 10;
    grid.maxContour = 0;
    grid.contourStep = 2;
    log.clear();
    scene.DrawGridLegend();
    EXPECT_EQ(log.of(Kind::Sprite).size(), 2u);
    for (const DrawCall* l : log.of(Kind::Line))
        for (const gfx::Vec2& p : l->points) EXPECT_TRUE(std::isfinite(p.y));
}

struct LevelTextCase {
    const char* what;
    double lowest, step;
    std::vector<std::string> texts;  // lowest, lowest + step, ... (accumulated)
};

TEST(LegendLevelText, WrittenToTheStepsPrecision)
{
    const std::vector<LevelTextCase> cases = {
        {"tenths from -0.5", -0.5, 0.1,
         {"-0.5", "-0.4", "-0.3", "-0.2", "-0.1", "0", "0.1", "0.2", "0.3", "0.4", "0.5"}},
        {"quarters", 0, 0.25, {"0", "0.25", "0.5", "0.75", "1", "1.25"}},
        {"thousandths", -0.002, 1e-3, {"-0.002", "-0.001", "0", "0.001", "0.002", "0.003"}},
        {"a third", 0, 1.0 / 3.0, {"0", "0.3333", "0.6667", "1", "1.3333"}},
        {"a lowest level off the step", 0.05, 0.1, {"0.05", "0.15", "0.25"}},
        {"a data minimum as the lowest level", 1.23456, 0.5, {"1.235", "1.735", "2.235"}},
        {"large values in full", 1e6, 250000, {"1000000", "1250000", "1500000"}},
        {"past the fixed form", 1e8, 5e7, {"1e+08", "1.5e+08", "2e+08"}},
        {"negative and large", -2e9, 2.5e8, {"-2e+09", "-1.75e+09", "-1.5e+09"}},
        {"tiny steps", 1e-7, 1e-7, {"1e-07", "2e-07", "3e-07"}},
        // Large levels a step apart never read the same.
        {"large values a unit apart", 123456789, 1, {"123456789", "123456790", "123456791"}},
        {"large values a tenth apart", 98765432.1, 0.1, {"98765432.1", "98765432.2", "98765432.3"}},
        {"large values in thousands", 2.5e9, 1000, {"2500000000", "2500001000", "2500002000"}},
    };
    for (const LevelTextCase& c : cases) {
        double level = c.lowest;
        for (size_t i = 0; i < c.texts.size(); ++i, level += c.step)
            EXPECT_EQ(LegendLevelText(level, c.step), c.texts[i]) << c.what << ", level " << i;
    }
    // The sum that used to read as a tiny exponent is not zero.
    double sum = -0.5;
    for (int i = 0; i < 5; ++i) sum += 0.1;
    EXPECT_NE(sum, 0.0);
    EXPECT_EQ(LegendLevelText(sum, 0.1), "0");
    EXPECT_EQ(LegendLevelText(-0.0, 1), "0");
    // Without a usable step: four decimals.
    EXPECT_EQ(LegendLevelText(7.5, 0), "7.5");
    EXPECT_EQ(LegendLevelText(1.0 / 3.0, std::nan("")), "0.3333");
    EXPECT_EQ(LegendLevelText(std::nan(""), 1), "nan");
    EXPECT_EQ(LegendLevelText(-INFINITY, 1), "-inf");
}

TEST(LegendLabelsShown, EveryLabelWhileTheyFitElseRoundStridesWithBothEnds)
{
    // Room for all.
    EXPECT_EQ(LegendLabelsShown(3, 20, 10), std::vector<bool>(4, true));
    // 2.5 pixels apart, 9 high: every 5th from zero (index -2 is level 0),
    // and none within 5 of an end.
    const std::vector<bool> shown = LegendLabelsShown(20, 2.5, 9, -2);
    std::vector<int> at;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) at.push_back(static_cast<int>(i));
    EXPECT_EQ(at, (std::vector<int>{0, 7, 12, 20}));
    // Too low for more than the two ends.
    EXPECT_EQ(LegendLabelsShown(4, 1, 50), (std::vector<bool>{true, false, false, false, true}));
    EXPECT_TRUE(LegendLabelsShown(0, 10, 10).empty());
}

TEST_F(LegendTest, FiftyFiveLevelsAreLabelledWithoutOverlap)
{
    grid.legendPos = LEGEND_TOP_LEFT;
    grid.minContour = -0.5;
    grid.maxContour = 4.9;
    grid.contourStep = 0.1;
    scene.DrawGridLegend();
    const int n = 55;
    const double a = 190.0 / (n + 1);
    // Every level keeps its band.
    ASSERT_EQ(log.of(Kind::Sprite).size(), 1u + n);

    const auto texts = Texts();
    ASSERT_GE(texts.size(), 3u);
    std::vector<std::pair<double, std::string>> labels;  // top edge, text
    for (size_t i = 1; i < texts.size(); ++i) {
        labels.emplace_back(texts[i]->transform.y0, texts[i]->text);
        EXPECT_EQ(texts[i]->text.find('e'), std::string::npos) << texts[i]->text;
    }
    std::sort(labels.begin(), labels.end());
    const gfx::FontMetrics& m = scene.legendFont->metrics();
    const double height = 0.7 * std::max(m.lineHeight, m.ascent + m.descent);
    // The top value at the top, the lowest level at its tick but for what
    // would reach the frame (the bands are thin).
    EXPECT_NEAR(labels.front().first, 25, 1e-3);
    EXPECT_EQ(labels.front().second, "4.9");
    EXPECT_NEAR(labels.back().first, std::min(25 + n * a, 217 - height), 1e-3);
    EXPECT_EQ(labels.back().second, "-0.5");
    // Lines of the legend font at the labels' scale do not overlap.
    ASSERT_GT(height, a);
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(labels[i].first - labels[i - 1].first, height - 1e-3)
            << labels[i - 1].second << " and " << labels[i].second;
    // Zero is among the labels, written as such.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const auto& l) { return l.second == "0"; }));
    // Thinned, but more than the ends.
    EXPECT_GT(labels.size(), 4u);
    EXPECT_LT(labels.size(), n + 1u);
}

TEST_F(LegendTest, WithoutGridNoGridLegend)
{
    scene.grid = nullptr;
    scene.DrawGridLegend();
    EXPECT_TRUE(log.calls.empty());
}

// ------------------------------------------------------------ file legend

class FileLegendTest : public LegendTest {
protected:
    void SetUp() override
    {
        LegendTest::SetUp();
        scene.grid = nullptr;
        scene.mapFileName = "defaultmap";
    }
    std::string Text() const
    {
        const auto texts = Texts();
        if (texts.size() == 1)
            return texts[0]->text;
        // Not "<" + std::to_string(...): GCC 12 at -O3 warns falsely (-Wrestrict).
        std::string s = "<";
        s += std::to_string(texts.size());
        s += " texts>";
        return s;
    }
    // Box position and height in lines.
    void ExpectBox(float y, int lines)
    {
        const auto sprites = log.of(Kind::Sprite);
        ASSERT_EQ(sprites.size(), 1u);
        ExpectAt(sprites[0], 120.5, y, 56, 1.7 * lines, "box");
        EXPECT_EQ(sprites[0]->tint, gfx::Colour::black());
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        ExpectAt(texts[0], 400.5, y + 4, 0.9, 0.9, "text");
        EXPECT_EQ(texts[0]->format, unsigned(gfx::TextCenter | gfx::TextNoClip));
        EXPECT_EQ(texts[0]->colour, gfx::Colour::white());
        EXPECT_EQ(texts[0]->fontHeight, scene.legendFont->desc().height);
    }
};

TEST_F(FileLegendTest, OnlyTheWorldImage)
{
    scene.DrawFileLegend();
    EXPECT_EQ(Text(), "World Map : defaultmap\n");
    ExpectBox(481 - 17, 1);

    pd.fileLegendPos = FILE_LEGEND_TOP;
    log.clear();
    scene.DrawFileLegend();
    ExpectBox(0, 1);

    // Any value but the top one puts it at the bottom.
    pd.fileLegendPos = 7;
    scene.mapQuestMode = true;
    log.clear();
    scene.DrawFileLegend();
    EXPECT_EQ(Text(), "World Map : MapQuest\n");
    ExpectBox(481 - 17, 1);
}

TEST_F(FileLegendTest, EveryDataSetShown)
{
    auto one = [](LinesLayer& p) { p.push_back(MapPoint(1, 2)); };
    one(scene.pointLines);
    one(scene.satPatLines);
    one(scene.beamLines);
    one(scene.azElLines);
    one(scene.tleLines);
    scene.mapFileName = "earth.jpg";
    scene.pointFileName = "pts.plotbook";
    scene.satPatFileName = "sat.satpat";
    scene.gridFileName = "g.warray";
    scene.tleFileName = "ISS (ZARYA)";
    SmallGrid(grid, -1.5, 12.25);
    scene.grid = &grid;
    pd.beamSatLon = -15.5;
    pd.azElSatLat = 1.25;
    pd.azElSatLon = -60.125;
    pd.azElSatAlt = 35786.433;
    scene.DrawFileLegend();
    EXPECT_EQ(Text(),
              "World Map : earth.jpg\n"
              "Point List : pts.plotbook\n"
              "Satellite Pattern : sat.satpat\n"
              "Elliptic Satellite Beams: Sat Longitude:-15.5E\n"
              "AzEl Satellite : Latitude:1.25N, Longitude:-60.125E, Altitude:GEO\n"
              "Grid Data File: g.warray\n"
              "Grid Data: Min Value: -1.5000, Max Value: 12.2500\n"
              "TLE Ground Track: ISS (ZARYA)");
    ExpectBox(481 - 8 * 17, 8);

    // Each line leaves with its switch.
    struct Case {
        bool PlotData::*flag;
        const char* gone;
        int lines;
    };
    const Case cases[] = {{&PlotData::showPointLines, "Point List", 7},
                          {&PlotData::showSatPat, "Satellite Pattern", 7},
                          {&PlotData::showBeams, "Elliptic", 7},
                          {&PlotData::showAzElContours, "AzEl", 7},
                          {&PlotData::showGridData, "Grid Data", 6},
                          {&PlotData::showTLETrack, "TLE", 7}};
    for (const Case& c : cases) {
        pd.*c.flag = false;
        log.clear();
        scene.DrawFileLegend();
        EXPECT_EQ(Text().find(c.gone), std::string::npos) << c.gone;
        ExpectBox(481 - c.lines * 17, c.lines);
        pd.*c.flag = true;
    }
    // An empty layer is not listed, whatever its switch.
    scene.tleLines.clear();
    scene.pointLines.clear();
    log.clear();
    scene.DrawFileLegend();
    EXPECT_EQ(Text().find("TLE"), std::string::npos);
    EXPECT_EQ(Text().find("Point List"), std::string::npos);
    // Without the ground track the text ends with a line break.
    EXPECT_EQ(Text().back(), '\n');
}

TEST_F(FileLegendTest, AzElAltitude)
{
    scene.azElLines.push_back(MapPoint(1, 2));
    struct Case {
        double alt;
        const char* shown;
    };
    const Case cases[] = {{35786.433, "Altitude:GEO\n"},
                          {35786.0, "Altitude:GEO\n"},
                          {35786.99, "Altitude:GEO\n"},
                          {35787.0, "Altitude:35787 km\n"},
                          {20200.0, "Altitude:20200 km\n"},
                          {500.25, "Altitude:500.25 km\n"}};
    for (const Case& c : cases) {
        pd.azElSatAlt = c.alt;
        log.clear();
        scene.DrawFileLegend();
        const std::string t = Text();
        EXPECT_NE(t.find(c.shown), std::string::npos) << c.alt << ": " << t;
    }
}

TEST_F(FileLegendTest, GridValuesWithoutValidCellsAreZero)
{
    scene.gridFileName = "empty.warray";
    SmallGrid(grid, GRID_NO_DATA, GRID_NO_DATA);
    grid.minValue = INFINITY;
    grid.maxValue = -INFINITY;
    scene.grid = &grid;
    scene.tleLines.push_back(MapPoint(1, 2));
    scene.tleFileName = "track";
    scene.DrawFileLegend();
    // The values line and the ground-track line are separate lines.
    EXPECT_EQ(Text(),
              "World Map : defaultmap\n"
              "Grid Data File: empty.warray\n"
              "Grid Data: Min Value:  0.0000, Max Value:  0.0000\n"
              "TLE Ground Track: track");
    ExpectBox(481 - 4 * 17, 4);
}

// ------------------------------------------------------------ both legends

bool GridLegendLeft(int pos) { return pos == LEGEND_TOP_LEFT || pos == LEGEND_BOTTOM_LEFT; }

TEST(LegendPlacement, NeitherCoversTheOtherAtAnyPosition)
{
    // From the smallest map view the window allows (640 x 320) up; a file
    // legend of one line (the world image) to nine (every data set).
    const struct {
        float w, h;
    } views[] = {{640, 320}, {700, 320}, {801, 481}, {839, 600}, {1000, 700}, {1600, 1000}};
    for (const auto& v : views) {
        for (int gridPos : {int(LEGEND_TOP_LEFT), int(LEGEND_TOP_RIGHT), int(LEGEND_BOTTOM_LEFT), int(LEGEND_BOTTOM_RIGHT), 5}) {
            for (int filePos : {int(FILE_LEGEND_TOP), int(FILE_LEGEND_BOTTOM)}) {
                for (int lines = 1; lines <= 9; ++lines) {
                    const LegendLayout l = PlaceLegends(v.w, v.h, gridPos, true, filePos, lines);
                    const std::string what = std::to_string(int(v.w)) + "x" + std::to_string(int(v.h)) +
                                             " grid " + std::to_string(gridPos) + " file " +
                                             std::to_string(filePos) + " lines " + std::to_string(lines);
                    EXPECT_FALSE(l.grid.Overlaps(l.file)) << what;
                    // Both inside the view.
                    for (const LegendBox& b : {l.grid, l.file}) {
                        EXPECT_GE(b.x, 0.0f) << what;
                        EXPECT_GE(b.y, 0.0f) << what;
                        EXPECT_LE(b.x + b.width, v.w) << what;
                        EXPECT_LE(b.y + b.height, v.h) << what;
                    }
                    // The grid legend keeps its side, and its full height
                    // wherever the file legend leaves room for it.
                    EXPECT_FLOAT_EQ(l.grid.x, GridLegendLeft(gridPos) ? 0.0f : v.w - 140.0f) << what;
                    EXPECT_FLOAT_EQ(l.grid.width, 140.0f) << what;
                    if (v.h - 17.0f * lines >= 220.0f) {
                        EXPECT_FLOAT_EQ(l.grid.height, 220.0f) << what;
                    }
                    EXPECT_GE(l.grid.height, kMinGridLegendHeight) << what;
                    // The file legend keeps its edge and size.
                    EXPECT_FLOAT_EQ(l.file.y, filePos == FILE_LEGEND_TOP ? 0.0f : v.h - 17.0f * lines) << what;
                    EXPECT_FLOAT_EQ(l.file.width, 560.0f) << what;
                    EXPECT_FLOAT_EQ(l.file.height, 17.0f * lines) << what;
                }
            }
        }
    }
}

TEST(LegendPlacement, LegendsApartKeepTheirPlaces)
{
    // Wide enough for both in one row: each where it always was.
    for (int gridPos : {LEGEND_TOP_LEFT, LEGEND_TOP_RIGHT, LEGEND_BOTTOM_LEFT, LEGEND_BOTTOM_RIGHT}) {
        for (int filePos : {int(FILE_LEGEND_TOP), int(FILE_LEGEND_BOTTOM)}) {
            const LegendLayout l = PlaceLegends(1000, 700, gridPos, true, filePos, 3);
            EXPECT_FLOAT_EQ(l.grid.x, GridLegendLeft(gridPos) ? 0.0f : 860.0f);
            EXPECT_FLOAT_EQ(l.grid.y, gridPos == LEGEND_TOP_LEFT || gridPos == LEGEND_TOP_RIGHT ? 0.0f : 480.0f);
            EXPECT_FLOAT_EQ(l.grid.height, 220.0f);
            EXPECT_FLOAT_EQ(l.file.x, 220.0f);
        }
    }
    // Without the file legend the grid legend stays in its corner.
    const LegendLayout alone = PlaceLegends(801, 481, LEGEND_BOTTOM_RIGHT, false, FILE_LEGEND_BOTTOM, 3);
    EXPECT_FLOAT_EQ(alone.grid.x, 661.0f);
    EXPECT_FLOAT_EQ(alone.grid.y, 261.0f);
}

TEST(LegendPlacement, WhereTheFileLegendCoveredTheLowerLevels)
{
    // The grid legend at the bottom right under a three-line file legend at
    // the bottom of an 801 x 481 view: it now stands on the file legend.
    const LegendLayout l = PlaceLegends(801, 481, LEGEND_BOTTOM_RIGHT, true, FILE_LEGEND_BOTTOM, 3);
    EXPECT_FLOAT_EQ(l.file.y, 430.0f);
    EXPECT_FLOAT_EQ(l.file.x, 120.5f);
    EXPECT_FLOAT_EQ(l.grid.y, 210.0f);
    EXPECT_FLOAT_EQ(l.grid.height, 220.0f);
    // Too low to stand on it but wide enough: the file legend steps aside.
    const LegendLayout low = PlaceLegends(760, 320, LEGEND_BOTTOM_RIGHT, true, FILE_LEGEND_BOTTOM, 9);
    EXPECT_FLOAT_EQ(low.grid.y, 100.0f);
    EXPECT_FLOAT_EQ(low.file.x, 30.0f);
    // Too low and too narrow: the grid legend gets lower.
    const LegendLayout small = PlaceLegends(640, 320, LEGEND_TOP_LEFT, true, FILE_LEGEND_TOP, 9);
    EXPECT_FLOAT_EQ(small.grid.y, 153.0f);
    EXPECT_FLOAT_EQ(small.grid.height, 167.0f);
}

// The boxes as drawn: the black box of each legend is its first sprite.
LegendBox DrawnBox(const DrawCall* c)
{
    return {static_cast<float>(c->transform.x0), static_cast<float>(c->transform.y0),
            static_cast<float>(c->transform.xx * 10.0), static_cast<float>(c->transform.yy * 10.0)};
}

TEST_F(LegendTest, DrawnLegendsLeaveEachOtherClear)
{
    grid.minContour = 0;
    grid.maxContour = 50;
    grid.contourStep = 10;
    scene.gridFileName = "levels.warray";
    pd.showFileLegend = true;
    for (int gridPos : {LEGEND_TOP_LEFT, LEGEND_TOP_RIGHT, LEGEND_BOTTOM_LEFT, LEGEND_BOTTOM_RIGHT}) {
        for (int filePos : {int(FILE_LEGEND_TOP), int(FILE_LEGEND_BOTTOM)}) {
            const std::string what = "grid " + std::to_string(gridPos) + " file " + std::to_string(filePos);
            grid.legendPos = gridPos;
            pd.fileLegendPos = filePos;
            log.clear();
            scene.DrawGridLegend();
            // Every band, value and line of the grid legend lies in its box.
            const auto gridSprites = log.of(Kind::Sprite);
            ASSERT_EQ(gridSprites.size(), 7u) << what;
            const LegendBox g = DrawnBox(gridSprites[0]);
            std::vector<LegendBox> bands;
            for (size_t i = 1; i < gridSprites.size(); ++i) bands.push_back(DrawnBox(gridSprites[i]));
            for (const LegendBox& band : bands) {
                EXPECT_GE(band.y, g.y) << what;
                EXPECT_LE(band.y + band.height, g.y + g.height + 1e-3f) << what;
            }
            for (const DrawCall* t : Texts()) {
                EXPECT_GE(t->transform.y0, g.y) << what;
                EXPECT_LT(t->transform.y0, g.y + g.height) << what;
            }
            for (const DrawCall* l : log.of(Kind::Line))
                for (const gfx::Vec2& p : l->points) {
                    EXPECT_GE(p.y, g.y) << what;
                    EXPECT_LE(p.y, g.y + g.height) << what;
                }
            log.clear();
            scene.DrawFileLegend();
            const auto fileSprites = log.of(Kind::Sprite);
            ASSERT_EQ(fileSprites.size(), 1u) << what;
            const LegendBox f = DrawnBox(fileSprites[0]);
            EXPECT_FLOAT_EQ(f.height, 3 * 17.0f) << what;
            EXPECT_FALSE(g.Overlaps(f)) << what;
            for (size_t i = 0; i < bands.size(); ++i) EXPECT_FALSE(bands[i].Overlaps(f)) << what << " band " << i;
        }
    }
}

TEST(LegendPixels, EveryLevelShowsBesideTheFileLegend)
{
    // A whole frame drawn for real: the colour of every level can be seen
    // at the middle of its band, and the file legend's box is black.
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    PlotData pd;
    FlatMapScene scene(641, 481);
    scene.plotData = &pd;
    scene.whiteBoxTexture = WhiteBox();
    scene.whiteBoxSize = {10.0f, 10.0f};
    MapArrayPlus grid;
    SmallGrid(grid, 0, 50);
    grid.minContour = 0;
    grid.maxContour = 50;
    grid.contourStep = 10;
    grid.contourLines = false;
    scene.grid = &grid;
    scene.gridFileName = "levels.warray";
    pd.showFileLegend = true;
    pd.showCrossHairs = false;
    pd.showLatLonGrid = false;
    const int n = 6;
    for (int gridPos : {LEGEND_TOP_LEFT, LEGEND_TOP_RIGHT, LEGEND_BOTTOM_LEFT, LEGEND_BOTTOM_RIGHT}) {
        for (int filePos : {int(FILE_LEGEND_TOP), int(FILE_LEGEND_BOTTOM)}) {
            const std::string what = "grid " + std::to_string(gridPos) + " file " + std::to_string(filePos);
            grid.legendPos = gridPos;
            pd.fileLegendPos = filePos;
            scene.renderFrame();
            const gfx::FrameView frame = scene.presentedFrame();
            ASSERT_FALSE(frame.empty()) << what;
            const LegendLayout l = PlaceLegends(641, 481, gridPos, true, filePos, 3);
            const float a = (l.grid.height - 30.0f) / (n + 1);
            for (int i = 0; i < n; ++i) {
                const int x = static_cast<int>(l.grid.x + 44.0f);
                // The lower half of a band (a white half band may cover the top one's upper half).
                const int y = static_cast<int>(l.grid.y + 27.0f + (n - 1 - i + 0.75f) * a);
                const wxColour want = grid.GetContourColour(i);
                const uint32_t px = frame.pixel(x, y);
                EXPECT_NEAR(int((px >> 16) & 255), want.Red(), 2) << what << " level " << i;
                EXPECT_NEAR(int((px >> 8) & 255), want.Green(), 2) << what << " level " << i;
                EXPECT_NEAR(int(px & 255), want.Blue(), 2) << what << " level " << i;
            }
            EXPECT_EQ(frame.pixel(static_cast<int>(l.file.x) + 3, static_cast<int>(l.file.y) + 1) & 0xFFFFFFu, 0u)
                << what;
        }
    }
}

// Thin bands (55 levels) and the default eleven levels of a grid from -2.7
// to 2.75 (the highest level at the maximum), at every corner, beside the
// file legend or alone: every value written lies inside the legend's frame
// and the view, no two overlap and no two read the same.
TEST_F(LegendTest, ValuesLieInsideTheViewAndReadApart)
{
    const struct {
        const char* name;
        double lo, hi, step;  // step 0: the grid's default levels
    } cases[] = {
        {"55 levels from -2.7", -2.7, 2.7, 0.1},
        {"default levels of -2.7 .. 2.75", -2.7, 2.75, 0},
    };
    const gfx::FontMetrics& m = scene.legendFont->metrics();
    const double height = 0.7 * std::max(m.lineHeight, m.ascent + m.descent);
    scene.gridFileName = "levels.warray";
    for (const auto& c : cases) {
        SmallGrid(grid, c.lo, c.hi);
        if (c.step > 0) {
            grid.minContour = c.lo;
            grid.maxContour = c.hi;
            grid.contourStep = c.step;
        } else {
            grid.SetDefaultContours();
        }
        for (int gridPos : {LEGEND_TOP_LEFT, LEGEND_TOP_RIGHT, LEGEND_BOTTOM_LEFT, LEGEND_BOTTOM_RIGHT}) {
            for (bool file : {false, true}) {
                const std::string what = std::string(c.name) + ", corner " + std::to_string(gridPos) +
                                         (file ? ", file legend" : "");
                grid.legendPos = gridPos;
                pd.showFileLegend = file;
                pd.fileLegendPos = FILE_LEGEND_BOTTOM;
                log.clear();
                scene.DrawGridLegend();
                const auto sprites = log.of(Kind::Sprite);
                ASSERT_FALSE(sprites.empty()) << what;
                const LegendBox box = DrawnBox(sprites[0]);
                std::vector<std::pair<double, std::string>> labels;
                const auto texts = Texts();
                for (size_t i = 1; i < texts.size(); ++i) labels.emplace_back(texts[i]->transform.y0, texts[i]->text);
                ASSERT_GE(labels.size(), 2u) << what;
                std::sort(labels.begin(), labels.end());
                for (const auto& [top, text] : labels) {
                    EXPECT_GE(top, 0.0) << what << ": " << text;
                    EXPECT_LE(top + height, 481.0) << what << ": " << text;
                    // Inside the frame (1 pixel wide, 2 in from the box's edge).
                    EXPECT_GE(top, box.y + 3.0) << what << ": " << text;
                    EXPECT_LE(top + height, box.y + box.height - 3.0 + 1e-3) << what << ": " << text;
                }
                for (size_t i = 1; i < labels.size(); ++i) {
                    EXPECT_GE(labels[i].first - labels[i - 1].first, height - 1e-3)
                        << what << ": " << labels[i - 1].second << " and " << labels[i].second;
                    for (size_t j = 0; j < i; ++j)
                        EXPECT_NE(labels[i].second, labels[j].second) << what;
                }
                // The ends written.
                EXPECT_EQ(labels.back().second, "-2.7") << what;
                EXPECT_EQ(labels.front().second, c.step > 0 ? "2.7" : "2.75") << what;
            }
        }
    }
}

TEST(LegendLabels, SettledInsideTheirRoomApartAndDistinct)
{
    // Tops wanted from the bottom up; height 10, room 0 .. 100.
    const struct {
        const char* name;
        std::vector<LegendValueLabel> labels;
        std::vector<double> tops;  // settled tops of those written, from the bottom up; NaN: not written
    } cases[] = {
        {"room for all", {{80, "0"}, {50, "1"}, {20, "2"}}, {80, 50, 20}},
        {"lowest moved up off the bottom", {{95, "0"}, {60, "1"}, {20, "2"}}, {90, 60, 20}},
        {"moved onto its neighbour: the neighbour goes", {{97, "0"}, {85, "1"}, {20, "2"}}, {90, NAN, 20}},
        {"top above the room", {{50, "0"}, {-5, "1"}}, {50, 0}},
        {"top reads as the highest level", {{80, "0"}, {50, "10"}, {20, "10"}}, {80, NAN, 20}},
        {"a single level", {{60, "0.5"}, {20, "0.5"}}, {60, NAN}},
        {"one not written stays so", {{80, "0"}, {50, "1", false}, {20, "2"}}, {80, NAN, 20}},
    };
    for (const auto& c : cases) {
        std::vector<LegendValueLabel> labels = c.labels;
        SettleLegendLabels(labels, 10, 0, 100);
        ASSERT_EQ(labels.size(), c.tops.size()) << c.name;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].shown, !std::isnan(c.tops[i])) << c.name << " label " << i;
            if (labels[i].shown) {
                EXPECT_DOUBLE_EQ(labels[i].top, c.tops[i]) << c.name << " label " << i;
            }
        }
    }
}

}  // namespace
