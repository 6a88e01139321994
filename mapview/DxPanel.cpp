#include "DxPanel.h"

#include <GfxImageIO.h>

#include <wx/dcclient.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <cstring>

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
    for (DisplayImage& image : displayImages_) DropDisplayImage(image);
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

// The cairo context behind `dc`; null when it has none.
cairo_t* CairoOf(wxDC& dc)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}

// Paints `source` (an image of the frame's size) onto `cr`.
void PaintSurface(cairo_t* cr, cairo_surface_t* source, int width, int height)
{
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

bool RowsAsCairos(const gfx::FrameView& frame)
{
    return frame.stride % 4 == 0 && frame.stride >= frame.width * 4;
}

}  // namespace

// An image from our own memory is copied by cairo, at every paint, into a
// block of the display's shared memory it takes afresh while the server
// still reads the last one; the first touch of those pages cost up to
// 170 ms of the UI thread under load. The frame is therefore copied once,
// when it is new, into an image made for the display (its shared memory
// where it has it), kept, and painted from there. Two of them take turns,
// so that the copy rarely waits for the server to finish reading.
cairo_surface_t* DxPanel::DisplayCopy(cairo_t* cr, const gfx::FrameView& frame, uint64_t frameId)
{
    if (!RowsAsCairos(frame)) return nullptr;
    cairo_surface_t* target = cairo_get_target(cr);
    // Other targets (images, printing) gain nothing from a copy.
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return nullptr;
    auto fits = [&](const DisplayImage& image) {
        return image.surface && cairo_image_surface_get_width(image.surface) == frame.width &&
               cairo_image_surface_get_height(image.surface) == frame.height;
    };
    if (lastDisplayImage_ >= 0) {
        const DisplayImage& last = displayImages_[lastDisplayImage_];
        if (fits(last) && last.frameId == frameId) return last.surface;
    }
    const int next = lastDisplayImage_ == 0 ? 1 : 0;
    DisplayImage& image = displayImages_[next];
    if (!fits(image)) {
        DropDisplayImage(image);
        image.surface = cairo_surface_create_similar_image(target, CAIRO_FORMAT_RGB24, frame.width, frame.height);
        if (cairo_surface_status(image.surface) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_get_type(image.surface) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(image.surface) != CAIRO_FORMAT_RGB24) {
            DropDisplayImage(image);
            return nullptr;
        }
    }
    // Waits, if need be, until the server has read what it holds.
    cairo_surface_flush(image.surface);
    unsigned char* rows = cairo_image_surface_get_data(image.surface);
    const int stride = cairo_image_surface_get_stride(image.surface);
    if (!rows) {
        DropDisplayImage(image);
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(rows + static_cast<size_t>(y) * stride, frame.data + static_cast<size_t>(y) * frame.stride,
                    rowBytes);
    cairo_surface_mark_dirty(image.surface);
    image.frameId = frameId;
    lastDisplayImage_ = next;
    return image.surface;
}

void DxPanel::DropDisplayImage(DisplayImage& image)
{
    if (image.surface) cairo_surface_destroy(image.surface);
    image = DisplayImage();
}

// Paints the frame's pixels straight from its rows when no display copy can
// be had: one copy, where a bitmap made from them would cost three (to an
// image, to a pixbuf, to a surface) at every frame. False when `dc` has no
// cairo context or the rows are not laid out as cairo's.
bool DxPanel::PaintFrameDirect(wxDC& dc, const gfx::FrameView& frame, uint64_t frameId)
{
    cairo_t* cr = CairoOf(dc);
    if (!cr) return false;
    if (cairo_surface_t* copy = DisplayCopy(cr, frame, frameId)) {
        PaintSurface(cr, copy, frame.width, frame.height);
        return true;
    }
    if (!RowsAsCairos(frame)) return false;
    // Only read: cairo takes the data as writable but an RGB24 source is not written.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(frame.data), CAIRO_FORMAT_RGB24, frame.width, frame.height, frame.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    PaintSurface(cr, surface, frame.width, frame.height);
    cairo_surface_destroy(surface);
    return true;
}

void DxPanel::ShowFrame(wxDC& dc, int cw, int ch)
{
    const gfx::FrameView frame = presentedFrame();
    const uint64_t frameId = d3dDevice ? d3dDevice->presentedFrameId() : 0;
    int fw = 0, fh = 0;
    if (!frame.empty() && PaintFrameDirect(dc, frame, frameId)) {
        fw = frame.width;
        fh = frame.height;
        haveFrameBitmap_ = false;
    } else {
        if (!frame.empty()) {
            if (!haveFrameBitmap_ || frameId != frameBitmapId_) {
                frameBitmap_ = wxBitmap(gfx::FrameToWxImage(frame));
                frameBitmapId_ = frameId;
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
