// Drawing on the Cairo back end, checked by pixel probes: the world image in
// object space (wrap, row flip, dateline), screen-space sprites with tint,
// rotation and alpha test, lines with clipping, and text.
#include "GfxFont.h"
#include "GfxLine.h"
#include "GfxSprite.h"
#include "GfxTestUtil.h"

#include <MapProjection.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace gfx;
using namespace gfxtest;

namespace {

// Draws a world image as the map view does: object space, texture repeated
// three times across, rows flipped, placed by the view's own function.
void DrawWorld(Device& dev, Sprite& sprite, const Texture& tex, double centreLon, double centreLat, int zoom)
{
    const WorldSpritePlacement place = PlaceWorldSprite(dev.width(), dev.height(), tex.width(), tex.height(),
                                                        tex.imageWidth(), tex.imageHeight(), zoom, centreLat, centreLon);
    ASSERT_EQ(sprite.begin(SpriteObjectSpace | SpriteKeepDeviceState), Result::Ok);
    dev.setAlphaTest(true, 1);
    dev.setTextureCoordScale(3, -1);
    sprite.setTransform(Affine2D::scaling(place.scaleX, place.scaleY));
    EXPECT_EQ(sprite.draw(tex, nullptr, place.centre, {0, 0}, Colour::white()), Result::Ok);
    sprite.flush();
    dev.setTextureCoordScale(1, -1);
    sprite.end();
}

// A frame of two colours, for draws whose blending over it is compared:
// blue, with its `yellowColumns` first columns yellow.
void TwoToneBackground(Device& d, int yellowColumns)
{
    d.clear(Colour::opaque(40, 90, 160));
    cairo_t* cr = d.context();
    cairo_set_source_rgb(cr, 0.9, 0.8, 0.1);
    cairo_rectangle(cr, 0, 0, yellowColumns, d.height());
    cairo_fill(cr);
}

// Pixel column of a longitude and row of a latitude for an equirectangular
// view of width w (360 degrees across at zoom 0) centred on (lat0, lon0).
struct Probe {
    double lat, lon;
    Rgb want;
};

// Every probed window pixel shows the quadrant of the position the
// equirectangular view puts there: 360 degrees across the width or 180 down
// the height at zoom 0, whichever fits, doubled at each zoom step, the view
// centre on pixel ((w - 1) / 2, (h - 1) / 2).
TEST(ObjectSpace, QuadrantsLandWhereTheProjectionPutsThem)
{
    struct Case {
        int w, h;
        double centreLon, centreLat;
        int zoom;
        int texMaxSide;  // the texture scaled down below the image's 64 x 32
    };
    const Case cases[] = {
        {200, 100, 0, 0, 0, 64},   {200, 100, 180, 0, 0, 64},  {200, 100, -180, 0, 0, 64},
        {200, 100, 90, 0, 0, 64},  {200, 100, -135, 20, 0, 64}, {200, 100, 0, 0, 1, 64},
        {200, 100, 170, -30, 2, 64},
        {300, 100, 0, 0, 0, 64},   // wider than 2:1: the height holds 180 degrees
        {300, 100, -160, 40, 1, 64},
        {160, 120, 0, 0, 0, 64},   // narrower: the width holds 360 degrees
        {160, 120, 120, -15, 2, 64},
        {200, 100, 45, 10, 1, 32},  // texture 32 x 16 of a 64 x 32 image
        {300, 100, -90, -20, 0, 16},
    };
    for (const Case& c : cases) {
        auto dev = MakeDevice(c.w, c.h);
        TextureOptions options;
        options.maxSide = c.texMaxSide;
        auto tex = QuadrantTexture(64, 32, options);
        ASSERT_EQ(tex->width(), c.texMaxSide);
        ASSERT_EQ(tex->imageWidth(), 64);
        Sprite sprite(*dev);
        dev->clear(Colour::black());
        DrawWorld(*dev, sprite, *tex, c.centreLon, c.centreLat, c.zoom);
        const FrameView fb = dev->backBuffer();
        const double ppd = std::min(c.w / 360.0, c.h / 180.0) * std::pow(2.0, c.zoom);
        const double hx = (c.w - 1) / 2.0, hy = (c.h - 1) / 2.0;
        // Probe a grid of window points away from quadrant edges: the
        // filter blends the two texels beside an edge within half a texel
        // of it (texels of a scaled-down texture cover more degrees).
        const double margin = 0.5 * 360.0 / tex->width() + 1.0 / ppd;
        int checked = 0;
        for (int py = 5; py < c.h; py += 10)
            for (int px = 5; px < c.w; px += 10) {
                const double lon0 = (px - hx) / ppd + c.centreLon;
                const double lat = (hy - py) / ppd + c.centreLat;
                double lon = std::fmod(lon0 + 540.0, 360.0);
                if (lon < 0) lon += 360.0;
                lon -= 180.0;
                if (std::abs(lat) > 90 - margin || std::abs(lat) < margin ||
                    std::abs(std::abs(lon) - 180) < margin || std::abs(lon) < margin)
                    continue;  // near an edge of a quadrant or outside the world
                const Rgb want = lat > 0 ? (lon < 0 ? kRed : kGreen) : (lon < 0 ? kBlue : kYellow);
                EXPECT_TRUE(Near(fb.pixel(px, py), want, 0))
                    << c.w << "x" << c.h << " centre " << c.centreLon << "," << c.centreLat << " zoom " << c.zoom
                    << " texture " << c.texMaxSide << " pixel " << px << "," << py << " lat " << lat << " lon "
                    << lon;
                ++checked;
            }
        EXPECT_GT(checked, 20) << c.w << "x" << c.h << " zoom " << c.zoom;
    }
}

TEST(ObjectSpace, DatelineInTheMiddleContinuesOnBothSides)
{
    // Centre on 180: the east edge of the image (green/yellow) is left of the
    // middle and the west edge (red/blue) right of it, with no gap.
    auto dev = MakeDevice(200, 100);
    auto tex = QuadrantTexture(64, 32);
    Sprite sprite(*dev);
    DrawWorld(*dev, sprite, *tex, 180, 0, 0);
    const FrameView fb = dev->backBuffer();
    EXPECT_TRUE(Near(fb.pixel(97, 25), kGreen, 0));
    EXPECT_TRUE(Near(fb.pixel(102, 25), kRed, 0));
    EXPECT_TRUE(Near(fb.pixel(97, 75), kYellow, 0));
    EXPECT_TRUE(Near(fb.pixel(102, 75), kBlue, 0));
    // Every pixel of the window is covered by the image.
    for (int x = 0; x < 200; ++x) EXPECT_NE(ToRgb(fb.pixel(x, 50)).r + ToRgb(fb.pixel(x, 50)).g + ToRgb(fb.pixel(x, 50)).b, 0) << x;
}

TEST(ObjectSpace, WindowWiderThanTheImageLeavesNoGapsAcross)
{
    // 400 x 100 is wider than 2:1: the world fills the height and the three
    // copies cover the width.
    auto dev = MakeDevice(400, 100);
    auto tex = QuadrantTexture(64, 32);
    Sprite sprite(*dev);
    DrawWorld(*dev, sprite, *tex, 0, 0, 0);
    const FrameView fb = dev->backBuffer();
    // 100 pixels per 180 degrees: lon -200 (= 160, east) at x = 199.5 - 200/1.8*... probe far sides.
    EXPECT_TRUE(Near(fb.pixel(10, 20), kGreen, 0));  // lon about -171 - 18 = wrapped east side
    EXPECT_TRUE(Near(fb.pixel(150, 20), kRed, 0));   // lon about -45
    EXPECT_TRUE(Near(fb.pixel(390, 80), kBlue, 0));  // past 180: the west again
}

TEST(ObjectSpace, AlphaTestWithoutBlendingWritesKeptTexelsOpaque)
{
    auto dev = MakeDevice(40, 20);
    // Left half half-transparent green, right half fully transparent.
    std::vector<uint32_t> px(40 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) px[y * 40 + x] = x < 20 ? 0x8000FF00u : 0x00FF0000u;
    auto tex = Texture::fromArgb(px.data(), 40, 20, {}, "half");
    dev->clear(Colour::opaque(0, 0, 255));
    Sprite sprite(*dev);
    sprite.begin(SpriteObjectSpace);
    dev->setAlphaTest(true, 1);
    // Object space: texel (u, v) -> ((u - 20) / 20, (v - 10) / 10) in clip units.
    sprite.setTransform(Affine2D::scaling(1.0 / 20, -1.0 / 10));
    sprite.draw(*tex, nullptr, {20, 10}, {0, 0}, Colour::white());
    sprite.end();
    const FrameView fb = dev->backBuffer();
    EXPECT_TRUE(Near(fb.pixel(5, 10), kGreen, 0));             // not blended with the blue
    EXPECT_TRUE(Near(fb.pixel(35, 10), Rgb{0, 0, 255}, 0));    // dropped by the test
}

TEST(ScreenSpace, TintStretchAndBlend)
{
    auto dev = MakeDevice(100, 60);
    auto box = SolidTexture(10, 10, 0xFFFFFFFFu, "WHITEBOX");
    Sprite sprite(*dev);
    dev->clear(Colour::opaque(255, 255, 255));
    sprite.begin(SpriteAlphaBlend | SpriteSortTexture);
    dev->setAlphaTest(true, 0);
    // A legend box: 10 x 10 stretched to 40 x 30 at (20, 10), opaque black.
    sprite.setTransform(Affine2D::scaling(4, 3) * Affine2D::translation(20, 10));
    sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::black());
    // A red half-transparent box over white at (70, 10) .. (80, 20).
    sprite.setTransform(Affine2D::translation(70, 10));
    sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::fromArgb(128, 255, 0, 0));
    sprite.end();
    const FrameView fb = dev->backBuffer();
    EXPECT_TRUE(Near(fb.pixel(20, 10), kBlack, 0));
    EXPECT_TRUE(Near(fb.pixel(59, 39), kBlack, 0));
    EXPECT_TRUE(Near(fb.pixel(60, 39), kWhite, 0));
    EXPECT_TRUE(Near(fb.pixel(59, 40), kWhite, 0));
    EXPECT_TRUE(Near(fb.pixel(19, 10), kWhite, 0));
    EXPECT_TRUE(Near(fb.pixel(75, 15), Rgb{255, 127, 127}, 2));
}

TEST(ScreenSpace, MarkerScaledAroundItsCentreAndTinted)
{
    auto dev = MakeDevice(100, 100);
    // A 30 x 30 white square with a 3-texel black rim, like "marker".
    std::vector<uint32_t> px(30 * 30, 0xFF000000u);
    for (int y = 3; y < 27; ++y)
        for (int x = 3; x < 27; ++x) px[y * 30 + x] = 0xFFFFFFFFu;
    auto marker = Texture::fromArgb(px.data(), 30, 30, {}, "marker");
    dev->clear(Colour::opaque(0, 0, 255));
    Sprite sprite(*dev);
    sprite.begin(SpriteAlphaBlend);
    // 0.2 scale: 6 pixels wide around (50, 50).
    sprite.setTransform(Affine2D::scaling(0.2, 0.2) * Affine2D::translation(50, 50));
    sprite.draw(*marker, nullptr, {14.5f, 14.5f}, {0, 0}, Colour::opaque(0, 255, 0));
    sprite.end();
    const FrameView fb = dev->backBuffer();
    const Rgb c = ToRgb(fb.pixel(50, 50));
    EXPECT_EQ(c.r, 0);
    EXPECT_GT(c.g, 150);  // mostly the green centre, seen through the mip chain
    EXPECT_EQ(c.b, 0);
    EXPECT_TRUE(Near(fb.pixel(55, 50), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(Near(fb.pixel(45, 50), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(Near(fb.pixel(50, 44), Rgb{0, 0, 255}, 0));
}

TEST(ScreenSpace, RotationAboutZTurnsClockwiseOnScreen)
{
    auto dev = MakeDevice(64, 64);
    // "Arrow": the upper half opaque white, the lower half transparent.
    std::vector<uint32_t> px(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) px[y * 32 + x] = y < 16 ? 0xFFFFFFFFu : 0x00000000u;
    auto arrow = Texture::fromArgb(px.data(), 32, 32, {}, "arrow1");
    Sprite sprite(*dev);
    for (double deg : {0.0, 90.0, 180.0, 270.0}) {
        dev->clear(Colour::black());
        sprite.begin(SpriteAlphaBlend);
        dev->setAlphaTest(true, 1);
        sprite.setTransform(Affine2D::scaling(1, 1) * Affine2D::rotationZ(deg / 180.0 * M_PI) *
                            Affine2D::translation(32, 32));
        sprite.draw(*arrow, nullptr, {16, 16}, {0, 0}, Colour::opaque(255, 0, 0));
        sprite.end();
        const FrameView fb = dev->backBuffer();
        // The lit half: north at 0, east at 90, south at 180, west at 270.
        const int nx = deg == 90 ? 40 : deg == 270 ? 24 : 32;
        const int ny = deg == 0 ? 24 : deg == 180 ? 40 : 32;
        EXPECT_TRUE(Near(fb.pixel(nx, ny), kRed, 0)) << deg;
        EXPECT_TRUE(Near(fb.pixel(64 - nx, 64 - ny), kBlack, 0)) << deg;
    }
}

TEST(ScreenSpace, DegenerateTransformsDrawNothingAndBreakNothing)
{
    auto dev = MakeDevice(20, 20);
    auto box = SolidTexture(4, 4, 0xFFFFFFFFu);
    Sprite sprite(*dev);
    sprite.begin(SpriteAlphaBlend);
    sprite.setTransform(Affine2D::scaling(0, 0));
    EXPECT_EQ(sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::white()), Result::InvalidCall);
    sprite.setTransform(Affine2D::translation(std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_EQ(sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::white()), Result::InvalidCall);
    // Far outside: accepted, nothing drawn.
    sprite.setTransform(Affine2D::scaling(1e6, 1e6) * Affine2D::translation(1e12, 1e12));
    EXPECT_EQ(sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::white()), Result::Ok);
    // Still usable afterwards.
    sprite.setTransform(Affine2D::translation(8, 8));
    EXPECT_EQ(sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::white()), Result::Ok);
    sprite.end();
    EXPECT_EQ(cairo_status(dev->context()), CAIRO_STATUS_SUCCESS);
    const FrameView fb = dev->backBuffer();
    EXPECT_TRUE(Near(fb.pixel(9, 9), kWhite, 0));
    EXPECT_TRUE(Near(fb.pixel(2, 2), kBlack, 0));
    // Outside a batch.
    EXPECT_EQ(sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::white()), Result::InvalidCall);
    EXPECT_EQ(sprite.end(), Result::InvalidCall);
}

// Unturned sprites drawn into a layer's bands are written straight into its
// pixels; the layer blended over a frame matches the same sprites drawn into
// the frame through Cairo, up to 8-bit rounding: markers at fractional places
// and scales, mirrored and cut by the edges, a 1:1 whole-pixel copy, part of
// a texture, and the alpha test without blending; and sub-pixel cells
// overlapping as a dense grid's do, where the rounding of each translucent
// draw adds up (Cairo's own fill into the layer differs there by up to 3).
TEST(ScreenSpace, SpritesOnALayerMatchSpritesDrawnIntoTheFrame)
{
    const int w = 96, h = 64, split = 23;
    // A soft disc with a colour gradient, as the cell and marker images are.
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double r = std::hypot(x - 7.5, y - 7.5);
            const uint32_t a = static_cast<uint32_t>(std::clamp((8.0 - r) * 128.0, 0.0, 255.0));
            px[y * 16 + x] = a << 24 | uint32_t(16 * x) << 16 | uint32_t(255 - 12 * y) << 8 | 0x40u;
        }
    auto disc = Texture::fromArgb(px.data(), 16, 16, {}, "disc");
    auto quadrants = QuadrantTexture(8, 8);
    const Colour tints[] = {Colour::white(), Colour::opaque(255, 60, 0), Colour::fromArgb(0x90, 20, 200, 255),
                            Colour::opaque(0, 255, 90)};
    auto cells = [&](Sprite& sprite) {
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 40; ++j) {
                const double v = 0.05 + 0.002 * ((i * 7 + j) % 13);
                sprite.setTransform(Affine2D::scaling(v, v) * Affine2D::translation(3.3 + i * 0.83, 2.1 + j * 0.87));
                sprite.draw(*disc, nullptr, {7.5f, 7.5f}, {}, tints[(i + j) % 4]);
            }
    };
    auto markers = [&](Sprite& sprite) {
        const struct {
            double sx, sy, x, y;
            bool part;
        } table[] = {
            {0.2, 0.2, 60.4, 10.7, false},   {0.75, 0.75, 70.25, 30.5, false}, {1.0, 1.0, 52.0, 48.0, false},
            {1.0, 1.0, 80.37, 50.61, false}, {2.5, 1.3, 20.6, 45.2, false},    {-1.7, 0.9, 40.3, 21.8, false},
            {1.2, -2.2, 88.9, 20.2, false},  {3.0, 3.0, -4.6, 58.3, false},    {2.0, 2.0, 60.2, 24.0, true},
            {1.0, 1.0, 30.0, 58.0, true},    {0.4, 0.4, 10.2, 22.9, false},
        };
        int k = 0;
        const IntRect part{2, 1, 7, 6};
        for (const auto& m : table) {
            sprite.setTransform(Affine2D::scaling(m.sx, m.sy) * Affine2D::translation(m.x, m.y));
            if (m.part)
                sprite.draw(*quadrants, &part, {3.0f, 3.0f}, {}, tints[k++ % 4]);
            else
                sprite.draw(*disc, nullptr, {7.5f, 7.5f}, {}, tints[k++ % 4]);
        }
    };
    const struct {
        const char* what;
        std::function<void(Sprite&)> draws;
        int tolerance, drawn;
    } scenes[] = {{"markers", markers, 2, 500}, {"dense cells", cells, 5, 1500}};
    const struct {
        const char* what;
        unsigned flags;
        int alphaRef;  // -1: no alpha test
    } modes[] = {{"blended", SpriteAlphaBlend, -1},
                 {"blended, alpha test", SpriteAlphaBlend, 1},
                 {"alpha test, not blended", SpriteNone, 40}};
    auto background = [](Device& d) { TwoToneBackground(d, 41); };
    auto untouched = MakeDevice(w, h);
    background(*untouched);
    for (const auto& scene : scenes)
        for (const auto& mode : modes) {
            auto frame = MakeDevice(w, h);
            background(*frame);
            frame->setAlphaTest(mode.alphaRef >= 0, mode.alphaRef);
            Sprite direct(*frame);
            direct.begin(mode.flags);
            scene.draws(direct);
            direct.end();
            // Into the frame: Cairo's fill.
            EXPECT_EQ(direct.drawCounts().direct, 0u) << scene.what << ", " << mode.what;
            EXPECT_GT(direct.drawCounts().throughCairo, 0u) << scene.what << ", " << mode.what;

            auto layered = MakeDevice(w, h);
            background(*layered);
            layered->setAlphaTest(mode.alphaRef >= 0, mode.alphaRef);
            auto whole = Overlay::create(w, h);
            ASSERT_TRUE(whole);
            // Two bands, each with its own sprite, as the workers draw a layer.
            // Every sprite here is unturned: all go straight into the pixels.
            size_t straight = 0;
            for (auto [top, rows] : {std::pair{0, split}, std::pair{split, h - split}}) {
                auto band = Overlay::band(*whole, top, rows);
                ASSERT_TRUE(band);
                Sprite sprite(*layered);
                sprite.setTarget(band.get());
                sprite.begin(mode.flags);
                scene.draws(sprite);
                sprite.end();
                EXPECT_EQ(sprite.drawCounts().throughCairo, 0u) << scene.what << ", " << mode.what;
                straight += sprite.drawCounts().direct;
            }
            EXPECT_GT(straight, 0u) << scene.what << ", " << mode.what;
            whole->pixelsChanged();
            whole->blendOnto(*layered, 0, 0, IntRect{0, 0, w, h});

            int worst = 0, drawn = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Rgb a = ToRgb(frame->backBuffer().pixel(x, y)), b = ToRgb(layered->backBuffer().pixel(x, y));
                    worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                    drawn += frame->backBuffer().pixel(x, y) != untouched->backBuffer().pixel(x, y);
                }
            EXPECT_LE(worst, scene.tolerance) << scene.what << ", " << mode.what;
            EXPECT_GT(drawn, scene.drawn) << scene.what << ", " << mode.what;
        }
}

// -------------------------------------------------------------------- lines

TEST(Lines, PixelCentresWidthAndAntialiasing)
{
    auto dev = MakeDevice(100, 60);
    LineDrawer line(*dev);
    const Colour red = Colour::opaque(255, 0, 0);
    // Antialiasing off, width 1, on pixel row 20: exactly that row.
    line.setWidth(1);
    line.setAntialias(false);
    line.begin();
    const Vec2 a[] = {{10, 20}, {90, 20}};
    line.draw(a, 2, red);
    // Width 5 on row 40: rows 38..42.
    line.end();
    line.setWidth(5);
    line.begin();
    const Vec2 b[] = {{10, 40}, {90, 40}};
    line.draw(b, 2, red);
    line.end();
    FrameView fb = dev->backBuffer();
    EXPECT_TRUE(Near(fb.pixel(50, 20), kRed, 0));
    EXPECT_TRUE(Near(fb.pixel(50, 19), kBlack, 0));
    EXPECT_TRUE(Near(fb.pixel(50, 21), kBlack, 0));
    for (int y = 38; y <= 42; ++y) EXPECT_TRUE(Near(fb.pixel(50, y), kRed, 0)) << y;
    EXPECT_TRUE(Near(fb.pixel(50, 37), kBlack, 0));
    EXPECT_TRUE(Near(fb.pixel(50, 43), kBlack, 0));
    // Antialiased, half-way between rows 5 and 6: both half covered.
    dev->clear(Colour::black());
    line.setWidth(1);
    line.setAntialias(true);
    const Vec2 c[] = {{10, 5.5f}, {90, 5.5f}};
    line.draw(c, 2, Colour::white());  // outside begin/end: its own batch
    fb = dev->backBuffer();
    EXPECT_NEAR(ToRgb(fb.pixel(50, 5)).r, 128, 2);
    EXPECT_NEAR(ToRgb(fb.pixel(50, 6)).r, 128, 2);
}

TEST(Lines, HugeAndNonFiniteCoordinatesAreClippedOrDropped)
{
    auto dev = MakeDevice(100, 60);
    LineDrawer line(*dev);
    line.setAntialias(false);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    line.begin();
    // Across the whole window from far outside.
    const Vec2 huge[] = {{-1e30f, 10}, {1e30f, 10}};
    line.draw(huge, 2, Colour::white());
    // Diagonal between huge points (exact in float) through the origin.
    const Vec2 diag[] = {{-3e9f, -3e9f}, {3e9f, 3e9f}};
    line.draw(diag, 2, Colour::opaque(0, 255, 0));
    // A polyline with a NaN and an infinite point: only (60,50)-(90,50) is drawn.
    const Vec2 broken[] = {{10, 50}, {nan, 50}, {30, 50}, {inf, 50}, {60, 50}, {90, 50}};
    line.draw(broken, 6, Colour::opaque(255, 0, 0));
    // Entirely outside: nothing.
    const Vec2 outside[] = {{-500, -500}, {-100, -400}};
    line.draw(outside, 2, Colour::opaque(0, 0, 255));
    line.end();
    EXPECT_EQ(cairo_status(dev->context()), CAIRO_STATUS_SUCCESS);
    const FrameView fb = dev->backBuffer();
    EXPECT_TRUE(Near(fb.pixel(0, 10), kWhite, 0));
    EXPECT_TRUE(Near(fb.pixel(99, 10), kWhite, 0));
    EXPECT_TRUE(Near(fb.pixel(30, 30), kGreen, 0));
    EXPECT_TRUE(Near(fb.pixel(55, 55), kGreen, 0));
    EXPECT_TRUE(Near(fb.pixel(0, 0), kGreen, 0));
    EXPECT_TRUE(Near(fb.pixel(20, 50), kBlack, 0));
    EXPECT_TRUE(Near(fb.pixel(45, 50), kBlack, 0));
    EXPECT_TRUE(Near(fb.pixel(75, 50), kRed, 0));
    // Zero-length and single-point lines draw nothing.
    dev->clear(Colour::black());
    const Vec2 dot[] = {{5, 5}, {5, 5}};
    line.draw(dot, 2, Colour::white());
    line.draw(dot, 1, Colour::white());
    EXPECT_TRUE(Near(dev->backBuffer().pixel(5, 5), kBlack, 0));
}

TEST(Lines, PolylineJointsLeaveNoSeams)
{
    // The same line drawn whole and as 2-point pieces (as the map view
    // draws layers) gives the same pixels: pieces neither overlap nor gap.
    struct Case {
        Vec2 a, b;
    };
    // Joints on whole pixels (the hard case for overlaps) and off them.
    const Case cases[] = {{{4, 60.3f}, {115, 60.3f}},     {{4, 20.5f}, {115, 53.8f}},
                          {{30.2f, 4}, {80.7f, 115}},     {{115, 100.5f}, {4, 10.25f}},
                          {{3.2f, 60.3f}, {115.7f, 94.05f}}, {{50.5f, 115.3f}, {20.1f, 2.2f}}};
    for (const Case& c : cases) {
        auto whole = MakeDevice(120, 120), pieces = MakeDevice(120, 120);
        const Vec2 a = c.a, b = c.b;
        const float slope = (b.y - a.y) / (b.x - a.x);
        for (auto* dev : {whole.get(), pieces.get()}) {
            dev->clear(Colour::black());
            LineDrawer line(*dev);
            line.setWidth(2);
            line.setAntialias(true);
            line.begin();
            if (dev == whole.get()) {
                const Vec2 p[] = {a, b};
                line.draw(p, 2, Colour::white());
            } else {
                const int n = 37;
                for (int i = 0; i < n; ++i) {
                    const float t0 = float(i) / n, t1 = float(i + 1) / n;
                    const Vec2 p[] = {{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                                      {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}};
                    line.draw(p, 2, Colour::white());
                }
            }
            line.end();
        }
        int worst = 0, lit = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const int pw = ToRgb(whole->backBuffer().pixel(x, y)).g;
                const int pp = ToRgb(pieces->backBuffer().pixel(x, y)).g;
                worst = std::max(worst, std::abs(pw - pp));
                lit += pw > 0;
            }
        EXPECT_LE(worst, 3) << "slope " << slope;
        EXPECT_GT(lit, 150) << "slope " << slope;
    }
}

TEST(Lines, ColoursKeepCallOrderAcrossBatchedPaths)
{
    auto dev = MakeDevice(40, 40);
    LineDrawer line(*dev);
    line.setWidth(3);
    line.begin();
    const Vec2 h[] = {{0, 20}, {40, 20}};
    const Vec2 v[] = {{20, 0}, {20, 40}};
    line.draw(h, 2, Colour::opaque(255, 0, 0));
    line.draw(v, 2, Colour::opaque(0, 0, 255));
    line.draw(h, 2, Colour::opaque(255, 0, 0));
    line.end();
    EXPECT_TRUE(Near(dev->backBuffer().pixel(20, 20), kRed, 0));
    // Lines of an open batch are on the frame before a sprite that follows.
    auto box = SolidTexture(4, 4, 0xFFFFFFFFu);
    Sprite sprite(*dev);
    line.begin();
    line.draw(v, 2, Colour::opaque(0, 255, 0));
    sprite.begin(SpriteAlphaBlend);
    sprite.setTransform(Affine2D::translation(18, 30));
    sprite.draw(*box, nullptr, {0, 0}, {0, 0}, Colour::white());
    sprite.end();
    line.end();
    EXPECT_TRUE(Near(dev->backBuffer().pixel(20, 31), kWhite, 0));
    EXPECT_TRUE(Near(dev->backBuffer().pixel(20, 10), kGreen, 0));
}

// Lines drawn into an overlay that is then blended over the frame give the
// frame that drawing them straight into it gives: over a background that is
// not black, with antialiased edges, widths below and above a pixel, a
// translucent colour and lines that cross. Only the rounding of the
// overlay's 8-bit premultiplied pixels may differ.
TEST(Lines, OverlayBlendedMatchesDrawingIntoTheFrame)
{
    const int w = 64, h = 48;
    auto background = [](Device& d) { TwoToneBackground(d, 30); };
    // The strokes `dx` and `dy` pixels further on.
    auto strokes = [](LineDrawer& line, float dx, float dy) {
        const struct {
            float width;
            Vec2 a, b;
            Colour colour;
        } table[] = {
            {1.0f, {2, 3}, {61, 40}, Colour::opaque(255, 0, 0)},
            {0.5f, {5, 44}, {60, 2}, Colour::opaque(0, 255, 0)},
            {3.0f, {0, 20.3f}, {63, 26.8f}, Colour::fromArgb(0x80, 255, 0, 255)},
            {2.0f, {31.5f, 0}, {33.2f, 47}, Colour::opaque(255, 255, 255)},
            {1.0f, {2, 3}, {61, 40}, Colour::opaque(0, 0, 255)},
        };
        line.setAntialias(true);
        for (const auto& s : table) {
            line.setWidth(s.width);
            const Vec2 p[] = {{s.a.x + dx, s.a.y + dy}, {s.b.x + dx, s.b.y + dy}};
            line.draw(p, 2, s.colour);
        }
    };
    auto direct = MakeDevice(w, h);
    background(*direct);
    LineDrawer straight(*direct);
    strokes(straight, 0, 0);

    auto dev = MakeDevice(w, h);
    background(*dev);
    // An overlay larger than the frame; its pixel (7, 5) goes on the frame's (0, 0).
    auto overlay = Overlay::create(w + 14, h + 10);
    ASSERT_TRUE(overlay);
    LineDrawer into(*dev);
    into.setTarget(overlay.get());
    strokes(into, 7, 5);
    const uint32_t untouched = dev->backBuffer().pixel(40, 30);
    EXPECT_TRUE(Near(untouched, Rgb{40, 90, 160}, 0));
    overlay->blendOnto(*dev, -7, -5, IntRect{0, 0, w, h});
    int worst = 0, changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb a = ToRgb(direct->backBuffer().pixel(x, y)), b = ToRgb(dev->backBuffer().pixel(x, y));
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            changed += direct->backBuffer().pixel(x, y) != untouched && x >= 30;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(changed, 100);  // the lines are there

    // A clip keeps the overlay off the rest of the frame.
    auto clipped = MakeDevice(w, h);
    background(*clipped);
    overlay->blendOnto(*clipped, -7, -5, IntRect{0, 0, 20, h});
    EXPECT_EQ(clipped->backBuffer().pixel(40, 30), untouched);
    EXPECT_EQ(clipped->backBuffer().pixel(10, 10), dev->backBuffer().pixel(10, 10));
    // Cleared, it blends to nothing.
    overlay->clear();
    auto cleared = MakeDevice(w, h);
    background(*cleared);
    overlay->blendOnto(*cleared, -7, -5, IntRect{0, 0, w, h});
    EXPECT_EQ(cleared->backBuffer().pixel(40, 30), untouched);
    EXPECT_EQ(cleared->backBuffer().pixel(10, 10), clipped->backBuffer().pixel(19, 40));
}

// A layer blended at scale 1 and a whole-pixel place is the plain blend; at
// scale 2 each layer pixel covers 2 x 2 frame pixels from the given place;
// scales that are not above 0 or not finite draw nothing.
TEST(Overlay, ScaledBlendMovesAndScalesTheLayer)
{
    const int w = 40, h = 30;
    auto overlay = Overlay::create(10, 8);
    ASSERT_TRUE(overlay);
    {
        cairo_t* cr = cairo_create(overlay->surface());
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_rectangle(cr, 2, 2, 4, 3);  // layer pixels 2..5 x 2..4
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    const Colour back = Colour::opaque(0, 0, 90);
    auto plain = MakeDevice(w, h), scaled = MakeDevice(w, h);
    plain->clear(back);
    scaled->clear(back);
    overlay->blendOnto(*plain, 5, 6, IntRect{0, 0, w, h});
    overlay->blendScaledOnto(*scaled, 5, 6, 1.0, IntRect{0, 0, w, h});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(plain->backBuffer().pixel(x, y), scaled->backBuffer().pixel(x, y)) << x << "," << y;

    auto twice = MakeDevice(w, h);
    twice->clear(back);
    overlay->blendScaledOnto(*twice, 3, 4, 2.0, IntRect{0, 0, w, h});
    const Rgb red{255, 0, 0}, blue{0, 0, 90};
    const struct {
        int x, y;
        Rgb expect;
    } probes[] = {
        {3 + 2 * 2 + 1, 4 + 2 * 2 + 1, red},   // inside, away from the edges
        {3 + 2 * 5, 4 + 2 * 3 + 1, red},      // the last layer column
        {3 + 2 * 7, 4 + 2 * 3, blue},         // right of it
        {3 + 2 * 3, 4 + 2 * 6, blue},         // below it
        {1, 1, blue},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(Near(twice->backBuffer().pixel(p.x, p.y), p.expect, 0)) << p.x << "," << p.y;

    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        auto none = MakeDevice(w, h);
        none->clear(back);
        overlay->blendScaledOnto(*none, 0, 0, bad, IntRect{0, 0, w, h});
        EXPECT_TRUE(Near(none->backBuffer().pixel(10, 10), blue, 0)) << bad;
    }
}

// A copy of the back buffer puts back exactly what was drawn; a copy of
// another size, or a device that draws nothing, is refused and the buffer
// left as it was.
TEST(BackBufferCopy, PutsBackWhatWasDrawnAndRefusesOtherSizes)
{
    auto dev = MakeDevice(30, 20);
    dev->clear(Colour::opaque(10, 20, 30));
    LineDrawer line(*dev);
    line.setAntialias(true);
    const Vec2 p[] = {{1, 2}, {28.5f, 17.2f}};
    line.draw(p, 2, Colour::opaque(250, 100, 0));
    std::vector<uint32_t> saved;
    ASSERT_EQ(dev->copyBackBuffer(saved), Result::Ok);
    ASSERT_EQ(saved.size(), 600u);
    std::vector<uint32_t> before;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) before.push_back(dev->backBuffer().pixel(x, y));

    dev->clear(Colour::white());
    ASSERT_EQ(dev->restoreBackBuffer(saved), Result::Ok);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(dev->backBuffer().pixel(x, y), before[y * 30 + x]) << x << "," << y;

    dev->clear(Colour::white());
    saved.pop_back();
    EXPECT_EQ(dev->restoreBackBuffer(saved), Result::InvalidCall);
    EXPECT_TRUE(Near(dev->backBuffer().pixel(5, 5), kWhite, 0));

    DeviceConfig recording;
    recording.backEnd = BackEnd::RecordingOnly;
    auto rec = MakeDevice(30, 20, recording);
    EXPECT_EQ(rec->copyBackBuffer(saved), Result::InvalidCall);
    EXPECT_EQ(rec->restoreBackBuffer(std::vector<uint32_t>(600)), Result::InvalidCall);
}

// --------------------------------------------------------------------- text

bool ArialIsLiberation()
{
    // The measuring reference below holds for Arial and its metric twin.
    FILE* p = popen("fc-match -f '%{family}' Arial 2>/dev/null", "r");
    if (!p) return false;
    char buf[256] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    return std::string(buf, n).find("Liberation Sans") != std::string::npos ||
           std::string(buf, n).find("Arial") != std::string::npos;
}

TEST(Text, MeasuresLikeTheFacesAdvanceWidths)
{
    if (!ArialIsLiberation()) GTEST_SKIP() << "no Arial-metric font installed";
    auto dev = MakeDevice(200, 100);
    FontDesc d;
    d.height = -20;
    d.faceName = "Arial";
    auto font = Font::create(*dev, d);
    ASSERT_TRUE(font);
    // Arial advance widths in units of 2048 per em: H 1479, e 1139, l 455,
    // o 1139; "Hello" = 4667 units = 45.58 px at a 20 px em.
    const IntRect r = font->measure("Hello");
    EXPECT_NEAR(r.width(), 46, 1);
    // Line height of Arial: ascent 1854 + descent 434 = 2288 units = 22.3 px.
    EXPECT_NEAR(r.height(), 23, 1);
    EXPECT_NEAR(font->metrics().ascent + font->metrics().descent, 22.34, 0.3);
}

TEST(Text, CalcRectCellHeightMultiLineAndScaleIndependence)
{
    auto dev = MakeDevice(200, 100);
    FontDesc d;
    d.height = -13;
    d.weight = 700;
    d.faceName = "Arial";
    auto font = Font::create(*dev, d);
    ASSERT_TRUE(font);
    Sprite sprite(*dev);
    IntRect r{0, 0, 1, 1};
    const int h = font->drawText(nullptr, "Sydney", &r, TextCalcRect | TextNoClip, Colour::white());
    EXPECT_GT(r.width(), 20);
    EXPECT_EQ(r.height(), h);
    EXPECT_EQ(r, font->measure("Sydney"));
    // Measuring does not depend on the sprite's scale (no metric hinting).
    sprite.begin(SpriteAlphaBlend);
    for (double s : {0.7, 0.9, 1.2, 3.0}) {
        sprite.setTransform(Affine2D::scaling(s, s) * Affine2D::translation(13.3, 7.7));
        IntRect q{0, 0, 1, 1};
        font->drawText(&sprite, "Sydney", &q, TextCalcRect | TextNoClip, Colour::white());
        EXPECT_EQ(q, r) << s;
    }
    sprite.end();
    // Two lines are twice as high as one; the width is the longer line's.
    IntRect two{0, 0, 1, 1};
    font->drawText(nullptr, "Sydney\nSydney Harbour", &two, TextCalcRect, Colour::white());
    EXPECT_NEAR(two.height(), 2 * r.height(), 2);
    EXPECT_EQ(two.width(), font->measure("Sydney Harbour").width());
    // Cell height: ascent + descent equals a positive height.
    FontDesc cell = d;
    cell.height = 20;
    auto cf = Font::create(*dev, cell);
    EXPECT_NEAR(cf->metrics().ascent + cf->metrics().descent, 20.0, 0.01);
    EXPECT_LT(cf->metrics().emHeight, 20.0);
    // Empty text measures nothing.
    IntRect e{5, 5, 6, 6};
    EXPECT_EQ(font->drawText(nullptr, "", &e, TextCalcRect, Colour::white()), 0);
    EXPECT_EQ(e, (IntRect{5, 5, 5, 5}));
}

TEST(Text, FaceNamesAreCutAndMissingFacesFallBack)
{
    auto dev = MakeDevice(50, 50);
    FontDesc d;
    d.setFaceName("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");  // 40 characters
    EXPECT_EQ(d.faceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    d.setFaceName("Ä" + std::string(40, 'x'));  // counted in characters, not bytes
    EXPECT_EQ(d.faceName, "Ä" + std::string(30, 'x'));
    FontDesc missing;
    missing.height = -12;
    missing.faceName = "No Such Face At All, Really";
    missing.pitchAndFamily = FamilyRoman | 2;
    auto f = Font::create(*dev, missing);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->families(), "No Such Face At All  Really,Serif,Sans");
    EXPECT_GT(f->measure("Text").width(), 10);
    FontDesc bad;
    bad.height = 100000;
    Result r = Result::Ok;
    EXPECT_FALSE(Font::create(*dev, bad, &r));
    EXPECT_EQ(r, Result::InvalidCall);
}

// Horizontal centre of the lit pixels of a frame.
double InkCentreX(const FrameView& fb, int* count = nullptr)
{
    double sum = 0, n = 0;
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) {
            const double v = ToRgb(fb.pixel(x, y)).g;
            sum += v * x;
            n += v;
        }
    if (count) *count = int(n / 255);
    return n > 0 ? sum / n : -1;
}

TEST(Text, CentredAndMultiLineDrawingUnderTheTransform)
{
    auto dev = MakeDevice(300, 120);
    FontDesc d;
    d.height = -16;
    d.faceName = "Arial";
    auto font = Font::create(*dev, d);
    Sprite sprite(*dev);
    // Centred in the rectangle (0, 0, 1, 1) moved to (150, 10): the ink is
    // centred on x = 150.5.
    sprite.begin(SpriteAlphaBlend);
    sprite.setTransform(Affine2D::translation(150, 10));
    IntRect r{0, 0, 1, 1};
    font->drawText(&sprite, "World Map : defaultmap\nPoint List : a.txt", &r, TextCenter | TextNoClip,
                   Colour::opaque(0, 255, 0));
    sprite.end();
    int ink = 0;
    EXPECT_NEAR(InkCentreX(dev->backBuffer(), &ink), 150.5, 2.0);
    EXPECT_GT(ink, 50);
    // Scaled by 2 about the origin then moved: twice the measured width.
    dev->clear(Colour::black());
    sprite.begin(SpriteAlphaBlend);
    sprite.setTransform(Affine2D::scaling(2, 2) * Affine2D::translation(10, 10));
    IntRect m{0, 0, 1, 1};
    font->drawText(&sprite, "WWW", &m, TextCalcRect | TextNoClip, Colour::white());
    font->drawText(&sprite, "WWW", &m, TextCenter | TextVCenter | TextNoClip, Colour::opaque(0, 255, 0));
    sprite.end();
    const FrameView fb = dev->backBuffer();
    int minX = 1000, maxX = -1;
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x)
            if (ToRgb(fb.pixel(x, y)).g > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_GE(minX, 10);
    EXPECT_NEAR(maxX - minX + 1, 2 * m.width(), 6);
    // Clipped to its rectangle without TextNoClip.
    dev->clear(Colour::black());
    IntRect tiny{100, 50, 104, 54};
    font->drawText(nullptr, "WWWWWW", &tiny, TextLeft, Colour::opaque(0, 255, 0));
    const FrameView fc = dev->backBuffer();
    for (int y = 0; y < fc.height; ++y)
        for (int x = 0; x < fc.width; ++x) {
            if (x < 100 || x >= 104 || y < 50 || y >= 54) {
                ASSERT_EQ(ToRgb(fc.pixel(x, y)).g, 0) << x << "," << y;
            }
        }
}

}  // namespace
