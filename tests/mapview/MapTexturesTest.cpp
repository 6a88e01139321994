// The map view's backgrounds: the built-in world image, world images from
// files of every format, broken files, the static map and the drawing of
// both. Fixtures: tests/data/images (tools/make-map-image-fixtures.sh); the
// world images are 64 x 32 with red north-west, green north-east, blue
// south-west and yellow south-east quadrants.
#include "MapViewTestSupport.h"

#include <BackgroundThread.h>
#include <FlatMapScene.h>
#include <FrameCaches.h>
#include <HeapMemory.h>
#include <WorkerPool.h>
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace {

const wxString kImages = PBF_TEST_DATA_DIR "/images/";

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u;

// True when two 0xAARRGGBB colours differ by at most `tol` per channel.
bool Near(uint32_t a, uint32_t b, int tol = 24)
{
    for (int s = 0; s < 32; s += 8) {
        const int ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        if (std::abs(ca - cb) > tol) return false;
    }
    return true;
}

std::string Hex(uint32_t c)
{
    char b[16];
    snprintf(b, sizeof b, "%08X", c);
    return b;
}

// Quadrant colour of a position of the fixture world.
uint32_t QuadrantColour(double lat, double lon)
{
    lon = std::fmod(lon + 540.0, 360.0) - 180.0;
    if (lat >= 0) return lon < 0 ? kRed : kGreen;
    return lon < 0 ? kBlue : kYellow;
}

class MapTextures : public ::testing::Test {
protected:
    ScopedDeviceConfig config;
    PlotData plotData;
    FlatMapScene scene{640, 320};
    RecordingPanelHost& host = scene.headlessHost();
    void SetUp() override
    {
        scene.plotData = &plotData;
        host.ResetCounts();
    }
};

}  // namespace

TEST_F(MapTextures, BuiltInImageAndResourceTexturesAfterConstruction)
{
    EXPECT_EQ(scene.mapFileName, "defaultmap");
    ASSERT_TRUE(scene.mapTexture);
    EXPECT_EQ(scene.imageWidth, 640);
    EXPECT_EQ(scene.imageHeight, 320);
    EXPECT_EQ(scene.texWidth, 640);
    EXPECT_EQ(scene.texHeight, 320);
    EXPECT_EQ(scene.mapTexture->name(), "defaultmap");

    ASSERT_TRUE(scene.markerTexture && scene.circleTexture && scene.arrowTexture && scene.satelliteTexture &&
                scene.whiteBoxTexture);
    EXPECT_EQ(scene.markerCentre, (gfx::Vec2{14.5f, 14.5f}));
    EXPECT_EQ(scene.circleCentre, (gfx::Vec2{15.5f, 15.5f}));
    EXPECT_EQ(scene.arrowCentre, (gfx::Vec2{15.5f, 15.5f}));
    EXPECT_EQ(scene.satelliteCentre, (gfx::Vec2{99.5f, 99.5f}));
    EXPECT_EQ(scene.whiteBoxSize, (gfx::Vec2{10.0f, 10.0f}));
    EXPECT_EQ(scene.satelliteTexture->name(), "satellite1");
    EXPECT_FALSE(scene.mapQuestMode);
}

TEST_F(MapTextures, WorldImageOfEachFormat)
{
    const char* files[] = {"world.png",      "world.jpg",      "world-progressive.jpg", "world-exif-thumbnail.jpg",
                           "world-24bit.bmp", "world-8bit.bmp", "world.tga"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        LogCapture log;
        host.ResetCounts();
        ASSERT_TRUE(scene.LoadMapTexture(kImages + file, true));
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
        EXPECT_EQ(scene.mapFileName, file);
        EXPECT_EQ(scene.imageWidth, 64);
        EXPECT_EQ(scene.imageHeight, 32);
        EXPECT_EQ(scene.texWidth, 64);
        EXPECT_EQ(scene.texHeight, 32);
        EXPECT_EQ(host.refreshes, 1);
        // North-west red, north-east green, south-west blue, south-east
        // yellow: rows stored top-down whatever the file's row order.
        const gfx::Texture& t = *scene.mapTexture;
        EXPECT_TRUE(Near(t.texel(0, 16, 8), kRed)) << Hex(t.texel(0, 16, 8));
        EXPECT_TRUE(Near(t.texel(0, 48, 8), kGreen)) << Hex(t.texel(0, 48, 8));
        EXPECT_TRUE(Near(t.texel(0, 16, 24), kBlue)) << Hex(t.texel(0, 16, 24));
        EXPECT_TRUE(Near(t.texel(0, 48, 24), kYellow)) << Hex(t.texel(0, 48, 24));
    }
}

TEST_F(MapTextures, BrokenFileKeepsThePreviousImageWithAClearMessage)
{
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated.jpg", "truncated.jpg: the JPEG data is cut short (INVALID_DATA)"},
        // Cut after an embedded thumbnail, whose end marker is not the image's.
        {"truncated-exif-thumbnail.jpg", "truncated-exif-thumbnail.jpg: the JPEG data is cut short (INVALID_DATA)"},
        {"not-an-image.png", "not-an-image.png: not a readable PNG, JPEG, BMP or TGA image (INVALID_DATA)"},
        // Refused from its header (it has nothing more).
        {"too-large-30000x30000.png",
         "too-large-30000x30000.png: the image is 30000 x 30000 pixels, more than the 715827882 pixels (about "
         "26754 x 26754) a map image may have"},
        {"empty.jpg", "empty.jpg: not a readable PNG, JPEG, BMP or TGA image (INVALID_DATA)"},
        {"no-such-file.png", "no-such-file.png: the file does not exist or cannot be read (FILE_NOT_FOUND)"},
    };
    ASSERT_TRUE(scene.LoadMapTexture(kImages + "world.png", true));
    const auto loaded = scene.mapTexture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        EXPECT_FALSE(scene.LoadMapTexture(kImages + c.file, true));
        ASSERT_EQ(log.Records().size(), 1u) << log.Dump();
        EXPECT_EQ(log.Records()[0].level, wxLOG_Error);
        EXPECT_EQ(log.Records()[0].text,
                  wxString("Map File Error : ") + c.reason + " \nKeeping the current map (world.png).");
        EXPECT_EQ(log.Records()[0].func, "DxFlatMap::LoadMapTexture");
        EXPECT_EQ(scene.mapTexture, loaded);
        EXPECT_EQ(scene.mapFileName, "world.png");
        EXPECT_EQ(scene.imageWidth, 64);
        EXPECT_EQ(scene.texWidth, 64);

        // Without a message for the start-up image.
        log.Clear();
        EXPECT_FALSE(scene.LoadMapTexture(kImages + c.file, false));
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
        EXPECT_EQ(scene.mapTexture, loaded);
    }
}

TEST_F(MapTextures, BrokenFileOverTheBuiltInImage)
{
    LogCapture log;
    // The start-up image missing: the built-in one stays, silently.
    EXPECT_FALSE(scene.LoadMapTexture(kImages + "BigBlueMarble.jpg", false));
    EXPECT_TRUE(log.Records().empty());
    EXPECT_EQ(scene.mapFileName, "defaultmap");
    EXPECT_EQ(scene.imageWidth, 640);
    ASSERT_TRUE(scene.mapTexture);

    EXPECT_FALSE(scene.LoadMapTexture(kImages + "truncated.jpg", true));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].text,
              "Map File Error : truncated.jpg: the JPEG data is cut short (INVALID_DATA) \nReturning to Default Map.");
    EXPECT_EQ(scene.mapFileName, "defaultmap");
}

// A read asked to stop before its decode makes no texture. An image taken
// into use lets the one it replaces go, the last frame's share of it too,
// so that it is freed on a thread of its own rather than by the next paint,
// also when the freer lets go of its share before the caller goes on.
TEST_F(MapTextures, AStoppedReadAndTheImageReplaced)
{
    std::stop_source stop;
    stop.request_stop();
    const FlatMapScene::MapImage stopped = FlatMapScene::ReadMapImage(kImages + "world.png", stop.get_token());
    EXPECT_FALSE(stopped.texture);
    EXPECT_EQ(stopped.reason, "world.png: the read was cancelled");

    ASSERT_TRUE(scene.LoadMapTexture(kImages + "world.png", true));
    // The image's last share, wherever it goes, says on which thread.
    struct Freed {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::thread::id on;
    };
    auto freed = std::make_shared<Freed>();
    {
        std::shared_ptr<gfx::Texture> texture = std::move(scene.mapTexture);
        gfx::Texture* raw = texture.get();
        scene.mapTexture = std::shared_ptr<gfx::Texture>(raw, [texture, freed](gfx::Texture*) mutable {
            texture.reset();
            std::lock_guard lock(freed->mutex);
            freed->on = std::this_thread::get_id();
            freed->done = true;
            freed->changed.notify_all();
        });
    }
    scene.updateFrame(0, 0);
    scene.renderFrame();
    ASSERT_EQ(scene.frameCaches().keptBackground.last.texture, scene.mapTexture);
    const std::weak_ptr<gfx::Texture> replaced = scene.mapTexture;
    HeapMemory::SetAfterFreeElsewhereForTesting([] { WorkerPool::Freer().WaitIdle(std::chrono::minutes(2)); });
    const bool adopted = scene.AdoptMapImage(FlatMapScene::ReadMapImage(kImages + "world.tga"), true);
    HeapMemory::SetAfterFreeElsewhereForTesting(nullptr);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(scene.mapFileName, "world.tga");
    EXPECT_TRUE(BackgroundThread::JoinLetGo(std::chrono::minutes(2)));
    EXPECT_TRUE(replaced.expired());
    std::unique_lock lock(freed->mutex);
    ASSERT_TRUE(freed->changed.wait_for(lock, std::chrono::minutes(2), [&] { return freed->done; }));
    EXPECT_NE(freed->on, std::this_thread::get_id()) << "the image replaced was freed on the caller's thread";
}

TEST_F(MapTextures, TooLargeImageIsScaledToTheTextureLimit)
{
    const wxString path = wxFileName::CreateTempFileName("pbf-wide") + ".png";
    {
        wxImage wide(9000, 20);
        wide.SetRGB(wxRect(0, 0, 9000, 20), 10, 20, 30);
        ASSERT_TRUE(wide.SaveFile(path, wxBITMAP_TYPE_PNG));
    }
    EXPECT_TRUE(scene.LoadMapTexture(path, true));
    EXPECT_EQ(scene.imageWidth, 9000);
    EXPECT_EQ(scene.imageHeight, 20);
    EXPECT_EQ(scene.texWidth, 8192);
    EXPECT_LE(scene.texHeight, 20);
    wxRemoveFile(path);
    wxRemoveFile(path.BeforeLast('.'));
}

// ---------------------------------------------------------------- static map

TEST_F(MapTextures, StaticMapEntersAndLeavesItsMode)
{
    ASSERT_TRUE(scene.DoMapQuest(kImages + "static-map.jpg", 3));
    EXPECT_TRUE(scene.mapQuestMode);
    EXPECT_FLOAT_EQ(scene.mqScale, static_cast<float>(8 * 40.74366543152525));
    EXPECT_EQ(scene.mqViewWidth, 640);
    EXPECT_EQ(scene.mqViewHeight, 320);
    EXPECT_EQ(scene.mqTexWidth, 80);
    EXPECT_EQ(scene.mqTexHeight, 60);
    EXPECT_EQ(scene.mqTexCentre, (gfx::Vec2{39.5f, 29.5f}));
    EXPECT_EQ(host.cursor, MapCursor::NoEntry);
    EXPECT_EQ(scene.mapFileName, "defaultmap");  // the world image is kept
    ASSERT_TRUE(scene.mapTexture);

    scene.EndMapQuest();
    EXPECT_FALSE(scene.mapQuestMode);
    EXPECT_FALSE(scene.mqTexture);
    EXPECT_EQ(host.cursor, MapCursor::Hand);

    // Already off: only a refresh and the hand cursor.
    host.ResetCounts();
    scene.EndMapQuest();
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.cursorChanges, std::vector<MapCursor>{MapCursor::Hand});
}

TEST_F(MapTextures, BrokenStaticMapReturnsToTheWorldImage)
{
    ASSERT_TRUE(scene.DoMapQuest(kImages + "static-map.jpg", 5));
    for (const char* file : {"truncated.jpg", "not-an-image.png"}) {
        SCOPED_TRACE(file);
        LogCapture log;
        EXPECT_FALSE(scene.DoMapQuest(kImages + file, 5));
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, wxLOG_Error);
        EXPECT_TRUE(log.Records()[0].text.StartsWith(wxString("MapQuest File Error : ") + file + ": "))
            << log.Dump();
        EXPECT_TRUE(log.Records()[0].text.EndsWith(" \nReturning to Blue Marble.")) << log.Dump();
        EXPECT_EQ(log.Records()[0].func, "DxFlatMap::DoMapQuest");
        EXPECT_FALSE(scene.mapQuestMode);
        EXPECT_FALSE(scene.mqTexture);
        EXPECT_EQ(host.cursor, MapCursor::Hand);
        EXPECT_TRUE(scene.mapTexture);
    }
}

// ------------------------------------------------------------------- drawing

TEST_F(MapTextures, DrawMapSetsTheScaleAndDrawsThreeCopies)
{
    ASSERT_TRUE(scene.LoadMapTexture(kImages + "world.png", true));
    struct Case {
        int w, h, zoom;
        float ppd;
    };
    const Case cases[] = {
        {1000, 400, 0, 400.0f / 180.0f},  // wider than 2:1: latitude fills the height
        {600, 400, 0, 600.0f / 360.0f},   // narrower: longitude fills the width
        {600, 400, 3, 8 * 600.0f / 360.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom);
        scene.presentParams.backBufferWidth = c.w;
        scene.presentParams.backBufferHeight = c.h;
        scene.onResetDevice();
        plotData.zoom = c.zoom;
        plotData.centreLat = 10.0;
        plotData.centreLon = -90.0;
        config.log.clear();
        scene.DrawMap();
        EXPECT_FLOAT_EQ(scene.pixelsPerDegree, c.ppd);

        const auto sprites = config.log.of(gfx::DrawCall::Kind::Sprite);
        ASSERT_EQ(sprites.size(), 1u) << config.log.dump();
        const gfx::DrawCall& s = *sprites[0];
        EXPECT_EQ(s.textureName, "world.png");
        EXPECT_EQ(s.flags, unsigned(gfx::SpriteObjectSpace | gfx::SpriteKeepDeviceState));
        EXPECT_EQ(s.alphaRef, 1);
        // One copy, texWidth / 3 sprite texels, spans 360 degrees at the
        // projection's scale (window pixels = object units x width / 2).
        const double copyPixels = s.transform.xx * (64.0 / 3.0) * c.w / 2.0;
        EXPECT_NEAR(copyPixels, 360.0 * c.ppd, 1e-3);
        const double copyHeight = s.transform.yy * 32.0 * c.h / 2.0;
        EXPECT_NEAR(copyHeight, 180.0 * c.ppd, 1e-3);
        // The view centre in the middle copy.
        EXPECT_FLOAT_EQ(s.centre.x, static_cast<float>(-0.25 * 64 / 3.0 + 64 / 6.0 + 64 / 3.0));
        EXPECT_FLOAT_EQ(s.centre.y, static_cast<float>(10.0 / 180.0 * 32 + 16));
        // Texture coordinates: three copies and flipped rows for the draw,
        // (1, -1) after it.
        const auto scales = config.log.of(gfx::DrawCall::Kind::TextureCoordScale);
        ASSERT_EQ(scales.size(), 2u);
        EXPECT_EQ(scales[0]->centre, (gfx::Vec2{3.0f, -1.0f}));
        EXPECT_EQ(scales[1]->centre, (gfx::Vec2{1.0f, -1.0f}));
        EXPECT_EQ(config.log.count(gfx::DrawCall::Kind::SpriteEnd), 1u);
    }
}

namespace {

// Draws the world image and checks the overlay projection of a few
// positions against the image's quadrant colours.
void ExpectOverlaysLineUp(FlatMapScene& scene, PlotData& plotData, double centreLat, double centreLon, int zoom)
{
    plotData.centreLat = centreLat;
    plotData.centreLon = centreLon;
    plotData.zoom = zoom;
    scene.d3dDevice->clear(gfx::Colour::black());
    scene.DrawMap();
    const gfx::FrameView frame = scene.d3dDevice->backBuffer();
    const double step = 30.0 / (1 << zoom);
    for (double dLat = -2; dLat <= 2; ++dLat) {
        for (double dLon = -2; dLon <= 2; ++dLon) {
            const double lat = centreLat + dLat * step + 0.37, lon = centreLon + dLon * step + 0.41;
            if (std::fabs(lat) > 88) continue;
            // Skip points close to a quadrant edge (the equator or a meridian
            // at 0 or 180), where filtering blends the colours.
            const double lonIn = std::fmod(lon + 540.0, 360.0) - 180.0;
            if (std::fabs(lat) < 4 || std::fabs(lonIn) < 6 || std::fabs(std::fabs(lonIn) - 180) < 6) continue;
            float x, y;
            scene.LatLonToScreen(lat, lon, x, y);
            if (x < 1 || y < 1 || x > frame.width - 2 || y > frame.height - 2) continue;
            const uint32_t px = frame.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
            EXPECT_TRUE(Near(px, QuadrantColour(lat, lon), 40))
                << "lat " << lat << " lon " << lon << " at " << x << "," << y << ": " << Hex(px);
        }
    }
}

}  // namespace

TEST(MapTexturesDrawn, TwoToOneWorldImageLinesUpWithTheOverlays)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    PlotData plotData;
    FlatMapScene scene(640, 320);
    scene.plotData = &plotData;
    ASSERT_TRUE(scene.LoadMapTexture(kImages + "world.png", true));
    ExpectOverlaysLineUp(scene, plotData, 0, 0, 0);
    ExpectOverlaysLineUp(scene, plotData, 0, 180, 0);  // the dateline in the middle
    ExpectOverlaysLineUp(scene, plotData, 20, -150, 1);
    ExpectOverlaysLineUp(scene, plotData, -35, 100, 2);

    // With the dateline in the middle the image continues on both sides.
    plotData.centreLat = 0;
    plotData.centreLon = 180;
    plotData.zoom = 0;
    scene.DrawMap();
    const gfx::FrameView frame = scene.d3dDevice->backBuffer();
    EXPECT_TRUE(Near(frame.pixel(160, 80), kGreen)) << Hex(frame.pixel(160, 80));   // 90 E
    EXPECT_TRUE(Near(frame.pixel(480, 80), kRed)) << Hex(frame.pixel(480, 80));     // 90 W
    EXPECT_TRUE(Near(frame.pixel(160, 240), kYellow)) << Hex(frame.pixel(160, 240));
    EXPECT_TRUE(Near(frame.pixel(480, 240), kBlue)) << Hex(frame.pixel(480, 240));

    // A window wider than 2:1 shows the world more than once across.
    scene.presentParams.backBufferWidth = 1000;
    scene.presentParams.backBufferHeight = 250;
    ASSERT_TRUE(scene.d3dDevice->reset(scene.presentParams) == gfx::Result::Ok);
    scene.onResetDevice();
    ExpectOverlaysLineUp(scene, plotData, 0, 0, 0);
    ExpectOverlaysLineUp(scene, plotData, 10, 170, 1);
}

// A world image of other proportions keeps its own shape: one copy fills
// the window's height and is 4 / 3 as wide, while the overlays put 360
// degrees across twice the height. It does not line up (kept as designed).
TEST(MapTexturesDrawn, WorldImageNotTwoToOneKeepsItsShape)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    PlotData plotData;
    FlatMapScene scene(640, 320);
    scene.plotData = &plotData;
    ASSERT_TRUE(scene.LoadMapTexture(kImages + "world-4x3.png", true));
    EXPECT_EQ(scene.imageWidth, 48);
    EXPECT_EQ(scene.imageHeight, 36);
    config.log.clear();
    scene.DrawMap();
    EXPECT_FLOAT_EQ(scene.pixelsPerDegree, 320.0f / 180.0f);
    const auto sprites = config.log.of(gfx::DrawCall::Kind::Sprite);
    ASSERT_EQ(sprites.size(), 1u);
    const double copyPixels = sprites[0]->transform.xx * (48.0 / 3.0) * 640 / 2.0;
    EXPECT_NEAR(copyPixels, 320.0 * 4.0 / 3.0, 1e-3);  // not 360 x 320 / 180 = 640

    // The overlays' 170 E lies in the next copy's red north-west quadrant.
    const gfx::FrameView frame = scene.d3dDevice->backBuffer();
    float x, y;
    scene.LatLonToScreen(45, 170, x, y);
    EXPECT_TRUE(Near(frame.pixel(std::lround(x), std::lround(y)), kRed)) << Hex(frame.pixel(std::lround(x), std::lround(y)));
}

TEST(MapTexturesDrawn, StaticMapCoversTheViewItWasShownAt)
{
    ScopedDeviceConfig config(gfx::BackEnd::Cairo);
    PlotData plotData;
    FlatMapScene scene(640, 320);
    scene.plotData = &plotData;
    plotData.centreLat = -33.86;
    plotData.centreLon = 151.21;
    ASSERT_TRUE(scene.DoMapQuest(kImages + "static-map.jpg", 10));
    scene.d3dDevice->clear(gfx::Colour::black());
    config.log.clear();
    scene.DrawMapQuest();

    // The view centre in web Mercator pixels of the 256 x 2^10 pixel world,
    // from PROJ's EPSG:3857 metres (cs2cs EPSG:4326 EPSG:3857) of
    // (-33.86, 151.21): 16832620.202851 east, -4010018.902273 north of a
    // square 2 x 20037508.342789244 m across. mqOriginX/Y are floats.
    const double halfSide = 20037508.342789244, world = 256.0 * 1024;
    EXPECT_NEAR(scene.mqOriginX, (16832620.202851 + halfSide) / (2 * halfSide) * world, 0.02);
    EXPECT_NEAR(scene.mqOriginY, (halfSide + 4010018.902273) / (2 * halfSide) * world, 0.02);
    float x, y;
    scene.LatLonToScreen(-33.86, 151.21, x, y);
    EXPECT_NEAR(x, 319.5f, 1e-2f);
    EXPECT_NEAR(y, 159.5f, 1e-2f);

    const auto sprites = config.log.of(gfx::DrawCall::Kind::Sprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0]->flags, unsigned(gfx::SpriteAlphaBlend | gfx::SpriteSortTexture));
    EXPECT_NEAR(sprites[0]->transform.xx, 640.0 / 80.0, 1e-5);
    EXPECT_NEAR(sprites[0]->transform.yy, 320.0 / 60.0, 1e-5);
    EXPECT_NEAR(sprites[0]->transform.x0, 319.5, 1e-5);
    const gfx::FrameView frame = scene.d3dDevice->backBuffer();
    // The image's edge texels are centred half a texel in from the view's
    // edges (centre (w - 1) / 2): look inside that border.
    for (auto [px, py] : {std::pair{6, 6}, {320, 160}, {633, 313}})
        EXPECT_TRUE(Near(frame.pixel(px, py), 0xFFFF00FFu)) << px << "," << py << " " << Hex(frame.pixel(px, py));

    // The window grows wider: the image scales with its height.
    scene.presentParams.backBufferWidth = 1280;
    scene.presentParams.backBufferHeight = 480;
    ASSERT_TRUE(scene.d3dDevice->reset(scene.presentParams) == gfx::Result::Ok);
    scene.onResetDevice();
    config.log.clear();
    scene.DrawMapQuest();
    const auto again = config.log.of(gfx::DrawCall::Kind::Sprite);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NEAR(again[0]->transform.xx, 1.5 * 640.0 / 80.0, 1e-5);
    EXPECT_NEAR(again[0]->transform.yy, 1.5 * 320.0 / 60.0, 1e-5);
}
