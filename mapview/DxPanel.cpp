#include "DxPanel.h"

#include <GfxImageIO.h>

#include <wx/dcclient.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>

#include <cairo.h>

const wxWindowID ID_DXPANEL_TIMER = wxWindow::NewControlId();

wxIMPLEMENT_ABSTRACT_CLASS(DxPanel, wxPanel);

wxBEGIN_EVENT_TABLE(DxPanel, wxPanel)
    EVT_ERASE_BACKGROUND(DxPanel::OnEraseBackground)
    EVT_PAINT(DxPanel::OnPaint)
    EVT_SIZE(DxPanel::OnSize)
    EVT_MOVE(DxPanel::OnMove)
    EVT_SHOW(DxPanel::OnShow)
    EVT_TIMER(ID_DXPANEL_TIMER, DxPanel::OnTimer)
wxEND_EVENT_TABLE()

DxPanel::DxPanel(wxWindow* parent)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    timer.SetOwner(this, ID_DXPANEL_TIMER);
    setHost(this);
    const wxSize ppi = wxGetDisplayPPI();
    if (ppi.y > 0) screenPpiY = ppi.y;
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    startDevice(w, h);
}

DxPanel::~DxPanel()
{
    timer.Stop();
    // The core outlives the window part; it must not call back into it.
    setHost(nullptr);
}

bool DxPanel::HostShownOnScreen() const { return IsShownOnScreen(); }

void DxPanel::HostClientSize(int& width, int& height) const { GetClientSize(&width, &height); }

void DxPanel::HostRefresh() { Refresh(true); }

void DxPanel::HostStartTimer(int ms) { timer.StartOnce(ms); }

void DxPanel::HostStopTimer() { timer.Stop(); }

bool DxPanel::HostTimerRunning() const { return timer.IsRunning(); }

void DxPanel::HostQueueViewChanged()
{
    wxWindow* parent = GetParent();
    if (!parent) return;
    wxQueueEvent(parent->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, wxID_INFO));
}

void DxPanel::HostSetCursor(MapCursor cursor)
{
    switch (cursor) {
    case MapCursor::Hand: SetCursor(wxCursor(wxCURSOR_HAND)); break;
    case MapCursor::Drag: SetCursor(wxCursor(wxCURSOR_HAND)); break;
    case MapCursor::NoEntry: SetCursor(wxCursor(wxCURSOR_NO_ENTRY)); break;
    }
}

void DxPanel::HostTakeFocus() { SetFocus(); }

// Queued to the window's own thread; the view's workers are stopped before
// the window goes, so no call arrives for a window that is gone.
void DxPanel::HostWorkReady()
{
    CallAfter([this] { Refresh(true); });
}

void DxPanel::OnEraseBackground(wxEraseEvent&) {}

void DxPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    PaintTo(dc, cw, ch);
}

void DxPanel::PaintTo(wxDC& dc, int width, int height)
{
    paintFrame();
    // Whatever happened, the window shows the last frame.
    ShowFrame(dc, width, height);
}

namespace {

// Paints the frame's pixels straight onto the cairo context behind `dc`:
// one copy, where a bitmap made from them would cost three (to an image,
// to a pixbuf, to a surface) at every frame. False when `dc` has no cairo
// context or the rows are not laid out as cairo's.
bool PaintFrameDirect(wxDC& dc, const gfx::FrameView& frame)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr || frame.stride % 4 != 0 || frame.stride < frame.width * 4) return false;
    // Only read: cairo takes the data as writable but an RGB24 source is not written.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(frame.data), CAIRO_FORMAT_RGB24, frame.width, frame.height, frame.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_rectangle(cr, 0, 0, frame.width, frame.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
    return true;
}

}  // namespace

void DxPanel::ShowFrame(wxDC& dc, int cw, int ch)
{
    const gfx::FrameView frame = presentedFrame();
    int fw = 0, fh = 0;
    if (!frame.empty() && PaintFrameDirect(dc, frame)) {
        fw = frame.width;
        fh = frame.height;
        haveFrameBitmap_ = false;
    } else {
        if (!frame.empty()) {
            const uint64_t count = d3dDevice->presentCount();
            if (!haveFrameBitmap_ || count != frameBitmapCount_) {
                frameBitmap_ = wxBitmap(gfx::FrameToWxImage(frame));
                frameBitmapCount_ = count;
                haveFrameBitmap_ = frameBitmap_.IsOk();
            }
        }
        if (haveFrameBitmap_) {
            dc.DrawBitmap(frameBitmap_, 0, 0, false);
            fw = frameBitmap_.GetWidth();
            fh = frameBitmap_.GetHeight();
        }
    }
    // Black where the frame does not reach (before the first frame, or
    // until the next frame after the window grew).
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    if (cw > fw) dc.DrawRectangle(fw, 0, cw - fw, ch);
    if (ch > fh) dc.DrawRectangle(0, fh, std::min(fw, cw), ch - fh);
}

void DxPanel::OnSize(wxSizeEvent& event)
{
    if (IsShown()) resizeDevice();
    event.Skip();
}

void DxPanel::OnMove(wxMoveEvent& event)
{
    resizeDevice();
    event.Skip();
}

void DxPanel::OnShow(wxShowEvent& event)
{
    if (event.IsShown()) resizeDevice();
    event.Skip();
}

void DxPanel::OnTimer(wxTimerEvent& event)
{
    Refresh(true);
    timer.Stop();
    event.Skip();
}
