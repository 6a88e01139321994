// The map panel without its window: it owns the drawing device, keeps it
// usable across device loss and resizes, decides when a frame may be drawn
// and times it, and saves the last frame as an image file. The window class
// DxPanel (mapview_ui) adds the toolkit panel, its events and its timer and
// shares this object with DxFlatMap through virtual inheritance, so every
// name below is reachable as a DxPanel member.
#pragma once

#include "MapViewHost.h"

#include <GfxDevice.h>
#include <GfxFont.h>
#include <GfxSprite.h>

#include <wx/font.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

// Image file-dialog strings of the main window's image commands.
extern const wxString ImageSaveFilter;
extern const wxString ImageDefaultExt;
extern const wxString ImageSaveTitle;
extern const wxString ImageOpenFilter;

// Least time between two drawn frames, seconds.
constexpr float kDefaultMinFrameInterval = 0.02f;
// The one-shot redraw delay, milliseconds.
constexpr int kRedrawDelayMs = 33;
// Sleep per paint while the device is lost, milliseconds.
constexpr int kLostDeviceSleepMs = 20;

// What one paint did (DxPanelCore::paintFrame).
enum class PaintOutcome {
    NotShown,     // the window is not on screen: nothing done
    NoDevice,     // no device, or it is lost or broken: nothing drawn
    Busy,         // a frame is being drawn already (nested paint)
    Throttled,    // too soon after the last frame: a redraw is scheduled
    Drawn,        // updateFrame and renderFrame ran
};

class DxPanelCore {
public:
    DxPanelCore();
    virtual ~DxPanelCore();
    DxPanelCore(const DxPanelCore&) = delete;
    DxPanelCore& operator=(const DxPanelCore&) = delete;

    // ---- Members, in the panel's order ----
    std::unique_ptr<gfx::Font> font;      // label font (default font until the view replaces it)
    std::unique_ptr<gfx::Sprite> sprite;  // batch for everything drawn in window pixels
    float minFrameInterval;               // seconds; 0 disables the throttle
    bool inReset;                         // a device reset is under way
    float renderTime;                     // seconds the last drawn frame took
    bool direct3DOk;                      // the device is ready for drawing
    float secondsPerTick;                 // of the device clock
    int64_t lastFrameTime;                // clock ticks at the start of the last drawn frame
    gfx::PresentParams presentParams;     // back-buffer width and height = the view size
    bool inRender;                        // a frame is being updated and rendered
    // The drawing device; null until startDevice succeeds. Everything the
    // map view draws goes to it.
    std::unique_ptr<gfx::Device> d3dDevice;

    // Vertical pixels per inch of the screen, for font sizes. The window
    // sets it from the display; 96 without one.
    int screenPpiY;

    // The window services; never null (a recording host until a window
    // sets its own).
    PanelHost* host;
    RecordingPanelHost& headlessHost() { return ownHost_; }
    void setHost(PanelHost* h) { host = h ? h : &ownHost_; }

    // ---- Operations the view overrides ----
    // Before a device reset: font and sprite lose their device objects.
    virtual void onLostDevice();
    // After a successful reset: font and sprite restored.
    virtual void onResetDevice();
    // Before each drawn frame: seconds since the previous drawn frame and
    // minFrameInterval. Does nothing here.
    virtual void updateFrame(float elapsed, float interval);
    // Draws and presents one frame. Does nothing here.
    virtual void renderFrame();

    // ---- Device life ----
    // The panel's construction step: creates the device with a back buffer
    // of width x height pixels (values below 1 taken as 1), then the default
    // font, the clock reading and the sprite, and sets direct3DOk. Uses
    // gfx::ProcessDeviceConfig() (tests set faults, clock, sleeper and draw
    // log there first). False, with direct3DOk false, when no device.
    bool startDevice(int width, int height);
    // Creates the device only; logs "Failed to Initialise DirectX 9." at
    // error level and returns false when none can be made.
    bool initDirect3D();
    // True when no frame may be drawn now. Restores a device that can be
    // reset (bracketed by onLostDevice and onResetDevice); sleeps 20 ms on a
    // lost device; on a driver internal error logs "Internal Driver
    // Error..." once and clears direct3DOk until the device recovers.
    bool isDeviceLost();
    // Fits the back buffer to the host's client size and resets the device;
    // a client area of 0 (or less) in either direction keeps the old size.
    // Always schedules one redraw (33 ms).
    void resizeDevice();
    // One paint: device check, throttle, updateFrame and renderFrame, render
    // time. A throttled paint schedules one redraw so the last change is
    // drawn. Does not show anything: the window shows presentedFrame().
    PaintOutcome paintFrame();
    // The frame to put on screen: the last one presented (empty before the
    // first frame or without a device).
    gfx::FrameView presentedFrame() const;

    // ---- Fonts ----
    // Arial, -(10 * screenPpiY) / 72 pixels (10 points), bold, italic.
    void defaultFontDesc(gfx::FontDesc& desc) const;
    // The description of a toolkit font: pixel height (negative: em height)
    // from the point size at screenPpiY, or the font's own pixel size when
    // it is given in pixels; weight 700 for bold and heavier, 400 for
    // normal, 300 for lighter ones; italic for italic and slant; pitch and
    // family from the toolkit family; face name cut to 31 characters.
    gfx::FontDesc fontDescFromWxFont(wxFont wxfont) const;

    // ---- Saving the view ----
    // Saves the last presented frame to `path` in the format of its
    // extension, compared in lower case: "png", "jpg" or "jpeg" (JPEG),
    // "bmp", "tga". Returns true only when the file was written. Any other
    // extension, no device or nothing drawn yet: false, nothing written. A
    // failed write logs "Error Writing to File:\n<path>" at error level and
    // returns false.
    bool saveBackBuffer(const wxString& path);

protected:
    // Resets the device with presentParams, bracketed by the hooks; false
    // when the reset failed (the hooks' objects stay lost; the failure is
    // logged once per run of failures).
    bool resetDevice();

private:
    RecordingPanelHost ownHost_;
    bool objectsLost_ = false;     // onLostDevice ran without a matching onResetDevice
    bool driverErrorShown_ = false;
    bool resetFailureShown_ = false;
};
