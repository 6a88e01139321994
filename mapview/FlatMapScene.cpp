/*
 * Holds the state of a flat map view, converts between window pixels and latitude/longitude, and
 * turns mouse and key input into a new centre and zoom. Construction sets start values first and
 * then, given a device, creates the drawing objects, which follow that device through the lost and
 * reset hooks. Input writes the centre to plotData as computed; updateFrame later wraps and clamps
 * it there. Both tell the host through HostQueueViewChanged. Projection gathers the view state
 * into one value that both conversion directions use, so they agree on scale and centre.
 */
#include "FlatMapScene.h"

#include "MapProjection.h"

#include "DrawListBuilder.h"
#include "FrameCaches.h"
#include "LayerDrawJobs.h"

#include <MapArrayPlus.h>

#include <algorithm>
#include <cmath>

gfx::Colour OpaqueColour(PackedColour c)
{
    return gfx::Colour::fromFloats(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, 1.0f);
}

// ------------------------------------------------------------ construction

void FlatMapScene::initMembers()
{
    plotData = nullptr;
    caches_ = std::make_unique<FrameCaches>();
    layerDrawBands = LayerDrawJobs::DefaultBands();
    texWidth = texHeight = 0;
    viewHeight = viewWidth = 1.0f;
    imageWidth = imageHeight = 0;
    pixelsPerDegree = 1.0f;
    grid = nullptr;
    dragging = false;
    mapQuestMode = false;
    mqOriginX = mqOriginY = 0.0f;
    mqScale = 0.0f;
    mqViewWidth = mqViewHeight = 0;
    mqTexWidth = mqTexHeight = 0;
    mouseInside = false;
    lastMouseX = lastMouseY = 0.0f;
}

FlatMapScene::FlatMapScene()
{
    initMembers();
    if (d3dDevice) setUpScene();
}

FlatMapScene::FlatMapScene(int width, int height)
{
    initMembers();
    if (startDevice(width, height)) setUpScene();
}

FlatMapScene::~FlatMapScene()
{
    // No worker may reach the host or the layers while they go.
    StopLayerBuilds();
    StopLayerDrawing();
    // Everything that draws on the device goes before the panel's objects.
    legendFont.reset();
    titleFont.reset();
    mapSprite.reset();
    line.reset();
}

void FlatMapScene::setUpScene()
{
    if (!d3dDevice) return;
    LoadDefaultMapTexture();
    mapSprite = std::make_unique<gfx::Sprite>(*d3dDevice);
    LoadResourceTextures();
    line = std::make_unique<gfx::LineDrawer>(*d3dDevice);
    gfx::FontDesc desc;
    defaultFontDesc(desc);
    desc.italic = false;
    legendFont = gfx::Font::create(*d3dDevice, desc);
    titleFont = gfx::Font::create(*d3dDevice, desc);
    // Takes the view size from the new device, replacing the 1 x 1 start value. During
    // construction this virtual call runs FlatMapScene's own override, not that of a class derived
    // from it.
    onResetDevice();
}

void FlatMapScene::onLostDevice()
{
    // Layers drawn for the size the device had.
    StopLayerDrawing();
    if (mapSprite) mapSprite->onLostDevice();
    if (legendFont) legendFont->onLostDevice();
    if (titleFont) titleFont->onLostDevice();
    if (line) line->onLostDevice();
    DxPanelCore::onLostDevice();
}

void FlatMapScene::onResetDevice()
{
    if (mapSprite) mapSprite->onResetDevice();
    if (legendFont) legendFont->onResetDevice();
    if (titleFont) titleFont->onResetDevice();
    if (line) line->onResetDevice();
    DxPanelCore::onResetDevice();
    // The device never makes a buffer smaller than 1 x 1; keep the view
    // size a safe divisor whatever it is given.
    viewWidth = static_cast<float>(std::max(1, presentParams.backBufferWidth));
    viewHeight = static_cast<float>(std::max(1, presentParams.backBufferHeight));
    if (d3dDevice) {
        // Alpha reference 10 (greater than); the batches switch the test on.
        d3dDevice->setAlphaTest(false, 10);
        d3dDevice->setTextureCoordScale(1.0f, 1.0f);
    }
}

// -------------------------------------------------------------- projection

float FlatMapScene::EquirectScale(float vw, float vh, int iw, int ih, int zoom)
{
    vw = std::max(vw, 1.0f);
    vh = std::max(vh, 1.0f);
    const float imageAspect = static_cast<float>(std::max(iw, 1)) / static_cast<float>(std::max(ih, 1));
    const float zoomFactor = std::pow(2.0f, static_cast<float>(zoom));
    if (vw / vh > imageAspect) return (vh / 180.0f) * zoomFactor;
    return (vw / 360.0f) * zoomFactor;
}

ScreenProjection FlatMapScene::Projection() const
{
    ScreenProjection v;
    if (plotData) {
        v.centreLat = plotData->centreLat;
        v.centreLon = plotData->centreLon;
    }
    v.pixelsPerDegree = pixelsPerDegree;
    v.viewWidth = viewWidth;
    v.viewHeight = viewHeight;
    v.mapQuestMode = mapQuestMode;
    v.mqScale = mqScale;
    v.mqOriginX = mqOriginX;
    v.mqOriginY = mqOriginY;
    return v;
}

// The leading :: picks the free function; without it the name would find this member. A new
// ScreenProjection is built on each call.
void FlatMapScene::LatLonToScreen(double lat, double lon, float& x, float& y) const
{
    ::LatLonToScreen(Projection(), lat, lon, x, y);
}

// Works from the pixel's offset to the view centre. With the centre pixel at x = 360, 2 pixels per
// degree and a centre longitude of 170, x = 400 gives 40 / 2 + 170 = 190, which wraps to -170.
void FlatMapScene::ScreenToLatLon(float x, float y, double& lat, double& lon) const
{
    const ScreenProjection v = Projection();
    const double hx = v.HalfWidth(), hy = v.HalfHeight();
    if (v.mapQuestMode) {
        lon = MercatorLon(x - hx + v.mqOriginX, v.mqScale);
        lat = MercatorLat(y - hy + v.mqOriginY, v.mqScale);
    } else {
        lon = (x - hx) / v.pixelsPerDegree + v.centreLon;
        // Window y grows downwards and latitude upwards, hence hy - y here where the longitude has
        // x - hx.
        lat = (hy - y) / v.pixelsPerDegree + v.centreLat;
    }
    if (lon < -180.0)
        lon += 360.0;
    else if (lon >= 180.0)
        lon -= 360.0;
}

// Each zoom step halves the span shown, starting from 360 x 180 degrees, so the base 2 logarithm
// of world over extent is the zoom that just fits. Latitudes 10 to 50 and longitudes -20 to 40
// give log2(4.5) = 2.17 and log2(6) = 2.58; the smaller one, rounded down, is zoom 2. The window's
// size plays no part.
int FlatMapScene::ZoomForExtent(double lat1, double lat2, double lon1, double lon2) const
{
    const double zl = std::log2(360.0 / (lon2 - lon1));
    const double zp = std::log2(180.0 / std::fabs(lat2 - lat1));
    // A NaN term (west and east swapped) does not count; an infinite one
    // (a span of 0) gives way to a finite one.
    double z;
    const bool lonOk = std::isfinite(zl);
    const bool latOk = std::isfinite(zp);
    if (lonOk && latOk)
        z = std::min(zl, zp);
    else if (lonOk)
        z = zl;
    else if (latOk)
        z = zp;
    else
        return 0;  // no finite zoom: a single point
    int zoom = static_cast<int>(std::floor(z));
    // Moves a negative zoom one step back towards 0: a span of 500 degrees gives log2(0.72) =
    // -0.47, floored to -1, then 0. A span of 1000 degrees still ends at -1.
    if (zoom < 0) ++zoom;
    return std::min(zoom, ZoomLimit());
}

// ------------------------------------------------------------ frame update

void FlatMapScene::updateFrame(float, float)
{
    if (!plotData) return;
    const double lon = WrapCentreLon(plotData->centreLon);
    // A latitude already at the limit is no change.
    const double lat = ClampCentreLat(plotData->centreLat);
    const int zoom = ClampZoom(plotData->zoom, mapQuestMode);
    // (A centre that is not a number is left as it is, and is no change.)
    auto moved = [](double a, double b) { return a != b && !(std::isnan(a) && std::isnan(b)); };
    // Compared before the values are written back, since afterwards nothing would differ. A NaN is
    // unequal even to itself, so without the test in moved such a centre would queue the command
    // at every frame.
    const bool changed =
        moved(lon, plotData->centreLon) || moved(lat, plotData->centreLat) || zoom != plotData->zoom;
    plotData->centreLon = lon;
    plotData->centreLat = lat;
    plotData->zoom = zoom;
    if (changed) host->HostQueueViewChanged();
}

// ------------------------------------------------------------------- input

void FlatMapScene::HandleMouse(const MapMouseInput& m)
{
    if (mapQuestMode) return;
    if (m.kind == MapMouseInput::Leave) {
        mouseInside = false;
    } else if (m.kind == MapMouseInput::Enter) {
        mouseInside = true;
        host->HostTakeFocus();
    }
    // Enter and leave are handled above this test, so mouseInside is right once plotData is set.
    if (!plotData) return;
    // The changes are made on copies and stored together at the end, before the host is told.
    int zoom = plotData->zoom;
    double lat = plotData->centreLat;
    double lon = plotData->centreLon;
    bool changed = false;

    if (m.leftDown) {
        // The first event with the button down only records where the drag starts; panning begins
        // with the next, so the map does not jump from an old pointer position.
        if (dragging) {
            // Fixed pan rate of 2 x 2^z pixels per degree.
            const float d = 2.0f * std::pow(2.0f, static_cast<float>(zoom));
            // The centre moves against the pointer, so the map moves with it: at zoom 2, d is 8,
            // and 40 pixels to the right take 5 degrees off the longitude. Latitude has the
            // opposite sign because y grows downwards.
            lon -= (m.x - lastMouseX) / d;
            lat += (m.y - lastMouseY) / d;
            changed = true;
        } else {
            dragging = true;
            host->HostSetCursor(MapCursor::Drag);
        }
        // Updated at each event of the drag, so the next one pans by just the distance moved
        // since.
        lastMouseX = m.x;
        lastMouseY = m.y;
    } else {
        host->HostSetCursor(MapCursor::Hand);
        dragging = false;
        if (m.rightDown) {
            lastMouseX = m.x;
            lastMouseY = m.y;
        } else {
            host->HostRefresh();
        }
    }

    // Only the sign of the rotation counts: one event is one step, however far the wheel turned.
    // The view counts as changed even when the zoom is already at its limit.
    if (m.kind == MapMouseInput::Wheel && mouseInside && m.verticalWheel) {
        if (m.wheelRotation >= 1) {
            zoom = std::min(zoom + 1, ZoomLimit());
            changed = true;
        } else if (m.wheelRotation < 0) {
            zoom = std::max(zoom - 1, kMinZoom);
            changed = true;
        }
    }

    if (!changed) return;
    plotData->zoom = zoom;
    plotData->centreLat = lat;
    plotData->centreLon = lon;
    host->HostQueueViewChanged();
    host->HostRefresh();
}

bool FlatMapScene::HandleKey(int keyCode)
{
    if (!plotData) {
        host->HostRefresh();
        return false;
    }
    if (mapQuestMode) {
        host->HostRefresh();
        return true;
    }
    // Arrow steps depend on the zoom before the key. The results may lie outside the normal ranges
    // until updateFrame brings them back.
    const int zoom = plotData->zoom;
    switch (keyCode) {
    case MAP_KEY_LEFT: plotData->centreLon -= PanStepLon(zoom); break;
    case MAP_KEY_RIGHT: plotData->centreLon += PanStepLon(zoom); break;
    case MAP_KEY_UP: plotData->centreLat += PanStepLat(zoom); break;
    case MAP_KEY_DOWN: plotData->centreLat -= PanStepLat(zoom); break;
    case MAP_KEY_PAGEUP: plotData->zoom -= 1; break;
    case MAP_KEY_PAGEDOWN: plotData->zoom += 1; break;
    // Leaves at once, so an unhandled key neither queues the command nor refreshes, and the caller
    // can pass it on.
    default: return false;
    }
    // The main window's viewpoint fields follow, as after a drag: a move
    // button pressed next starts from here, not from the old fields.
    host->HostQueueViewChanged();
    host->HostRefresh();
    return true;
}

// --------------------------------------------------------------- cursors

wxImage DragCursorImage()
{
    // A closed hand seen from the back: X black outline, o white fill.
    static const char* const rows[23] = {
        "......................",
        ".......XX.XX.XX.......",
        "......XooXooXooXX.....",
        "......XooXooXooXoX....",
        ".....XXooooooooXoX....",
        "....XoXoooooooooooX...",
        "....XooooooooooooX....",
        ".....XoooooooooooX....",
        ".....XooooooooooX.....",
        "......XoooooooooX.....",
        "......XooooooooX......",
        ".......XoooooooX......",
        ".......XoooooooX......",
        "........XXXXXXX.......",
        "......................", "......................", "......................",
        "......................", "......................", "......................",
        "......................", "......................", "......................",
    };
    wxImage image(22, 23);
    // Transparent pixels take a mask colour that the art does not use.
    const unsigned char mr = 255, mg = 0, mb = 255;
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 22; ++x) {
            switch (rows[y][x]) {
            case 'X': image.SetRGB(x, y, 0, 0, 0); break;
            case 'o': image.SetRGB(x, y, 255, 255, 255); break;
            default: image.SetRGB(x, y, mr, mg, mb); break;
            }
        }
    }
    // Makes the pixels painted in the mask colour transparent; without it the hand would sit in a
    // coloured rectangle.
    image.SetMaskColour(mr, mg, mb);
    // wxCursor reads the hot spot from these options when it is made from the image. (7, 0) lies
    // in the empty top row, just above the first finger's outline.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 7);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return image;
}
