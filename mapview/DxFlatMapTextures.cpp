// World image, resource textures and the static-map background.
#include "FlatMapScene.h"
#include "FrameCaches.h"
#include "MapProjection.h"

#include <BuiltinResources.h>
#include <GfxImageIO.h>
#include <HeapMemory.h>
#include <qwxFileCommon.h>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

// Static-map pixels per radian of longitude at zoom 0: 128 / pi.
constexpr double kMercatorPixelsPerRadian = 40.74366543152525;
// Largest side of a world or static-map texture, the limit of common
// Direct3D 9 hardware; a larger image is scaled down to it, keeping its
// proportions (its stored size stays in imageWidth / imageHeight).
constexpr int kMaxTextureSide = 8192;

void LogErrorIn(const char* func, const wxString& text)
{
    if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
        wxLogger(wxLOG_Error, __FILE__, __LINE__, func, wxLOG_COMPONENT).Log("%s", text);
}

gfx::TextureOptions ImageTextureOptions()
{
    gfx::TextureOptions options;
    options.size = gfx::TextureSize::Image;
    options.maxSide = kMaxTextureSide;
    options.mipChain = true;
    return options;
}

// Why an image could not be used, for the error messages. `info`: the
// stored size, when known.
wxString FailureText(const wxString& path, gfx::Result result, bool truncated, const gfx::ImageInfo& info = {})
{
    wxString reason;
    if (result == gfx::Result::OutOfMemory && static_cast<long long>(info.width) * info.height > gfx::kMaxImagePixels) {
        // Refused from its header: the size says it all.
        const int side = static_cast<int>(std::sqrt(static_cast<double>(gfx::kMaxImagePixels)));
        return GetFileFullName(path) +
               wxString::Format(": the image is %d x %d pixels, more than the %lld pixels (about %d x %d) a map "
                                "image may have",
                                info.width, info.height, gfx::kMaxImagePixels, side, side);
    }
    if (truncated)
        reason = "the JPEG data is cut short";
    else if (result == gfx::Result::FileNotFound)
        reason = "the file does not exist or cannot be read";
    else if (result == gfx::Result::InvalidData)
        reason = "not a readable PNG, JPEG, BMP or TGA image";
    else if (result == gfx::Result::OutOfMemory)
        reason = "the image is too large";
    else
        reason = "the image cannot be used";
    wxString text = GetFileFullName(path) + ": " + reason;
    const wxString name = gfx::ResultName(truncated ? gfx::Result::InvalidData : result);
    if (!name.empty()) text += " (" + name + ")";
    return text;
}

// Makes a texture of an image file. On failure *message says why. Stopped
// before the decode begins, it decodes nothing (InvalidCall).
gfx::Result LoadImageTexture(const wxString& path, std::shared_ptr<gfx::Texture>& texture, gfx::ImageInfo& info,
                             wxString& message, const std::stop_token& stop = {})
{
    std::vector<unsigned char> bytes;
    gfx::Result result = gfx::Result::FileNotFound;
    bool truncated = false;
    {
        wxLogNull quiet;
        wxFile file;
        if (wxFileName::FileExists(path) && file.Open(path, wxFile::read)) {
            const wxFileOffset length = file.Length();
            if (length >= 0) {
                bytes.resize(static_cast<size_t>(length));
                if (length == 0 || file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
                    result = gfx::Result::Ok;
            }
        }
    }
    if (gfx::Succeeded(result) && stop.stop_requested()) {
        texture.reset();
        message = GetFileFullName(path) + ": the read was cancelled";
        return gfx::Result::InvalidCall;
    }
    if (gfx::Succeeded(result)) {
        if (gfx::DetectImageFormat(bytes.data(), bytes.size()) == gfx::ImageFileFormat::Jpeg &&
            !gfx::JpegComplete(bytes.data(), bytes.size())) {
            truncated = true;
            result = gfx::Result::InvalidData;
        } else {
            result = gfx::LoadTextureFromMemory(bytes.data(), bytes.size(), ImageTextureOptions(),
                                                GetFileFullName(path), &texture, &info);
        }
    }
    if (gfx::Failed(result)) {
        texture.reset();
        message = FailureText(path, result, truncated, info);
    }
    return result;
}

// A texture of a built-in picture at its own size; null when it is missing.
std::shared_ptr<gfx::Texture> ResourceTexture(const char* name, gfx::ImageInfo* info = nullptr)
{
    const res::Resource r = res::Find(name);
    if (!r) return nullptr;
    std::shared_ptr<gfx::Texture> texture;
    gfx::TextureOptions options;
    options.size = gfx::TextureSize::Image;
    if (gfx::Failed(gfx::LoadTextureFromMemory(r.data, r.size, options, name, &texture, info))) return nullptr;
    return texture;
}

gfx::Vec2 CentreOf(const std::shared_ptr<gfx::Texture>& t)
{
    if (!t) return {};
    return {(static_cast<float>(t->width()) - 1.0f) / 2.0f, (static_cast<float>(t->height()) - 1.0f) / 2.0f};
}

}  // namespace

// ------------------------------------------------------------ world image

bool FlatMapScene::LoadMapTexture(const wxString& path, bool showError)
{
    return AdoptMapImage(ReadMapImage(path), showError);
}

FlatMapScene::MapImage FlatMapScene::ReadMapImage(const wxString& path, std::stop_token stop)
{
    MapImage image;
    image.path = path;
    try {
        if (gfx::Failed(LoadImageTexture(path, image.texture, image.info, image.reason, stop))) image.texture.reset();
    } catch (const std::bad_alloc&) {
        // A file too large to hold: on a reader thread nothing else would
        // catch it.
        image.texture.reset();
        image.reason = FailureText(path, gfx::Result::OutOfMemory, false);
    }
    return image;
}

bool FlatMapScene::AdoptMapImage(MapImage&& image, bool showError)
{
    const wxString& path = image.path;
    const wxString& reason = image.reason;
    if (!image.texture) {
        // The image in use stays; only a view without one takes the
        // built-in image.
        const bool keepCurrent = mapTexture && mapFileName != "defaultmap";
        if (showError) {
            if (keepCurrent)
                LogErrorIn("DxFlatMap::LoadMapTexture",
                           wxString::Format("Map File Error : %s \nKeeping the current map (%s).", reason, mapFileName));
            else
                LogErrorIn("DxFlatMap::LoadMapTexture",
                           wxString::Format("Map File Error : %s \nReturning to Default Map.", reason));
        }
        if (!mapTexture) LoadDefaultMapTexture();
        return false;
    }
    ReplaceMapTexture(std::move(image.texture));
    mapFileName = GetFileFullName(path);
    imageWidth = image.info.width;
    imageHeight = image.info.height;
    texWidth = mapTexture->width();
    texHeight = mapTexture->height();
    host->HostRefresh();
    return true;
}

void FlatMapScene::ReplaceMapTexture(std::shared_ptr<gfx::Texture> texture)
{
    // The image replaced (up to 8192 x 4096 texels and its mip chain) is
    // not freed on this thread: the last frame's key lets go of it first,
    // so that the freer's share is the last whenever the freer runs.
    caches_->keptBackground.last.texture.reset();
    caches_->keptBackground.kept = false;
    HeapMemory::FreeElsewhere(std::exchange(mapTexture, std::move(texture)), true);
}

void FlatMapScene::LoadDefaultMapTexture()
{
    gfx::ImageInfo info;
    ReplaceMapTexture(ResourceTexture("defaultmap", &info));
    mapFileName = "defaultmap";
    if (mapTexture) {
        imageWidth = info.width;
        imageHeight = info.height;
        texWidth = mapTexture->width();
        texHeight = mapTexture->height();
    } else {
        // Only a build without its pictures gets here: no image, but the
        // scale of the projection still has its usual 2:1 basis.
        imageWidth = texWidth = 640;
        imageHeight = texHeight = 320;
    }
    host->HostRefresh();
}

void FlatMapScene::LoadResourceTextures()
{
    markerTexture = ResourceTexture("marker");
    markerCentre = CentreOf(markerTexture);
    satelliteTexture = ResourceTexture("satellite1");
    satelliteCentre = CentreOf(satelliteTexture);
    circleTexture = ResourceTexture("circle1");
    circleCentre = CentreOf(circleTexture);
    arrowTexture = ResourceTexture("arrow1");
    arrowCentre = CentreOf(arrowTexture);
    whiteBoxTexture = ResourceTexture("WHITEBOX");
    whiteBoxSize = whiteBoxTexture ? gfx::Vec2{static_cast<float>(whiteBoxTexture->width()),
                                               static_cast<float>(whiteBoxTexture->height())}
                                   : gfx::Vec2{};
}

// ------------------------------------------------------------- static map

bool FlatMapScene::DoMapQuest(const wxString& path, int staticMapZoom)
{
    mqTexture.reset();
    std::shared_ptr<gfx::Texture> texture;
    gfx::ImageInfo info;
    wxString reason;
    if (gfx::Failed(LoadImageTexture(path, texture, info, reason))) {
        LogErrorIn("DxFlatMap::DoMapQuest",
                   wxString::Format("MapQuest File Error : %s \nReturning to Blue Marble.", reason));
        EndMapQuest();
        return false;
    }
    mqTexture = std::move(texture);
    mqScale = static_cast<float>(std::ldexp(kMercatorPixelsPerRadian, staticMapZoom));
    mqViewWidth = static_cast<int>(viewWidth);
    mqViewHeight = static_cast<int>(viewHeight);
    mqTexWidth = mqTexture->width();
    mqTexHeight = mqTexture->height();
    mqTexCentre = CentreOf(mqTexture);
    mapQuestMode = true;
    host->HostSetCursor(MapCursor::NoEntry);
    host->HostRefresh();
    return true;
}

void FlatMapScene::EndMapQuest()
{
    mqTexture.reset();
    mapQuestMode = false;
    host->HostSetCursor(MapCursor::Hand);
    host->HostRefresh();
}

// ---------------------------------------------------------------- drawing

void FlatMapScene::DrawMap()
{
    if (!plotData) return;
    const int z = plotData->zoom;
    pixelsPerDegree = EquirectScale(viewWidth, viewHeight, imageWidth, imageHeight, z);
    if (!mapSprite || !d3dDevice) return;

    mapSprite->begin(gfx::SpriteObjectSpace | gfx::SpriteKeepDeviceState);
    d3dDevice->setAlphaTest(true, 1);
    // Three copies across, rows flipped so that north is at the top.
    d3dDevice->setTextureCoordScale(3.0f, -1.0f);

    const WorldSpritePlacement place = PlaceWorldSprite(viewWidth, viewHeight, texWidth, texHeight, imageWidth,
                                                        imageHeight, z, plotData->centreLat, plotData->centreLon);
    mapSprite->setTransform(gfx::Affine2D::scaling(place.scaleX, place.scaleY));
    if (mapTexture && std::isfinite(place.centre.x) && std::isfinite(place.centre.y))
        mapSprite->draw(*mapTexture, nullptr, place.centre, gfx::Vec2{0.0f, 0.0f}, gfx::Colour::white());

    mapSprite->flush();
    d3dDevice->setTextureCoordScale(1.0f, -1.0f);
    mapSprite->end();
}

void FlatMapScene::DrawMapQuest()
{
    if (!plotData) return;
    // The view centre in the static map's pixels. The frame update keeps the
    // centre within +-89.9 degrees; held there here too, so that the origin
    // is finite whatever the centre (Mercator of a pole is infinite).
    const double lat = ClampCentreLat(plotData->centreLat);
    const double lon = plotData->centreLon;
    const double originX = MercatorX(lon, mqScale);
    const double originY = MercatorY(lat, mqScale);
    if (std::isfinite(originX)) mqOriginX = static_cast<float>(originX);
    if (std::isfinite(originY)) mqOriginY = static_cast<float>(originY);
    if (!mapSprite || !d3dDevice) return;

    mapSprite->begin(gfx::SpriteAlphaBlend | gfx::SpriteSortTexture);
    d3dDevice->setAlphaTest(true, 1);
    if (mqTexture && mqViewWidth > 0 && mqViewHeight > 0 && mqTexWidth > 0 && mqTexHeight > 0) {
        // The image covers the view size it was shown at, scaled with the
        // window since then.
        const float vw = std::max(viewWidth, 1.0f), vh = std::max(viewHeight, 1.0f);
        const float k = (vw / vh > static_cast<float>(mqTexWidth) / static_cast<float>(mqTexHeight))
                            ? vh / static_cast<float>(mqViewHeight)
                            : vw / static_cast<float>(mqViewWidth);
        const float sx = k * static_cast<float>(mqViewWidth) / static_cast<float>(mqTexWidth);
        const float sy = k * static_cast<float>(mqViewHeight) / static_cast<float>(mqTexHeight);
        mapSprite->setTransform(gfx::Affine2D::scaling(sx, sy) *
                                gfx::Affine2D::translation((vw - 1.0f) / 2.0f, (vh - 1.0f) / 2.0f));
        mapSprite->draw(*mqTexture, nullptr, mqTexCentre, gfx::Vec2{0.0f, 0.0f}, gfx::Colour::white());
    }
    mapSprite->flush();
    mapSprite->end();
}
