// Cost of a reference map frame at 1600 x 900 on the Cairo back end, part by
// part: the 2048 x 1024 world image at zoom 0 and 7, 100,000 antialiased
// segments, 500 labels, 500 markers, and the whole frame with present.
#include "BuiltinResources.h"
#include "GfxFont.h"
#include "GfxImageIO.h"
#include "GfxLine.h"
#include "GfxSprite.h"

#include <FlatMapScene.h>
#include <MapProjection.h>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace gfx;

namespace {

// Draws one fixed synthetic map scene through the gfx layer and times each part of the frame
// separately and then together. The first call of TheScene builds the device, textures, font,
// tracks and labels, and every benchmark shares that one scene. MakeView turns a zoom into a
// centre and a scale, and the draw functions project degrees to pixels through it, so they must
// all be given the same view to line up. main may first save the assembled frame as PNG files,
// then runs the benchmarks.
constexpr int kWidth = 1600, kHeight = 900;

// Ends in degrees. Longitudes are not wrapped: a track starts within 180 degrees of Greenwich and
// may drift up to 100 degrees further, so values up to about 280 either way occur. DrawSegment
// brings them back.
struct Segment {
    double lat1, lon1, lat2, lon2;
    Colour colour;
};

struct Label {
    std::string text;
    double lat, lon;
};

// The device is declared first so that it is destroyed last, after the sprites, line drawer and
// font that were created on it.
struct Scene {
    std::unique_ptr<Device> device;
    std::shared_ptr<Texture> world, marker;
    std::unique_ptr<Sprite> sprite, mapSprite;
    std::unique_ptr<LineDrawer> line;
    std::unique_ptr<Font> labelFont;
    std::vector<Segment> segments;
    std::vector<Label> labels;
    std::string worldSource;
};

Scene& TheScene()
{
    static Scene s = [] {
        Scene sc;
        PresentParams pp{kWidth, kHeight};
        sc.device = Device::create(pp, {});
        std::shared_ptr<Texture> world;
        const char* earth = "/usr/share/xplanet/images/earth.jpg";
        // Only an image 2048 pixels wide is taken. Any other width, or a failed load, falls
        // through to the generated image, and worldSource records which of the two the timings
        // belong to.
        if (Succeeded(LoadTextureFromFile(earth, {}, &world)) && world->width() == 2048) {
            sc.worldSource = earth;
        } else {
            // A synthetic 2048 x 1024 image of the same size.
            std::vector<uint32_t> px(2048 * 1024);
            // Opaque ARGB whose channels wrap at 256. For x = 40, y = 3: red is 280 & 0xFF = 24,
            // green 15 and blue 40 ^ 3 = 43, giving 0xFF180F2B.
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 2048; ++x)
                    px[y * 2048 + x] = 0xFF000000u | ((x * 7 & 0xFF) << 16) | ((y * 5 & 0xFF) << 8) | ((x ^ y) & 0xFF);
            world = Texture::fromArgb(px.data(), 2048, 1024, {}, "synthetic");
            sc.worldSource = "synthetic";
        }
        sc.world = world;
        res::Resource m = res::Find("marker");
        sc.marker = Texture::fromPngData(m.data, m.size, {}, "marker");
        sc.sprite = std::make_unique<Sprite>(*sc.device);
        sc.mapSprite = std::make_unique<Sprite>(*sc.device);
        sc.line = std::make_unique<LineDrawer>(*sc.device);
        FontDesc fd;
        fd.height = -13;
        fd.weight = 700;
        fd.faceName = "Arial";
        sc.labelFont = Font::create(*sc.device, fd);

        // 1000 tracks of 100 one-degree steps: 100,000 segments.
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        const Colour palette[] = {Colour::opaque(255, 0, 0), Colour::opaque(255, 255, 0), Colour::opaque(0, 255, 255),
                                  Colour::opaque(255, 128, 0), Colour::opaque(255, 0, 255)};
        // The seed and the order of the draws match FillReferenceScene, so the tracks run through
        // the same coordinates as in that scene. One draw more or less here shifts every later
        // track and all the labels.
        for (int t = 0; t < 1000; ++t) {
            double lat = uni(rng) * 70, lon = uni(rng) * 180;
            const Colour c = palette[t % 5];
            for (int i = 0; i < 100; ++i) {
                // Latitude is drawn before longitude. The clamp keeps a track off the poles, while
                // the longitude runs on past 180 so that consecutive ends stay at most one degree
                // apart.
                const double nlat = std::clamp(lat + uni(rng), -85.0, 85.0), nlon = lon + uni(rng);
                sc.segments.push_back({lat, lon, nlat, nlon, c});
                lat = nlat;
                lon = nlon;
            }
        }
        // Braced initialisers are evaluated left to right, so the latitude takes the earlier
        // random number and the positions are repeatable.
        for (int i = 0; i < 500; ++i)
            sc.labels.push_back({"Place " + std::to_string(i), uni(rng) * 70, uni(rng) * 180});
        // Moving the scene out leaves the device at its heap address, so what was built on it
        // still refers to the right object.
        return sc;
    }();
    return s;
}

struct View {
    double centreLat = 0, centreLon = 0;
    int zoom = 0;
    double ppd = 1;
    // Pixel position of a point, with the view centre at (799.5, 449.5) and north upwards. At 4
    // pixels a degree, a point 10 degrees east and 10 north of the centre lands on (839.5, 409.5).
    // The longitude is shifted by one turn at most, and exactly 180 degrees from the centre is
    // left on its own side.
    void project(double lat, double lon, float& x, float& y) const
    {
        if (lon - centreLon > 180) lon -= 360;
        if (lon - centreLon < -180) lon += 360;
        x = float((lon - centreLon) * ppd + (kWidth - 1) / 2.0);
        y = float((kHeight - 1) / 2.0 - (lat - centreLat) * ppd);
    }
};

View MakeView(int zoom)
{
    View v;
    v.zoom = zoom;
    // Zoom 7 looks at Sydney, where many labels and tracks are off screen.
    if (zoom > 0) {
        v.centreLat = -33.9;
        v.centreLon = 151.2;
    }
    // The ratio is passed as 2:1 instead of the loaded texture's size, so points are scaled alike
    // whichever world image is in use.
    v.ppd = FlatMapScene::EquirectScale(kWidth, kHeight, 2, 1, zoom);  // a 2:1 world image
    return v;
}

void DrawWorld(Scene& s, const View& v)
{
    Device& dev = *s.device;
    const Texture& tex = *s.world;
    const WorldSpritePlacement place = PlaceWorldSprite(kWidth, kHeight, tex.width(), tex.height(), tex.imageWidth(),
                                                        tex.imageHeight(), v.zoom, v.centreLat, v.centreLon);
    // The device state set below has to be in force when the quad is really drawn, hence the flush
    // before the coordinate scale is put back to 1.
    s.mapSprite->begin(SpriteObjectSpace | SpriteKeepDeviceState);
    dev.setAlphaTest(true, 1);
    dev.setTextureCoordScale(3, -1);
    s.mapSprite->setTransform(Affine2D::scaling(place.scaleX, place.scaleY));
    s.mapSprite->draw(tex, nullptr, place.centre, {0, 0}, Colour::white());
    s.mapSprite->flush();
    dev.setTextureCoordScale(1, -1);
    s.mapSprite->end();
}

// One segment as the map view draws it: split in two at the seam opposite
// the view centre when it crosses it.
void DrawSegment(Scene& s, const View& v, double lat1, double lon1, double lat2, double lon2, Colour c)
{
    // Moves a longitude to within 180 degrees of the view centre. With the centre at 151.2, -170
    // lies below -28.8 and becomes 190. One turn is enough for the range the tracks reach.
    auto near = [&](double lon) {
        if (lon < v.centreLon - 180) lon += 360;
        else if (lon > v.centreLon + 180) lon -= 360;
        return lon;
    };
    lon1 = near(lon1);
    lon2 = near(lon2);
    Vec2 p[2];
    // Segments are at most about a degree long, so ends that are still 180 degrees or more apart
    // have landed on opposite edges of the map. Around centre 0, ends at 179.5 and 180.5 become
    // 179.5 and -179.5, a gap of 359.
    if (std::abs(lon1 - lon2) < 180) {
        v.project(lat1, lon1, p[0].x, p[0].y);
        v.project(lat2, lon2, p[1].x, p[1].y);
        s.line->draw(p, 2, c);
        return;
    }
    const bool aEast = lon1 >= v.centreLon;
    const double eLat = aEast ? lat1 : lat2, eLon = aEast ? lon1 : lon2;
    const double wLat = aEast ? lat2 : lat1, wLon = aEast ? lon2 : lon1;
    const double e = v.centreLon + 180, w = v.centreLon - 180;
    // Linear interpolation to the seam, with the western end unrolled by a turn. From latitude 10
    // at 179.5 to latitude 12 at -179.5 around centre 0, the seam is 0.5 of 1 degree along, so its
    // latitude is 11.
    const double seamLat = wLon == w ? eLat : eLat + (wLat - eLat) * (e - eLon) / (wLon + 360 - eLon);
    v.project(lat1, lon1, p[0].x, p[0].y);
    // The tiny inward nudge stops rounding from putting the seam point just past 180 degrees,
    // where project would wrap it to the opposite edge and draw a line across the whole map.
    v.project(seamLat, aEast ? e - 1e-9 : w + 1e-9, p[1].x, p[1].y);
    s.line->draw(p, 2, c);
    v.project(seamLat, aEast ? w + 1e-9 : e - 1e-9, p[0].x, p[0].y);
    v.project(lat2, lon2, p[1].x, p[1].y);
    s.line->draw(p, 2, c);
}

void DrawSegments(Scene& s, const View& v)
{
    s.line->setWidth(2);
    s.line->setAntialias(true);
    s.line->setGLLines(true);
    // One begin and end pair encloses all the segments, but each is its own draw call, or two when
    // it crosses the seam.
    s.line->begin();
    for (const Segment& g : s.segments) DrawSegment(s, v, g.lat1, g.lon1, g.lat2, g.lon2, g.colour);
    s.line->end();
}

void DrawMarkers(Scene& s, const View& v)
{
    // Middle of the marker in texture pixels, 31.5 for a width of 64, so that it is scaled about
    // its centre and sits on the point.
    const Vec2 centre{(s.marker->width() - 1) / 2.0f, (s.marker->height() - 1) / 2.0f};
    for (const Label& l : s.labels) {
        float x, y;
        v.project(l.lat, l.lon, x, y);
        s.sprite->begin(SpriteAlphaBlend | SpriteSortTexture);
        s.device->setAlphaTest(true, 1);
        // Scaled first, then moved: the other order would shrink the screen position too. The size
        // on screen does not depend on the zoom.
        s.sprite->setTransform(Affine2D::scaling(0.2, 0.2) * Affine2D::translation(x, y));
        s.sprite->draw(*s.marker, nullptr, centre, {0, 0}, Colour::opaque(255, 255, 0));
        s.sprite->end();
    }
}

void DrawLabels(Scene& s, const View& v)
{
    for (const Label& l : s.labels) {
        float x, y;
        v.project(l.lat, l.lon, x, y);
        s.sprite->begin(SpriteAlphaBlend | SpriteSortTexture);
        s.device->setAlphaTest(true, 1);
        IntRect r{0, 0, 1, 1};
        // Measuring pass: nothing is drawn, and r grows from its 1 x 1 start to the size of the
        // text, which the offsets and the second drawText rely on.
        s.labelFont->drawText(nullptr, l.text, &r, TextCalcRect | TextNoClip, Colour::white());
        // Pushes the text outwards from the view centre. A 50 x 16 text to the north-west gets
        // (-50, -16), which the 1.2 scaling turns into (-60, -19.2), so the lower right corner of
        // its box touches the point.
        const double ox = l.lon < v.centreLon ? -r.width() : 0, oy = l.lat >= v.centreLat ? -r.height() : 0;
        s.sprite->setTransform(Affine2D::translation(ox, oy) * Affine2D::scaling(1.2, 1.2) *
                               Affine2D::translation(x, y));
        s.labelFont->drawText(s.sprite.get(), l.text, &r, TextCenter | TextVCenter | TextNoClip,
                              Colour::opaque(255, 255, 255));
        s.sprite->end();
    }
}

void BM_World(benchmark::State& state)
{
    Scene& s = TheScene();
    // The scene and view are made before the loop, so building them is not timed.
    const View v = MakeView(int(state.range(0)));
    for (auto _ : state) DrawWorld(s, v);
    state.SetLabel(s.worldSource);
}
BENCHMARK(BM_World)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_Segments100k(benchmark::State& state)
{
    Scene& s = TheScene();
    const View v = MakeView(int(state.range(0)));
    for (auto _ : state) DrawSegments(s, v);
    // Counts segments, not draw calls, so the rate reads as segments a second.
    state.SetItemsProcessed(state.iterations() * int64_t(s.segments.size()));
}
BENCHMARK(BM_Segments100k)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_Labels500(benchmark::State& state)
{
    Scene& s = TheScene();
    const View v = MakeView(int(state.range(0)));
    for (auto _ : state) DrawLabels(s, v);
}
BENCHMARK(BM_Labels500)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_Markers500(benchmark::State& state)
{
    Scene& s = TheScene();
    const View v = MakeView(int(state.range(0)));
    for (auto _ : state) DrawMarkers(s, v);
}
BENCHMARK(BM_Markers500)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

// Takes no zoom because nothing is projected: this is the fixed cost of a frame, which the part
// benchmarks leave out.
void BM_ClearAndPresent(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.device->clear(Colour::black());
        s.device->present();
    }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond);

void BM_WholeFrame(benchmark::State& state)
{
    Scene& s = TheScene();
    const View v = MakeView(int(state.range(0)));
    for (auto _ : state) {
        // The clear must come first and the world next, since each later part is painted over the
        // earlier ones; the labels end up on top.
        s.device->clear(Colour::black());
        s.device->beginScene();
        DrawWorld(s, v);
        DrawMarkers(s, v);
        DrawSegments(s, v);
        DrawLabels(s, v);
        s.device->endScene();
        s.device->present();
    }
}
BENCHMARK(BM_WholeFrame)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    ::benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so anything left is a mistyped
    // option and ends the run with status 1.
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Optional: PBF_BENCH_FRAME=path.png saves the zoom-0 reference frame.
    if (const char* out = std::getenv("PBF_BENCH_FRAME")) {
        Scene& s = TheScene();
        for (int zoom : {0, 7}) {
            const View v = MakeView(zoom);
            s.device->clear(Colour::black());
            DrawWorld(s, v);
            DrawMarkers(s, v);
            DrawSegments(s, v);
            DrawLabels(s, v);
            s.device->present();
            // The variable's value is used as a prefix: /tmp/f gives /tmp/f-zoom0.png and
            // /tmp/f-zoom7.png. The frame is read after present, which is what makes it the
            // presented one.
            SaveFrame(s.device->presentedFrame(), wxString(out) + "-zoom" + std::to_string(zoom) + ".png",
                      ImageFileFormat::Png);
        }
    }
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
