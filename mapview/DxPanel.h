// The toolkit panel the map is drawn on. It owns the drawing device through
// DxPanelCore (shared, as a virtual base, with the flat map view), routes
// paint, size, move, show and timer events to it, and puts the last
// presented frame on screen at every paint (GTK keeps nothing for us), also
// when the frame was throttled or the device is lost.
#pragma once

#include "DxPanelCore.h"

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>

struct _cairo;
struct _cairo_surface;

// Id of the panel's redraw timer.
extern const wxWindowID ID_DXPANEL_TIMER;

class DxPanel : public wxPanel, public virtual DxPanelCore, public PanelHost {
public:
    // Creates the panel (borderless, tab traversal, name "panel",
    // background style paint) and the device at the client size; on failure
    // logs "Failed to Initialise DirectX 9." and leaves direct3DOk false.
    explicit DxPanel(wxWindow* parent);
    ~DxPanel() override;

    // One 33 ms shot of it is one deferred redraw.
    wxTimer timer;

    // PanelHost: the window's side of the core.
    bool HostShownOnScreen() const override;
    void HostClientSize(int& width, int& height) const override;
    void HostRefresh() override;
    void HostStartTimer(int ms) override;
    void HostStopTimer() override;
    bool HostTimerRunning() const override;
    void HostQueueViewChanged() override;
    void HostSetCursor(MapCursor cursor) override;
    void HostTakeFocus() override;
    void HostWorkReady() override;

    // What a paint does: one frame when one may be drawn, then the last
    // presented frame into dc (black beyond it, up to width x height).
    void PaintTo(wxDC& dc, int width, int height);

protected:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnShow(wxShowEvent& event);
    void OnTimer(wxTimerEvent& event);

    // Draws the last presented frame (black where there is none) over
    // width x height pixels.
    void ShowFrame(wxDC& dc, int width, int height);

private:
    // The presented frame copied for the display server (see DisplayCopy).
    struct DisplayImage {
        _cairo_surface* surface = nullptr;
        uint64_t frameId = 0;  // the frame it holds (Device::presentedFrameId)
    };

    // The image to paint the frame from, holding frame `frameId`:
    // copied into the older of two images when new. Null where `cr` paints
    // elsewhere than to the display or no image can be made.
    _cairo_surface* DisplayCopy(_cairo* cr, const gfx::FrameView& frame, uint64_t frameId);
    static void DropDisplayImage(DisplayImage& image);
    bool PaintFrameDirect(wxDC& dc, const gfx::FrameView& frame, uint64_t frameId);

    DisplayImage displayImages_[2];
    int lastDisplayImage_ = -1;  // the one painted from last, -1 before
    wxBitmap frameBitmap_;
    uint64_t frameBitmapId_ = 0;
    bool haveFrameBitmap_ = false;

    wxDECLARE_ABSTRACT_CLASS(DxPanel);
    wxDECLARE_EVENT_TABLE();
};
