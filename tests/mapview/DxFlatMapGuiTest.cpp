// The real map window in a frame under a display: creation, painting,
// resizing, the last frame on screen when the device is lost, and saving an
// image of the view.
#include "MapViewTestSupport.h"
#include "common/LogCapture.h"

#include <DxFlatMap.h>
#include <PlotData.h>

#include <GfxDevice.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <memory>

// A GUI application object, so that the shared test main initialises the
// toolkit with its display.
wxIMPLEMENT_APP_NO_MAIN(wxApp);

namespace {

// The flat map with a frame that is easy to recognise on screen.
class ProbeMap : public DxFlatMap {
public:
    explicit ProbeMap(wxWindow* parent) : DxFlatMap(parent) {}
    int frames = 0;
    void renderFrame() override
    {
        if (!plotData || !d3dDevice) return;
        ++frames;
        d3dDevice->clear(gfx::Colour::opaque(20, 180, 60));
        d3dDevice->beginScene();
        d3dDevice->endScene();
        d3dDevice->present();
    }
};

// Runs the event loop (paints, sizes, timers, idle time) until `done` holds;
// false when it still does not after `timeoutMs`, which is generous: a busy
// machine may take seconds to map a window.
template <class Done>
bool PumpUntil(Done done, int timeoutMs = 120000)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const wxLongLong end = wxGetLocalTimeMillis() + timeoutMs;
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        while (loop->Pending()) loop->Dispatch();
        wxTheApp->ProcessIdle();
        if (done()) return true;
        if (wxGetLocalTimeMillis() >= end) return false;
        loop->DispatchTimeout(10);
    }
}

// The frame closed and gone however the test ends.
struct FrameCloser {
    wxWeakRef<wxFrame> frame;
    ~FrameCloser()
    {
        if (!frame) return;
        frame->Destroy();
        PumpUntil([&] { return !frame; });
    }
};

// Colour of the screen at a window's client point.
wxColour ScreenColour(wxWindow* w, int x, int y)
{
    const wxPoint p = w->ClientToScreen(wxPoint(x, y));
    wxScreenDC screen;
    wxBitmap bmp(1, 1);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, 1, 1, &screen, p.x, p.y);
    mem.SelectObject(wxNullBitmap);
    const wxImage image = bmp.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

TEST(DxFlatMapWindow, PaintsResizesShowsTheLastFrameAndSaves)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const SavedDeviceConfig savedConfig;
    auto faults = std::make_shared<gfx::FaultScript>();
    gfx::ProcessDeviceConfig().faults = faults;

    // Declared before the frame, which may still send events while it closes.
    PlotData plotData;
    int paints = 0;  // paints that reached the window, lost device or not
    int infoCommands = 0;
    FrameCloser closer{new wxFrame(nullptr, wxID_ANY, "map", wxDefaultPosition, wxSize(700, 420))};
    wxFrame* frame = closer.frame;
    ProbeMap* map = new ProbeMap(frame);
    ASSERT_TRUE(map->direct3DOk);
    map->plotData = &plotData;
    map->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(map, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();

    // The view is on screen once a frame of the window's size shows at the
    // window's centre.
    int cw = 0, ch = 0;
    auto frameOnScreen = [&] {
        map->GetClientSize(&cw, &ch);
        return map->frames > 0 && cw > 100 && map->presentedFrame().width == cw &&
               map->presentedFrame().height == ch &&
               ScreenColour(map, cw / 2, ch / 2) == wxColour(20, 180, 60);
    };
    ASSERT_TRUE(PumpUntil(frameOnScreen)) << "client " << cw << "x" << ch << ", frames " << map->frames;
    EXPECT_EQ(map->presentParams.backBufferWidth, cw);
    EXPECT_EQ(map->presentParams.backBufferHeight, ch);
    EXPECT_FLOAT_EQ(map->viewWidth, static_cast<float>(cw));

    // Resize: the back buffer follows and a new frame is drawn.
    const int oldWidth = cw;
    frame->SetClientSize(520, 300);
    ASSERT_TRUE(PumpUntil([&] { return frameOnScreen() && cw != oldWidth; }))
        << "client " << cw << "x" << ch << ", frame " << map->presentedFrame().width;
    EXPECT_EQ(map->presentParams.backBufferWidth, cw);
    EXPECT_EQ(map->presentParams.backBufferHeight, ch);

    // A lost device draws nothing, yet every paint shows the last frame
    // (the toolkit keeps nothing of the window): what the paint handler
    // draws, into a white bitmap larger than the frame.
    const int framesBefore = map->frames;
    faults->loseDevice();
    {
        wxBitmap bmp(cw + 40, ch + 20);
        wxMemoryDC mem(bmp);
        mem.SetBackground(*wxWHITE_BRUSH);
        mem.Clear();
        map->PaintTo(mem, cw + 40, ch + 20);
        mem.SelectObject(wxNullBitmap);
        const wxImage shown = bmp.ConvertToImage();
        auto at = [&](int x, int y) { return wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)); };
        EXPECT_EQ(at(cw / 2, ch / 2).GetAsString(wxC2S_CSS_SYNTAX), "rgb(20, 180, 60)");
        EXPECT_EQ(at(cw + 20, ch / 2).GetAsString(wxC2S_CSS_SYNTAX), "rgb(0, 0, 0)");   // beyond the frame: black
        EXPECT_EQ(at(cw / 2, ch + 10).GetAsString(wxC2S_CSS_SYNTAX), "rgb(0, 0, 0)");
    }
    // Through the toolkit's own paint as well.
    const int paintsBefore = paints;
    map->Refresh();
    map->Update();
    ASSERT_TRUE(PumpUntil([&] { return paints > paintsBefore; }));
    EXPECT_EQ(map->frames, framesBefore);
    EXPECT_FALSE(map->presentedFrame().empty());
    faults->restore();

    // Saving writes the view as it is on screen.
    const wxString base = wxFileName::CreateTempFileName("flatmap-saved-view");
    const wxString path = base + ".png";
    EXPECT_TRUE(map->saveBackBuffer(path));
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(saved.GetWidth(), cw);
    EXPECT_EQ(saved.GetHeight(), ch);
    EXPECT_EQ(wxColour(saved.GetRed(5, 5), saved.GetGreen(5, 5), saved.GetBlue(5, 5)), wxColour(20, 180, 60));
    wxRemoveFile(path);
    wxRemoveFile(base);

    // Dragging pans and tells the frame; the last pan gets drawn.
    const int framesBeforeDrag = map->frames;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++infoCommands; }, wxID_INFO);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.m_leftDown = true;
    down.m_x = 100;
    down.m_y = 100;
    map->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent move(wxEVT_MOTION);
    move.m_leftDown = true;
    move.m_x = 200;
    move.m_y = 100;
    map->GetEventHandler()->ProcessEvent(move);
    EXPECT_TRUE(PumpUntil([&] { return map->frames > framesBeforeDrag && infoCommands > 0; }));
    EXPECT_DOUBLE_EQ(plotData.centreLon, -50.0);
    EXPECT_EQ(infoCommands, 1);
}

}  // namespace
