// The flat map view without a window: projection, frame update, input,
// zoom for an extent, construction.
#include "MapViewTestSupport.h"

#include <FlatMapScene.h>
#include <MapProjection.h>
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>

namespace {

// A scene on a scripted device looking at latitude 0, longitude 0 at zoom 0. Tests set the view
// through plotData and read the scene's reactions from the host's counters.
class SceneTest : public ::testing::Test {
protected:
    ScopedDeviceConfig config;
    PlotData plotData;
    // Odd sizes put the view centre on a whole pixel: (641 - 1) / 2 = 320 and (321 - 1) / 2 = 160.
    // The expected values in the tables below rest on this.
    FlatMapScene scene{641, 321};
    RecordingPanelHost& host = scene.headlessHost();

    void SetUp() override
    {
        // The scene holds a plain pointer; plotData is declared before the scene and so outlives
        // it.
        scene.plotData = &plotData;
        plotData.zoom = 0;
        plotData.centreLat = 0.0;
        plotData.centreLon = 0.0;
        // Host calls made while the scene was built must not count in the tests.
        host.ResetCounts();
    }
};

TEST_F(SceneTest, ConstructionMakesTheSceneObjects)
{
    EXPECT_TRUE(scene.direct3DOk);
    EXPECT_FLOAT_EQ(scene.viewWidth, 641.0f);
    EXPECT_FLOAT_EQ(scene.viewHeight, 321.0f);
    EXPECT_FLOAT_EQ(scene.pixelsPerDegree, 1.0f);
    ASSERT_TRUE(scene.font);
    // The general font is italic, while the legend font below is made upright with the same face.
    EXPECT_TRUE(scene.font->desc().italic);
    ASSERT_TRUE(scene.legendFont);
    ASSERT_TRUE(scene.titleFont);
    EXPECT_FALSE(scene.legendFont->desc().italic);
    EXPECT_EQ(scene.legendFont->desc().weight, 700);
    EXPECT_EQ(scene.legendFont->desc().faceName, "Arial");
    EXPECT_TRUE(scene.line);
    EXPECT_TRUE(scene.mapSprite);
    EXPECT_TRUE(scene.sprite);
    EXPECT_FALSE(scene.dragging);
    EXPECT_FALSE(scene.mapQuestMode);
    EXPECT_EQ(scene.grid, nullptr);
    // A new scene has nothing to draw: each layer of lines, and of labels below, starts empty.
    for (const LinesLayer* layer : {&scene.pointLines, &scene.satPatLines, &scene.azElLines, &scene.tleLines,
                                    &scene.circleLines, &scene.beamLines})
        EXPECT_TRUE(layer->empty());
    for (const Plotbook* layer : {&scene.pointLabels, &scene.satPatLabels, &scene.azElLabels, &scene.tleLabels,
                                  &scene.circleLabels, &scene.beamLabels})
        EXPECT_TRUE(layer->empty());
}

TEST(SceneConstruction, WithoutDeviceNothingIsMadeAndTheFailureIsLogged)
{
    ScopedDeviceConfig config;
    // Has to be set before the scene is built, because the constructor creates the device.
    config.faults->failNextCreations(1);
    LogCapture logs;
    FlatMapScene scene(640, 320);
    EXPECT_FALSE(scene.direct3DOk);
    EXPECT_FALSE(scene.d3dDevice);
    EXPECT_FALSE(scene.font);
    EXPECT_FALSE(scene.sprite);
    EXPECT_FALSE(scene.legendFont);
    EXPECT_FALSE(scene.line);
    EXPECT_TRUE(logs.Has(wxLOG_Error, "Failed to Initialise DirectX 9.")) << logs.Dump();
    // A scene without a device must still take calls: painting reports NoDevice, resizing only
    // schedules a redraw, and saving returns false without creating a file.
    EXPECT_EQ(scene.paintFrame(), PaintOutcome::NoDevice);
    scene.resizeDevice();
    EXPECT_EQ(scene.headlessHost().timerStarts, std::vector<int>{33});
    EXPECT_FALSE(scene.saveBackBuffer(wxFileName::GetTempDir() + "/m1-nodevice.png"));
    EXPECT_FALSE(wxFileExists(wxFileName::GetTempDir() + "/m1-nodevice.png"));
}

// ---------------------------------------------------------------- projection

TEST_F(SceneTest, EquirectangularProjectionTable)
{
    scene.pixelsPerDegree = 2.0f;  // 641 x 321: centre pixel (320, 160)
    struct Case {
        double centreLat, centreLon, lat, lon;
        float x, y;
    } cases[] = {
        {0, 0, 0, 0, 320, 160},            // view centre
        {0, 0, 10, 20, 360, 140},          // north-east of it
        {0, 0, -45, -90, 140, 250},        // south-west
        {0, 0, 0, 200, 0, 160},          // 200 east is drawn 160 west
        {0, 0, 0, -200, 640, 160},         // 200 west is drawn 160 east
        {0, 170, 0, -170, 360, 160},       // across the dateline, east of a centre at 170
        {0, -170, 0, 170, 280, 160},       // and west of one at -170
        {30, 180, 30, -180, 320, 160},     // -180 and 180 are the same meridian
        {10, 0, 10, 0, 320, 160},
    };
    // x = 320 + 2 x (longitude - centre) and y = 160 - 2 x (latitude - centre), with the longitude
    // difference first brought within 180 degrees. For a centre at 170 and a point at -170 the
    // difference is -340, which becomes 20, so x is 360.
    for (const Case& c : cases) {
        plotData.centreLat = c.centreLat;
        plotData.centreLon = c.centreLon;
        float x = 0, y = 0;
        scene.LatLonToScreen(c.lat, c.lon, x, y);
        EXPECT_NEAR(x, c.x, 1e-3) << c.lat << "," << c.lon << " centre " << c.centreLon;
        EXPECT_NEAR(y, c.y, 1e-3) << c.lat << "," << c.lon << " centre " << c.centreLon;
    }
}

// The result lies from -180 up to but not including 180. With a centre at 179, pixel 322 is one
// degree east, which makes 180 and is given as -180.
TEST_F(SceneTest, ScreenToLatLonInvertsAndWrapsOnce)
{
    scene.pixelsPerDegree = 2.0f;
    struct Case {
        double centreLon;
        float x, y;
        double lat, lon;
    } cases[] = {
        {0, 320, 160, 0, 0},
        {0, 360, 140, 10, 20},
        {170, 360, 160, 0, -170},   // 190 wraps to -170
        {-170, 280, 160, 0, 170},   // -190 wraps to 170
        {179, 322, 160, 0, -180},   // exactly 180 becomes -180
        {-179, 318, 160, 0, -180},  // exactly -180 stays
    };
    for (const Case& c : cases) {
        plotData.centreLon = c.centreLon;
        double lat = 0, lon = 0;
        scene.ScreenToLatLon(c.x, c.y, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-9) << c.x;
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.x << " centre " << c.centreLon;
    }
    // Round trip anywhere in the window.
    plotData.centreLat = 12.5;
    plotData.centreLon = -33.0;
    // The corners cover both special cases. x = 0 is 160 degrees west of -33, so -193, which wraps
    // to 167 and must still come back to pixel 0. y = 0 is latitude 12.5 + 80 = 92.5, which must
    // not be clamped or the trip back would miss.
    for (float x : {0.0f, 100.5f, 640.0f})
        for (float y : {0.0f, 77.0f, 320.0f}) {
            double lat, lon;
            scene.ScreenToLatLon(x, y, lat, lon);
            float bx, by;
            scene.LatLonToScreen(lat, lon, bx, by);
            EXPECT_NEAR(bx, x, 1e-3);
            EXPECT_NEAR(by, y, 1e-3);
        }
}

TEST_F(SceneTest, StaticMapProjectionMatchesWebMercatorTiles)
{
    // Web Mercator at zoom 0 is a 256-pixel world: x = (lon + 180) / 360 * 256,
    // y = (1 - ln(tan(lat) + sec(lat)) / pi) / 2 * 256 (the tile scheme).
    scene.mapQuestMode = true;
    // This is 128 / pi pixels per radian, so the full circle of 2 pi radians spans 256 pixels.
    scene.mqScale = 40.74366543152525f;  // zoom 0
    // The origin is the world pixel shown at the window's centre; 128 is the middle of the
    // 256-pixel world.
    scene.mqOriginX = 128.0f;            // view centre (0, 0)
    scene.mqOriginY = 128.0f;
    const double hx = 320, hy = 160;
    // Worked out here from the tile formula, independent of the code under test. At latitude 0 the
    // logarithm is 0 and the result 128, which lands on window row 128 - 128 + 160 = 160.
    auto tileY = [](double lat) {
        const double r = lat * M_PI / 180.0;
        return (1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * 256.0;
    };
    struct Case {
        double lat, lon;
    } cases[] = {{0, 0}, {85.0511287798, 180.0 - 1e-9}, {-85.0511287798, -180}, {51.5, -0.12}, {-33.87, 151.2}};
    for (const Case& c : cases) {
        float x, y;
        scene.LatLonToScreen(c.lat, c.lon, x, y);
        const double ex = (c.lon + 180.0) / 360.0 * 256.0 - 128.0 + hx;
        EXPECT_NEAR(x, ex, 2e-3) << c.lat << "," << c.lon;
        EXPECT_NEAR(y, tileY(c.lat) - 128.0 + hy, 2e-3) << c.lat << "," << c.lon;
        double lat, lon;
        scene.ScreenToLatLon(x, y, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-4);
        // Compared modulo 360, so -180 and 180 count as the same meridian.
        EXPECT_NEAR(std::remainder(lon - c.lon, 360.0), 0.0, 1e-4);
    }
}

// The Mercator formula runs to infinity at the poles. An infinite or undefined coordinate could
// not be drawn, so the projection has to return a finite one, even for latitudes such as 95 that
// do not exist.
TEST_F(SceneTest, StaticMapProjectionStaysFiniteAtAndBeyondThePoles)
{
    scene.mapQuestMode = true;
    scene.mqScale = 40.74366543152525f;
    scene.mqOriginX = 128.0f;
    scene.mqOriginY = 128.0f;
    float north = 0, south = 0;
    for (double lat : {90.0, 95.0, -90.0, -123.0}) {
        float x, y;
        scene.LatLonToScreen(lat, 10.0, x, y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << lat;
        (lat > 0 ? north : south) = y;
    }
    // Screen y grows downwards, so the smaller value is further north.
    EXPECT_LT(north, south);   // north still above south
}

// Web Mercator against PROJ: cs2cs -d 6 EPSG:4326 EPSG:3857 gives metres
// east and north of (0, 0) on a square 2 x 20037508.342789244 m across; at
// 128 / pi x 2^10 pixels per radian that square is 256 x 2^10 pixels, x from
// its west edge and y from its north edge.
TEST(MercatorPixels, MatchPROJAndInvert)
{
    struct Case {
        double lat, lon, east, north;
    } cases[] = {
        {-33.86, 151.21, 16832620.202851, -4010018.902273},
        {0, 0, 0, 0},
        {85.0511287798, 180, 20037508.342789, 20037508.342781},
        {-85.0511287798, -180, -20037508.342789, -20037508.342781},
        {-60, -120, -13358338.895193, -8399737.889818},
        {51.4779, -0.0015, -166.979236, 6706268.068461},
    };
    // The scale is that of the zoom 0 map times 2^10, which makes the world 262144 pixels wide.
    const double scale = 40.74366543152525 * 1024, halfSide = 20037508.342789244, side = 256.0 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << "," << c.lon);
        // For longitude 151.21 this is (151.21 + 180) / 360 x 262144, about 241179.8; the equator
        // lies at y = 131072.
        const double x = MercatorX(c.lon, scale), y = MercatorY(c.lat, scale);
        EXPECT_NEAR(x, (c.east + halfSide) / (2 * halfSide) * side, 1e-6);
        EXPECT_NEAR(y, (halfSide - c.north) / (2 * halfSide) * side, 1e-6);
        EXPECT_NEAR(MercatorLon(x, scale), c.lon, 1e-9);
        EXPECT_NEAR(MercatorLat(y, scale), c.lat, 1e-9);
    }
    // Longitudes are not wrapped: one world further east is one side further.
    EXPECT_NEAR(MercatorX(540.0, scale) - MercatorX(180.0, scale), side, 1e-6);
    // The inverse stays on the globe however far off the square a pixel is.
    EXPECT_EQ(MercatorLat(-1e300, scale), 90.0);
    // Pixel y grows southwards, so a huge positive value ends at the south pole.
    EXPECT_EQ(MercatorLat(1e300, scale), -90.0);
    // The plain function does not bound its input: a pole gives infinity here, while
    // LatLonToScreen above stays finite.
    EXPECT_TRUE(std::isinf(MercatorY(-90.0, scale)));
}

// The result is in pixels per degree: height / 180 for a view wider than 2:1, otherwise width /
// 360, and doubled for each zoom step. 600 x 400 at zoom 3 gives 8 x 600 / 360 = 13.3. Both image
// sizes in the table are themselves 2:1.
TEST(EquirectScale, FillsHeightOrWidthByAspect)
{
    struct Case {
        float vw, vh;
        int iw, ih, zoom;
        float expected;
    } cases[] = {
        {1000, 400, 4096, 2048, 0, 400.0f / 180.0f},  // wider than 2:1: height filled
        {600, 400, 4096, 2048, 0, 600.0f / 360.0f},   // narrower: width filled
        {600, 400, 4096, 2048, 3, 8 * 600.0f / 360.0f},
        {720, 360, 640, 320, 0, 2.0f},                // exactly 2:1: width
        {1000, 400, 640, 320, 7, 128 * 400.0f / 180.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FlatMapScene::EquirectScale(c.vw, c.vh, c.iw, c.ih, c.zoom), c.expected);
    // Nothing here may divide by zero: a view or image of no size still
    // gives a finite positive scale.
    for (float vw : {0.0f, 1.0f})
        for (float vh : {0.0f, 1.0f})
            for (int iw : {0, 640}) {
                // The image height is 0 in every round, so an aspect ratio taken from it would
                // divide by zero.
                const float s = FlatMapScene::EquirectScale(vw, vh, iw, 0, 0);
                EXPECT_TRUE(std::isfinite(s) && s > 0) << vw << "x" << vh << " image " << iw;
            }
}

// -------------------------------------------------------------- frame update

TEST_F(SceneTest, UpdateFrameNormalisesTheView)
{
    // A frame brings longitude into -180 up to but not including 180, holds latitude within 89.9
    // either way, and holds zoom from 0 to 7, or to 13 over a static map. Longitude moves by one
    // turn at most: 600 becomes 240, and the frame after would make it -120.
    struct Case {
        bool mapQuest;
        double lat, lon;
        int zoom;
        double expLat, expLon;
        int expZoom;
        bool changed;
    } cases[] = {
        {false, 0, 0, 0, 0, 0, 0, false},
        {false, 0, -200, 0, 0, 160, 0, true},
        {false, 0, 180, 0, 0, -180, 0, true},
        {false, 0, -180, 0, 0, -180, 0, false},
        {false, 0, 179.999, 0, 0, 179.999, 0, false},
        {false, 0, 600, 0, 0, 240, 0, true},    // once per frame
        {false, 89.9, 0, 0, 89.9, 0, 0, false}, // at the limit: no change
        {false, -89.9, 0, 0, -89.9, 0, 0, false},
        {false, 89.95, 0, 0, 89.9, 0, 0, true},
        {false, -95, 0, 0, -89.9, 0, 0, true},
        {false, 0, 0, 8, 0, 0, 7, true},
        {false, 0, 0, -1, 0, 0, 0, true},
        {false, 0, 0, 7, 0, 0, 7, false},
        {true, 0, 0, 8, 0, 0, 8, false},
        {true, 0, 0, 13, 0, 0, 13, false},
        {true, 0, 0, 14, 0, 0, 13, true},
    };
    for (const Case& c : cases) {
        scene.mapQuestMode = c.mapQuest;
        plotData.centreLat = c.lat;
        plotData.centreLon = c.lon;
        plotData.zoom = c.zoom;
        host.ResetCounts();
        scene.updateFrame(0.5f, 0.02f);
        EXPECT_DOUBLE_EQ(plotData.centreLat, c.expLat) << c.lat << "," << c.lon << " z" << c.zoom;
        EXPECT_DOUBLE_EQ(plotData.centreLon, c.expLon) << c.lat << "," << c.lon << " z" << c.zoom;
        EXPECT_EQ(plotData.zoom, c.expZoom) << c.lat << "," << c.lon << " z" << c.zoom;
        // One report per frame at most, and none when the view was already in range; the parent
        // would otherwise be told on every frame.
        EXPECT_EQ(host.viewChanged, c.changed ? 1 : 0) << c.lat << "," << c.lon << " z" << c.zoom;
    }
}

// The first frame pulls 91 down to 89.9 and reports it. The other four find the limit value
// already there, which must not count as a new correction.
TEST_F(SceneTest, ALatitudeHeldAtTheLimitIsReportedOnce)
{
    plotData.centreLat = 91.0;
    for (int frame = 0; frame < 5; ++frame) scene.updateFrame(0, 0);
    EXPECT_DOUBLE_EQ(plotData.centreLat, 89.9);
    EXPECT_EQ(host.viewChanged, 1);
}

TEST_F(SceneTest, UpdateFrameWithoutPlotDataDoesNothing)
{
    // Without plot data there is no view to move: the frame update returns quietly, and an arrow
    // key counts as not handled.
    scene.plotData = nullptr;
    scene.updateFrame(0, 0);
    EXPECT_EQ(host.viewChanged, 0);
    EXPECT_FALSE(scene.HandleKey(MAP_KEY_LEFT));
    EXPECT_EQ(host.refreshes, 1);  // keys are passed on, the window refreshed
}

// -------------------------------------------------------------------- input

MapMouseInput Mouse(float x, float y, bool left, bool right = false)
{
    // The kind keeps its default, unlike in Wheel below. The scene tells press, drag and release
    // apart by comparing the button state of successive inputs.
    MapMouseInput m;
    m.x = x;
    m.y = y;
    m.leftDown = left;
    m.rightDown = right;
    return m;
}

MapMouseInput Wheel(int rotation, bool vertical = true)
{
    MapMouseInput m;
    m.kind = MapMouseInput::Wheel;
    // One notch of a usual wheel is 120; a positive value zooms in.
    m.wheelRotation = rotation;
    m.verticalWheel = vertical;
    return m;
}

// The centre moves by pixels / (2 x 2^zoom) degrees against the drag: 100 pixels right at zoom 3
// is 100 / 16 = 6.25 degrees west, and 30 pixels down at zoom 0 is 15 degrees north.
TEST_F(SceneTest, DraggingPansAtTwoTimesTwoToTheZoomPixelsPerDegree)
{
    struct Case {
        int zoom;
        float dx, dy;
        double expLon, expLat;
    } cases[] = {
        {0, 100, 0, -50, 0},
        {3, 100, 0, -6.25, 0},
        {0, -40, 30, 20, 15},
        {1, 0, -80, 0, -20},
    };
    for (const Case& c : cases) {
        plotData.zoom = c.zoom;
        plotData.centreLat = 0;
        plotData.centreLon = 0;
        // Releases the button so that the next press starts a new drag. Without it the press would
        // continue the drag of the case before and pan at once. The counters are reset afterwards
        // because the release itself refreshes.
        scene.HandleMouse(Mouse(0, 0, false));
        host.ResetCounts();
        scene.HandleMouse(Mouse(200, 100, true));  // starts the drag only
        EXPECT_TRUE(scene.dragging);
        EXPECT_EQ(host.cursor, MapCursor::Drag);
        EXPECT_EQ(host.viewChanged, 0);
        EXPECT_DOUBLE_EQ(plotData.centreLon, 0);
        scene.HandleMouse(Mouse(200 + c.dx, 100 + c.dy, true));
        EXPECT_NEAR(plotData.centreLon, c.expLon, 1e-6) << "zoom " << c.zoom;
        EXPECT_NEAR(plotData.centreLat, c.expLat, 1e-6) << "zoom " << c.zoom;
        EXPECT_EQ(host.viewChanged, 1);
        EXPECT_EQ(host.refreshes, 1);
    }
    // Releasing the button ends the drag with the hand cursor and a refresh.
    host.ResetCounts();
    // The pointer has jumped to (0, 0), but a release does not pan, so no view change is reported.
    scene.HandleMouse(Mouse(0, 0, false));
    EXPECT_FALSE(scene.dragging);
    EXPECT_EQ(host.cursor, MapCursor::Hand);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.viewChanged, 0);
}

TEST_F(SceneTest, PlainMotionRefreshesUnlessTheRightButtonIsHeld)
{
    scene.HandleMouse(Mouse(10, 10, false));
    EXPECT_EQ(host.refreshes, 1);
    scene.HandleMouse(Mouse(20, 10, false, true));
    // The counter was not reset, so a value still at 1 means that this motion caused no refresh.
    EXPECT_EQ(host.refreshes, 1);
    // The position is followed even without a refresh, so a later drag does not start from a stale
    // point.
    EXPECT_FLOAT_EQ(scene.lastMouseX, 20.0f);
    EXPECT_EQ(host.viewChanged, 0);
}

TEST_F(SceneTest, WheelZoomsOnlyWhileThePointerIsInside)
{
    MapMouseInput enter;
    // Entering takes the keyboard focus and lets the wheel work until the pointer leaves.
    enter.kind = MapMouseInput::Enter;
    scene.HandleMouse(enter);
    EXPECT_EQ(host.focusTaken, 1);

    // At the limits, zoom 7 up and zoom 0 down, the value stays but the view change is still
    // reported. A rotation of 0 or a sideways wheel does neither.
    struct Case {
        int startZoom, rotation;
        bool vertical;
        int expZoom;
        int expViewChanged;
    } cases[] = {
        {0, 120, true, 1, 1}, {3, -120, true, 2, 1}, {7, 120, true, 7, 1}, {0, -120, true, 0, 1},
        {2, 0, true, 2, 0},   {2, 120, false, 2, 0},
    };
    for (const Case& c : cases) {
        plotData.zoom = c.startZoom;
        host.ResetCounts();
        scene.HandleMouse(Wheel(c.rotation, c.vertical));
        EXPECT_EQ(plotData.zoom, c.expZoom) << c.startZoom << " " << c.rotation;
        EXPECT_EQ(host.viewChanged, c.expViewChanged) << c.startZoom << " " << c.rotation;
    }

    MapMouseInput leave;
    leave.kind = MapMouseInput::Leave;
    scene.HandleMouse(leave);
    // Zoom 2 has room both ways, so an unchanged value shows that the wheel was ignored and not
    // merely stopped at a limit.
    plotData.zoom = 2;
    host.ResetCounts();
    scene.HandleMouse(Wheel(120));
    EXPECT_EQ(plotData.zoom, 2);
    EXPECT_EQ(host.viewChanged, 0);
}

TEST_F(SceneTest, MouseIsIgnoredOverAStaticMap)
{
    scene.mapQuestMode = true;
    // The same press and move would pan by 50 degrees in the normal view; over a static map not
    // even a drag begins.
    scene.HandleMouse(Mouse(0, 0, true));
    scene.HandleMouse(Mouse(100, 0, true));
    EXPECT_FALSE(scene.dragging);
    EXPECT_DOUBLE_EQ(plotData.centreLon, 0);
    EXPECT_EQ(host.refreshes, 0);
}

// An arrow key moves 30 / 2^zoom degrees of longitude or 15 / 2^zoom of latitude: left at zoom 2
// is 7.5, up at zoom 3 is 1.875. The page keys change the zoom without a limit, so -1 and 8 stand
// until the next frame update.
TEST_F(SceneTest, KeyTable)
{
    struct Case {
        int key;
        int zoom;
        double expLat, expLon;
        int expZoom;
    } cases[] = {
        {MAP_KEY_LEFT, 0, 0, -30, 0},     {MAP_KEY_RIGHT, 0, 0, 30, 0},  {MAP_KEY_UP, 0, 15, 0, 0},
        {MAP_KEY_DOWN, 0, -15, 0, 0},     {MAP_KEY_LEFT, 2, 0, -7.5, 2}, {MAP_KEY_UP, 3, 1.875, 0, 3},
        {MAP_KEY_PAGEUP, 3, 0, 0, 2},     {MAP_KEY_PAGEDOWN, 3, 0, 0, 4}, {MAP_KEY_PAGEUP, 0, 0, 0, -1},
        {MAP_KEY_PAGEDOWN, 7, 0, 0, 8},
    };
    for (const Case& c : cases) {
        plotData.centreLat = 0;
        plotData.centreLon = 0;
        plotData.zoom = c.zoom;
        host.ResetCounts();
        EXPECT_TRUE(scene.HandleKey(c.key));
        EXPECT_DOUBLE_EQ(plotData.centreLat, c.expLat) << c.key;
        EXPECT_DOUBLE_EQ(plotData.centreLon, c.expLon) << c.key;
        EXPECT_EQ(plotData.zoom, c.expZoom) << c.key;
        EXPECT_EQ(host.refreshes, 1);
        // The parent's viewpoint fields follow a key move as they follow a
        // drag (else the next move button starts from the old view).
        EXPECT_EQ(host.viewChanged, 1) << c.key;
    }
    host.ResetCounts();
    // False lets the key go on to others, so the scene must not have acted on it either.
    EXPECT_FALSE(scene.HandleKey('a'));
    EXPECT_FALSE(scene.HandleKey(313));  // Home
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_EQ(host.viewChanged, 0);

    scene.mapQuestMode = true;
    // Over a static map the key is still taken and the window refreshed, but the view stays put
    // and the parent hears nothing.
    EXPECT_TRUE(scene.HandleKey(MAP_KEY_LEFT));
    EXPECT_DOUBLE_EQ(plotData.centreLon, 0);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.viewChanged, 0);
}

TEST_F(SceneTest, KeyMovesAreNormalisedByTheNextFrame)
{
    // Each key and each correcting frame tells the parent.
    plotData.centreLon = -170;
    // -170 - 30 = -200, left out of range by the key; the frame update adds 360 to reach 160.
    scene.HandleKey(MAP_KEY_LEFT);
    EXPECT_DOUBLE_EQ(plotData.centreLon, -200);
    EXPECT_EQ(host.viewChanged, 1);
    scene.updateFrame(0, 0);
    EXPECT_DOUBLE_EQ(plotData.centreLon, 160);
    EXPECT_EQ(host.viewChanged, 2);

    plotData.zoom = 7;
    scene.HandleKey(MAP_KEY_PAGEDOWN);
    EXPECT_EQ(plotData.zoom, 8);
    scene.updateFrame(0, 0);
    EXPECT_EQ(plotData.zoom, 7);
    // The counter runs through the whole test: two from the longitude, then one for the key and
    // one for the correction from 8 to 7.
    EXPECT_EQ(host.viewChanged, 4);
    // A frame with nothing to correct says nothing.
    scene.updateFrame(0, 0);
    EXPECT_EQ(host.viewChanged, 4);
}

// ------------------------------------------------------------ zoom for extent

TEST_F(SceneTest, ZoomForExtentTable)
{
    // The zoom comes from the smaller of log2(180 / latitude span) and log2(360 / longitude span),
    // with a ceiling of 7, or higher over a static map: 0.1 degrees gives log2 1800 = 10.8, so 7
    // or 10. A span that is zero or runs backwards is left out, and with neither span left the
    // result is 0. For 1000 degrees log2 0.36 is -1.5, which comes out as -1.
    struct Case {
        double lat1, lat2, lon1, lon2;
        bool mapQuest;
        int expected;
    } cases[] = {
        {10, 20, 100, 150, false, 2},      // floor(min(log2 7.2, log2 18))
        {20, 10, 100, 150, false, 2},      // latitudes in either order
        {0, 0.1, 0, 0.1, false, 7},
        {0, 0.1, 0, 0.1, true, 10},
        {5, 5, 30, 30, false, 0},          // a single point
        {0, 10, -180, 300, false, 0},      // 480 degrees: -1 raised to 0
        {0, 10, -180, 180, false, 0},      // the whole world
        {-90, 90, -180, 180, false, 0},
        {0, 10, 0, 0, false, 4},           // no longitude span: latitude alone
        {0, 0, 0, 45, false, 3},           // no latitude span: longitude alone
        {0, 10, 150, 100, false, 4},       // west and east swapped: latitude alone
        {0, 0, 150, 100, false, 0},        // swapped and no latitude span
        {0, 10, -500, 500, false, -1},     // beyond 720 degrees: the frame update clamps
        {0, 1, 0, 1, false, 7},
        {0, 1, 0, 1, true, 7},
    };
    for (const Case& c : cases) {
        scene.mapQuestMode = c.mapQuest;
        EXPECT_EQ(scene.ZoomForExtent(c.lat1, c.lat2, c.lon1, c.lon2), c.expected)
            << c.lat1 << ".." << c.lat2 << " " << c.lon1 << ".." << c.lon2 << (c.mapQuest ? " static" : "");
    }
}

// ------------------------------------------------------------------ cursors

TEST(DragCursor, ImageSizeHotSpotAndColours)
{
    const wxImage image = DragCursorImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 22);
    EXPECT_EQ(image.GetHeight(), 23);
    // The hot spot travels as image options, which the toolkit reads when it makes a cursor from
    // an image. It is in the top row, eighth column.
    EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 7);
    EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), 0);
    ASSERT_TRUE(image.HasMask());
    // Each of the 22 x 23 = 506 pixels falls into exactly one class. The mask colour is tested
    // first, so a transparent pixel is not counted by its colour.
    int black = 0, white = 0, other = 0, masked = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 22; ++x) {
            const unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            if (r == image.GetMaskRed() && g == image.GetMaskGreen() && b == image.GetMaskBlue())
                ++masked;
            else if (r == 0 && g == 0 && b == 0)
                ++black;
            else if (r == 255 && g == 255 && b == 255)
                ++white;
            else
                ++other;
        }
    // Lower bounds only, so small changes to the drawing pass, while an empty, fully transparent
    // or fully opaque image fails.
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 50);
    EXPECT_GT(masked, 100);
    // Visible pixels are pure black or pure white, with no blended edges.
    EXPECT_EQ(other, 0);
}

}  // namespace
