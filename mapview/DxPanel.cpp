#include "DxPanel.h"

#include <GfxImageIO.h>

#include <wx/dcclient.h>
#include <wx/gdicmn.h>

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

void DxPanel::ShowFrame(wxDC& dc, int cw, int ch)
{
    const gfx::FrameView frame = presentedFrame();
    int fw = 0, fh = 0;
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
