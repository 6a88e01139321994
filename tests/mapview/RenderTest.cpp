// Drawing a frame of the map view, call by call on the recording back end,
// and a few pixels of a whole frame on the real one.
#include "MapViewTestSupport.h"

#include <FlatMapScene.h>
#include <MapArrayPlus.h>
#include <ReducedLines.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using gfx::DrawCall;
using Kind = gfx::DrawCall::Kind;

namespace {

// A white image (a disk when asked) with transparent corners.
std::shared_ptr<gfx::Texture> WhiteTexture(int w, int h, bool disk, const std::string& name)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = !disk || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            px[static_cast<size_t>(y) * w + x] = in ? 0xFFFFFFFFu : 0x00000000u;
        }
    return gfx::Texture::fromArgb(px.data(), w, h, {}, name);
}

// The view's images at the sizes of the program's resources.
void InstallTextures(FlatMapScene& s)
{
    s.markerTexture = WhiteTexture(30, 30, false, "marker");
    s.markerCentre = {14.5f, 14.5f};
    s.circleTexture = WhiteTexture(32, 32, true, "circle1");
    s.circleCentre = {15.5f, 15.5f};
    s.arrowTexture = WhiteTexture(32, 32, false, "arrow1");
    s.arrowCentre = {15.5f, 15.5f};
    s.satelliteTexture = WhiteTexture(200, 200, true, "satellite1");
    s.satelliteCentre = {99.5f, 99.5f};
    s.whiteBoxTexture = WhiteTexture(10, 10, false, "WHITEBOX");
    s.whiteBoxSize = {10.0f, 10.0f};
}

// cols x rows cells from value(col, row); header from the first cell and
// the steps; the value range set as the grid reader sets it.
void FillGrid(MapArrayPlus& g, int cols, int rows, double lat1, double lon1, double latStep, double lonStep,
              const std::function<double(int, int)>& value)
{
    g.Clear();
    g.Create(cols, rows);
    g.lat1 = lat1;
    g.lon1 = lon1;
    g.latStep = latStep;
    g.lonStep = lonStep;
    g.lat2 = lat1 - (rows - 1) * latStep;
    g.lon2 = lon1 + (cols - 1) * lonStep;
    g.fileName = "/data/grids/test.warray";
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const double v = value(c, r);
            g.data[c][r] = v;
            if (v != GRID_NO_DATA) {
                g.minValue = std::min(g.minValue, v);
                g.maxValue = std::max(g.maxValue, v);
            }
        }
}

MapPoint Rec(double lat, double lon, MapPointType type = POINT_LINE, const wxString& label = wxString(),
             const wxColour& colour = *wxWHITE)
{
    return MapPoint(lat, lon, NO_ALTITUDE, type, label, colour);
}

MapPoint Break() { return MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK); }

std::vector<const DrawCall*> Calls(const gfx::DrawLog& log, Kind kind) { return log.of(kind); }

// Drawn texts, measuring calls left out.
std::vector<const DrawCall*> DrawnTexts(const gfx::DrawLog& log)
{
    std::vector<const DrawCall*> out;
    for (const DrawCall* c : log.of(Kind::Text))
        if (!(c->format & gfx::TextCalcRect)) out.push_back(c);
    return out;
}

class RenderTest : public ::testing::Test {
protected:
    ScopedDeviceConfig config;
    PlotData pd;
    FlatMapScene scene{641, 321};
    gfx::DrawLog& log = config.log;

    void SetUp() override
    {
        scene.plotData = &pd;
        InstallTextures(scene);
        log.clear();
    }

    // Screen position as the projection gives it, independently of the view.
    gfx::Vec2 Expect(double lat, double lon) const
    {
        const double hx = (scene.viewWidth - 1) / 2.0, hy = (scene.viewHeight - 1) / 2.0;
        return {static_cast<float>((lon - pd.centreLon) * scene.pixelsPerDegree + hx),
                static_cast<float>(hy - (lat - pd.centreLat) * scene.pixelsPerDegree)};
    }

    void ExpectLine(const DrawCall* c, gfx::Vec2 a, gfx::Vec2 b, const char* what)
    {
        ASSERT_NE(c, nullptr) << what;
        ASSERT_EQ(c->points.size(), 2u) << what;
        EXPECT_NEAR(c->points[0].x, a.x, 1e-3) << what;
        EXPECT_NEAR(c->points[0].y, a.y, 1e-3) << what;
        EXPECT_NEAR(c->points[1].x, b.x, 1e-3) << what;
        EXPECT_NEAR(c->points[1].y, b.y, 1e-3) << what;
    }
};

// ------------------------------------------------------------------ order

// A scene with every layer, each in a colour and with a label of its own.
class FullSceneTest : public RenderTest {
protected:
    MapArrayPlus grid;
    const wxColour cPoint{201, 1, 1}, cAzEl{1, 201, 1}, cCircle{1, 1, 201}, cBeam{201, 201, 1}, cSatPat{1, 201, 201},
        cTle{201, 1, 201}, cContour{100, 50, 25};

    void SetUp() override
    {
        RenderTest::SetUp();
        pd.colourGrid = wxColour(90, 90, 90);
        pd.colourEquator = wxColour(1, 2, 3);
        pd.colourDateline = wxColour(4, 5, 6);
        pd.colourCross = wxColour(250, 250, 250);
        pd.azElSatLat = 10;
        pd.azElSatLon = 20;
        pd.satPatSatLat = -30;
        pd.satPatSatLon = -40;
        auto layer = [](LinesLayer& lines, Plotbook& labels, const wxColour& c, const wxString& label, double lat) {
            lines.push_back(Rec(lat, -20, POINT_LINE, "", c));
            lines.push_back(Rec(lat + 1, 20, POINT_LINE, "", c));
            labels.push_back(Rec(lat, 30, POINT_MARKED, label, c));
        };
        layer(scene.pointLines, scene.pointLabels, cPoint, "P1", 5);
        layer(scene.azElLines, scene.azElLabels, cAzEl, "AZ1", 10);
        layer(scene.circleLines, scene.circleLabels, cCircle, "C1", 15);
        layer(scene.beamLines, scene.beamLabels, cBeam, "B1", 20);
        layer(scene.satPatLines, scene.satPatLabels, cSatPat, "S1", 25);
        layer(scene.tleLines, scene.tleLabels, cTle, "T1", 30);
        scene.pointFileName = "points.plotbook";
        scene.satPatFileName = "beam.satpat";
        scene.tleFileName = "ISS (ZARYA)";

        FillGrid(grid, 3, 2, -10, 100, 5, 5, [](int c, int r) { return c + 3.0 * r; });
        grid.minContour = 0;
        grid.maxContour = 5;
        grid.contourStep = 1;
        grid.legendPos = LEGEND_TOP_LEFT;
        grid.contours.push_back(Rec(-10, 100, POINT_LINE, "", cContour));
        grid.contours.push_back(Rec(-12, 105, POINT_LINE, "", cContour));
        grid.contours.AddBreak();
        scene.grid = &grid;
        scene.gridFileName = "test.warray";
    }

    // What each drawing call belongs to, consecutive repeats merged.
    std::vector<std::string> Tokens() const
    {
        const std::map<uint32_t, std::string> lineNames = {
            {OpaqueColour(cPoint).argb, "pointLines"},   {OpaqueColour(cAzEl).argb, "azElLines"},
            {OpaqueColour(cCircle).argb, "circleLines"}, {OpaqueColour(cBeam).argb, "beamLines"},
            {OpaqueColour(cSatPat).argb, "satPatLines"}, {OpaqueColour(cTle).argb, "tleLines"},
            {OpaqueColour(cContour).argb, "contours"},   {OpaqueColour(pd.colourGrid).argb, "latLonGrid"},
            {OpaqueColour(pd.colourEquator).argb, "latLonGrid"}, {OpaqueColour(pd.colourDateline).argb, "latLonGrid"},
            {OpaqueColour(pd.colourCross).argb, "crossHairs"}};
        const std::map<uint32_t, std::string> markerNames = {{OpaqueColour(cPoint).argb, "pointMarkers"},
                                                             {OpaqueColour(cCircle).argb, "circleMarkers"},
                                                             {OpaqueColour(cTle).argb, "tleMarkers"}};
        const std::map<std::string, std::string> labelNames = {{"P1", "pointLabels"}, {"AZ1", "azElLabels"},
                                                               {"C1", "circleLabels"}, {"B1", "beamLabels"},
                                                               {"S1", "satPatLabels"}, {"T1", "tleLabels"}};
        std::vector<std::string> raw;
        for (const DrawCall& c : log.calls) {
            std::string t;
            switch (c.kind) {
            case Kind::Clear: t = "clear"; break;
            case Kind::BeginScene: t = "beginScene"; break;
            case Kind::EndScene: t = "endScene"; break;
            case Kind::Present: t = "present"; break;
            case Kind::Line: {
                auto it = lineNames.find(c.colour.argb);
                t = it != lineNames.end() ? it->second : "legendLine";
                break;
            }
            case Kind::Text: {
                auto it = labelNames.find(c.text);
                if (it != labelNames.end())
                    t = it->second;
                else if (c.text.rfind("World Map", 0) == 0)
                    t = "fileLegend";
                else
                    t = "gridLegend";
                break;
            }
            case Kind::Sprite:
                if (scene.whiteBoxTexture && c.textureId == scene.whiteBoxTexture->id())
                    t = "box";
                else if (c.textureId == scene.satelliteTexture->id())
                    t = c.transform.x0 > Expect(0, 0).x ? "azElSat" : "satPatSat";
                else if (c.textureId == scene.markerTexture->id() || c.textureId == scene.circleTexture->id()) {
                    auto it = markerNames.find(c.tint.argb);
                    t = it != markerNames.end() ? it->second : "gridData";
                } else if (c.textureId == scene.arrowTexture->id())
                    t = "gridArrows";
                else
                    t = "background";
                break;
            default: break;
            }
            if (!t.empty() && t != "background") raw.push_back(t);
        }
        // A box belongs to the legend whose text or lines follow it.
        for (std::string& t : raw)
            if (t == "legendLine") t = "gridLegend";
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != "box") continue;
            size_t j = i;
            while (j < raw.size() && (raw[j] == "box")) ++j;
            raw[i] = j < raw.size() ? raw[j] : "box";
        }
        std::vector<std::string> out;
        for (const std::string& t : raw)
            if (out.empty() || out.back() != t) out.push_back(t);
        return out;
    }

    std::set<std::string> TokenSet() const
    {
        const std::vector<std::string> t = Tokens();
        return std::set<std::string>(t.begin(), t.end());
    }

    std::string FileLegendText() const
    {
        for (const DrawCall* c : DrawnTexts(log))
            if (c->text.rfind("World Map", 0) == 0) return c->text;
        return {};
    }
};

TEST_F(FullSceneTest, LayersAreDrawnInTheirOrder)
{
    scene.renderFrame();
    const std::vector<std::string> expected = {
        "clear",        "beginScene",    "gridData",     "contours",     "latLonGrid",   "pointMarkers",
        "pointLines",   "azElLines",     "circleLines",  "beamLines",    "satPatLines",  "tleLines",
        "azElLabels",   "circleMarkers", "circleLabels", "beamLabels",   "satPatLabels", "pointLabels",
        "tleMarkers",   "tleLabels",     "azElSat",      "satPatSat",    "gridLegend",   "fileLegend",
        "crossHairs",   "endScene",      "present"};
    EXPECT_EQ(Tokens(), expected) << log.dump();
}

TEST_F(FullSceneTest, EveryDisplaySwitch)
{
    const std::set<std::string> all = [&] {
        scene.renderFrame();
        return TokenSet();
    }();
    struct Case {
        const char* name;
        std::function<void(PlotData&, FlatMapScene&, MapArrayPlus&)> change;
        std::set<std::string> gone;
        std::set<std::string> added = {};
    };
    const std::vector<Case> cases = {
        {"cross hairs", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showCrossHairs = false; }, {"crossHairs"}},
        {"lat/lon grid", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showLatLonGrid = false; }, {"latLonGrid"}},
        {"file legend", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showFileLegend = false; }, {"fileLegend"}},
        // Markers stay while either point switch is on.
        {"point lines", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showPointLines = false; }, {"pointLines"}},
        {"point labels", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showPointLabels = false; }, {"pointLabels"}},
        {"both point switches",
         [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showPointLines = p.showPointLabels = false; },
         {"pointLines", "pointLabels", "pointMarkers"}},
        {"azel contours", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showAzElContours = false; },
         {"azElLines", "azElLabels", "azElSat"}},
        {"azel labels", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showAzElLabels = false; }, {"azElLabels"}},
        {"circles", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showCircles = false; },
         {"circleLines", "circleLabels", "circleMarkers"}},
        {"circle labels", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showCircleLabels = false; },
         {"circleLabels", "circleMarkers"}},
        {"beams", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showBeams = false; }, {"beamLines", "beamLabels"}},
        {"beam labels", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showBeamLabels = false; }, {"beamLabels"}},
        {"satellite pattern", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showSatPat = false; },
         {"satPatLines", "satPatLabels", "satPatSat"}},
        {"satellite icons", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showSatIcons = false; },
         {"azElSat", "satPatSat"}},
        {"tle track", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showTLETrack = false; },
         {"tleLines", "tleLabels", "tleMarkers"}},
        {"tle labels", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showTLELabels = false; },
         {"tleLabels", "tleMarkers"}},
        {"grid data", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showGridData = false; },
         {"gridData", "contours", "gridLegend"}},
        {"data legend", [](PlotData& p, FlatMapScene&, MapArrayPlus&) { p.showDataLegend = false; }, {"gridLegend"}},
        {"no grid", [](PlotData&, FlatMapScene& s, MapArrayPlus&) { s.grid = nullptr; },
         {"gridData", "contours", "gridLegend"}},
        {"cell markers off", [](PlotData&, FlatMapScene&, MapArrayPlus& g) { g.pointMarkers = false; }, {"gridData"}},
        {"contour lines off", [](PlotData&, FlatMapScene&, MapArrayPlus& g) { g.contourLines = false; }, {"contours"}},
        {"arrows: no grid legend", [](PlotData&, FlatMapScene&, MapArrayPlus& g) { g.arrows = true; },
         {"gridData", "gridLegend"}, {"gridArrows"}},
        // While dragging only the outline (black and white lines) is drawn.
        {"dragging", [](PlotData&, FlatMapScene& s, MapArrayPlus&) { s.dragging = true; },
         {"gridData", "contours"}, {"gridLegend"}},
    };
    for (const Case& c : cases) {
        pd.showCrossHairs = pd.showLatLonGrid = pd.showFileLegend = pd.showPointLines = pd.showPointLabels = true;
        pd.showAzElContours = pd.showAzElLabels = pd.showCircles = pd.showCircleLabels = pd.showBeams = true;
        pd.showBeamLabels = pd.showGridData = pd.showDataLegend = pd.showSatPat = pd.showSatIcons = true;
        pd.showTLETrack = pd.showTLELabels = true;
        grid.pointMarkers = grid.contourLines = true;
        grid.arrows = false;
        scene.grid = &grid;
        scene.dragging = false;
        c.change(pd, scene, grid);
        log.clear();
        scene.renderFrame();
        std::set<std::string> expected;
        for (const std::string& t : all)
            if (!c.gone.count(t)) expected.insert(t);
        for (const std::string& t : c.added) expected.insert(t);
        EXPECT_EQ(TokenSet(), expected) << c.name;
    }
}

TEST_F(FullSceneTest, WithoutPlotDataNothingIsDrawn)
{
    scene.plotData = nullptr;
    scene.renderFrame();
    EXPECT_TRUE(log.calls.empty()) << log.dump();
}

TEST_F(FullSceneTest, PointListLineLeavesTheFileLegendWithItsLines)
{
    scene.renderFrame();
    EXPECT_NE(FileLegendText().find("Point List : points.plotbook\n"), std::string::npos) << FileLegendText();
    pd.showPointLines = false;
    log.clear();
    scene.renderFrame();
    EXPECT_EQ(FileLegendText().find("Point List"), std::string::npos) << FileLegendText();
    // The labels are still drawn.
    EXPECT_TRUE(TokenSet().count("pointLabels"));
}

TEST(RenderEmpty, WithNoDataSetsOnlyTheGridTheFileLegendAndTheCrossHairs)
{
    ScopedDeviceConfig config;
    PlotData pd;
    FlatMapScene scene(641, 321);
    scene.plotData = &pd;
    InstallTextures(scene);
    config.log.clear();
    scene.renderFrame();
    const gfx::DrawLog& log = config.log;
    // Lines: 37 meridians, 19 parallels, 2 cross-hair arms.
    EXPECT_EQ(log.count(Kind::Line), 37u + 19u + 2u);
    const auto texts = DrawnTexts(log);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "World Map : " + scene.mapFileName.utf8_string() + "\n");
    EXPECT_EQ(log.count(Kind::Present), 1u);
    // The label font was rebuilt from the settings once.
    EXPECT_FALSE(pd.fontChanged);
    ASSERT_TRUE(scene.font);
    EXPECT_EQ(scene.font->desc().weight, 700);
    EXPECT_TRUE(scene.font->desc().italic);
}

TEST_F(RenderTest, TheLabelFontIsRebuiltOnlyOnRequest)
{
    pd.labelFont = wxFont(wxFontInfo(20).FaceName("DejaVu Serif"));
    pd.fontChanged = true;
    scene.renderFrame();
    ASSERT_TRUE(scene.font);
    EXPECT_EQ(scene.font->desc().faceName, "DejaVu Serif");
    EXPECT_FALSE(scene.font->desc().italic);
    const gfx::Font* built = scene.font.get();
    pd.labelFont = wxFont(wxFontInfo(9).FaceName("Arial"));
    scene.renderFrame();
    EXPECT_EQ(scene.font.get(), built);  // no request: kept
}

// ------------------------------------------------------------------- seam

struct SeamCase {
    const char* name;
    double centre;
    MapPoint a, b;
    // Expected pieces as (lat, lon) pairs; one piece when not split.
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> pieces;
};

TEST_F(RenderTest, SegmentsAreSplitAtTheSeamOppositeTheCentre)
{
    scene.pixelsPerDegree = 2.0f;
    const std::vector<SeamCase> cases = {
        {"centre 0, east to west", 0, Rec(10, 170), Rec(20, -170), {{{10, 170}, {15, 180}}, {{15, -180}, {20, -170}}}},
        {"centre 0, west to east", 0, Rec(20, -170), Rec(10, 170), {{{20, -170}, {15, -180}}, {{15, 180}, {10, 170}}}},
        {"centre 0, not crossing", 0, Rec(10, 100), Rec(20, -60), {{{10, 100}, {20, -60}}}},
        {"centre 100, east to west", 100, Rec(10, 270), Rec(20, -70),
         {{{10, 270}, {15, 280}}, {{15, -80}, {20, -70}}}},
        {"centre 100, west to east", 100, Rec(20, -70), Rec(10, 270),
         {{{20, -70}, {15, -80}}, {{15, 280}, {10, 270}}}},
        // Given away from the centre, the ends are brought near it first:
        // 170 and -170 are 20 degrees apart around the centre 100.
        {"centre 100, ends near the antimeridian", 100, Rec(10, 170), Rec(20, -170), {{{10, 170}, {20, 190}}}},
        {"centre -100, across the antimeridian", -100, Rec(10, -170), Rec(20, 170), {{{10, -170}, {20, -190}}}},
        // An end exactly on the seam: the piece on E's side reaches it at W's
        // latitude; the piece on W's side has no length.
        {"centre 0, west end on the seam", 0, Rec(10, 170), Rec(20, -180),
         {{{10, 170}, {20, 180}}, {{20, -180}, {20, -180}}}},
        {"centre 0, west end on the seam, reversed", 0, Rec(20, -180), Rec(10, 170),
         {{{20, -180}, {20, -180}}, {{20, 180}, {10, 170}}}},
        {"centre 0, east end on the seam", 0, Rec(10, 180), Rec(20, -170),
         {{{10, 180}, {10, 180}}, {{10, -180}, {20, -170}}}},
        {"centre 0, both on the seam", 0, Rec(10, 180), Rec(20, -180),
         {{{10, 180}, {10, 180}}, {{10, -180}, {20, -180}}}},
        // Centres whose seam, c - 180 or c + 180, lies a rounding error
        // beyond 180 degrees from c: each piece stays on its own side.
        {"centre -160.1, east to west", -160.1, Rec(10, 15), Rec(20, 25),
         {{{10, 15}, {14.9, 19.9}}, {{14.9, -340.1}, {20, -335}}}},
        {"centre 179.99999, west to east", 179.99999, Rec(20, 10), Rec(10, -10),
         {{{20, 10}, {15, -0.00001}}, {{15, 359.99999}, {10, 350}}}},
    };
    for (const SeamCase& c : cases) {
        pd.centreLon = c.centre;
        log.clear();
        MapPoint b = c.b;
        b.colour = wxColour(12, 34, 56);
        scene.DrawSegment(c.a, b);
        const auto lines = Calls(log, Kind::Line);
        ASSERT_EQ(lines.size(), c.pieces.size()) << c.name << "\n" << log.dump();
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& p = c.pieces[i];
            ExpectLine(lines[i], Expect(p.first.first, p.first.second), Expect(p.second.first, p.second.second),
                       c.name);
            EXPECT_EQ(lines[i]->colour, gfx::Colour::opaque(12, 34, 56)) << c.name;
        }
    }
}

TEST_F(RenderTest, PolylinesFollowRunsBreaksAndTheCentre)
{
    scene.pixelsPerDegree = 1.5f;
    pd.centreLon = 100;
    LinesLayer layer;
    layer.push_back(Rec(0, 80, POINT_MARKED, "start", wxColour(255, 0, 0)));
    layer.push_back(Rec(5, 90, POINT_LINE, "", wxColour(0, 255, 0)));
    layer.push_back(Break());
    layer.push_back(Rec(10, -170));  // 190 near the centre 100
    layer.push_back(Rec(12, 170));
    layer.push_back(Rec(-95, 0));     // below -90: lifts the pen, not drawn
    layer.push_back(Rec(-90, 60));    // drawn, and ends its run
    layer.push_back(Rec(-80, 70));
    scene.DrawLines(layer, 3.0f);
    ASSERT_EQ(log.count(Kind::LineBegin), 1u);
    const DrawCall* begin = log.of(Kind::LineBegin)[0];
    EXPECT_FLOAT_EQ(begin->width, 3.0f);
    EXPECT_TRUE(begin->antialias);
    const auto lines = Calls(log, Kind::Line);
    ASSERT_EQ(lines.size(), 6u) << log.dump();
    ExpectLine(lines[0], Expect(0, 80), Expect(0, 80), "first point of a run");
    EXPECT_EQ(lines[0]->colour, gfx::Colour::opaque(255, 0, 0));
    ExpectLine(lines[1], Expect(0, 80), Expect(5, 90), "in the end's colour");
    EXPECT_EQ(lines[1]->colour, gfx::Colour::opaque(0, 255, 0));
    ExpectLine(lines[2], Expect(10, 190), Expect(10, 190), "after a break");
    ExpectLine(lines[3], Expect(10, 190), Expect(12, 170), "near the centre, not split");
    ExpectLine(lines[4], Expect(-90, 60), Expect(-90, 60), "after a pen-up latitude");
    // Exactly -90 does not lift the pen here.
    ExpectLine(lines[5], Expect(-90, 60), Expect(-80, 70), "from the south pole");
    EXPECT_EQ(log.calls.back().kind, Kind::LineEnd);
}

TEST_F(RenderTest, SegmentsBeyondOneSideOfTheWindowAreSkipped)
{
    scene.pixelsPerDegree = 20.0f;  // 32 by 16 degrees in view
    LinesLayer layer;
    layer.push_back(Rec(40, -60));   // north-west of the window
    layer.push_back(Rec(41, -50));   // still north-west
    layer.push_back(Rec(0, -60));    // west: both ends left of the window
    layer.push_back(Rec(0, 60));     // from west of the window to east of it
    layer.push_back(Rec(1, 1));      // into the view
    scene.DrawLines(layer, 1.0f);
    const auto lines = Calls(log, Kind::Line);
    ASSERT_EQ(lines.size(), 2u) << log.dump();
    ExpectLine(lines[0], Expect(0, -60), Expect(0, 60), "across the window");
    ExpectLine(lines[1], Expect(0, 60), Expect(1, 1), "into the view");
}

TEST_F(RenderTest, DenseRunsKeepTheirEndsAndColours)
{
    scene.pixelsPerDegree = 2.0f;
    // 101 points 0.1 degree (0.2 pixel) apart, the last ten in another colour.
    LinesLayer layer;
    for (int i = 0; i <= 100; ++i)
        layer.push_back(Rec(0, i * 0.1, POINT_LINE, "", i > 90 ? wxColour(0, 0, 255) : wxColour(255, 0, 0)));
    scene.DrawLines(layer, 1.0f);
    const auto lines = Calls(log, Kind::Line);
    // Far fewer pieces than points, each at least a pixel long but the last
    // of a colour.
    EXPECT_LT(lines.size(), 30u);
    ASSERT_GE(lines.size(), 3u);
    ExpectLine(lines.front(), Expect(0, 0), Expect(0, 0), "start of the run");
    gfx::Vec2 at = lines.front()->points[1];
    for (size_t i = 1; i < lines.size(); ++i) {
        // Joined end to end, without gaps.
        EXPECT_NEAR(lines[i]->points[0].x, at.x, 1e-4) << i;
        at = lines[i]->points[1];
    }
    // The red part ends exactly at its last point, the blue one at the end of the run.
    bool redEnd = false;
    for (const DrawCall* c : lines)
        if (c->colour == gfx::Colour::opaque(255, 0, 0) && std::fabs(c->points[1].x - Expect(0, 9.0).x) < 1e-3)
            redEnd = true;
    EXPECT_TRUE(redEnd) << log.dump();
    EXPECT_NEAR(lines.back()->points[1].x, Expect(0, 10.0).x, 1e-3);
    EXPECT_EQ(lines.back()->colour, gfx::Colour::opaque(0, 0, 255));
}

TEST_F(RenderTest, PolylinePointsAreTheViewsProjection)
{
    // DrawLines projects without calling LatLonToScreen for each point; both
    // must give the same window points.
    scene.pixelsPerDegree = 2.5f;
    pd.centreLat = -12.3;
    pd.centreLon = 151.7;
    LinesLayer layer;
    // A zigzag, so that no vertex lies on the line through its neighbours.
    Plotbook records;
    for (int i = 0; i < 40; ++i) records.push_back(Rec(-40 + 2.01 * i + (i % 2) * 1.3, 120 + 1.7 * i));
    layer.Append(records);
    scene.DrawLines(layer, 1.0f);
    const auto lines = Calls(log, Kind::Line);
    ASSERT_EQ(lines.size(), 40u);
    auto it = records.begin();
    for (size_t i = 0; i < lines.size(); ++i, ++it) {
        double lon = it->lon;
        if (lon > pd.centreLon + 180) lon -= 360;
        float x, y;
        scene.LatLonToScreen(it->lat, lon, x, y);
        EXPECT_EQ(lines[i]->points[1].x, x) << i;
        EXPECT_EQ(lines[i]->points[1].y, y) << i;
    }
}

// ----------------------------------------------------------------- labels

TEST_F(RenderTest, LabelsLieAwayFromTheCentreInEachQuadrant)
{
    scene.pixelsPerDegree = 2.0f;
    pd.centreLat = 5;
    pd.centreLon = -170;
    // A label font that differs from the legend font.
    gfx::FontDesc big;
    big.height = -20;
    big.faceName = "DejaVu Sans";
    scene.font = gfx::Font::create(*scene.d3dDevice, big);
    struct Case {
        const char* name;
        double lat, lon;
        bool fixed, small;
        bool left, above;
    };
    const Case cases[] = {
        {"north-east", 20, -150, false, false, false, true},
        {"north-west", 20, -175, false, false, true, true},
        {"south-west", -20, -179, false, false, true, false},
        {"south-east", -20, -100, false, true, false, false},
        // 170 east lies 20 degrees west of the centre -170, across the antimeridian.
        {"west across the antimeridian", 5, 170, false, false, true, true},
        {"east across the antimeridian", -10, -150 + 360, false, false, false, false},
        {"fixed: always right and above", -20, -179, true, false, false, true},
    };
    for (const Case& c : cases) {
        log.clear();
        scene.DrawLabel("Label", c.lat, c.lon, wxColour(10, 20, 30), c.small, c.fixed);
        const auto texts = Calls(log, Kind::Text);
        ASSERT_EQ(texts.size(), 2u) << c.name;
        const DrawCall* measure = texts[0];
        const DrawCall* drawn = texts[1];
        EXPECT_TRUE(measure->format & gfx::TextCalcRect);
        const double w = measure->rect.width(), h = measure->rect.height();
        EXPECT_GT(w, 10);
        EXPECT_GT(h, 5);
        EXPECT_EQ(drawn->text, "Label");
        EXPECT_EQ(drawn->format, unsigned(gfx::TextCenter | gfx::TextVCenter | gfx::TextNoClip));
        EXPECT_EQ(drawn->rect, (gfx::IntRect{0, 0, int(w), int(h)}));
        EXPECT_EQ(drawn->colour, gfx::Colour::opaque(10, 20, 30));
        const double s = c.small ? 0.9 : 1.2;
        EXPECT_EQ(drawn->fontHeight, (c.small ? scene.legendFont : scene.font)->desc().height) << c.name;
        double lon = c.lon;
        if (lon < pd.centreLon - 180) lon += 360;
        if (lon > pd.centreLon + 180) lon -= 360;
        const gfx::Vec2 at = Expect(c.lat, lon);
        EXPECT_NEAR(drawn->transform.xx, s, 1e-9) << c.name;
        EXPECT_NEAR(drawn->transform.yy, s, 1e-9) << c.name;
        EXPECT_NEAR(drawn->transform.x0, at.x + (c.left ? -w : 0) * s, 1e-3) << c.name;
        EXPECT_NEAR(drawn->transform.y0, at.y + (c.above ? -h : 0) * s, 1e-3) << c.name;
    }
    log.clear();
    scene.DrawLabel("", 0, 0, *wxWHITE, false, false);
    EXPECT_TRUE(log.calls.empty());
}

// A label of 100 KB (a whole line of a file) is laid out only as far as it
// can reach the window: the text drawn is the part of it next to its point
// (its start to the right of the point, its end to the left; its last lines
// above the point, its first below), a few KB, and it still reaches the
// window's edge. Short labels are drawn whole; a label that cannot reach
// the window is not laid out at all.
TEST_F(RenderTest, ALongLabelIsLaidOutOnlyAsFarAsItCanShow)
{
    pd.centreLat = 0;
    pd.centreLon = 0;
    scene.pixelsPerDegree = 2.0f;
    std::string words;
    for (int i = 0; words.size() < 100 * 1024; ++i) words += "word" + std::to_string(i) + " ";
    std::string lines;
    for (int i = 0; lines.size() < 100 * 1024; ++i) lines += "line " + std::to_string(i) + "\n";
    lines.pop_back();
    // An accent of no width on every letter, fifteen times over.
    std::string marks;
    while (marks.size() < 100 * 1024) {
        marks += "a";
        for (int k = 0; k < 15; ++k) marks += "\xCC\x81";
    }
    const struct {
        const char* name;
        const std::string& text;
        double lat, lon;
        bool fromEnd;  // the drawn text ends the label (else starts it)
        bool drawn = true;
    } cases[] = {
        {"to the right, below", words, -10, 40, false},
        {"to the left, above", words, 10, -40, true},
        {"lines above", lines, 10, 40, true},
        {"lines below", lines, -10, 40, false},
        {"characters of no width", marks, -10, 40, false},
        {"left of the window, running left", words, 0, -175, true, false},
    };
    const double em = 1.2 * scene.font->metrics().emHeight;
    for (const auto& c : cases) {
        log.clear();
        scene.DrawLabel(wxString::FromUTF8(c.text), c.lat, c.lon, *wxWHITE, false, false);
        const auto texts = DrawnTexts(log);
        if (!c.drawn) {
            EXPECT_TRUE(Calls(log, Kind::Text).empty()) << c.name;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.name;
        const std::string& t = texts[0]->text;
        EXPECT_LT(t.size(), 16u * 1024) << c.name;
        EXPECT_GT(t.size(), 20u) << c.name;
        if (c.fromEnd) EXPECT_EQ(c.text.compare(c.text.size() - t.size(), t.size(), t), 0) << c.name;
        else EXPECT_EQ(c.text.compare(0, t.size(), t), 0) << c.name;
        // It reaches the window's edge on its side.
        const gfx::Vec2 at = Expect(c.lat, c.lon);
        const gfx::IntRect size = scene.font->measure(t);
        if (c.text.find('\n') == std::string::npos) {
            const double room = c.fromEnd ? at.x : scene.viewWidth - at.x;
            EXPECT_GE(1.2 * size.width(), room) << c.name;
        } else {
            const double room = c.fromEnd ? at.y : scene.viewHeight - at.y;
            EXPECT_GE(1.2 * size.height(), room + em) << c.name;
        }
    }
    // A short label whole.
    log.clear();
    scene.DrawLabel("Short label", -10, 40, *wxWHITE, false, false);
    ASSERT_EQ(DrawnTexts(log).size(), 1u);
    EXPECT_EQ(DrawnTexts(log)[0]->text, "Short label");
}

// A short list's labels are drawn in the frame from the list's own strings,
// a long list's from its UTF-8 copy: a long label comes to the text drawing
// cut alike both ways, and never inside a character (of two, three or four
// bytes in UTF-8).
TEST_F(RenderTest, ALongLabelIsCutAlikeInTheFrameAndFromALongList)
{
    pd.centreLat = 0;
    pd.centreLon = 0;
    scene.pixelsPerDegree = 2.0f;
    auto repeat = [](const std::string& unit) {
        std::string s;
        while (s.size() < 100 * 1024) s += unit;
        return s;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"words", repeat("word ")},
        {"two-byte letters", repeat("\xC3\xA4\xC3\xB6 ")},
        {"three-byte signs", repeat("\xE2\x82\xAC")},
        {"astral characters", repeat("\xF0\x9F\x98\x80")},
        {"all widths mixed", repeat("a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80")},
        {"accented letters", repeat("e\xCC\x81")},
        {"lines of astral characters", repeat("\xF0\x9F\x98\x80\xF0\x9F\x98\x81\n")},
    };
    // Right and below, left and above, right and above, left and below.
    const double places[][2] = {{-10, 40}, {10, -40}, {10, 40}, {-10, -40}};
    auto drawn = [&](const Plotbook& list) {
        log.clear();
        scene.DrawLabels(list, false, false, false);
        std::vector<std::string> out;
        for (const DrawCall* c : DrawnTexts(log)) out.push_back(c->text);
        return out;
    };
    for (const auto& c : cases) {
        const wxString label = wxString::FromUTF8(c.text);
        ASSERT_FALSE(label.empty()) << c.name;
        Plotbook shortList, longList;
        for (size_t i = 0; i < LineLayerCache::kMinCachedRecords; ++i) longList.push_back(Rec(0, 0));
        for (const auto& at : places) {
            shortList.push_back(Rec(at[0], at[1], POINT_MARKED, label));
            longList.push_back(Rec(at[0], at[1], POINT_MARKED, label));
        }
        const std::vector<std::string> frame = drawn(shortList), fromLongList = drawn(longList);
        ASSERT_EQ(frame.size(), std::size(places)) << c.name;
        ASSERT_EQ(fromLongList.size(), std::size(places)) << c.name;
        for (size_t i = 0; i < frame.size(); ++i)
            EXPECT_TRUE(frame[i] == fromLongList[i]) << c.name << ", place " << i << ": " << frame[i].size()
                                                     << " bytes in the frame, " << fromLongList[i].size()
                                                     << " from the long list";
        for (const std::string& t : frame) {
            ASSERT_FALSE(t.empty()) << c.name;
            EXPECT_LT(t.size(), 16u * 1024) << c.name;
            // The label's start or end, cut between two characters.
            const size_t n = t.size(), all = c.text.size();
            auto startsCharacter = [&](size_t i) { return (static_cast<unsigned char>(c.text[i]) & 0xC0) != 0x80; };
            if (c.text.compare(0, n, t) == 0)
                EXPECT_TRUE(startsCharacter(n)) << c.name;
            else if (c.text.compare(all - n, n, t) == 0)
                EXPECT_TRUE(startsCharacter(all - n)) << c.name;
            else
                ADD_FAILURE() << c.name << ": neither the start nor the end of the label";
        }
    }
}

TEST_F(RenderTest, WhichRecordsGetLabels)
{
    Plotbook layer;
    layer.push_back(Rec(0, 0, POINT_MARKED, "marked"));
    layer.push_back(Rec(0, 1, POINT_MARKED, ""));
    layer.push_back(Rec(0, 2, POINT_LINE, "line"));
    layer.push_back(Rec(0, 3, POINT_CIRCLE, "circle"));
    auto texts = [&](bool labelAll) {
        log.clear();
        scene.DrawLabels(layer, labelAll, false, false);
        std::vector<std::string> out;
        for (const DrawCall* c : DrawnTexts(log)) out.push_back(c->text);
        return out;
    };
    EXPECT_EQ(texts(false), (std::vector<std::string>{"marked", "circle"}));
    EXPECT_EQ(texts(true), (std::vector<std::string>{"marked", "line", "circle"}));
    // A long layer (its labelled records found once) follows the same rule,
    // also after records are added to it.
    for (int i = 0; i < 5000; ++i) layer.push_back(Rec(1, 0, i % 2 ? POINT_MARKED : POINT_LINE, ""));
    layer.push_back(Rec(0, 4, POINT_LINE, "line 2"));
    EXPECT_EQ(texts(false), (std::vector<std::string>{"marked", "circle"}));
    EXPECT_EQ(texts(true), (std::vector<std::string>{"marked", "line", "circle", "line 2"}));
    layer.push_back(Rec(0, 5, POINT_MARKED, "marked 2"));
    EXPECT_EQ(texts(false), (std::vector<std::string>{"marked", "circle", "marked 2"}));
    EXPECT_EQ(texts(true), (std::vector<std::string>{"marked", "line", "circle", "line 2", "marked 2"}));
}

// ---------------------------------------------------------------- markers

TEST_F(RenderTest, MarkerStyles)
{
    scene.pixelsPerDegree = 2.0f;
    Plotbook layer;
    layer.push_back(Rec(10, 20, POINT_MARKED, "", wxColour(1, 2, 3)));
    layer.push_back(Rec(11, 21, POINT_LINE, "labelled", wxColour(4, 5, 6)));
    layer.push_back(Rec(12, 22, POINT_LINE, "", wxColour(7, 8, 9)));
    struct Case {
        int style;
        bool labelAll;
        const gfx::Texture* texture;
        gfx::Vec2 centre;
        size_t count;
    };
    const Case cases[] = {
        {MARKER_SQUARE, false, scene.markerTexture.get(), scene.markerCentre, 1},
        {MARKER_SQUARE, true, scene.markerTexture.get(), scene.markerCentre, 2},
        {MARKER_CIRCLE, true, scene.circleTexture.get(), scene.circleCentre, 2},
        {MARKER_NONE, true, nullptr, {}, 0},
        {7, true, nullptr, {}, 0},
        {-1, true, nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        pd.markerStyle = c.style;
        log.clear();
        scene.DrawMarkers(layer, c.labelAll);
        const auto sprites = Calls(log, Kind::Sprite);
        ASSERT_EQ(sprites.size(), c.count) << "style " << c.style;
        // One batch per marker.
        EXPECT_EQ(log.count(Kind::SpriteBegin), c.count);
        for (size_t i = 0; i < sprites.size(); ++i) {
            const MapPoint& r = *std::next(layer.begin(), i);
            EXPECT_EQ(sprites[i]->textureId, c.texture->id());
            EXPECT_EQ(sprites[i]->centre, c.centre);
            EXPECT_EQ(sprites[i]->tint, OpaqueColour(r.colour));
            const gfx::Vec2 at = Expect(r.lat, r.lon);
            EXPECT_NEAR(sprites[i]->transform.xx, 0.2, 1e-9);
            EXPECT_NEAR(sprites[i]->transform.yy, 0.2, 1e-9);
            EXPECT_NEAR(sprites[i]->transform.x0, at.x, 1e-3);
            EXPECT_NEAR(sprites[i]->transform.y0, at.y, 1e-3);
            EXPECT_EQ(sprites[i]->flags, unsigned(gfx::SpriteAlphaBlend | gfx::SpriteSortTexture));
            EXPECT_EQ(sprites[i]->alphaRef, 1);
        }
    }
}

TEST_F(RenderTest, MarkersOnAPixelAlreadyMarkedInTheirColourAreLeftOut)
{
    // 2 pixels a degree: 0.1 degree is a fifth of a pixel.
    scene.pixelsPerDegree = 2.0f;
    const wxColour red(255, 0, 0), blue(0, 0, 255);
    struct Case {
        const char* name;
        std::vector<MapPoint> records;
        std::vector<gfx::Colour> drawn;  // tints of the markers drawn, in order
    };
    const gfx::Colour r = gfx::Colour::opaque(255, 0, 0), b = gfx::Colour::opaque(0, 0, 255);
    const std::vector<Case> cases = {
        {"same pixel, same colour", {Rec(10, 20, POINT_MARKED, "", red), Rec(10.1, 20.1, POINT_MARKED, "", red)}, {r}},
        {"same pixel, other colour",
         {Rec(10, 20, POINT_MARKED, "", red), Rec(10, 20, POINT_MARKED, "", blue), Rec(10, 20, POINT_MARKED, "", red)},
         {r, b, r}},
        {"neighbouring pixels", {Rec(10, 20, POINT_MARKED, "", red), Rec(10, 20.5, POINT_MARKED, "", red)}, {r, r}},
        {"far outside the window", {Rec(10, 170, POINT_MARKED, "", red), Rec(89, 20, POINT_MARKED, "", red)}, {}},
        {"half in the window at its edge", {Rec(10, 161.5, POINT_MARKED, "", red)}, {r}},
    };
    pd.markerStyle = MARKER_SQUARE;
    for (const Case& c : cases) {
        Plotbook layer;
        for (const MapPoint& p : c.records) layer.push_back(p);
        log.clear();
        scene.DrawMarkers(layer, false);
        const auto sprites = Calls(log, Kind::Sprite);
        ASSERT_EQ(sprites.size(), c.drawn.size()) << c.name;
        for (size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(sprites[i]->tint, c.drawn[i]) << c.name << " " << i;
        // The next call starts afresh.
        log.clear();
        scene.DrawMarkers(layer, false);
        EXPECT_EQ(Calls(log, Kind::Sprite).size(), c.drawn.size()) << c.name;
    }
}

// A long layer is drawn through its index, which visits only the tiles the
// window shows: the markers drawn are still those of the rule above, in the
// layer's order, checked against the rule applied record by record, for
// views inside the data, beside the seam and with most of it in view.
TEST_F(RenderTest, LongLayersDrawTheMarkersOfTheRuleThroughTheirIndex)
{
    pd.markerStyle = MARKER_SQUARE;
    const wxColour palette[] = {wxColour(255, 0, 0), wxColour(0, 0, 255), wxColour(0, 255, 0)};
    Plotbook layer;
    // 20,000 marked records in runs of one colour, spread over the world with
    // a dense cluster beside the seam; every fifth one unmarked.
    uint64_t seed = 7;
    auto uni = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 20000; ++i) {
        const bool cluster = i % 2 == 0;
        const double lat = cluster ? 10 + uni() * 4 : uni() * 170 - 85;
        const double lon = cluster ? 177 + uni() * 6 - (i % 4 == 0 ? 360 : 0) : uni() * 360 - 180;
        layer.push_back(Rec(lat, lon, i % 5 == 4 ? POINT_LINE : POINT_MARKED, "", palette[(i / 50) % 3]));
    }
    const struct {
        double ppd, lat, lon;
    } views[] = {{64, 12, 179.5}, {64, 12, -179.9}, {16, 0, 30}, {1.78, 0, 0}, {256, 11, 178.2}};
    for (const auto& v : views) {
        scene.pixelsPerDegree = static_cast<float>(v.ppd);
        pd.centreLat = v.lat;
        pd.centreLon = v.lon;
        // The rule record by record: inside the window's reach, and not on a
        // pixel that holds the last marker drawn there in the same colour.
        const float reach = 0.2f * 30 + 1;
        std::map<std::pair<long, long>, gfx::Colour> seen;
        std::vector<std::pair<gfx::Vec2, gfx::Colour>> expected;
        for (const MapPoint& r : layer) {
            if (r.type != POINT_MARKED) continue;
            float x, y;
            scene.LatLonToScreen(r.lat, r.lon, x, y);
            if (!(x > -reach && x < 640 + reach && y > -reach && y < 320 + reach)) continue;
            const gfx::Colour tint = gfx::Colour::opaque(r.colour.Red(), r.colour.Green(), r.colour.Blue());
            const std::pair<long, long> px{std::lround(x), std::lround(y)};
            if (px.first >= 0 && px.first < 641 && px.second >= 0 && px.second < 321) {
                auto it = seen.find(px);
                if (it != seen.end() && it->second == tint) continue;
                seen[px] = tint;
            }
            expected.push_back({{x, y}, tint});
        }
        const std::string what = "ppd " + std::to_string(v.ppd) + " at " + std::to_string(v.lon);
        for (int pass = 0; pass < 2; ++pass) {  // the index made, then reused
            log.clear();
            scene.DrawMarkers(layer, false);
            const auto sprites = Calls(log, Kind::Sprite);
            ASSERT_EQ(sprites.size(), expected.size()) << what;
            for (size_t i = 0; i < sprites.size(); ++i) {
                EXPECT_EQ(sprites[i]->transform.x0, expected[i].first.x) << what << " " << i;
                EXPECT_EQ(sprites[i]->transform.y0, expected[i].first.y) << what << " " << i;
                EXPECT_EQ(sprites[i]->tint, expected[i].second) << what << " " << i;
            }
        }
        EXPECT_GT(expected.size(), 0u) << what;
    }
}

TEST_F(RenderTest, NoMarkerStyleAlsoHoldsForCircleAndTrackLabels)
{
    pd.markerStyle = MARKER_NONE;
    scene.circleLabels.push_back(Rec(1, 1, POINT_CIRCLE, "C"));
    scene.tleLabels.push_back(Rec(2, 2, POINT_MARKED, "T"));
    scene.pointLabels.push_back(Rec(3, 3, POINT_MARKED, "P"));
    scene.renderFrame();
    for (const DrawCall* c : Calls(log, Kind::Sprite)) {
        EXPECT_NE(c->textureId, scene.markerTexture->id());
        EXPECT_NE(c->textureId, scene.circleTexture->id());
    }
    EXPECT_EQ(DrawnTexts(log).size(), 4u);  // three labels and the file legend
}

TEST_F(RenderTest, SatelliteIcon)
{
    scene.pixelsPerDegree = 2.0f;
    scene.DrawSatellite(-5, 60);
    const auto sprites = Calls(log, Kind::Sprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0]->textureId, scene.satelliteTexture->id());
    EXPECT_EQ(sprites[0]->tint, gfx::Colour::white());
    EXPECT_EQ(sprites[0]->centre, scene.satelliteCentre);
    EXPECT_NEAR(sprites[0]->transform.xx, 0.2, 1e-9);
    EXPECT_NEAR(sprites[0]->transform.x0, Expect(-5, 60).x, 1e-3);
    EXPECT_NEAR(sprites[0]->transform.y0, Expect(-5, 60).y, 1e-3);
}

// ------------------------------------------------------------ grid lines

TEST_F(RenderTest, LatLonGridAtZoomZeroSpansTheWindow)
{
    // 721 x 361 at zoom 0: the world fills the width (2.0028 pixels a degree)
    // and both window edges lie just past the seam.
    ScopedDeviceConfig cfg;
    FlatMapScene s(721, 361);
    s.plotData = &pd;
    s.pixelsPerDegree = 721.0f / 360.0f;
    pd.colourGrid = wxColour(90, 90, 90);
    pd.colourEquator = wxColour(0, 255, 0);
    pd.colourDateline = wxColour(0, 0, 255);
    pd.widthGrid = 2.0f;
    s.DrawGrid();
    const auto lines = Calls(cfg.log, Kind::Line);
    ASSERT_EQ(lines.size(), 37u + 19u);
    EXPECT_FLOAT_EQ(cfg.log.of(Kind::LineBegin)[0]->width, 2.0f);
    EXPECT_TRUE(cfg.log.of(Kind::LineBegin)[0]->antialias);
    const double ppd = 721.0 / 360.0, hx = 360.0, hy = 180.0;
    for (int i = 0; i < 37; ++i) {
        const int t = -180 + 10 * i;
        const DrawCall* c = lines[i];
        // -180 lies just left of the window: it is drawn at +180 instead.
        const double x = (t == -180 ? 180 : t) * ppd + hx;
        EXPECT_NEAR(c->points[0].x, x, 1e-3) << t;
        EXPECT_NEAR(c->points[1].x, x, 1e-3) << t;
        EXPECT_NEAR(c->points[0].y, hy - 90 * ppd, 1e-3) << t;
        EXPECT_NEAR(c->points[1].y, hy + 90 * ppd, 1e-3) << t;
        EXPECT_EQ(c->colour, (t == -180 || t == 0 || t == 180) ? gfx::Colour::opaque(0, 0, 255)
                                                                : gfx::Colour::opaque(90, 90, 90))
            << t;
    }
    for (int i = 0; i < 19; ++i) {
        const int p = -90 + 10 * i;
        const DrawCall* c = lines[37 + i];
        // From the left window edge to the right one.
        EXPECT_NEAR(c->points[0].x, 0.0, 1e-2) << p;
        EXPECT_NEAR(c->points[1].x, 721.0, 1e-2) << p;
        EXPECT_NEAR(c->points[0].y, hy - p * ppd, 1e-3) << p;
        EXPECT_NEAR(c->points[1].y, hy - p * ppd, 1e-3) << p;
        EXPECT_EQ(c->colour, p == 0 ? gfx::Colour::opaque(0, 255, 0) : gfx::Colour::opaque(90, 90, 90)) << p;
    }
}

TEST_F(RenderTest, LatLonGridZoomedInMovesMeridiansNearTheView)
{
    scene.pixelsPerDegree = 641.0f / 360.0f * 8;  // zoom 3
    pd.centreLon = 175;
    pd.gridStep = 5;
    scene.DrawGrid();
    const auto lines = Calls(log, Kind::Line);
    ASSERT_EQ(lines.size(), 73u + 37u);
    // The meridian -175 lies 10 degrees east of the centre 175.
    const DrawCall* m = lines[1];
    EXPECT_NEAR(m->points[0].x, Expect(0, 185).x, 1e-3);
    // Parallels run from the left edge (lon 152.5) to the right one.
    EXPECT_NEAR(lines[73]->points[0].x, 0.0, 1e-2);
    EXPECT_NEAR(lines[73]->points[1].x, 641.0, 1e-2);
}

TEST_F(RenderTest, GridStepFromTheSettingsNeverLoopsForever)
{
    struct Case {
        int step;
        size_t meridians, parallels;
    };
    // Below 1 degree the grid is drawn at 1 degree; a huge step draws the
    // first meridian and parallel only, without overflowing.
    const Case cases[] = {{0, 361, 181}, {-5, 361, 181}, {1, 361, 181}, {10, 37, 19},
                          {360, 2, 1},   {500, 1, 1},    {INT_MAX, 1, 1}};
    for (const Case& c : cases) {
        pd.gridStep = c.step;
        log.clear();
        scene.DrawGrid();
        EXPECT_EQ(log.count(Kind::Line), c.meridians + c.parallels) << c.step;
    }
}

TEST_F(RenderTest, CrossHairsOnAnOddSizedView)
{
    for (const auto& size : std::vector<std::pair<int, int>>{{801, 401}, {801, 200}, {801, 1001}}) {
        ScopedDeviceConfig cfg;
        FlatMapScene s(size.first, size.second);
        s.plotData = &pd;
        pd.colourCross = wxColour(250, 0, 5);
        pd.widthCross = 3.0f;
        s.DrawCrossHairs();
        ASSERT_EQ(cfg.log.count(Kind::LineBegin), 1u);
        EXPECT_FALSE(cfg.log.of(Kind::LineBegin)[0]->antialias);
        EXPECT_FLOAT_EQ(cfg.log.of(Kind::LineBegin)[0]->width, 3.0f);
        const auto lines = Calls(cfg.log, Kind::Line);
        ASSERT_EQ(lines.size(), 2u);
        const float hy = (size.second - 1) / 2.0f;
        // 10 pixels each side of the centre pixel 400, whatever the height.
        ExpectLine(lines[0], {390, hy}, {410, hy}, "horizontal");
        ExpectLine(lines[1], {400, hy - 10}, {400, hy + 10}, "vertical");
        EXPECT_EQ(lines[0]->colour, gfx::Colour::opaque(250, 0, 5));
    }
}

// -------------------------------------------------------------- grid data

class GridDataTest : public RenderTest {
protected:
    MapArrayPlus grid;
    void SetUp() override
    {
        RenderTest::SetUp();
        scene.pixelsPerDegree = 4.0f;
        scene.grid = &grid;
    }
    std::vector<const DrawCall*> Cells() const { return Calls(log, Kind::Sprite); }
};

TEST_F(GridDataTest, CellsInTheColourScaleWithOutsideValues)
{
    // 0 1 2 / 3 4 5 / 6 7 8 with one missing cell, levels 2..8 by 2.
    FillGrid(grid, 3, 3, 20, -10, 1, 2, [](int c, int r) { return c == 1 && r == 1 ? GRID_NO_DATA : c + 3.0 * r; });
    grid.minContour = 2;
    grid.maxContour = 8;
    grid.contourStep = 2;
    grid.markerSize = 10;
    auto colourOf = [&](double z) {
        const wxColour c = grid.GetContourColour(static_cast<int>((z - 2) / 2));
        return gfx::Colour::opaque(c.Red(), c.Green(), c.Blue());
    };
    for (bool outside : {false, true}) {
        grid.showOutside = outside;
        log.clear();
        scene.DrawGridData();
        EXPECT_EQ(log.count(Kind::SpriteBegin), 1u);  // one batch for the whole grid
        std::vector<double> drawn;
        for (const DrawCall* c : Cells()) {
            EXPECT_EQ(c->textureId, scene.circleTexture->id());
            EXPECT_NEAR(c->transform.xx, 4.0 * 0.0008 * 10, 1e-6);
            // Back from the window point to the cell.
            const double lon = (c->transform.x0 - 320.0) / 4.0, lat = (160.0 - c->transform.y0) / 4.0;
            const int col = static_cast<int>(std::lround((lon + 10) / 2)), row = static_cast<int>(std::lround(20 - lat));
            const double z = col + 3.0 * row;
            drawn.push_back(z);
            if (outside && z == 8)
                EXPECT_EQ(c->tint, gfx::Colour::white()) << z;
            else if (outside && z < 2)
                EXPECT_EQ(c->tint, gfx::Colour::black()) << z;
            else
                EXPECT_EQ(c->tint, colourOf(z)) << z;
        }
        const std::vector<double> expected =
            outside ? std::vector<double>{0, 1, 2, 3, 5, 6, 7, 8} : std::vector<double>{2, 3, 5, 6, 7, 8};
        EXPECT_EQ(drawn, expected) << "outside " << outside;
    }
}

// Cells whose markers cannot reach the window are not visited: every cell
// whose marker touches the window is drawn, row by row and west to east,
// and none farther out than its marker's reach and a cell, also for a grid across the
// seam seen from both sides and for arrows, which turn.
TEST_F(GridDataTest, OnlyCellsWhoseMarkersReachTheWindowAreDrawn)
{
    // 300 x 120 cells of 0.5 degrees from 170 E across the seam.
    FillGrid(grid, 300, 120, 40, 170, 0.5, 0.5, [](int c, int r) { return (c * 7 + r * 3) % 50; });
    grid.minContour = 0;
    grid.maxContour = 50;
    grid.contourStep = 5;
    grid.markerSize = 15;
    const struct {
        float ppd;
        double lat, lon;
        bool arrows;
    } views[] = {{32, 20, 178, false}, {32, 20, -170, false}, {64, 0, 175, false},
                   {8, 10, -150, false}, {16, 35, 160, false}, {32, 20, 178, true}};
    for (const auto& v : views) {
        scene.pixelsPerDegree = v.ppd;
        pd.centreLat = v.lat;
        pd.centreLon = v.lon;
        grid.arrows = v.arrows;
        const double size = v.ppd * 0.0008 * grid.markerSize * 32;  // the marker's side, pixels
        log.clear();
        scene.DrawGridData();
        std::vector<std::pair<int, int>> drawn;
        for (const DrawCall* c : Cells()) {
            double lon = pd.centreLon + (c->transform.x0 - 320.0) / v.ppd;
            const double lat = pd.centreLat + (160.0 - c->transform.y0) / v.ppd;
            lon = std::fmod(lon - 170.0 + 720.0, 360.0);
            drawn.push_back({static_cast<int>(std::lround((40 - lat) / 0.5)), static_cast<int>(std::lround(lon / 0.5))});
        }
        const std::string what = "ppd " + std::to_string(v.ppd) + " at " + std::to_string(v.lon);
        EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end())) << what;
        std::set<std::pair<int, int>> drawnSet(drawn.begin(), drawn.end());
        EXPECT_EQ(drawnSet.size(), drawn.size()) << what;
        size_t touching = 0;
        for (int r = 0; r < 120; ++r)
            for (int c = 0; c < 300; ++c) {
                float x, y;
                scene.LatLonToScreen(40 - r * 0.5, 170 + c * 0.5, x, y);
                // How far the cell's point lies outside the window.
                const double dx = std::max({0.0, -double(x), x - 640.0}), dy = std::max({0.0, -double(y), y - 320.0});
                const bool isDrawn = drawnSet.count({r, c}) > 0;
                if (std::max(dx, dy) < size / 2) {
                    ++touching;
                    EXPECT_TRUE(isDrawn) << what << ": row " << r << ", column " << c;
                }
                // The cut is made on whole rows and columns: one cell's spacing more.
                if (std::max(dx, dy) > size + 0.5 * v.ppd + 3) {
                    EXPECT_FALSE(isDrawn) << what << ": row " << r << ", column " << c;
                }
            }
        EXPECT_GT(touching, 0u) << what;
        EXPECT_LT(drawn.size(), 300u * 120u) << what;
    }
}

TEST_F(GridDataTest, ArrowsTurnByTheCellValue)
{
    FillGrid(grid, 2, 1, 0, 0, 1, 1, [](int c, int) { return c == 0 ? 90.0 : 0.0; });
    grid.arrows = true;
    grid.markerSize = 5;
    grid.arrowColour = wxColour(1, 2, 3);
    scene.DrawGridData();
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    const double v = 4.0 * 0.0008 * 5;
    // 90 degrees: x' = -y v, y' = x v.
    EXPECT_NEAR(cells[0]->transform.xx, 0.0, 1e-6);
    EXPECT_NEAR(cells[0]->transform.yx, v, 1e-6);
    EXPECT_NEAR(cells[0]->transform.xy, -v, 1e-6);
    EXPECT_NEAR(cells[1]->transform.xx, v, 1e-6);
    for (const DrawCall* c : cells) {
        EXPECT_EQ(c->textureId, scene.arrowTexture->id());
        EXPECT_EQ(c->tint, gfx::Colour::opaque(1, 2, 3));
        EXPECT_EQ(c->centre, scene.arrowCentre);
    }
}

TEST_F(GridDataTest, WithoutContoursTheScaleIsTenStepsOfTheRange)
{
    FillGrid(grid, 11, 1, 0, 0, 1, 1, [](int c, int) { return 100.0 + 10 * c; });
    ASSERT_EQ(grid.contourStep, 0.0);
    scene.DrawGridData();
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 11u);
    for (size_t i = 0; i < cells.size(); ++i) {
        const wxColour c = grid.GetContourColour(static_cast<int>(i));
        EXPECT_EQ(cells[i]->tint, gfx::Colour::opaque(c.Red(), c.Green(), c.Blue())) << i;
    }
}

TEST_F(GridDataTest, AConstantOrEmptyGridHasNoStepToDivideBy)
{
    // Every cell the same value: the scale's step is 0.
    FillGrid(grid, 3, 2, 0, 0, 1, 1, [](int, int) { return 7.5; });
    scene.DrawGridData();
    const wxColour violet = grid.GetContourColour(0);
    for (const DrawCall* c : Cells()) EXPECT_EQ(c->tint, gfx::Colour::opaque(violet.Red(), violet.Green(), violet.Blue()));
    EXPECT_EQ(Cells().size(), 6u);

    const MapColour lowest = scene.GridDataColour(7.5, 7.5, 0.0);
    EXPECT_EQ(lowest.Packed(), gfx::Colour::opaque(violet.Red(), violet.Green(), violet.Blue()));
    const MapColour above = scene.GridDataColour(9.0, 7.5, 0.0);
    const wxColour red = grid.GetContourColour(INT_MAX);
    EXPECT_EQ(above.Packed(), gfx::Colour::opaque(red.Red(), red.Green(), red.Blue()));
    EXPECT_EQ(above.a, 1.0f);
    EXPECT_EQ(scene.GridDataColour(1e300, -1e300, 1e-300).Packed(), above.Packed());

    // No valid cell at all.
    FillGrid(grid, 2, 2, 0, 0, 1, 1, [](int, int) { return GRID_NO_DATA; });
    log.clear();
    scene.DrawGridData();
    EXPECT_TRUE(Cells().empty());
    // No cells allocated.
    grid.Clear();
    log.clear();
    scene.DrawGridData();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(GridDataTest, OutlineWhileDraggingFlickersBlackAndWhite)
{
    FillGrid(grid, 3, 3, 20, -10, 5, 10, [](int, int) { return 1.0; });  // 20..10 N, -10..10 E
    std::vector<gfx::Colour> colours;
    for (int frame = 0; frame < 2; ++frame) {
        log.clear();
        scene.DrawGridOutline();
        const auto lines = Calls(log, Kind::Line);
        ASSERT_EQ(lines.size(), 6u);
        ExpectLine(lines[0], Expect(20, -10), Expect(20, 10), "north side");
        ExpectLine(lines[1], Expect(20, -10), Expect(10, -10), "west side");
        ExpectLine(lines[2], Expect(20, 10), Expect(10, 10), "east side");
        ExpectLine(lines[3], Expect(10, -10), Expect(10, 10), "south side");
        ExpectLine(lines[4], Expect(20, -10), Expect(10, 10), "diagonal");
        ExpectLine(lines[5], Expect(10, -10), Expect(20, 10), "other diagonal");
        for (const DrawCall* l : lines) EXPECT_EQ(l->colour, lines[0]->colour);
        EXPECT_TRUE(lines[0]->colour == gfx::Colour::black() || lines[0]->colour == gfx::Colour::white());
        EXPECT_FLOAT_EQ(log.of(Kind::LineBegin)[0]->width, 1.0f);
        colours.push_back(lines[0]->colour);
    }
    EXPECT_NE(colours[0], colours[1]);

    // Across the seam the sides are split.
    FillGrid(grid, 3, 2, 10, 170, 10, 10, [](int, int) { return 1.0; });  // 170..190 E
    log.clear();
    scene.DrawGridOutline();
    EXPECT_EQ(log.count(Kind::Line), 2u + 1u + 1u + 2u + 2u + 2u);
}

// Each view keeps its own turn: two maps dragged at once (or two tests)
// start black and alternate without taking each other's turn.
TEST_F(GridDataTest, OutlineAlternatesPerScene)
{
    FillGrid(grid, 2, 2, 20, -10, 10, 20, [](int, int) { return 1.0; });
    FlatMapScene other(641, 321);
    other.plotData = &pd;
    other.grid = &grid;
    auto outlineColour = [&](FlatMapScene& s) {
        log.clear();
        s.DrawGridOutline();
        const auto lines = Calls(log, Kind::Line);
        return lines.empty() ? gfx::Colour(0u) : lines[0]->colour;  // none: transparent
    };
    const gfx::Colour black = gfx::Colour::black(), white = gfx::Colour::white();
    const struct {
        FlatMapScene* scene;
        gfx::Colour want;
    } turns[] = {{&scene, black}, {&other, black}, {&other, white}, {&scene, white}, {&scene, black},
                 {&other, black}};
    for (size_t i = 0; i < std::size(turns); ++i)
        EXPECT_EQ(outlineColour(*turns[i].scene), turns[i].want) << "turn " << i;
}

// -------------------------------------------------------- real back end

TEST(RenderPixels, ProbesOfAWholeFrame)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    PlotData pd;
    FlatMapScene scene(641, 481);  // centre pixel (320, 240)
    scene.plotData = &pd;
    InstallTextures(scene);
    pd.colourCross = wxColour(255, 255, 255);
    pd.colourDateline = wxColour(0, 0, 255);
    pd.colourEquator = wxColour(0, 255, 0);
    pd.colourGrid = wxColour(128, 128, 128);
    pd.widthPoints = 5.0f;
    scene.pointLines.push_back(Rec(30, -100, POINT_LINE, "", wxColour(255, 0, 0)));
    scene.pointLines.push_back(Rec(30, -20, POINT_LINE, "", wxColour(255, 0, 0)));
    scene.pointLabels.push_back(Rec(-30, 60, POINT_MARKED, "", wxColour(255, 255, 0)));
    MapArrayPlus grid;
    FillGrid(grid, 2, 2, 80, 170, 1, 1, [](int c, int r) { return c + 2.0 * r; });
    grid.minContour = 0;
    grid.maxContour = 10;
    grid.contourStep = 2;
    grid.legendPos = LEGEND_TOP_LEFT;
    grid.contourLines = false;
    scene.grid = &grid;
    scene.gridFileName = "test.warray";
    pd.showFileLegend = true;

    scene.renderFrame();
    const gfx::FrameView f = scene.presentedFrame();
    ASSERT_FALSE(f.empty());
    ASSERT_EQ(f.width, 641);
    const double ppd = 641.0 / 360.0;
    ASSERT_FLOAT_EQ(scene.pixelsPerDegree, static_cast<float>(ppd));
    auto near = [](uint32_t px, int r, int g, int b) {
        return std::abs(int((px >> 16) & 255) - r) <= 2 && std::abs(int((px >> 8) & 255) - g) <= 2 &&
               std::abs(int(px & 255) - b) <= 2;
    };
    auto hex = [](uint32_t v) {
        char s[16];
        std::snprintf(s, sizeof s, "%08X", v);
        return std::string(s);
    };
    // Cross hairs: 8 pixels each side of the centre pixel.
    EXPECT_TRUE(near(f.pixel(324, 240), 255, 255, 255)) << hex(f.pixel(324, 240));
    EXPECT_TRUE(near(f.pixel(320, 236), 255, 255, 255)) << hex(f.pixel(320, 236));
    // The 0 meridian through the centre column, the equator through the centre row.
    EXPECT_TRUE(near(f.pixel(320, 140), 0, 0, 255)) << hex(f.pixel(320, 140));
    EXPECT_TRUE(near(f.pixel(200, 240), 0, 255, 0)) << hex(f.pixel(200, 240));
    // The equator reaches both window edges at zoom 0.
    EXPECT_TRUE(near(f.pixel(1, 240), 0, 255, 0)) << hex(f.pixel(1, 240));
    EXPECT_TRUE(near(f.pixel(639, 240), 0, 255, 0)) << hex(f.pixel(639, 240));
    // The 5-pixel point-list line at latitude 30.
    const int lineY = static_cast<int>(std::lround(240 - 30 * ppd));
    EXPECT_TRUE(near(f.pixel(250, lineY), 255, 0, 0)) << hex(f.pixel(250, lineY));
    // The marker (6 pixels square) at (-30, 60).
    const int mx = static_cast<int>(std::lround(320 + 60 * ppd)), my = static_cast<int>(std::lround(240 + 30 * ppd));
    EXPECT_TRUE(near(f.pixel(mx, my), 255, 255, 0)) << hex(f.pixel(mx, my));
    // Grid legend at the top left: black box, the lowest band violet at the
    // bottom and the highest red at the top (0..10 by 2: six bands 190 / 7 high).
    const double a = 190.0 / 7;
    EXPECT_TRUE(near(f.pixel(8, 100), 0, 0, 0)) << hex(f.pixel(8, 100));
    EXPECT_TRUE(near(f.pixel(44, static_cast<int>(27 + 5.5 * a)), 140, 0, 255));
    EXPECT_TRUE(near(f.pixel(44, static_cast<int>(27 + 0.25 * a)), 255, 0, 0));
    // File legend at the bottom: a black box 560 wide, 3 lines high, with white text.
    EXPECT_TRUE(near(f.pixel(45, 481 - 3 * 17 + 2), 0, 0, 0));
    int bright = 0;
    for (int y = 481 - 51; y < 481; ++y)
        for (int x = 200; x < 440; ++x)
            if (near(f.pixel(x, y), 255, 255, 255)) ++bright;
    EXPECT_GT(bright, 50);
}

// A label of 100 KB draws the pixels of the part of it that is laid out:
// the frame is the frame with the label cut to that part, whose text runs
// on past the window's right edge.
TEST(RenderPixels, ALongLabelIsItsVisiblePart)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    PlotData pd;
    pd.showLatLonGrid = false;
    pd.showCrossHairs = false;
    pd.showFileLegend = false;
    pd.markerStyle = MARKER_NONE;
    FlatMapScene scene(641, 321);
    scene.plotData = &pd;
    InstallTextures(scene);
    std::string words;
    for (int i = 0; words.size() < 100 * 1024; ++i) words += "word" + std::to_string(i) + " ";
    auto frameWith = [&](const std::string& text) {
        scene.pointLabels.clear();
        scene.pointLabels.push_back(Rec(-20, 30, POINT_MARKED, wxString::FromUTF8(text), wxColour(255, 255, 0)));
        config.log.clear();
        scene.renderFrame();
        const gfx::FrameView f = scene.presentedFrame();
        std::vector<uint32_t> px;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) px.push_back(f.pixel(x, y) & 0xFFFFFFu);
        return px;
    };
    const std::vector<uint32_t> whole = frameWith(words);
    // The label itself stays whole.
    EXPECT_EQ(scene.pointLabels.begin()->label.utf8_string(), words);
    std::string part;
    for (const DrawCall* c : DrawnTexts(config.log))
        if (c->text.compare(0, 10, words, 0, 10) == 0) part = c->text;
    ASSERT_FALSE(part.empty());
    ASSERT_LT(part.size(), words.size());
    EXPECT_EQ(frameWith(part), whole);
    // The text reaches the window's right edge: its last columns hold ink
    // in the label's rows.
    const std::vector<uint32_t> none = frameWith("");
    const float x0 = (641 - 1) / 2.0f + 30 * scene.pixelsPerDegree, y0 = (321 - 1) / 2.0f + 20 * scene.pixelsPerDegree;
    ASSERT_LT(x0, 600);
    int inked = 0;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y0) + 20; ++y)
        for (int x = 630; x < 641; ++x) inked += whole[static_cast<size_t>(y) * 641 + x] != none[static_cast<size_t>(y) * 641 + x];
    EXPECT_GT(inked, 5);
}

}  // namespace
