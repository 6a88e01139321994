/*
 * Runs a drawing device on behalf of a host window: creates it, resets it when it was lost or the
 * window changed size, and paces the frames drawn on it. startDevice comes first; after that each
 * paint enters through paintFrame, which asks isDeviceLost, may reset the device there, and then
 * calls the updateFrame and renderFrame hooks. Size changes enter through resizeDevice and share
 * the same reset path. presentParams carries the size between these calls, and work that cannot be
 * done now is retried through the host's one-shot timer, whose redraw leads back to paintFrame.
 */
#include "DxPanelCore.h"

#include <GfxImageIO.h>
#include <qwxFileCommon.h>

#include <wx/log.h>

#include <cmath>

const wxString ImageSaveFilter =
    "PNG - Portable Network Graphics|*.png|JPG - JPEG Format|*.jpg|BMP - Windows Bitmap|*.bmp|"
    "TGA - Truevision Targa|*.tga||";
const wxString ImageDefaultExt = "png";
const wxString ImageSaveTitle = "Save Image As ...";
const wxString ImageOpenFilter =
    "All Image Files|*.png;*.jpg;*.bmp;*.tga|PNG - Portable Network Graphics|*.png|JPG - JPEG Format|*.jpg|"
    "BMP - Windows Bitmap|*.bmp|TGA - Truevision Targa|*.tga||";

namespace {

// The text goes through "%s", so a percent sign in a path or message is not read as a format. The
// function name is the caller's, since the log would otherwise name this helper.
void LogAt(wxLogLevel level, const char* func, const wxString& text)
{
    wxLogger(level, __FILE__, __LINE__, func, wxLOG_COMPONENT).Log("%s", text);
}

}  // namespace

// The clock values come from the system clock until startDevice replaces them with the device's.
// Only the address of ownHost_ is taken here, because that member is constructed after host.
DxPanelCore::DxPanelCore()
    : minFrameInterval(kDefaultMinFrameInterval),
      inReset(false),
      renderTime(0.0f),
      direct3DOk(false),
      secondsPerTick(1.0f / static_cast<float>(gfx::SystemClock()->ticksPerSecond())),
      lastFrameTime(gfx::SystemClock()->ticks()),
      inRender(false),
      screenPpiY(96),
      host(&ownHost_)
{
}

DxPanelCore::~DxPanelCore()
{
    // Objects that draw on the device go before it.
    font.reset();
    sprite.reset();
    d3dDevice.reset();
}

void DxPanelCore::onLostDevice()
{
    if (font) font->onLostDevice();
    if (sprite) sprite->onLostDevice();
}

void DxPanelCore::onResetDevice()
{
    if (font) font->onResetDevice();
    if (sprite) sprite->onResetDevice();
}

void DxPanelCore::updateFrame(float, float) {}

void DxPanelCore::renderFrame() {}

bool DxPanelCore::startDevice(int width, int height)
{
    presentParams.backBufferWidth = width;
    presentParams.backBufferHeight = height;
    if (!initDirect3D()) return false;
    gfx::FontDesc desc;
    defaultFontDesc(desc);
    font = gfx::Font::create(*d3dDevice, desc);
    gfx::Clock& clock = d3dDevice->clock();
    // Tick rate and last reading must come from the same clock, or elapsed times would be
    // meaningless. Starting at the present moment also means that a paint within the first 0.02 s
    // is throttled.
    secondsPerTick = 1.0f / static_cast<float>(clock.ticksPerSecond());
    lastFrameTime = clock.ticks();
    sprite = std::make_unique<gfx::Sprite>(*d3dDevice);
    direct3DOk = true;
    return true;
}

bool DxPanelCore::initDirect3D()
{
    gfx::Result r = gfx::Result::Ok;
    d3dDevice = gfx::Device::create(presentParams, gfx::ProcessDeviceConfig(), &r);
    if (d3dDevice) return true;
    LogAt(wxLOG_Error, "DxPanel::initDirect3D", "Failed to Initialise DirectX 9.");
    direct3DOk = false;
    return false;
}

bool DxPanelCore::resetDevice()
{
    inReset = true;
    // Keeps the hooks paired over repeated failures: two failed resets followed by a good one call
    // onLostDevice once and onResetDevice once.
    if (!objectsLost_) {
        onLostDevice();
        objectsLost_ = true;
    }
    const gfx::Result r = d3dDevice->reset(presentParams);
    const bool ok = gfx::Succeeded(r);
    if (ok) {
        onResetDevice();
        objectsLost_ = false;
        resetFailureShown_ = false;
    } else {
        // A broken driver is reported by the next device check.
        if (r != gfx::Result::DriverInternalError && !resetFailureShown_) {
            LogAt(wxLOG_Warning, "DxPanel::isDeviceLost",
                  wxString::Format("The graphics device could not be reset (%s); the map is redrawn when it "
                                   "can be.",
                                   gfx::ResultName(r)));
            resetFailureShown_ = true;
        }
        // The redraw runs the device check again, which retries the reset if the device still asks
        // for one.
        host->HostStartTimer(kRedrawDelayMs);
    }
    inReset = false;
    return ok;
}

bool DxPanelCore::isDeviceLost()
{
    if (!d3dDevice) return true;
    const gfx::Result level = d3dDevice->testCooperativeLevel();
    switch (level) {
    case gfx::Result::DeviceLost:
        d3dDevice->sleeper().sleepMilliseconds(kLostDeviceSleepMs);
        return true;
    case gfx::Result::DriverInternalError:
        // Said once, not at every paint; the last frame stays on screen.
        if (!driverErrorShown_) {
            LogAt(wxLOG_Error, "DxPanel::isDeviceLost", "Internal Driver Error...");
            driverErrorShown_ = true;
        }
        direct3DOk = false;
        return true;
    case gfx::Result::DeviceNotReset:
        // A hook that asks during a reset is told not to draw, and no second reset starts inside
        // the first.
        if (inReset) return true;
        if (!resetDevice()) return true;
        break;
    default:
        break;
    }
    // Reached with a usable device or after a successful reset. direct3DOk is raised again only if
    // a driver error had cleared it.
    if (driverErrorShown_) {
        // The device works again.
        driverErrorShown_ = false;
        direct3DOk = true;
    }
    return false;
}

void DxPanelCore::resizeDevice()
{
    if (d3dDevice && host->HostShownOnScreen()) {
        int w = 0, h = 0;
        host->HostClientSize(w, h);
        // Minimised or not laid out yet: keep the buffer we have.
        if (w >= 1 && h >= 1) {
            presentParams.backBufferWidth = w;
            presentParams.backBufferHeight = h;
            // During a reset only the new size is stored, ready for the next reset.
            if (!inReset) resetDevice();
        }
    }
    host->HostStartTimer(kRedrawDelayMs);
}

PaintOutcome DxPanelCore::paintFrame()
{
    // Visibility is tested first so that a hidden panel neither sleeps nor resets the device. The
    // device check also ensures that d3dDevice is not null below.
    if (!host->HostShownOnScreen()) return PaintOutcome::NotShown;
    if (isDeviceLost()) return PaintOutcome::NoDevice;
    if (inRender) return PaintOutcome::Busy;
    inRender = true;
    gfx::Clock& clock = d3dDevice->clock();
    const int64_t now = clock.ticks();
    const float elapsed = static_cast<float>(now - lastFrameTime) * secondsPerTick;
    PaintOutcome outcome;
    // With the default 0.02 s, a paint 12 ms after the last frame began is throttled; the redraw
    // 33 ms later sees about 45 ms and draws.
    if (minFrameInterval == 0.0f || elapsed >= minFrameInterval) {
        // Taken before drawing, so the interval runs from start to start and a frame that took 25
        // ms may be followed at once.
        lastFrameTime = now;
        updateFrame(elapsed, minFrameInterval);
        renderFrame();
        renderTime = static_cast<float>(clock.ticks() - lastFrameTime) * secondsPerTick;
        outcome = PaintOutcome::Drawn;
    } else {
        // Too soon: draw the final state a little later.
        if (!host->HostTimerRunning()) host->HostStartTimer(kRedrawDelayMs);
        outcome = PaintOutcome::Throttled;
    }
    inRender = false;
    return outcome;
}

gfx::FrameView DxPanelCore::presentedFrame() const
{
    if (!d3dDevice) return {};
    return d3dDevice->presentedFrame();
}

void DxPanelCore::defaultFontDesc(gfx::FontDesc& desc) const
{
    desc = gfx::FontDesc();
    // Multiplying first keeps the precision of the integer division, which drops the fraction: at
    // 96 pixels per inch, 960 / 72 gives a height of -13.
    desc.height = -(10 * screenPpiY) / 72;
    desc.width = 0;
    desc.weight = 700;
    desc.mipLevels = 0;
    desc.italic = true;
    desc.charSet = 1;
    desc.outputPrecision = 0;
    desc.quality = 0;
    desc.pitchAndFamily = 0;
    desc.setFaceName("Arial");
}

gfx::FontDesc DxPanelCore::fontDescFromWxFont(wxFont wxfont) const
{
    gfx::FontDesc desc;
    if (!wxfont.IsOk()) {
        defaultFontDesc(desc);
        desc.italic = false;
        return desc;
    }
    // Measuring the font would need a screen device context; the size in
    // points and the screen resolution give the same character height.
    if (wxfont.IsUsingSizeInPixels()) {
        desc.height = -wxfont.GetPixelSize().GetHeight();
    } else {
        // Rounded to nearest, unlike the default font: 11 points at 96 pixels per inch is 14.67,
        // giving -15.
        desc.height = -static_cast<int>(std::lround(wxfont.GetFractionalPointSize() * screenPpiY / 72.0));
    }
    desc.width = 0;
    const int weight = wxfont.GetNumericWeight();
    // Weights between the steps fall to the lower one, so 600 becomes 400, and anything under 400
    // becomes 300.
    desc.weight = weight >= 700 ? 700 : (weight >= 400 ? 400 : 300);
    const wxFontStyle style = wxfont.GetStyle();
    desc.italic = style == wxFONTSTYLE_ITALIC || style == wxFONTSTYLE_SLANT;
    desc.charSet = 1;
    desc.outputPrecision = 0;
    desc.quality = 0;
    desc.mipLevels = 0;
    switch (wxfont.GetFamily()) {
    case wxFONTFAMILY_DECORATIVE: desc.pitchAndFamily = 0x52; break;
    case wxFONTFAMILY_ROMAN: desc.pitchAndFamily = 0x12; break;
    case wxFONTFAMILY_SCRIPT: desc.pitchAndFamily = 0x42; break;
    case wxFONTFAMILY_SWISS: desc.pitchAndFamily = 0x22; break;
    case wxFONTFAMILY_MODERN:
    case wxFONTFAMILY_TELETYPE: desc.pitchAndFamily = 0x31; break;
    default: desc.pitchAndFamily = 0; break;
    }
    desc.setFaceName(wxfont.GetFaceName().utf8_string());
    return desc;
}

bool DxPanelCore::saveBackBuffer(const wxString& path)
{
    const wxString ext = GetFileExt(path).Lower();
    const gfx::ImageFileFormat format =
        ext == "jpeg" ? gfx::ImageFileFormat::Jpeg : gfx::ImageFormatFromExtension(ext);
    // Checked before the device, so an unusable name is reported even when there is nothing to
    // save.
    if (format == gfx::ImageFileFormat::Unknown) {
        LogAt(wxLOG_Error, "DxPanel::saveBackBuffer",
              wxString::Format("Cannot save the map as \"%s\": the name must end in .png, .jpg, .bmp or .tga.",
                               path));
        return false;
    }
    if (!d3dDevice) return false;
    gfx::FrameView frame = d3dDevice->presentedFrame();
    // With no presented frame, the back buffer is handed to the writer instead.
    if (frame.empty()) frame = d3dDevice->backBuffer();
    const gfx::Result r = gfx::SaveFrame(frame, path, format);
    if (gfx::Failed(r)) {
        FileWriteErrorMessage(path);
        return false;
    }
    return true;
}
