// The real main window under a display, in a temporary HOME: the event
// table's routing, the view kept in step between the controls, the frame,
// PlotData and the map, F1 and the help window, point-list loads that fail,
// recent files, a restart that reads back what the last run saved, and
// every menu item and panel control routed to a handler that does its work.
#include "common/DialogTestSupport.h"
#include "common/HoldGate.h"
#include "common/LayerBandGate.h"
#include "common/LogCapture.h"
#include "common/ThreadCount.h"

#include "AboutDialog.h"
#include "AppConfig.h"
#include "AppIds.h"
#include "BackgroundThread.h"
#include "AzElDialog.h"
#include "CircleDialog.h"
#include "SatBeamDlg.h"
#include "DxFlatMap.h"
#include "FrameCaches.h"
#include "GfxDrawLog.h"
#include "HelpWindow.h"
#include "EasyCurl.h"
#include "FrameUiRules.h"
#include "GridSettingsDlg.h"
#include "LineLayerFile.h"
#include "LocationDlg.h"
#include "MainApp.h"
#include "MainFrame.h"
#include "MapQuest.h"
#include "MapQuestDlg.h"
#include "OnlineSettings.h"
#include "RegConfig.h"
#include "SatPatList.h"
#include "SatPatSettingsDlg.h"
#include "SatSelectDlg.h"
#include "StaticMapRules.h"
#include "online/TestHttpsServer.h"
#include "UiProbe.h"
#include "ViewRules.h"
#include "ToolkitQuestion.h"
#include "WindowManagerClose.h"

#include <gtest/gtest.h>

#include <random>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/filehistory.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/ffile.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <sys/stat.h>
#include <sstream>
#include <set>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

wxIMPLEMENT_APP_NO_MAIN(MainApp);

namespace {

const wxString kSample = PBF_TEST_DATA_DIR "/app/sample.plotbook";
const wxString kBad = PBF_TEST_DATA_DIR "/app/latitude-out-of-range.plotbook";

// The bound of every wait for another thread, the display server or a
// timer: generous, since a busy machine or a sanitizer build can take many
// times longer than usual.
constexpr int kWaitMs = 120000;

// One round of the event loop: queued events, what the display sent, idle
// time (pending deletions).
void PumpOnce()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    wxTheApp->ProcessPendingEvents();
    while (loop && loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessIdle();
}

// Runs the event loop until done() holds or kWaitMs have passed; done()'s
// last value.
template <class Done>
bool PumpUntil(Done done)
{
    const wxLongLong end = wxGetLocalTimeMillis() + kWaitMs;
    for (;;) {
        PumpOnce();
        if (done()) return true;
        if (wxGetLocalTimeMillis() >= end) return done();
        wxMilliSleep(5);
    }
}

// Runs the event loop until nothing is queued: every event queued so far,
// and those they queue, handled. For the checks that nothing happened.
void Settle()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    PumpUntil([loop] { return !wxTheApp->HasPendingEvents() && !(loop && loop->Pending()); });
}

// A point-list load to its end: the read and the build run off the UI
// thread, and the list and layers change when both are done.
void LoadPointsAndWait(MainFrame* frame, const wxString& path, bool append)
{
    frame->DoLoadPoints(path, append);
    EXPECT_TRUE(PumpUntil([frame] { return !frame->pointLoadBusy; }));
}

// An alternate world image to its end: read on its thread, then in use
// (true) or refused.
bool LoadAltMapAndWait(MainFrame* frame, const wxString& path)
{
    frame->DoLoadAltMap(path);
    EXPECT_TRUE(PumpUntil([frame] { return !frame->altMapReadBusy; }));
    return frame->altMapLoaded && frame->map->mapFileName == wxFileName(path).GetFullName();
}

// Holds a frame's world image reads before they read their files until the
// gate is opened. Opened when it goes, so that a failed test still ends.
class MapImageReadGate {
public:
    explicit MapImageReadGate(MainFrame* frame)
    {
        frame->beforeMapImageRead = [hook = gate_.Hook()](const wxString&) { hook(); };
    }

    void Open() { gate_.Open(); }
    // Reads that have come to the gate.
    int Arrived() const { return gate_.Arrived(); }

private:
    HoldGate gate_;
};

// One temporary HOME for the whole binary (the configuration file's place
// is taken from it).
class HomeEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pbf-frame-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("HOME", dir.c_str(), 1);
        MainApp& app = wxGetApp();
        // As the program's start-up does: the names pick the configuration file.
        app.SetVendorName(app.vendorName);
        app.SetAppName(app.appName);
        loop = std::make_unique<wxGUIEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(loop.get());
        app.dataDir = PBF_BIN_DIR;
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        app.helpController = new AppHelpController(wxHF_DEFAULT_STYLE);
        app.helpBookFound = app.helpController->Initialize(app.dataDir + "/" + app.appName);
    }
    void TearDown() override
    {
        MainApp& app = wxGetApp();
        if (app.helpController) {
            app.helpController->Quit();
            delete app.helpController;
            app.helpController = nullptr;
        }
        activator.reset();
        loop.reset();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }
    std::string dir;
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activator;
};
HomeEnv* g_home = static_cast<HomeEnv*>(::testing::AddGlobalTestEnvironment(new HomeEnv));

// Gives the tests the frame's static event table.
struct TableAccess : MainFrame {
    static const wxEventTable& Table() { return MainFrame::sm_eventTable; }
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records of the frame itself would otherwise show in message boxes.
        quiet = std::make_unique<LogCapture>();
        wxRemoveFile(AppConfigFilePath(wxGetApp().appName));
        OpenFrame();
    }
    void OpenFrame()
    {
        frame = new MainFrame();
        wxGetApp().SetTopWindow(frame);
        frame->Show(true);
        // First show, start-up timer, world image (read on a thread).
        ASSERT_TRUE(PumpUntil([this] { return frame->startupDone; })) << quiet->Dump();
    }
    void TearDown() override
    {
        if (frame) Destroy();
        CloseHelp();
    }
    // Closes the window as the user does; the frame destroys itself later.
    void CloseAndWaitUntilGone()
    {
        const wxWeakRef<MainFrame> closing(frame);
        frame->Close(true);
        frame = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return !closing; }));
    }
    // Loads grid data as the start-up file does: read on its reader, then
    // traced on the worker without the settings dialog. True once both
    // have ended and the outcome is shown.
    bool LoadGridAsAtStartUp(const wxString& path)
    {
        frame->DoLoadArray(path, false);
        return PumpUntil([&] { return !frame->gridReadBusy && !frame->workerRunning && !frame->workerPending; });
    }
    // Every point-list reader started has ended, and what they queued is
    // handled: a cancelled load can change nothing after this.
    bool WaitForPointReaders()
    {
        const bool ended = PumpUntil([&] {
            for (const auto& r : frame->pointReaders)
                if (!r.finished->load()) return false;
            return true;
        });
        Settle();
        return ended;
    }
    // Waits until the window has gone, after a close sent while dialogs
    // are up (`act`, run once the wait has begun, may show them). Should
    // they stay, `unstick` runs after kWaitMs and every 100 ms after that
    // (by default it ends the innermost modal dialog: the toolkit ends
    // nested loops one at a time), and the test fails on what it expected.
    // False when the window stays: it is destroyed at the end of the test.
    bool WaitUntilGoneThroughDialogs(const std::function<void()>& act = {},
                                     const std::function<void()>& unstick = EndInnermostModal)
    {
        wxTimer bound;
        bound.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            unstick();
            bound.StartOnce(100);
        });
        bound.StartOnce(kWaitMs);
        const wxWeakRef<MainFrame> going(frame);
        if (act) act();
        const bool gone = PumpUntil([&] { return !going; });
        bound.Stop();
        if (gone) frame = nullptr;
        return gone;
    }
    static void EndInnermostModal()
    {
        wxDialog* innermost = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) innermost = d;
        if (innermost) innermost->EndModal(wxID_ABORT);
    }
    void Destroy()
    {
        const wxWeakRef<MainFrame> going(frame);
        frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return !going; }));
    }
    void CloseHelp()
    {
        if (wxHtmlHelpFrame* help = wxGetApp().helpController->GetFrame()) {
            help->Close(true);
            EXPECT_TRUE(PumpUntil([] { return wxGetApp().helpController->GetFrame() == nullptr; }));
        }
    }
    // The page the help window shows, without folder and archive prefix.
    wxString HelpPage()
    {
        wxHtmlHelpWindow* w = wxGetApp().helpController->GetHelpWindow();
        if (!w || !w->GetHtmlWindow()) return wxString();
        // "<book>.zip#zip:<page>"
        return w->GetHtmlWindow()->GetOpenedPage().AfterLast(':').AfterLast('/');
    }
    void Command(int id, int integer = 0, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent e(type, id);
        e.SetInt(integer);
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
    }
    bool Key(wxWindow* target, int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = code;
        e.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        e.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        e.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(e);
        return e.GetSkipped();
    }

    std::unique_ptr<LogCapture> quiet;
    MainFrame* frame = nullptr;
};

// ---- Event routing ----

struct Row {
    wxEventType type;
    int first;
    int last;  // wxID_ANY for a single id
    wxObjectEventFunction handler;
    const char* name;
};

std::vector<Row> ExpectedRows()
{
    return {
        {wxEVT_MENU, wxID_INFO, wxID_ANY, wxCommandEventHandler(MainFrame::OnUpdateView), "OnUpdateView"},
        {wxEVT_TIMER, ID_STARTUP_TIMER, wxID_ANY, wxTimerEventHandler(MainFrame::OnTimer), "OnTimer"},
        {wxEVT_MENU, wxID_EXIT, wxID_ANY, wxCommandEventHandler(MainFrame::OnExit), "OnExit"},
        {wxEVT_MENU, wxID_ABOUT, wxID_ANY, wxCommandEventHandler(MainFrame::OnAbout), "OnAbout"},
        {wxEVT_MENU, ID_SYSMENU_ABOUT, wxID_ANY, wxCommandEventHandler(MainFrame::OnAbout), "OnAbout"},
        {wxEVT_MENU, wxID_HELP, wxID_ANY, wxCommandEventHandler(MainFrame::OnViewHelp), "OnViewHelp"},
        {wxEVT_MENU, wxID_HELP_CONTEXT, wxID_ANY, wxCommandEventHandler(MainFrame::OnHelpContext), "OnHelpContext"},
        {wxEVT_MENU, ID_LICENCE_HELP, wxID_ANY, wxCommandEventHandler(MainFrame::OnLicenceHelp), "OnLicenceHelp"},
        {wxEVT_MENU, ID_CHECK_UPDATE, wxID_ANY, wxCommandEventHandler(MainFrame::OnCheckUpdate), "OnCheckUpdate"},
        {wxEVT_MENU, wxID_SAVE, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveImage), "OnSaveImage"},
        {wxEVT_MENU, ID_LOAD_ALT_MAP, wxID_ANY, wxCommandEventHandler(MainFrame::OnLoadAltMap), "OnLoadAltMap"},
        {wxEVT_MENU, ID_DEFAULT_MAP, wxID_ANY, wxCommandEventHandler(MainFrame::OnDefaultMap), "OnDefaultMap"},
        {wxEVT_MENU, ID_LOAD_POINTS, wxID_ANY, wxCommandEventHandler(MainFrame::OnLoadPoints), "OnLoadPoints"},
        {wxEVT_MENU, ID_SAVE_POINTS, wxID_ANY, wxCommandEventHandler(MainFrame::OnSavePoints), "OnSavePoints"},
        {wxEVT_MENU, ID_CLEAR_POINTS, wxID_ANY, wxCommandEventHandler(MainFrame::OnClearPoints), "OnClearPoints"},
        {wxEVT_MENU, ID_LOAD_SATPAT, wxID_ANY, wxCommandEventHandler(MainFrame::OnLoadSatpat), "OnLoadSatpat"},
        {wxEVT_MENU, ID_SAVE_SATPAT, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveSatPat), "OnSaveSatPat"},
        {wxEVT_MENU, ID_CLEAR_SATPAT, wxID_ANY, wxCommandEventHandler(MainFrame::OnClearSatpat), "OnClearSatpat"},
        {wxEVT_MENU, ID_LOAD_ARRAY, wxID_ANY, wxCommandEventHandler(MainFrame::OnLoadArray), "OnLoadArray"},
        {wxEVT_MENU, ID_SAVE_CONTOURS, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveDataContours), "OnSaveDataContours"},
        {wxEVT_MENU, ID_CLEAR_ARRAY, wxID_ANY, wxCommandEventHandler(MainFrame::OnClearArray), "OnClearArray"},
        {wxEVT_MENU, wxID_FILE1, wxID_FILE9, wxCommandEventHandler(MainFrame::OnRecentFile), "OnRecentFile"},
        {wxEVT_MENU, ID_CLEAR_HISTORY, wxID_ANY, wxCommandEventHandler(MainFrame::OnClearHistory), "OnClearHistory"},
        {wxEVT_MENU, wxID_JUMP_TO, wxID_ANY, wxCommandEventHandler(MainFrame::OnViewLocation), "OnViewLocation"},
        {wxEVT_MENU, ID_MAX_ZOOM_IN, wxID_ANY, wxCommandEventHandler(MainFrame::OnZoomMenu), "OnZoomMenu"},
        {wxEVT_MENU, wxID_ZOOM_100, wxID_ZOOM_OUT, wxCommandEventHandler(MainFrame::OnZoomMenu), "OnZoomMenu"},
        {wxEVT_MENU, ID_CENTRE_POINTS, wxID_ANY, wxCommandEventHandler(MainFrame::OnCentrePoints), "OnCentrePoints"},
        {wxEVT_MENU, ID_ZOOM_POINTS, wxID_ANY, wxCommandEventHandler(MainFrame::OnZoomPoints), "OnZoomPoints"},
        {wxEVT_MENU, ID_CENTRE_GRID, wxID_ANY, wxCommandEventHandler(MainFrame::OnCentreGrid), "OnCentreGrid"},
        {wxEVT_MENU, ID_ZOOM_GRID, wxID_ANY, wxCommandEventHandler(MainFrame::OnZoomGrid), "OnZoomGrid"},
        {wxEVT_MENU, ID_MAP_SETTINGS, wxID_ANY, wxCommandEventHandler(MainFrame::OnMapSettings), "OnMapSettings"},
        {wxEVT_MENU, ID_MAPQUEST_OPTIONS, wxID_ANY, wxCommandEventHandler(MainFrame::OnMapQuestOptions), "OnMapQuestOptions"},
        {wxEVT_MENU, ID_POINT_SETTINGS, wxID_ANY, wxCommandEventHandler(MainFrame::OnPointSettings), "OnPointSettings"},
        {wxEVT_MENU, ID_SATPAT_SETTINGS, wxID_ANY, wxCommandEventHandler(MainFrame::OnSatPatSettings), "OnSatPatSettings"},
        {wxEVT_MENU, ID_GRID_SETTINGS, wxID_ANY, wxCommandEventHandler(MainFrame::OnGridDatSettings), "OnGridDatSettings"},
        {wxEVT_MENU, ID_AZEL_CONTOURS, wxID_ANY, wxCommandEventHandler(MainFrame::OnAzElContours), "OnAzElContours"},
        {wxEVT_MENU, ID_SAVE_AZEL, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveAzEl), "OnSaveAzEl"},
        {wxEVT_MENU, ID_DELETE_AZEL, wxID_ANY, wxCommandEventHandler(MainFrame::OnDeleteAzEl), "OnDeleteAzEl"},
        {wxEVT_MENU, ID_ADD_TLE_TRACK, wxID_ANY, wxCommandEventHandler(MainFrame::OnAddTLETrack), "OnAddTLETrack"},
        {wxEVT_MENU, ID_SAVE_TLE_DATA, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveTLEData), "OnSaveTLEData"},
        {wxEVT_MENU, ID_TLE_SETTINGS, wxID_ANY, wxCommandEventHandler(MainFrame::OnModTLETrack), "OnModTLETrack"},
        {wxEVT_MENU, ID_SAVE_TLE_TRACK, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveTLETrack), "OnSaveTLETrack"},
        {wxEVT_MENU, ID_DELETE_TLE_TRACK, wxID_ANY, wxCommandEventHandler(MainFrame::OnDeleteTLETrack), "OnDeleteTLETrack"},
        {wxEVT_MENU, ID_ADD_CIRCLE, wxID_ANY, wxCommandEventHandler(MainFrame::OnAddCircle), "OnAddCircle"},
        {wxEVT_MENU, ID_SAVE_CIRCLES, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveCircles), "OnSaveCircles"},
        {wxEVT_MENU, ID_DELETE_CIRCLES, wxID_ANY, wxCommandEventHandler(MainFrame::OnDeleteCircles), "OnDeleteCircles"},
        {wxEVT_MENU, ID_ADD_BEAM, wxID_ANY, wxCommandEventHandler(MainFrame::OnAddBeam), "OnAddBeam"},
        {wxEVT_MENU, ID_SAVE_BEAM_POINTS, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveBeamPoints), "OnSaveBeamPoints"},
        {wxEVT_MENU, ID_SAVE_BEAM_SATPAT, wxID_ANY, wxCommandEventHandler(MainFrame::OnSaveBeamSatPat), "OnSaveBeamSatPat"},
        {wxEVT_MENU, ID_DELETE_BEAMS, wxID_ANY, wxCommandEventHandler(MainFrame::OnDeleteBeams), "OnDeleteBeams"},
        {wxEVT_BUTTON, ID_MOVE_UP, ID_ZOOM_MINUS, wxCommandEventHandler(MainFrame::OnMoveButton), "OnMoveButton"},
        {wxEVT_CHECKBOX, ID_SHOW_CROSS_HAIRS, ID_SHOW_CIRCLE_LABELS, wxCommandEventHandler(MainFrame::OnControlChange), "OnControlChange"},
        {wxEVT_RADIOBOX, ID_MAP_TYPE, wxID_ANY, wxCommandEventHandler(MainFrame::OnMapType), "OnMapType"},
        {wxEVT_UPDATE_UI, ID_LICENCE_HELP, ID_DELETE_BEAMS, wxUpdateUIEventHandler(MainFrame::OnUpdateMenu), "OnUpdateMenu"},
        {wxEVT_UPDATE_UI, ID_MAP_TYPE, ID_SHOW_CIRCLE_LABELS, wxUpdateUIEventHandler(MainFrame::OnUpdateControls), "OnUpdateControls"},
        {wxEVT_UPDATE_UI, ID_STATUSBAR, wxID_ANY, wxUpdateUIEventHandler(MainFrame::OnUpdateStatusBar), "OnUpdateStatusBar"},
        {wxEVT_CLOSE_WINDOW, wxID_ANY, wxID_ANY, wxCloseEventHandler(MainFrame::OnClose), "OnClose"},
        {wxEVT_CHAR_HOOK, wxID_ANY, wxID_ANY, wxCharEventHandler(MainFrame::OnCharHook), "OnCharHook"},
        {wxEVT_SHOW, wxID_ANY, wxID_ANY, wxShowEventHandler(MainFrame::OnShow), "OnShow"},
        {wxEVT_SIZE, wxID_ANY, wxID_ANY, wxSizeEventHandler(MainFrame::OnSize), "OnSize"},
        {wxEVT_ICONIZE, wxID_ANY, wxID_ANY, wxIconizeEventHandler(MainFrame::OnIconize), "OnIconize"},
        {wxEVT_TIMER, ID_PROGRESS_TIMER, wxID_ANY, wxTimerEventHandler(MainFrame::OnProgressTimer), "OnProgressTimer"},
        {wxEVT_MENU, ID_WORKER_MESSAGE, wxID_ANY, wxCommandEventHandler(MainFrame::OnMessage), "OnMessage"},
        {wxEVT_IDLE, wxID_ANY, wxID_ANY, wxIdleEventHandler(MainFrame::OnIdle), "OnIdle"},
    };
}

// The entry the toolkit would call for (type, id): the first matching row.
const wxEventTableEntry* FindEntry(wxEventType type, int id)
{
    for (const wxEventTableEntry* e = TableAccess::Table().entries; e->m_fn; ++e) {
        if (e->m_eventType != type) continue;
        const bool match = e->m_id == wxID_ANY ||
                           (e->m_lastId == wxID_ANY && e->m_id == id) ||
                           (e->m_lastId != wxID_ANY && id >= e->m_id && id <= e->m_lastId);
        if (match) return e;
    }
    return nullptr;
}

TEST(MainFrameTable, EveryRowReachesItsHandler)
{
    const std::vector<Row> rows = ExpectedRows();
    size_t count = 0;
    for (const wxEventTableEntry* e = TableAccess::Table().entries; e->m_fn; ++e) ++count;
    EXPECT_EQ(count, rows.size());
    EXPECT_EQ(rows.size(), 64u);
    for (const Row& row : rows) {
        const int last = row.last == wxID_ANY ? row.first : row.last;
        // Every id of a range, and an arbitrary id for the "any" rows.
        for (int id = row.first; id <= last; ++id) {
            const int probe = id == wxID_ANY ? 12345 : id;
            const wxEventTableEntry* e = FindEntry(row.type, probe);
            ASSERT_NE(e, nullptr) << row.name << " id " << probe;
            std::unique_ptr<wxEventFunctor> expected(wxNewEventTableFunctor(row.type, row.handler));
            EXPECT_TRUE(e->m_fn->GetEvtMethod() == expected->GetEvtMethod())
                << row.name << " id " << probe;
            if (id == wxID_ANY) break;
        }
    }
    // The progress timer and the start-up timer reach only their own handlers.
    EXPECT_EQ(FindEntry(wxEVT_TIMER, wxID_HIGHEST + 5000), nullptr);
    // A range boundary neighbour is not routed: the id before the first button.
    EXPECT_EQ(FindEntry(wxEVT_BUTTON, ID_MOVE_UP - 1), nullptr);
}

// ---- The rows, dispatched through the real window ----

TEST_F(MainFrameTest, ViewChangedFromTheMapReachesTheFieldsButNotBack)
{
    LogCapture log;
    frame->plotData.centreLat = 12.5;
    frame->plotData.centreLon = -45.25;
    frame->plotData.zoom = 3;
    Command(wxID_INFO);
    EXPECT_DOUBLE_EQ(frame->viewLat, 12.5);
    EXPECT_DOUBLE_EQ(frame->viewLon, -45.25);
    EXPECT_EQ(frame->viewZoom, 3);
    EXPECT_EQ(frame->zoomText->GetValue(), "3");
    EXPECT_TRUE(frame->latitudeText->GetValue() == "12.5" || frame->latitudeText->GetValue() == "12,5")
        << frame->latitudeText->GetValue();
    EXPECT_TRUE(log.Has(wxLOG_Status, ""));
}

TEST_F(MainFrameTest, MoveButtonsChangeFieldsPlotDataAndMap)
{
    // Start at 0, 170, zoom 0.
    frame->viewLat = 0;
    frame->viewLon = 170;
    frame->viewZoom = 0;
    frame->ApplyView();
    Command(ID_MOVE_RIGHT, 0, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(frame->viewLon, -160.0);
    EXPECT_DOUBLE_EQ(frame->plotData.centreLon, -160.0);
    Command(ID_ZOOM_PLUS, 0, wxEVT_BUTTON);
    EXPECT_EQ(frame->viewZoom, 1);
    EXPECT_EQ(frame->plotData.zoom, 1);
    EXPECT_EQ(frame->zoomText->GetValue(), "1");
    frame->viewLat = 85;
    Command(ID_MOVE_UP, 0, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(frame->viewLat, 89.9);
    EXPECT_DOUBLE_EQ(frame->plotData.centreLat, 89.9);
    Command(ID_MOVE_DOWN, 0, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(frame->viewLat, 89.9 - 7.5);
    Command(ID_MOVE_LEFT, 0, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(frame->viewLon, -175.0);
    for (int i = 0; i < 10; ++i) Command(ID_ZOOM_PLUS, 0, wxEVT_BUTTON);
    EXPECT_EQ(frame->viewZoom, 7);
    for (int i = 0; i < 10; ++i) Command(ID_ZOOM_MINUS, 0, wxEVT_BUTTON);
    EXPECT_EQ(frame->viewZoom, 0);

    // The map draws what PlotData says: after a paint the view is unchanged
    // (nothing to clamp), and the frame's fields still agree.
    const uint64_t presented = frame->map->d3dDevice->presentCount();
    frame->map->Refresh();
    EXPECT_TRUE(PumpUntil([&] { return frame->map->d3dDevice->presentCount() > presented; }));
    EXPECT_EQ(frame->plotData.zoom, frame->viewZoom);
    EXPECT_DOUBLE_EQ(frame->plotData.centreLon, frame->viewLon);
}

// Status field 1 shows the time of the frame drawn last: a slow frame's
// text goes once a fast frame is drawn.
TEST_F(MainFrameTest, TheFrameTimeFieldFollowsTheLatestFrame)
{
    frame->map->renderTime = 27.73f;
    frame->ShowFrameTime();
    EXPECT_EQ(frame->statusBar->GetStatusText(1), "27.73 sec.");
    Settle();
    const uint64_t presented = frame->map->d3dDevice->presentCount();
    // Painted at once, with no idle time after it (as a timer's repaint);
    // not held back as too soon after a frame a slow machine just drew.
    frame->map->minFrameInterval = 0.0f;
    frame->map->Refresh();
    frame->map->Update();
    ASSERT_GT(frame->map->d3dDevice->presentCount(), presented);
    EXPECT_NE(frame->map->renderTime, 27.73f);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame->statusBar->GetStatusText(1), FrameTimeText(frame->map->renderTime))
        << "after a frame of " << frame->map->renderTime << " s";
}

// While the map draws a layer on its workers, status field 0 names it; the
// field reads what it said before once the map has shown the layer.
TEST_F(MainFrameTest, TheStatusBarNamesALayerDrawnOnWorkersUntilItIsShown)
{
    ASSERT_TRUE(frame->map->drawLayersInBackground);
    Settle();
    frame->SetStatusText("Done.");
    // A long list of marked points, as the map holds it once built.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> lat(-60, 60), lon(-170, 170);
    for (int i = 0; i < 200000; ++i)
        frame->map->pointLabels.push_back(MapPoint(lat(rng), lon(rng), NO_ALTITUDE, POINT_MARKED, wxString(), *wxRED));
    frame->plotData.showPointLabels = true;
    frame->map->minFrameInterval = 0.0f;
    const FrameCaches& kept = frame->map->frameCaches();
    const unsigned drawn = kept.markerLayer.Redraws();
    ASSERT_FALSE(frame->map->LayersDrawing());
    LayerBandGate gate(*frame->map);
    frame->map->Refresh();
    frame->map->Update();
    // Held before their bands, the workers stay drawing the markers.
    ASSERT_TRUE(PumpUntil([&] { return frame->map->LayersDrawing(); }));
    frame->ShowLayerDrawing();
    EXPECT_EQ(frame->statusBar->GetStatusText(0), "Drawing the point markers...");
    gate.Open();
    EXPECT_TRUE(PumpUntil([&] {
        return kept.markerLayer.Redraws() > drawn && !frame->map->LayersDrawing() &&
               frame->statusBar->GetStatusText(0) == "Done.";
    })) << "status: " << frame->statusBar->GetStatusText(0);
}

// Status records reach the frame's status bar, as in the program, and are
// kept for the test too.
class StatusToFrame : public LogCapture {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        LogCapture::DoLogRecord(level, msg, info);
        wxUIntPtr ptr = 0;
        if (level == wxLOG_Status && info.GetNumValue(wxLOG_KEY_FRAME, &ptr))
            if (auto* f = static_cast<wxFrame*>(wxUIntToPtr(ptr)); f && f->GetStatusBar()) f->SetStatusText(msg);
    }
};

// A list long enough to be drawn on the workers ends its load with "Done."
// once it is drawn, as a short one does; a failed load keeps its error.
TEST_F(MainFrameTest, ALargeLoadEndsWithDoneOnceDrawn)
{
    StatusToFrame log;
    const std::string path = std::string(g_home->dir) + "/many-labels.plotbook";
    {
        std::ofstream out(path);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> lat(-60, 60), lon(-170, 170);
        out << "P\n";
        for (int i = 0; i < 200000; ++i) out << lat(rng) << ',' << lon(rng) << ",label " << i << '\n';
    }
    frame->map->minFrameInterval = 0.0f;
    bool drawingSeen = false;
    const auto settled = [&](const char* status) {
        return PumpUntil(
            [&] {
                const wxString field = frame->statusBar->GetStatusText(0);
                if (field.StartsWith("Drawing the")) drawingSeen = true;
                return !frame->pointLoadBusy && !frame->map->LayersDrawing() && field == status;
            });
    };
    frame->DoLoadPoints(wxString::FromUTF8(path), false);
    EXPECT_TRUE(settled("Done.")) << "status: " << frame->statusBar->GetStatusText(0) << "\n" << log.Dump();
    ASSERT_TRUE(frame->pointsLoaded);
    // Still there when everything has been drawn and shown.
    EXPECT_TRUE(PumpUntil([&] { return !frame->map->LayersPending(); }));
    EXPECT_EQ(frame->statusBar->GetStatusText(0), "Done.") << "drawing seen: " << drawingSeen;

    // A failed load after it: its message stays once the list is drawn again.
    frame->DoLoadPoints(kBad, false);
    frame->map->Refresh();
    EXPECT_TRUE(settled("Error - point list not changed."))
        << "status: " << frame->statusBar->GetStatusText(0) << "\n" << log.Dump();
    wxRemoveFile(wxString::FromUTF8(path));
}

TEST_F(MainFrameTest, ArrowKeysThenAMoveButtonKeepTheMovedView)
{
    // Keys on the map move the view and the fields follow, as after a drag;
    // the next move button starts from there instead of jumping back.
    auto key = [&](int code) {
        wxKeyEvent e(wxEVT_CHAR);
        e.m_keyCode = code;
        e.SetEventObject(frame->map);
        frame->map->GetEventHandler()->ProcessEvent(e);
    };
    frame->viewLat = 0;
    frame->viewLon = 0;
    frame->viewZoom = 0;
    frame->ApplyView();
    key(WXK_LEFT);
    key(WXK_LEFT);
    key(WXK_UP);
    key(WXK_PAGEDOWN);
    EXPECT_TRUE(PumpUntil([&] { return frame->viewZoom == 1 && frame->viewLon == -60.0; }));
    EXPECT_DOUBLE_EQ(frame->viewLat, 15.0);
    EXPECT_EQ(frame->zoomText->GetValue(), "1");
    EXPECT_TRUE(frame->longitudeText->GetValue() == "-60") << frame->longitudeText->GetValue();

    Command(ID_MOVE_DOWN, 0, wxEVT_BUTTON);  // 15 / 2 at zoom 1
    EXPECT_DOUBLE_EQ(frame->viewLat, 7.5);
    EXPECT_DOUBLE_EQ(frame->viewLon, -60.0);
    EXPECT_EQ(frame->viewZoom, 1);
    EXPECT_DOUBLE_EQ(frame->plotData.centreLat, 7.5);
    EXPECT_DOUBLE_EQ(frame->plotData.centreLon, -60.0);
    EXPECT_EQ(frame->plotData.zoom, 1);

    // A key move the map has to wrap: the fields end at the wrapped value.
    frame->viewLon = -170;
    frame->viewZoom = 0;
    frame->ApplyView();
    key(WXK_LEFT);
    frame->map->Refresh();
    EXPECT_TRUE(PumpUntil([&] { return frame->viewLon == 160.0; })) << frame->viewLon;
    Command(ID_MOVE_RIGHT, 0, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(frame->viewLon, -170.0);
}

TEST_F(MainFrameTest, ZoomMenuClampedByTheMapAndReportedBack)
{
    Command(ID_MAX_ZOOM_IN);
    EXPECT_EQ(frame->viewZoom, 7);
    EXPECT_EQ(frame->plotData.zoom, 7);
    Command(wxID_ZOOM_IN);
    EXPECT_EQ(frame->plotData.zoom, 8);
    // The map's next frame clamps to 7 and tells the frame.
    frame->map->Refresh();
    PumpUntil([&] { return frame->viewZoom == 7; });
    EXPECT_EQ(frame->plotData.zoom, 7);
    EXPECT_EQ(frame->viewZoom, 7);
    EXPECT_EQ(frame->zoomText->GetValue(), "7");
    Command(wxID_ZOOM_OUT);
    EXPECT_EQ(frame->viewZoom, 6);
    Command(wxID_ZOOM_100);
    EXPECT_EQ(frame->viewZoom, 0);
    EXPECT_EQ(frame->plotData.zoom, 0);
    // wxID_ZOOM_FIT lies in the routed range but is no command: nothing changes.
    frame->viewZoom = 2;
    Command(wxID_ZOOM_FIT);
    EXPECT_EQ(frame->viewZoom, 2);
}

TEST_F(MainFrameTest, ZoomKeysUsersPressZoomLikeTheMenu)
{
    // The menu shows Ctrl++ and Ctrl+-; Ctrl+= (no Shift), Ctrl+Shift+=
    // ('+'), and the keypad's plus and minus with Ctrl give the same commands.
    const struct {
        int key, modifiers, zoom;
    } presses[] = {
        {'=', wxMOD_CONTROL, 1},
        {'+', wxMOD_CONTROL | wxMOD_SHIFT, 2},
        {WXK_NUMPAD_ADD, wxMOD_CONTROL, 3},
        {'-', wxMOD_CONTROL, 2},
        {WXK_NUMPAD_SUBTRACT, wxMOD_CONTROL, 1},
    };
    Command(wxID_ZOOM_100);
    for (const auto& p : presses) {
        EXPECT_FALSE(Key(frame, p.key, p.modifiers)) << p.key;
        EXPECT_TRUE(PumpUntil([&] { return frame->viewZoom == p.zoom; })) << p.key;
        EXPECT_EQ(frame->zoomText->GetValue(), wxString::Format("%d", p.zoom)) << p.key;
    }
    // Without Ctrl the keys are left to the controls.
    EXPECT_TRUE(Key(frame, '=', wxMOD_NONE));
    EXPECT_TRUE(Key(frame, WXK_NUMPAD_ADD, wxMOD_NONE));
    Settle();
    EXPECT_EQ(frame->viewZoom, 1);
}

TEST_F(MainFrameTest, DisplayCheckBoxesReachPlotData)
{
    // Each check box of the range, toggled as a click does.
    for (int id = ID_SHOW_CROSS_HAIRS; id <= ID_SHOW_CIRCLE_LABELS; ++id) {
        auto* box = dynamic_cast<wxCheckBox*>(frame->controlPanel->FindWindow(id));
        ASSERT_NE(box, nullptr) << id;
        const bool before = box->GetValue();
        box->SetValue(!before);
        Command(id, !before, wxEVT_CHECKBOX);
    }
    const PlotData& p = frame->plotData;
    EXPECT_EQ(frame->showCrossHairs, frame->crossHairsCheck->GetValue());
    EXPECT_EQ(p.showCrossHairs, frame->showCrossHairs);
    EXPECT_EQ(p.showLatLonGrid, frame->latLonGridCheck->GetValue());
    EXPECT_EQ(p.showFileLegend, frame->fileLegendCheck->GetValue());
    EXPECT_EQ(p.showPointLines, frame->pointLinesCheck->GetValue());
    EXPECT_EQ(p.showPointLabels, frame->pointLabelsCheck->GetValue());
    EXPECT_EQ(p.showAzElContours, frame->azElContoursCheck->GetValue());
    EXPECT_EQ(p.showAzElLabels, frame->azElLabelsCheck->GetValue());
    EXPECT_EQ(p.showCircles, frame->circlesCheck->GetValue());
    EXPECT_EQ(p.showCircleLabels, frame->circleLabelsCheck->GetValue());
    EXPECT_EQ(p.showBeams, frame->beamsCheck->GetValue());
    EXPECT_EQ(p.showBeamLabels, frame->beamLabelsCheck->GetValue());
    EXPECT_EQ(p.showGridData, frame->gridDataCheck->GetValue());
    EXPECT_EQ(p.showDataLegend, frame->dataLegendCheck->GetValue());
    EXPECT_EQ(p.showSatPat, frame->satPatCheck->GetValue());
    EXPECT_EQ(p.showSatIcons, frame->satIconsCheck->GetValue());
    EXPECT_EQ(p.showTLETrack, frame->tleTrackCheck->GetValue());
    EXPECT_EQ(p.showTLELabels, frame->tleLabelsCheck->GetValue());
}

TEST_F(MainFrameTest, MenuEnablingFollowsTheLoadedPointList)
{
    LogCapture log;
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_FALSE(bar->IsEnabled(ID_CENTRE_POINTS));
    EXPECT_FALSE(bar->IsEnabled(ID_ZOOM_POINTS));
    EXPECT_FALSE(frame->pointLinesCheck->IsEnabled());
    EXPECT_TRUE(bar->IsEnabled(wxID_JUMP_TO));
    EXPECT_TRUE(bar->IsEnabled(ID_CLEAR_HISTORY));
    LoadPointsAndWait(frame, kSample, false);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(bar->IsEnabled(ID_CENTRE_POINTS));
    EXPECT_TRUE(bar->IsEnabled(ID_ZOOM_POINTS));
    EXPECT_TRUE(frame->pointLinesCheck->IsEnabled());
    // Saves of overlays that are not shown stay off.
    EXPECT_FALSE(bar->IsEnabled(ID_SAVE_AZEL));
}

TEST_F(MainFrameTest, CentreAndZoomPointList)
{
    LogCapture log;
    Command(ID_CENTRE_POINTS);  // nothing loaded: only the status is cleared
    EXPECT_DOUBLE_EQ(frame->viewLat, 0.0);
    LoadPointsAndWait(frame, kSample, false);
    ASSERT_TRUE(frame->pointsLoaded);
    const LatLonBox box = frame->points.GetBounds();
    Command(ID_CENTRE_POINTS);
    EXPECT_DOUBLE_EQ(frame->viewLat, (box.latMin + box.latMax) / 2);
    EXPECT_DOUBLE_EQ(frame->viewLon, (box.lonMin + box.lonMax) / 2);
    EXPECT_DOUBLE_EQ(frame->plotData.centreLat, frame->viewLat);
    EXPECT_EQ(frame->viewZoom, 0);
    Command(ID_ZOOM_POINTS);
    EXPECT_EQ(frame->viewZoom,
              frame->map->ZoomForExtent(box.latMax, box.latMin, box.lonMin, box.lonMax));
    EXPECT_GT(frame->viewZoom, 0);
    EXPECT_EQ(frame->plotData.zoom, frame->viewZoom);
}

TEST_F(MainFrameTest, ClearPointListEmptiesTheMapAndTicksBothSwitches)
{
    LogCapture log;
    LoadPointsAndWait(frame, kSample, false);
    ASSERT_TRUE(frame->pointsLoaded);
    ASSERT_FALSE(frame->map->pointLines.empty());
    frame->pointLinesCheck->SetValue(false);
    frame->pointLabelsCheck->SetValue(false);
    frame->TransferDataFromWindow();
    Command(ID_CLEAR_POINTS);
    EXPECT_TRUE(frame->points.empty());
    EXPECT_FALSE(frame->pointsLoaded);
    EXPECT_TRUE(frame->map->pointLines.empty());
    EXPECT_TRUE(frame->map->pointLabels.empty());
    EXPECT_TRUE(frame->map->pointFileName.empty());
    EXPECT_TRUE(frame->pointLinesCheck->GetValue());
    EXPECT_TRUE(frame->pointLabelsCheck->GetValue());
    EXPECT_TRUE(frame->plotData.showPointLines);
    EXPECT_TRUE(frame->plotData.showPointLabels);
    // Saving an empty list shows no dialog and changes nothing.
    Command(ID_SAVE_POINTS);
    EXPECT_TRUE(frame->points.empty());
}

TEST_F(MainFrameTest, AFailedLoadKeepsTheListAndTheMapInStep)
{
    LogCapture log;
    LoadPointsAndWait(frame, kSample, false);
    ASSERT_TRUE(frame->pointsLoaded);
    const size_t records = frame->points.size();
    const size_t lines = frame->map->pointLines.size();
    const size_t labels = frame->map->pointLabels.size();
    ASSERT_GT(lines, 0u);
    EXPECT_EQ(frame->map->pointFileName, "sample.plotbook");
    EXPECT_TRUE(log.Has(wxLOG_Status, "Done."));

    for (bool append : {true, false}) {
        log.Clear();
        LoadPointsAndWait(frame, kBad, append);
        EXPECT_TRUE(log.Contains(wxLOG_Error, "Latitude or Longitude value out of range")) << log.Dump();
        EXPECT_TRUE(log.Has(wxLOG_Status, "Error - point list not changed.")) << log.Dump();
        EXPECT_TRUE(frame->pointsLoaded);
        EXPECT_EQ(frame->points.size(), records);
        EXPECT_EQ(frame->points.fileName, kSample);
        EXPECT_EQ(frame->map->pointLines.size(), lines);
        EXPECT_EQ(frame->map->pointLabels.size(), labels);
        EXPECT_EQ(frame->map->pointFileName, "sample.plotbook");
    }

    // A list that starts empty stays empty, and so does the map.
    frame->points.Clear();
    frame->pointsLoaded = false;
    frame->map->SetPointList(frame->points);
    log.Clear();
    LoadPointsAndWait(frame, kBad, false);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Error - point list cleared.")) << log.Dump();
    EXPECT_FALSE(frame->pointsLoaded);
    EXPECT_TRUE(frame->points.empty());
    EXPECT_TRUE(frame->map->pointLines.empty());
    EXPECT_TRUE(frame->map->pointFileName.empty());

    // Appending a good file to a good list adds to it.
    LoadPointsAndWait(frame, kSample, false);
    LoadPointsAndWait(frame, kSample, true);
    EXPECT_GT(frame->points.size(), records);
}

TEST_F(MainFrameTest, APointLoadInFlightChangesNothingUntilDoneAndCanBeCancelled)
{
    LogCapture log;
    const wxString csv = PBF_TEST_DATA_DIR "/app/sample.csv";
    LoadPointsAndWait(frame, kSample, false);
    const size_t records = frame->points.size();
    const size_t lines = frame->map->pointLines.size();

    // Until the load is done the list and the map are the ones before.
    frame->DoLoadPoints(csv, false);
    EXPECT_TRUE(frame->pointLoadBusy);
    EXPECT_EQ(frame->points.fileName, kSample);
    EXPECT_EQ(frame->points.size(), records);
    EXPECT_EQ(frame->map->pointLines.size(), lines);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Loading plotbook file..."));

    // Escape cancels it: nothing changes, then or later.
    log.Clear();
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    frame->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(frame->pointLoadBusy);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Cancelled - point list not changed.")) << log.Dump();
    EXPECT_TRUE(WaitForPointReaders());
    EXPECT_EQ(frame->points.fileName, kSample);
    EXPECT_EQ(frame->map->pointFileName, "sample.plotbook");
    EXPECT_EQ(frame->map->pointLines.size(), lines);

    // A second load cancels the first: the second one's list is shown.
    frame->DoLoadPoints(kBad, false);
    LoadPointsAndWait(frame, csv, false);
    EXPECT_EQ(frame->points.fileName, csv);
    EXPECT_EQ(frame->map->pointFileName, "sample.csv");
    EXPECT_FALSE(log.Has(wxLOG_Status, "Error - point list not changed.")) << log.Dump();
    EXPECT_TRUE(WaitForPointReaders());
    EXPECT_EQ(frame->points.fileName, csv);

    // "Clear Point List" during a load: cleared, and the load never lands.
    frame->DoLoadPoints(kSample, false);
    Command(ID_CLEAR_POINTS);
    EXPECT_FALSE(frame->pointLoadBusy);
    EXPECT_TRUE(WaitForPointReaders());
    EXPECT_TRUE(frame->points.empty());
    EXPECT_TRUE(frame->map->pointLines.empty());
}

TEST_F(MainFrameTest, AStartUpPointListIsCentredOnceLoaded)
{
    LogCapture log;
    frame->OpenFileByKind(kSample, FileKind::PointList, true);
    EXPECT_TRUE(PumpUntil([this] { return !frame->pointLoadBusy; }));
    ASSERT_TRUE(frame->pointsLoaded);
    const LatLonBox box = frame->points.GetBounds();
    const double lat = (box.latMin + box.latMax) / 2, lon = (box.lonMin + box.lonMax) / 2;
    // The centre command is queued.
    EXPECT_TRUE(PumpUntil([&] { return frame->viewLat == lat && frame->viewLon == lon; }))
        << frame->viewLat << ", " << frame->viewLon << " for " << lat << ", " << lon;
}

TEST_F(MainFrameTest, RecentFilesReopenAndForgetMissingOnes)
{
    LogCapture log;
    const wxString gone = wxString(g_home->dir) + "/gone.plotbook";
    wxCopyFile(kSample, gone);
    frame->fileHistory->AddFileToHistory(gone);
    frame->fileHistory->AddFileToHistory(kSample);
    ASSERT_EQ(frame->fileHistory->GetCount(), 2u);
    // Entry 1 (the older one) no longer exists.
    wxRemoveFile(gone);
    Command(wxID_FILE2);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - File not found:\n" + gone)) << log.Dump();
    ASSERT_EQ(frame->fileHistory->GetCount(), 1u);
    // An index past the end does nothing.
    Command(wxID_FILE5);
    EXPECT_EQ(frame->fileHistory->GetCount(), 1u);
    // Entry 0 opens as a point list (nothing loaded: no question).
    Command(wxID_FILE1);
    PumpUntil([this] { return !frame->pointLoadBusy; });
    EXPECT_TRUE(frame->pointsLoaded);
    EXPECT_EQ(frame->lastPath, wxFileName(kSample).GetPath());
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), kSample);
    Command(ID_CLEAR_HISTORY);
    EXPECT_EQ(frame->fileHistory->GetCount(), 0u);
    Command(ID_CLEAR_HISTORY);  // empty: nothing happens
    EXPECT_EQ(frame->fileHistory->GetCount(), 0u);
}

TEST_F(MainFrameTest, AnEmptyRecentFilesSubmenuIsDisabled)
{
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* fileMenu = bar->GetMenu(bar->FindMenu("File"));
    ASSERT_NE(fileMenu, nullptr);
    wxMenuItem* recent = fileMenu->FindItem(frame->recentFilesItemId);
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->GetSubMenu(), nullptr);
    // As when the user opens the menu.
    auto opened = [&] {
        fileMenu->UpdateUI(frame);
        return recent->IsEnabled();
    };
    while (frame->fileHistory->GetCount() > 0) frame->fileHistory->RemoveFileFromHistory(0);
    EXPECT_FALSE(opened());
    LoadPointsAndWait(frame, kSample, false);
    EXPECT_EQ(frame->fileHistory->GetCount(), 1u);
    EXPECT_TRUE(opened());
    EXPECT_EQ(recent->GetSubMenu()->GetMenuItemCount(), 1u);
    Command(ID_CLEAR_HISTORY);
    EXPECT_FALSE(opened());
}

// ---- Help ----

TEST_F(MainFrameTest, F1OpensTheContextTopicAndCtrlF1ViewHelp)
{
    ASSERT_TRUE(wxGetApp().helpBookFound);
    LogCapture log;
    // F1 in the main window with no dialog: the contents (start page).
    EXPECT_FALSE(Key(frame, WXK_F1));
    PumpUntil([&] { return wxGetApp().helpController->GetFrame() != nullptr && HelpPage() == "index.html"; });
    ASSERT_NE(wxGetApp().helpController->GetFrame(), nullptr);
    EXPECT_EQ(HelpPage(), "index.html");
    // Ctrl+F1, shown beside "View Help", is taken by the hook (the toolkit
    // binds the key itself, so the accelerator would never see it) and
    // opens topic 1.
    std::unique_ptr<wxAcceleratorEntry> accel(frame->GetMenuBar()->FindItem(wxID_HELP)->GetAccel());
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->GetKeyCode(), WXK_F1);
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    EXPECT_FALSE(Key(frame, WXK_F1, wxMOD_CONTROL));
    PumpUntil([&] { return HelpPage() == "using.html"; });
    EXPECT_EQ(HelpPage(), "using.html");
    Command(wxID_HELP_CONTEXT);
    PumpUntil([&] { return HelpPage() == "index.html"; });
    // ... as does the menu command.
    Command(wxID_HELP);
    PumpUntil([&] { return HelpPage() == "using.html"; });
    EXPECT_EQ(HelpPage(), "using.html");
    // F1 with Shift is neither.
    EXPECT_TRUE(Key(frame, WXK_F1, wxMOD_SHIFT));
    Command(ID_LICENCE_HELP);
    PumpUntil([&] { return HelpPage() == "licence.html"; });
    EXPECT_EQ(HelpPage(), "licence.html");
    // Other keys go on.
    EXPECT_TRUE(Key(frame, WXK_F2));
    EXPECT_TRUE(log.Records().empty() || !log.Contains(wxLOG_Error, "Help")) << log.Dump();
}

TEST_F(MainFrameTest, EscapeClosesTheHelpWindow)
{
    ASSERT_TRUE(wxGetApp().helpBookFound);
    Command(wxID_HELP);
    ASSERT_TRUE(PumpUntil([&] { return wxGetApp().helpController->GetFrame() != nullptr; }));
    wxHtmlHelpFrame* help = wxGetApp().helpController->GetFrame();
    // Other keys are the window's own.
    EXPECT_TRUE(Key(help, 'a'));
    EXPECT_TRUE(Key(help, WXK_ESCAPE, wxMOD_SHIFT));
    EXPECT_EQ(wxGetApp().helpController->GetFrame(), help);
    Key(help, WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return wxGetApp().helpController->GetFrame() == nullptr; }));
    // It opens again afterwards.
    Command(wxID_HELP);
    EXPECT_TRUE(PumpUntil([&] { return wxGetApp().helpController->GetFrame() != nullptr; }));
}

TEST_F(MainFrameTest, HelpTopicsOfDialogsAndChoosers)
{
    ASSERT_TRUE(wxGetApp().helpBookFound);
    LogCapture log;
    const struct {
        int dialogTopic, kind;
        const char* page;
    } cases[] = {
        {5, 0, "mapsettings.html"}, {9, 0, "azel.html"},     {10, 0, "circle.html"},
        {10, 1, "majorcities.html"}, {10, 2, "locationfile.html"}, {13, 2, "locationfile.html"},
        {12, 2, "satselect.html"},  {14, 0, "mapquest.html"},
    };
    for (const auto& c : cases) {
        frame->helpTopic = c.dialogTopic;
        Command(wxID_HELP_CONTEXT, c.kind);
        PumpUntil([&] { return HelpPage() == wxString(c.page); });
        EXPECT_EQ(HelpPage(), wxString(c.page)) << c.dialogTopic << "/" << c.kind;
    }
    frame->helpTopic = 17;
    Command(wxID_HELP_CONTEXT);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Unknown Help Topic 17.")) << log.Dump();
    frame->helpTopic = 0;
}

TEST_F(MainFrameTest, F1InTheLocationDialogAndItsChooser)
{
    ASSERT_TRUE(wxGetApp().helpBookFound);
    LogCapture log;
    auto* dlg = new LocationDlg(frame, "Set View Location");
    dlg->Show();
    frame->helpTopic = HELP_LOCATION;
    // F1 in the dialog: queued to the frame, which opens the dialog's topic.
    EXPECT_FALSE(Key(dlg, WXK_F1));
    PumpUntil([&] { return HelpPage() == "location.html"; });
    EXPECT_EQ(HelpPage(), "location.html");
    // Escape is the dialog's own: it still cancels.
    Key(dlg, WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !dlg->IsShown(); }));
    // F1 in its major-city chooser arrives as the dialog's help command
    // with the chooser's kind of list.
    dlg->pickMode = 1;
    wxQueueEvent(dlg, new wxCommandEvent(wxEVT_MENU, wxID_HELP_CONTEXT));
    PumpUntil([&] { return HelpPage() == "majorcities.html"; });
    EXPECT_EQ(HelpPage(), "majorcities.html");
    dlg->pickMode = 2;
    wxQueueEvent(dlg, new wxCommandEvent(wxEVT_MENU, wxID_HELP_CONTEXT));
    PumpUntil([&] { return HelpPage() == "locationfile.html"; });
    EXPECT_EQ(HelpPage(), "locationfile.html");
    // Ctrl+F1 in a dialog asks for "View Help".
    EXPECT_FALSE(Key(dlg, WXK_F1, wxMOD_CONTROL));
    PumpUntil([&] { return HelpPage() == "using.html"; });
    EXPECT_EQ(HelpPage(), "using.html");
    const wxWeakRef<wxDialog> going(dlg);
    dlg->Destroy();
    frame->helpTopic = 0;
    EXPECT_TRUE(PumpUntil([&] { return !going; }));
}

// ---- Settings across a restart ----

TEST_F(MainFrameTest, ARestartReadsBackTheSavedSettings)
{
    LogCapture log;
    const wxString folder = wxString(g_home->dir) + "/lists";
    wxFileName::Mkdir(folder);
    frame->pointPath = folder;
    frame->mapQuestType = 2;
    frame->plotData.colourGrid = wxColour(12, 34, 56);
    frame->plotData.colourTLE = wxColour(255, 0, 0);
    frame->plotData.widthCross = 4.0f;
    frame->plotData.gridStep = 30;
    frame->plotData.fileLegendPos = FILE_LEGEND_TOP;
    frame->plotData.labelFont =
        wxFont(wxFontInfo(15).Family(wxFONTFAMILY_MODERN).FaceName("DejaVu Sans Mono"));
    const wxString fontDesc = frame->plotData.labelFont.GetNativeFontInfoDesc();
    LoadPointsAndWait(frame, kSample, false);
    CloseAndWaitUntilGone();
    EXPECT_FALSE(log.Contains(wxLOG_Warning, "Unable to save")) << log.Dump();

    const wxString conf = AppConfigFilePath(wxGetApp().appName);
    ASSERT_TRUE(wxFileName::FileExists(conf));

    frame = new MainFrame();
    EXPECT_EQ(frame->pointPath, folder);
    EXPECT_EQ(frame->mapQuestType, 2);
    EXPECT_EQ(frame->plotData.colourGrid.GetRGB(), wxColour(12, 34, 56).GetRGB());
    EXPECT_EQ(frame->plotData.colourTLE.GetRGB(), wxColour(255, 0, 0).GetRGB());
    EXPECT_EQ(frame->plotData.widthCross, 4.0f);
    EXPECT_EQ(frame->plotData.gridStep, 30);
    EXPECT_EQ(frame->plotData.fileLegendPos, FILE_LEGEND_TOP);
    EXPECT_EQ(frame->plotData.labelFont.GetNativeFontInfoDesc(), fontDesc);
    ASSERT_GE(frame->fileHistory->GetCount(), 1u);
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), kSample);
}

TEST_F(MainFrameTest, AFailedSaveIsReported)
{
    LogCapture log;
    // A folder where the configuration file should be: it cannot be written.
    const wxString conf = AppConfigFilePath(wxGetApp().appName);
    wxRemoveFile(conf);
    ASSERT_TRUE(wxFileName::Mkdir(conf, 0777, wxPATH_MKDIR_FULL));
    frame->SaveSettings();
    EXPECT_EQ(frame->lastSaveError, "Unable to save preferences. (E4)");
    wxFileName::Rmdir(conf);
}

// ---- Settings of an older version ----

TEST_F(MainFrameTest, OlderSettingsAreTakenOverOnceWhenThereIsNoConfigurationFile)
{
    LogCapture log;
    Destroy();
    MainApp& app = wxGetApp();
    const wxString xdg = wxString(g_home->dir) + "/xdg";
    setenv("XDG_CONFIG_HOME", xdg.utf8_str(), 1);
    setenv("XDG_CONFIG_DIRS", (xdg + "-sys").utf8_str(), 1);
    const wxString olderFile = RegConfig::UserFilePath(app.appName, app.vendorName);
    auto writeOlder = [&](const wxString& text) {
        wxFileName::Mkdir(wxFileName(olderFile).GetPath(), 0777, wxPATH_MKDIR_FULL);
        wxFFile f(olderFile, "w");
        ASSERT_TRUE(f.IsOpened());
        f.Write(text);
    };
    const wxString first = wxString(g_home->dir) + "/older-lists";
    const wxString second = wxString(g_home->dir) + "/other-lists";
    wxFileName::Mkdir(first);
    wxFileName::Mkdir(second);
    writeOlder("[INIT]\nPointPath=" + first + "\nFONTLABELS=DejaVu Sans Bold 12\n");
    const wxString conf = AppConfigFilePath(app.appName);
    wxRemoveFile(conf);

    frame = new MainFrame();
    EXPECT_EQ(frame->pointPath, first);
    EXPECT_NE(frame->satPath, first);  // only what the older settings had
    EXPECT_EQ(frame->plotData.labelFont.GetNativeFontInfoDesc(), "DejaVu Sans Bold 12");
    EXPECT_TRUE(wxFileName::FileExists(conf));
    Destroy();

    // With the file made, later starts read it and not the older settings.
    writeOlder("[INIT]\nPointPath=" + second + "\n");
    frame = new MainFrame();
    EXPECT_EQ(frame->pointPath, first);
    Destroy();

    // A configuration file that exists but is empty: no take-over either.
    {
        wxFFile f(conf, "w");
        ASSERT_TRUE(f.IsOpened());
    }
    frame = new MainFrame();
    EXPECT_NE(frame->pointPath, second);
    EXPECT_NE(frame->pointPath, first);
    EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 0u) << log.Dump();

    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    wxRemoveFile(olderFile);
}

// ---- Map image commands ----

const wxString kImages = PBF_TEST_DATA_DIR "/images/";

wxString LastStatus(const LogCapture& log)
{
    const std::vector<wxString> texts = log.Texts(wxLOG_Status);
    return texts.empty() ? wxString("(none)") : texts.back();
}

TEST_F(MainFrameTest, SaveImageProposesTheGridOrPointListName)
{
    EXPECT_EQ(frame->ImageNameProposal(), "");
    LoadPointsAndWait(frame, kSample, false);
    EXPECT_EQ(frame->ImageNameProposal(), "sample");
    frame->points.fileName = "/data/route.plotbook.txt";
    EXPECT_EQ(frame->ImageNameProposal(), "route");
    frame->grid.fileName = "/data/rain.warray";
    frame->gridLoaded = true;
    EXPECT_EQ(frame->ImageNameProposal(), "rain");
    frame->gridLoaded = false;
    frame->grid.fileName.clear();
}

TEST_F(MainFrameTest, SaveImageReportsWhatReallyHappened)
{
    const wxString dir = wxString(g_home->dir) + "/images";
    wxFileName::Mkdir(dir);
    ASSERT_TRUE(PumpUntil([&] { return !frame->map->presentedFrame().empty(); }));
    for (const char* name : {"view.png", "view.jpg", "view.bmp", "view.tga", "VIEW.PNG"}) {
        LogCapture log;
        const wxString path = dir + "/" + name;
        EXPECT_TRUE(frame->DoSaveImage(path)) << name << log.Dump();
        EXPECT_EQ(LastStatus(log), "Image saved.") << name;
        wxImage back;
        {
            wxLogNull quiet;
            ASSERT_TRUE(back.LoadFile(path)) << name;
        }
        EXPECT_EQ(back.GetWidth(), frame->map->GetClientSize().x) << name;
    }
    const struct {
        const char* name;
        const char* why;
    } failures[] = {
        {"view.gif", "must end in .png, .jpg, .bmp or .tga"},
        {"view", "must end in .png, .jpg, .bmp or .tga"},
        {"missing/view.png", "missing/view.png"},
    };
    for (const auto& f : failures) {
        LogCapture log;
        const wxString path = dir + "/" + f.name;
        EXPECT_FALSE(frame->DoSaveImage(path)) << f.name;
        EXPECT_EQ(LastStatus(log), "") << f.name;  // "Saving Image..." does not stay
        EXPECT_FALSE(log.Has(wxLOG_Status, "Image saved.")) << f.name;
        EXPECT_TRUE(log.Contains(wxLOG_Error, f.why)) << f.name << log.Dump();
        EXPECT_FALSE(wxFileName::FileExists(path)) << f.name;
    }
}

TEST_F(MainFrameTest, ABrokenAlternateMapKeepsTheCurrentOne)
{
    LogCapture log;
    ASSERT_TRUE(LoadAltMapAndWait(frame, kImages + "world.png"));
    EXPECT_TRUE(frame->altMapLoaded);
    EXPECT_EQ(frame->map->mapFileName, "world.png");
    EXPECT_EQ(LastStatus(log), "Done.");
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_DEFAULT_MAP));

    // Nothing is said until the read has ended.
    {
        log.Clear();
        MapImageReadGate gate(frame);
        frame->DoLoadAltMap(kImages + "truncated.jpg");
        ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
        Settle();
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        EXPECT_EQ(LastStatus(log), "Loading map file...");
        EXPECT_EQ(frame->map->mapFileName, "world.png");
        gate.Open();
        ASSERT_TRUE(PumpUntil([&] { return !frame->altMapReadBusy; }));
        frame->beforeMapImageRead = nullptr;
    }
    EXPECT_EQ(frame->map->mapFileName, "world.png");
    EXPECT_EQ(LastStatus(log), "");
    ASSERT_EQ(log.Texts(wxLOG_Error).size(), 1u) << log.Dump();
    EXPECT_NE(log.Texts(wxLOG_Error)[0].Find("truncated.jpg: the JPEG data is cut short"), wxNOT_FOUND)
        << log.Dump();

    for (const char* broken : {"truncated.jpg", "not-an-image.png", "empty.jpg", "no-such-file.png"}) {
        log.Clear();
        EXPECT_FALSE(LoadAltMapAndWait(frame, kImages + broken)) << broken;
        EXPECT_EQ(frame->map->mapFileName, "world.png") << broken;
        EXPECT_TRUE(frame->altMapLoaded) << broken;
        EXPECT_EQ(LastStatus(log), "") << broken;
        // The message names the file, the reason and the map kept.
        const std::vector<wxString> errors = log.Texts(wxLOG_Error);
        ASSERT_EQ(errors.size(), 1u) << broken << log.Dump();
        EXPECT_NE(errors[0].Find(broken), wxNOT_FOUND) << errors[0];
        EXPECT_NE(errors[0].Find("Keeping the current map (world.png)"), wxNOT_FOUND) << errors[0];
    }
}

TEST_F(MainFrameTest, ReloadDefaultMapAndItsFailure)
{
    MainApp& app = wxGetApp();
    const wxString programDir = app.dataDir;
    const wxString dir = wxString(g_home->dir) + "/program";
    wxFileName::Mkdir(dir);
    ASSERT_TRUE(wxCopyFile(kImages + "world.jpg", dir + "/BigBlueMarble.jpg"));
    app.dataDir = dir;

    LogCapture log;
    ASSERT_TRUE(LoadAltMapAndWait(frame, kImages + "world.tga"));
    Command(ID_DEFAULT_MAP);
    EXPECT_FALSE(frame->altMapLoaded);
    EXPECT_EQ(frame->map->mapFileName, "BigBlueMarble.jpg");
    EXPECT_EQ(LastStatus(log), "Done.");
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_DEFAULT_MAP));

    // Without the default image: the built-in one, said on the status line
    // and in a notification (or the status line, without a notification
    // service).
    ASSERT_TRUE(LoadAltMapAndWait(frame, kImages + "world.tga"));
    wxRemoveFile(dir + "/BigBlueMarble.jpg");
    log.Clear();
    Command(ID_DEFAULT_MAP);
    EXPECT_FALSE(frame->altMapLoaded);
    EXPECT_EQ(frame->map->mapFileName, "defaultmap");
    EXPECT_TRUE(log.Has(wxLOG_Status, "Failed to load big blue marble!")) << log.Dump();
    EXPECT_TRUE(frame->notifierShown || log.Has(wxLOG_Status, "Failed to load big blue marble map!"))
        << log.Dump();
    app.dataDir = programDir;
}

// A plain 64 x 32 PNG of colour 0xRRGGBB in the test's HOME.
wxString PlainImage(const char* name, uint32_t rgb)
{
    const wxString path = wxString(g_home->dir) + "/" + name;
    wxImage image(64, 32);
    image.SetRGB(wxRect(0, 0, 64, 32), (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    return path;
}

// The map's frame once a repaint asked for now has been shown.
gfx::FrameView RepaintedFrame(MainFrame* frame)
{
    const uint64_t presented = frame->map->d3dDevice->presentCount();
    frame->map->Refresh();
    EXPECT_TRUE(PumpUntil([&] { return frame->map->d3dDevice->presentCount() > presented; }));
    return frame->map->presentedFrame();
}

// The share of a frame's pixels (every fourth each way) of colour 0xRRGGBB.
double ShareOf(const gfx::FrameView& f, uint32_t rgb)
{
    size_t all = 0, same = 0;
    for (int y = 0; y < f.height; y += 4)
        for (int x = 0; x < f.width; x += 4, ++all)
            if ((f.pixel(x, y) & 0xFFFFFFu) == rgb) ++same;
    return all ? static_cast<double>(same) / static_cast<double>(all) : 0.0;
}

constexpr uint32_t kOldColour = 0x2A9D4C, kNewColour = 0xC8327A;

// An alternate map is read on a thread: the command returns at once,
// without a busy cursor, and the map had stays, and is drawn, until the
// image read is ready.
TEST_F(MainFrameTest, AnAlternateMapIsReadOffTheUiThread)
{
    const wxString oldMap = PlainImage("old.png", kOldColour), newMap = PlainImage("new.png", kNewColour);
    ASSERT_TRUE(LoadAltMapAndWait(frame, oldMap));

    LogCapture log;
    MapImageReadGate gate(frame);
    frame->DoLoadAltMap(newMap);
    EXPECT_TRUE(frame->altMapReadBusy);
    EXPECT_EQ(LastStatus(log), "Loading map file...");
    EXPECT_FALSE(wxIsBusy());
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
    {
        const gfx::FrameView f = RepaintedFrame(frame);
        EXPECT_GT(ShareOf(f, kOldColour), 0.2);
        EXPECT_LT(ShareOf(f, kNewColour), 0.01);
    }
    EXPECT_EQ(frame->map->mapFileName, "old.png");
    EXPECT_TRUE(frame->altMapReadBusy);
    EXPECT_FALSE(wxIsBusy());

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !frame->altMapReadBusy; }));
    EXPECT_EQ(frame->map->mapFileName, "new.png");
    EXPECT_TRUE(frame->altMapLoaded);
    EXPECT_EQ(LastStatus(log), "Done.");
    {
        const gfx::FrameView f = RepaintedFrame(frame);
        EXPECT_GT(ShareOf(f, kNewColour), 0.2);
        EXPECT_LT(ShareOf(f, kOldColour), 0.01);
    }
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

// A newer world image -- another alternate map, "Reload Default Map", the
// start-up's -- cancels an alternate map's read: its image is never shown,
// whether its read ends after the newer one's or had ended, its result
// queued, before the newer choice.
TEST_F(MainFrameTest, ANewerWorldImageWinsOverAnAlternateMapRead)
{
    MainApp& app = wxGetApp();
    struct Restore {
        wxString& dir;
        const wxString was;
        ~Restore() { dir = was; }
    } restore{app.dataDir, app.dataDir};
    const wxString dir = wxString(g_home->dir) + "/program";
    wxFileName::Mkdir(dir);
    ASSERT_TRUE(wxCopyFile(kImages + "world.jpg", dir + "/BigBlueMarble.jpg"));
    app.dataDir = dir;
    const wxString older = PlainImage("older.png", kOldColour), newer = PlainImage("newer.png", kNewColour);
    auto readersEnded = [&] { return frame->MapImageReaderIdle(); };

    struct Case {
        const char* what;
        std::function<void()> choose;
        const char* shown;  // the world image then
        size_t dones;       // "Done." on the status line
        bool readHere;      // on the UI thread, at once; else on the reader, after the older read
    };
    const Case cases[] = {
        {"another alternate map", [&] { frame->DoLoadAltMap(newer); }, "newer.png", 1, false},
        {"Reload Default Map", [&] { Command(ID_DEFAULT_MAP); }, "BigBlueMarble.jpg", 1, true},
        {"the start-up's read", [&] { frame->StartDefaultMapRead(); }, "BigBlueMarble.jpg", 0, false},
    };
    for (const Case& c : cases) {
        for (const bool olderEndsLast : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (olderEndsLast ? ", the older read ending last" : ", the older read handed over"));
            LogCapture log;
            if (olderEndsLast) {
                const wxString before = frame->map->mapFileName;
                MapImageReadGate gate(frame);
                frame->DoLoadAltMap(older);
                ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
                frame->beforeMapImageRead = nullptr;
                c.choose();
                if (c.readHere) {
                    ASSERT_TRUE(PumpUntil([&] { return !frame->altMapReadBusy && !frame->mapImageReadBusy; }));
                    EXPECT_EQ(frame->map->mapFileName.ToStdString(), c.shown);
                } else {
                    // One reader: the newer choice waits for the older read.
                    Settle();
                    EXPECT_EQ(frame->map->mapFileName, before);
                }
                gate.Open();
            } else {
                frame->DoLoadAltMap(older);
                // No event is handled meanwhile: its result waits in the queue.
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
                while (!readersEnded() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ASSERT_TRUE(readersEnded());
                c.choose();
            }
            ASSERT_TRUE(
                PumpUntil([&] { return !frame->altMapReadBusy && !frame->mapImageReadBusy && readersEnded(); }));
            Settle();
            EXPECT_EQ(frame->map->mapFileName.ToStdString(), c.shown);
            EXPECT_EQ(frame->altMapLoaded, c.shown == std::string("newer.png"));
            const std::vector<wxString> statuses = log.Texts(wxLOG_Status);
            EXPECT_EQ(static_cast<size_t>(std::count(statuses.begin(), statuses.end(), "Done.")), c.dones)
                << log.Dump();
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
            EXPECT_LT(ShareOf(RepaintedFrame(frame), kOldColour), 0.01);
        }
    }
}

// Quick choices of world images while one is read: they wait for it
// rather than start readers of their own, and of those waiting only the
// newest is read and shown.
TEST_F(MainFrameTest, QuickAlternateMapChoicesShareOneReader)
{
    std::vector<wxString> maps;
    for (int i = 0; i < 10; ++i)
        maps.push_back(PlainImage(wxString::Format("choice%d.png", i).c_str(), i == 9 ? kNewColour : kOldColour));
    struct Reads {
        std::mutex mutex;
        std::vector<std::string> paths;
    };
    auto reads = std::make_shared<Reads>();
    HoldGate gate;
    frame->beforeMapImageRead = [reads, hook = gate.Hook()](const wxString& path) {
        {
            std::lock_guard lock(reads->mutex);
            reads->paths.push_back(wxFileName(path).GetFullName().ToStdString());
        }
        hook();
    };
    LogCapture log;
    frame->DoLoadAltMap(maps[0]);
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
    // A thread started is there once its start has returned.
    const size_t threads = ThreadCount() - BackgroundThread::ThreadsKept();
    for (size_t i = 1; i < maps.size(); ++i) {
        frame->DoLoadAltMap(maps[i]);
        PumpOnce();
    }
    // One more at most, of the toolkit's or the heap trimmer's, not nine.
    EXPECT_LE(ThreadCount() - BackgroundThread::ThreadsKept(), threads + 1) << "a reader for each choice";
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !frame->altMapReadBusy; }));
    Settle();
    frame->beforeMapImageRead = nullptr;
    EXPECT_EQ(frame->map->mapFileName, "choice9.png");
    EXPECT_TRUE(frame->altMapLoaded);
    {
        std::lock_guard lock(reads->mutex);
        EXPECT_EQ(reads->paths, (std::vector<std::string>{"choice0.png", "choice9.png"}));
    }
    const std::vector<wxString> statuses = log.Texts(wxLOG_Status);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Done."), 1) << log.Dump();
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    EXPECT_GT(ShareOf(RepaintedFrame(frame), kNewColour), 0.2);
}

// Without a thread the file is read at once, as before there were readers.
TEST_F(MainFrameTest, AnAlternateMapWithoutAThread)
{
    LogCapture log;
    BackgroundThread::FailNextStartsForTesting(1);
    frame->DoLoadAltMap(kImages + "world.tga");
    EXPECT_FALSE(frame->altMapReadBusy);
    EXPECT_TRUE(frame->altMapLoaded);
    EXPECT_EQ(frame->map->mapFileName, "world.tga");
    EXPECT_EQ(LastStatus(log), "Done.");
}

// Closing the window during a read lets the reader go: it ends on its own,
// handing nothing to the window gone.
TEST_F(MainFrameTest, ClosingDuringAnAlternateMapRead)
{
    MapImageReadGate gate(frame);
    frame->DoLoadAltMap(kImages + "world.tga");
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
    CloseAndWaitUntilGone();
    gate.Open();
    EXPECT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
}

// ---- Overlays ----

// Runs a command whose dialog T is answered by answer() inside its modal loop.
template <class T>
void AnswerDialog(MainFrame* frame, std::function<void(T&)> answer)
{
    frame->CallAfter([answer] {
        T* dlg = dlgtest::FindModal<T>();
        ASSERT_NE(dlg, nullptr);
        answer(*dlg);
    });
}

TEST_F(MainFrameTest, AzElContoursAreAddedShownAndDeleted)
{
    LogCapture log;
    frame->showAzElContours = false;  // a new set turns its switches on
    frame->ApplyView();
    AnswerDialog<AzElDialog>(frame, [](AzElDialog& dlg) {
        dlg.satLonText->ChangeValue("156");
        wxCommandEvent both(wxEVT_RADIOBUTTON, ID_AZEL_BOTH);
        dlg.ProcessWindowEvent(both);
        dlg.stepText->ChangeValue("30");
        dlgtest::Click(&dlg, wxID_OK);
    });
    Command(ID_AZEL_CONTOURS);
    EXPECT_TRUE(frame->azElShown);
    EXPECT_TRUE(frame->plotData.showAzElContours);
    EXPECT_EQ(frame->azElType, AZEL_BOTH);
    EXPECT_EQ(frame->azElStep, 30);
    EXPECT_DOUBLE_EQ(frame->plotData.azElSatLon, 156.0);
    EXPECT_FALSE(frame->map->azElLines.empty());
    EXPECT_FALSE(frame->map->azElLabels.empty());
    EXPECT_EQ(frame->helpTopic, 0);
    // The same contours as the generator gives for these settings.
    Plotbook want;
    ASSERT_TRUE(MakeAzElContours(want, frame->CurrentAzElSettings()));
    size_t labelled = 0;
    for (const MapPoint& p : want)
        if (p.type == POINT_MARKED) ++labelled;
    EXPECT_GE(frame->map->azElLabels.size(), labelled);

    // A step of 0 is refused in the dialog; Cancel then leaves everything.
    const double lonBefore = frame->plotData.azElSatLon;
    AnswerDialog<AzElDialog>(frame, [&log](AzElDialog& dlg) {
        dlg.satLonText->ChangeValue("10");
        dlg.stepText->ChangeValue("0");
        dlgtest::Click(&dlg, wxID_OK);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_TRUE(log.Has(wxLOG_Error, "The contour step must be between 1 and 360 degrees."))
            << log.Dump();
        dlgtest::Click(&dlg, wxID_CANCEL);
    });
    Command(ID_AZEL_CONTOURS);
    EXPECT_DOUBLE_EQ(frame->plotData.azElSatLon, lonBefore);
    EXPECT_EQ(frame->azElStep, 30);

    frame->showAzElLabels = false;
    frame->ApplyView();
    Command(ID_DELETE_AZEL);
    EXPECT_FALSE(frame->azElShown);
    EXPECT_TRUE(frame->map->azElLines.empty());
    EXPECT_TRUE(frame->plotData.showAzElLabels);
}

TEST_F(MainFrameTest, DistanceCirclesAccumulateAndAreDeleted)
{
    frame->viewLat = 10.0;
    frame->viewLon = 20.0;
    AnswerDialog<CircleDialog>(frame, [](CircleDialog& dlg) {
        EXPECT_EQ(dlg.latText->GetValue(), "10");  // starts at the view centre
        dlg.latText->ChangeValue("-33.87");
        dlg.lonText->ChangeValue("151.21");
        dlg.distanceText->ChangeValue("500");
        dlg.labelText->ChangeValue("Sydney");
        dlgtest::Click(&dlg, wxID_OK);
    });
    Command(ID_ADD_CIRCLE);
    ASSERT_TRUE(frame->circlesShown);
    EXPECT_DOUBLE_EQ(frame->circleRadius, 500.0);
    const size_t one = frame->circles.size();
    EXPECT_GT(one, 360u);
    EXPECT_FALSE(frame->map->circleLines.empty());

    // The next one starts where the last was.
    AnswerDialog<CircleDialog>(frame, [](CircleDialog& dlg) {
        EXPECT_EQ(dlg.latText->GetValue(), "-33.87");
        EXPECT_EQ(dlg.distanceText->GetValue(), "500");
        dlg.distanceText->ChangeValue("1000");
        dlgtest::Click(&dlg, wxID_OK);
    });
    Command(ID_ADD_CIRCLE);
    EXPECT_GT(frame->circles.size(), one);

    Command(ID_DELETE_CIRCLES);
    EXPECT_FALSE(frame->circlesShown);
    EXPECT_TRUE(frame->circles.empty());
    EXPECT_TRUE(frame->map->circleLines.empty());
    // After the delete the view centre is offered again, with the last radius.
    AnswerDialog<CircleDialog>(frame, [](CircleDialog& dlg) {
        EXPECT_EQ(dlg.latText->GetValue(), "10");
        EXPECT_EQ(dlg.distanceText->GetValue(), "1000");
        dlgtest::Click(&dlg, wxID_CANCEL);
    });
    Command(ID_ADD_CIRCLE);
    EXPECT_FALSE(frame->circlesShown);
}

// ---- Grid data and the contour worker ----

const wxString kGrid = PBF_TEST_DATA_DIR "/warray/reference/smooth_square.warray";

// The contours of kGrid at its default levels, traced on this thread.
size_t ContoursTracedHere()
{
    MapArrayPlus same;
    if (!same.CreateFromFile(kGrid)) return 0;
    same.SetDefaultContours();
    if (!same.CalculateContours()) return 0;
    return same.contours.size();
}

// The modal dialog of type T shown now, if any.
template <class T>
T* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows) {
        T* d = dynamic_cast<T*>(w);
        if (d && d->IsModal()) return d;
    }
    return nullptr;
}

class GridFrameTest : public MainFrameTest {
protected:
    // An interactive load whose settings dialog is answered by answer(dlg)
    // (which must end it); returns once the file is read and the dialog
    // answered and closed.
    void LoadAnswering(const wxString& path, std::function<void(GridSettingsDlg&)> answer)
    {
        frame->DoLoadArray(path, true);
        EXPECT_TRUE(WaitForDialog(answer)) << "no grid settings dialog";
    }
    // The file is read on a reader thread; the dialog shows once it is.
    bool WaitForDialog(std::function<void(GridSettingsDlg&)> answer)
    {
        bool answered = false;
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            GridSettingsDlg* dlg = answered ? nullptr : ModalDialog<GridSettingsDlg>();
            if (!dlg) return;
            answered = true;
            answer(*dlg);
        });
        look.Start(10);
        const bool done = PumpUntil([&] { return answered || !frame->gridReadBusy; });
        look.Stop();
        return done && answered;
    }
    bool WaitForRead() { return PumpUntil([&] { return !frame->gridReadBusy; }); }
    // Every reader thread started has ended; what it handed over is handled.
    bool WaitForReaders()
    {
        const bool ended = PumpUntil([&] {
            for (const auto& r : frame->gridReaders)
                if (!r.finished->load()) return false;
            return true;
        });
        Settle();
        return ended;
    }
    static void Button(wxWindow* dlg, int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(dlg);
        dlg->ProcessWindowEvent(e);
    }
    bool WaitForResult() { return PumpUntil([&] { return !frame->workerPending && !frame->workerRunning; }); }
    // Texts logged at one level.
    static size_t Count(const LogCapture& log, wxLogLevel level) { return log.Texts(level).size(); }
};

TEST_F(GridFrameTest, AnInteractiveLoadTracesOnTheWorkerAndShowsTheGrid)
{
    LogCapture log;
    // Cancel in the settings dialog: the contours still go to the worker.
    LoadAnswering(kGrid, [](GridSettingsDlg& d) { Button(&d, wxID_CANCEL); });
    ASSERT_TRUE(frame->gridLoaded);
    EXPECT_TRUE(frame->workerRunning || frame->workerPending);
    EXPECT_EQ(frame->map->grid, nullptr) << "the map must not draw the grid the worker writes";
    ASSERT_TRUE(WaitForResult()) << log.Dump();
    EXPECT_EQ(frame->map->grid, &frame->grid);
    EXPECT_EQ(frame->map->gridFileName, "smooth_square.warray");
    EXPECT_GT(frame->grid.contours.size(), 100u);
    EXPECT_TRUE(frame->grid.contourLines);
    EXPECT_EQ(frame->progressDialog, nullptr);
    EXPECT_EQ(frame->worker, nullptr);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(log.Texts(wxLOG_Status).back(), "") << "the status line keeps " << log.Dump();
    // A clean run shows nothing.
    EXPECT_EQ(Count(log, wxLOG_Error) + Count(log, wxLOG_Message), 0u) << log.Dump();
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), kGrid);

    // The same lines as the tracing on this thread.
    const size_t tracedHere = ContoursTracedHere();
    ASSERT_GT(tracedHere, 0u);
    EXPECT_EQ(frame->grid.contours.size(), tracedHere);

    // Centre and zoom on the grid's box (12..2 N, 100..115 E).
    Command(ID_CENTRE_GRID);
    EXPECT_DOUBLE_EQ(frame->viewLat, 7.0);
    EXPECT_DOUBLE_EQ(frame->viewLon, 107.5);
    EXPECT_EQ(frame->viewZoom, 0);
    Command(ID_ZOOM_GRID);
    EXPECT_EQ(frame->viewZoom, frame->map->ZoomForExtent(12.0, 2.0, 100.0, 115.0));
    EXPECT_GT(frame->viewZoom, 2);
    EXPECT_EQ(frame->plotData.zoom, frame->viewZoom);

    // Enabled now, and cleared again by "Clear Map Grid Data".
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxMenuBar* bar = frame->GetMenuBar();
    for (int id : {ID_LOAD_ARRAY, ID_CLEAR_ARRAY, ID_CENTRE_GRID, ID_ZOOM_GRID, ID_GRID_SETTINGS})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    frame->gridDataCheck->SetValue(false);
    frame->TransferDataFromWindow();
    Command(ID_CLEAR_ARRAY);
    EXPECT_FALSE(frame->gridLoaded);
    EXPECT_EQ(frame->map->grid, nullptr);
    EXPECT_TRUE(frame->gridDataCheck->GetValue());
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(bar->IsEnabled(ID_CENTRE_GRID));
    const double lat = frame->viewLat;
    Command(ID_CENTRE_GRID);   // nothing loaded: nothing moves
    EXPECT_EQ(frame->viewLat, lat);
}

// Cancel pressed in the progress dialog while the worker traces its first
// level: one information message, the grid without contours, no busy
// cursor, and the result message handled once however often it comes.
TEST_F(GridFrameTest, CancelInTheFirstLevelShowsOneMessage)
{
    LogCapture log;
    // Held here, the worker waits at its first cancel test.
    frame->contourExchange->abortGate.lock();
    LoadAnswering(kGrid, [](GridSettingsDlg& d) { Button(&d, wxID_CANCEL); });
    ASSERT_TRUE(frame->workerRunning);
    ASSERT_NE(frame->progressDialog, nullptr);
    // A run that has reported its end (100 %) before its completion event
    // is handled: the progress tick must not put the dialog into a modal
    // loop of its own, which the completion would then close under it.
    {
        bool wentModal = false;
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (frame->progressDialog && frame->progressDialog->IsModal()) {
                wentModal = true;
                frame->progressDialog->EndModal(wxID_OK);
            }
        });
        guard.Start(50);
        // Once the worker has made its first report and waits.
        ASSERT_TRUE(PumpUntil([&] {
            wxString status;
            int percent = 0;
            frame->contourExchange->Progress(status, percent);
            return !status.empty();
        }));
        const std::uint64_t run = frame->contourExchange->CurrentRun();
        frame->contourExchange->SetStatus(run, "Contour 1 of 10...", 100);
        // A few progress ticks (counted before the frame's own handler).
        int ticks = 0;
        const auto tick = [&](wxTimerEvent& e) {
            ++ticks;
            e.Skip();
        };
        frame->Bind(wxEVT_TIMER, tick, ID_PROGRESS_TIMER);
        EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
        frame->Unbind(wxEVT_TIMER, tick, ID_PROGRESS_TIMER);
        guard.Stop();
        EXPECT_FALSE(wentModal);
        frame->contourExchange->SetStatus(run, "Contour 1 of 10...", 1);
    }
    wxWindow* cancel = frame->progressDialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    Button(cancel, wxID_CANCEL);
    // The next progress tick passes the request on.
    EXPECT_TRUE(PumpUntil([&] { return frame->contourExchange->AbortAsked(); }));
    frame->contourExchange->abortGate.unlock();
    ASSERT_TRUE(WaitForResult()) << log.Dump();
    EXPECT_EQ(log.Texts(wxLOG_Message), std::vector<wxString>{"Contour calculations cancelled by user!"})
        << log.Dump();
    EXPECT_EQ(Count(log, wxLOG_Error), 0u) << log.Dump();
    EXPECT_TRUE(frame->grid.contours.empty());
    EXPECT_FALSE(frame->grid.contourLines);
    EXPECT_EQ(frame->map->grid, &frame->grid);
    EXPECT_FALSE(wxIsBusy());
    // A second result message changes nothing and shows nothing.
    Command(ID_WORKER_MESSAGE);
    Settle();
    EXPECT_EQ(Count(log, wxLOG_Message), 1u) << log.Dump();
}

// Lines logged on the worker come back as errors, without an empty error
// for the empty outcome of a run that was not cancelled.
TEST_F(GridFrameTest, LinesLoggedOnTheWorkerAreShownAsErrors)
{
    LogCapture log;
    ASSERT_TRUE(LoadGridAsAtStartUp(kGrid));
    ASSERT_TRUE(frame->gridLoaded);
    frame->grid.contourStep = 1e-6;   // far too many levels: refused on the worker
    frame->StartWorker();
    ASSERT_TRUE(frame->workerRunning);
    ASSERT_TRUE(WaitForResult()) << log.Dump();
    const auto errors = log.Texts(wxLOG_Error);
    ASSERT_EQ(errors.size(), 1u) << log.Dump();
    EXPECT_TRUE(errors[0].StartsWith("Error - A contour step of ")) << errors[0];
    EXPECT_EQ(Count(log, wxLOG_Message), 0u) << log.Dump();
    EXPECT_TRUE(frame->grid.contours.empty());
    EXPECT_FALSE(wxIsBusy());
}

// Answers every modal dialog of one kind with Cancel before it shows, and
// counts them; other dialogs show as usual.
template <class Dialog>
struct CancelDialogsOf : wxModalDialogHook {
    int shown = 0;
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<Dialog*>(dialog)) return wxID_NONE;
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// A grid given at start-up is read on a reader thread as one from the menu
// is: the start-up work returns before the file is read. Once it is handed
// over it gets its contours on the worker without the settings dialog, and
// the commands on the grid then act on it. A file that cannot be read
// afterwards keeps it.
TEST_F(GridFrameTest, NonInteractiveLoadAndAFailedLoad)
{
    LogCapture log;
    CancelDialogsOf<GridSettingsDlg> dialogs;
    dialogs.Register();
    frame->OpenFileByKind(kGrid, FileKind::GridData, true);
    // Returned with the read in flight: nothing taken over yet.
    EXPECT_TRUE(frame->gridReadBusy);
    EXPECT_EQ(frame->gridReaders.size(), 1u);
    EXPECT_FALSE(frame->gridLoaded);
    EXPECT_EQ(frame->map->grid, nullptr);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Loading map grid data file...")) << log.Dump();
    // Centring waits for the grid: nothing is loaded to centre on yet.
    const double lat = frame->viewLat, lon = frame->viewLon;
    Command(ID_CENTRE_GRID);
    EXPECT_EQ(frame->viewLat, lat);
    EXPECT_EQ(frame->viewLon, lon);
    ASSERT_TRUE(PumpUntil([&] { return !frame->gridReadBusy && !frame->workerRunning && !frame->workerPending; }))
        << log.Dump();
    dialogs.Unregister();
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_FALSE(frame->workerPending);
    ASSERT_TRUE(frame->gridLoaded);
    EXPECT_EQ(frame->map->grid, &frame->grid);
    EXPECT_GT(frame->grid.contours.size(), 100u);
    EXPECT_EQ(Count(log, wxLOG_Error) + Count(log, wxLOG_Message), 0u) << log.Dump();
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), kGrid);
    // The same lines as the tracing on this thread.
    const size_t tracedHere = ContoursTracedHere();
    ASSERT_GT(tracedHere, 0u);
    EXPECT_EQ(frame->grid.contours.size(), tracedHere);
    // Now the grid's box (12..2 N, 100..115 E) is there to centre on.
    Command(ID_CENTRE_GRID);
    EXPECT_DOUBLE_EQ(frame->viewLat, 7.0);
    EXPECT_DOUBLE_EQ(frame->viewLon, 107.5);
    EXPECT_TRUE(frame->showGridData);
    EXPECT_TRUE(frame->plotData.showDataLegend);
    const size_t lines = frame->grid.contours.size();

    frame->DoLoadArray(PBF_TEST_DATA_DIR "/warray/step-zero.warray", true);
    EXPECT_TRUE(WaitForRead());
    EXPECT_EQ(ModalDialog<GridSettingsDlg>(), nullptr);
    EXPECT_TRUE(frame->gridLoaded);
    EXPECT_EQ(frame->grid.fileName, kGrid);
    EXPECT_EQ(frame->grid.contours.size(), lines);
    EXPECT_EQ(frame->map->grid, &frame->grid);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "step")) << log.Dump();
    EXPECT_EQ(log.Texts(wxLOG_Status).back(), "Error - map grid data not changed.") << log.Dump();
    EXPECT_FALSE(wxIsBusy());
}

// The cells, header and range of a grid, to tell one grid from another.
struct GridShape {
    wxString fileName;
    int rows, cols;
    double lat1, lon1, latStep, lonStep, minValue, maxValue;
    std::vector<double> cells;
    bool operator==(const GridShape&) const = default;
};
GridShape ShapeOf(const MapArray& g)
{
    GridShape s{g.fileName, g.rows, g.cols, g.lat1, g.lon1, g.latStep, g.lonStep, g.minValue, g.maxValue, {}};
    for (int c = 0; c < g.cols; ++c)
        s.cells.insert(s.cells.end(), g.data[c], g.data[c] + g.rows);
    return s;
}

// An interactive load reads the file on a reader thread: the call returns
// at once, the grid shown stays (and the grid commands wait) until the read
// has succeeded. A read that fails, Escape, or a newer load leave it as it
// was.
TEST_F(GridFrameTest, AGridIsReadOffTheUiThreadAndOnlyAGoodReadReplacesIt)
{
    LogCapture log;
    ASSERT_TRUE(LoadGridAsAtStartUp(kGrid));
    ASSERT_TRUE(frame->gridLoaded);
    const GridShape good = ShapeOf(frame->grid);
    const size_t lines = frame->grid.contours.size();
    ASSERT_GT(lines, 0u);
    const wxString other = PBF_TEST_DATA_DIR "/warray/reference/smooth_bumps.warray";
    const int gridCommands[] = {ID_CLEAR_ARRAY, ID_CENTRE_GRID, ID_ZOOM_GRID, ID_GRID_SETTINGS,
                                ID_SAVE_CONTOURS};
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (int id : gridCommands) EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(id)) << id;

    struct Case {
        const char* what;
        wxString path;
        bool escape;            // Escape while it is read
        const char* error;      // part of the reader's error; null: none
        const char* status;     // the status line once it has ended
    };
    const Case cases[] = {
        {"bad step", PBF_TEST_DATA_DIR "/warray/step-zero.warray", false, "steps must be positive",
         "Error - map grid data not changed."},
        {"two header lines", PBF_TEST_DATA_DIR "/warray/two-header-lines.warray", false, "fewer than three header lines",
         "Error - map grid data not changed."},
        {"no file", wxString(g_home->dir) + "/none.warray", false, "none.warray",
         "Error - map grid data not changed."},
        {"escape", other, true, nullptr, "Cancelled - map grid data not changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        frame->DoLoadArray(c.path, true);
        // Returned before anything was taken over: the old grid is drawn.
        EXPECT_TRUE(frame->gridReadBusy);
        EXPECT_TRUE(log.Has(wxLOG_Status, "Loading map grid data file...")) << log.Dump();
        EXPECT_EQ(frame->map->grid, &frame->grid);
        EXPECT_TRUE(ShapeOf(frame->grid) == good);
        // The grid commands wait meanwhile, and look it: disabled.
        const double lat = frame->viewLat;
        Command(ID_CENTRE_GRID);
        Command(ID_CLEAR_ARRAY);
        EXPECT_EQ(frame->viewLat, lat);
        EXPECT_TRUE(frame->gridLoaded);
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        for (int id : gridCommands) EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(id)) << id;
        EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_LOAD_ARRAY));
        if (c.escape) {
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            frame->GetEventHandler()->ProcessEvent(escape);
            EXPECT_FALSE(frame->gridReadBusy);
        }
        ASSERT_TRUE(WaitForRead());
        ASSERT_TRUE(WaitForReaders());
        EXPECT_EQ(ModalDialog<GridSettingsDlg>(), nullptr);
        EXPECT_TRUE(frame->gridLoaded);
        EXPECT_TRUE(ShapeOf(frame->grid) == good);
        EXPECT_EQ(frame->grid.contours.size(), lines);
        EXPECT_EQ(frame->map->grid, &frame->grid);
        EXPECT_EQ(frame->map->gridFileName, "smooth_square.warray");
        EXPECT_FALSE(frame->workerRunning || frame->workerPending);
        if (c.error)
            EXPECT_TRUE(log.Contains(wxLOG_Error, c.error)) << log.Dump();
        else
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        EXPECT_EQ(log.Texts(wxLOG_Status).back(), c.status) << log.Dump();
        EXPECT_FALSE(wxIsBusy());
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        for (int id : gridCommands) EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(id)) << id;
    }

    // A newer load wins: the older read is dropped, whichever ends first.
    log.Clear();
    frame->DoLoadArray(other, true);
    LoadAnswering(PBF_TEST_DATA_DIR "/warray/reference/saddles.warray",
                  [](GridSettingsDlg& d) { Button(&d, wxID_CANCEL); });
    ASSERT_TRUE(WaitForResult()) << log.Dump();
    ASSERT_TRUE(WaitForReaders());
    EXPECT_FALSE(frame->gridReadBusy);
    EXPECT_EQ(frame->grid.fileName, PBF_TEST_DATA_DIR "/warray/reference/saddles.warray");
    EXPECT_EQ(frame->map->grid, &frame->grid);
    EXPECT_EQ(frame->map->gridFileName, "saddles.warray");
    EXPECT_FALSE(frame->grid.contours.empty());
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), PBF_TEST_DATA_DIR "/warray/reference/saddles.warray");
    for (size_t i = 0; i < frame->fileHistory->GetCount(); ++i)
        EXPECT_NE(frame->fileHistory->GetHistoryFile(i), other);
    EXPECT_EQ(Count(log, wxLOG_Error), 0u) << log.Dump();
    // The grid read is the same as one read here.
    MapArray same;
    ASSERT_TRUE(same.CreateFromFile(PBF_TEST_DATA_DIR "/warray/reference/saddles.warray"));
    EXPECT_TRUE(ShapeOf(frame->grid) == ShapeOf(same));
}

// Closing the window during a read stops the reader part way and waits for
// it; the frame goes without taking anything over.
TEST_F(GridFrameTest, ClosingDuringAGridRead)
{
    LogCapture log;
    const std::string path = std::string(g_home->dir) + "/long.warray";
    {
        std::ofstream out(path);
        out << "40, -20\n-40, 60\n0.05, 0.05\n";
        for (int r = 0; r <= 1600; ++r) {
            for (int c = 0; c <= 1600; ++c) out << (r * 7 + c * 13) % 1000 << ' ';
            out << '\n';
        }
    }
    frame->DoLoadArray(wxString::FromUTF8(path), true);
    ASSERT_TRUE(frame->gridReadBusy);
    ASSERT_FALSE(frame->gridReaders.empty());
    const wxWeakRef<MainFrame> closing(frame);
    frame->Close(true);
    EXPECT_TRUE(frame->gridReaders.empty());
    EXPECT_FALSE(frame->gridReadBusy);
    EXPECT_FALSE(frame->gridLoaded);
    frame = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !closing; }));
    EXPECT_EQ(ModalDialog<GridSettingsDlg>(), nullptr);
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    wxRemoveFile(wxString::FromUTF8(path));
}

TEST_F(GridFrameTest, SettingsDialogOkSwitchesLinesOffOrTracesAgain)
{
    LogCapture log;
    ASSERT_TRUE(LoadGridAsAtStartUp(kGrid));
    ASSERT_FALSE(frame->grid.contours.empty());

    // Contour lines off: the lines go, no worker.
    bool shown = false;
    frame->CallAfter([&] {
        if (auto* d = ModalDialog<GridSettingsDlg>()) {
            shown = true;
            d->contourLinesCheck->SetValue(false);
            d->showLegendCheck->SetValue(false);
            Button(d, wxID_OK);
        }
    });
    EXPECT_EQ(frame->DoGridDatSettings(), wxID_OK);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frame->workerRunning);
    EXPECT_TRUE(frame->grid.contours.empty());
    EXPECT_EQ(frame->helpTopic, 0);
    // The legend switch reaches the check box and stays after the next view change.
    EXPECT_FALSE(frame->dataLegendCheck->GetValue());
    frame->ApplyView();
    EXPECT_FALSE(frame->plotData.showDataLegend);

    // On again with a new step: traced again on the worker.
    frame->CallAfter([&] {
        if (auto* d = ModalDialog<GridSettingsDlg>()) {
            d->contourLinesCheck->SetValue(true);
            d->contourStepText->ChangeValue("2");
            Button(d, wxID_OK);
        }
    });
    EXPECT_EQ(frame->DoGridDatSettings(), wxID_OK);
    EXPECT_TRUE(frame->workerRunning);
    ASSERT_TRUE(WaitForResult()) << log.Dump();
    EXPECT_FALSE(frame->grid.contours.empty());
    EXPECT_EQ(frame->grid.contourStep, 2.0);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(Count(log, wxLOG_Error) + Count(log, wxLOG_Message), 0u) << log.Dump();
}

// Cancelling "Load Map Grid Data..." keeps the grid that was loaded.
TEST_F(GridFrameTest, CancellingTheOpenDialogKeepsTheGrid)
{
    LogCapture log;
    ASSERT_TRUE(LoadGridAsAtStartUp(kGrid));
    ASSERT_TRUE(frame->gridLoaded);
    const size_t lines = frame->grid.contours.size();
    // The file dialog is answered with Cancel before it shows.
    CancelDialogsOf<wxFileDialog> hook;
    hook.Register();
    Command(ID_LOAD_ARRAY);
    hook.Unregister();
    EXPECT_EQ(hook.shown, 1);
    EXPECT_TRUE(frame->gridLoaded);
    EXPECT_EQ(frame->grid.fileName, kGrid);
    EXPECT_EQ(frame->grid.contours.size(), lines);
    EXPECT_EQ(frame->map->grid, &frame->grid);
}

// Closing the window while the worker runs cancels it and lets it go: the
// worker owns what it reads, so nothing it uses is freed under it (the
// sanitizer run checks), and it ends on its own.
TEST_F(GridFrameTest, ClosingWhileTheWorkerRuns)
{
    LogCapture log;
    // A grid big enough to keep the worker busy for a while.
    const wxString path = wxString(g_home->dir) + "/big.warray";
    {
        wxFile out(path, wxFile::write);
        wxString text = "40, -20\n-40, 60\n0.1, 0.1\n";
        for (int r = 0; r <= 800; ++r) {
            for (int c = 0; c <= 800; ++c)
                text += wxString::Format("%d ", (r * 7 + c * 13) % 1000);
            text += "\n";
        }
        out.Write(text);
    }
    ASSERT_TRUE(LoadGridAsAtStartUp(path));
    ASSERT_TRUE(frame->gridLoaded);
    frame->grid.contourStep = 0.1;   // ten thousand levels
    frame->StartWorker();
    ASSERT_TRUE(frame->workerRunning);
    ASSERT_NE(frame->worker, nullptr);
    const wxWeakRef<MainFrame> closing(frame);
    frame->Close(true);
    EXPECT_EQ(frame->worker, nullptr);
    EXPECT_FALSE(wxIsBusy());
    frame = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !closing; }));
    EXPECT_TRUE(BackgroundThread::JoinLetGo(std::chrono::seconds(120)));
    wxRemoveFile(path);
}

}  // namespace

// ---- Satellite patterns ----

namespace {
const wxString kPattern = PBF_TEST_DATA_DIR "/satpat/beam_normal.satpat";
const wxString kNoPoints = PBF_TEST_DATA_DIR "/satpat/no_points.satpat";

// The texts and the red lines of one frame drawn by the map.
struct DrawnFrame {
    std::vector<std::string> texts;
    size_t redLines = 0;
};

DrawnFrame DrawOnce(MainFrame* frame)
{
    gfx::DrawLog log;
    frame->map->d3dDevice->setDrawLog(&log);
    frame->map->updateFrame(0.0f, 0.0f);
    frame->map->renderFrame();
    frame->map->d3dDevice->setDrawLog(nullptr);
    DrawnFrame out;
    for (const gfx::DrawCall* c : log.of(gfx::DrawCall::Kind::Text))
        out.texts.push_back(c->text);
    for (const gfx::DrawCall* c : log.of(gfx::DrawCall::Kind::Line))
        out.redLines += (c->colour.argb & 0xFFFFFFu) == 0xFF0000u;
    return out;
}

bool AnyTextHas(const DrawnFrame& f, const std::string& part)
{
    for (const std::string& t : f.texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST_F(MainFrameTest, LoadingAPatternShowsItsLayersIconAndLegend)
{
    LogCapture log;
    frame->showSatPat = false;
    frame->showFileLegend = true;
    frame->viewLon = 10.0;
    frame->viewZoom = 3;
    frame->DoLoadSatpat(kPattern);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Done.")) << log.Dump();
    ASSERT_TRUE(frame->satPatLoaded);
    EXPECT_EQ(frame->satPat.points.size(), 8u);
    EXPECT_FALSE(frame->map->satPatLines.empty());
    EXPECT_FALSE(frame->map->satPatLabels.empty());
    EXPECT_EQ(frame->map->satPatFileName, "beam_normal");
    // The switch is on again, the view moved to the satellite, the icon is there.
    EXPECT_TRUE(frame->showSatPat);
    EXPECT_TRUE(frame->satPatCheck->GetValue());
    EXPECT_TRUE(frame->plotData.showSatPat);
    EXPECT_EQ(frame->viewLat, 0.0);
    EXPECT_EQ(frame->viewLon, 156.0);
    EXPECT_EQ(frame->viewZoom, 0);
    EXPECT_EQ(frame->plotData.satPatSatLon, 156.0);
    EXPECT_EQ(frame->plotData.satPatSatLat, 0.0);
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), kPattern);

    const DrawnFrame drawn = DrawOnce(frame);
    EXPECT_TRUE(AnyTextHas(drawn, "Satellite Pattern : beam_normal")) << drawn.texts.size();
    EXPECT_TRUE(AnyTextHas(drawn, "50"));  // a contour label
    EXPECT_GT(drawn.redLines, 0u);

    // The switch hides the layer and its legend line.
    frame->satPatCheck->SetValue(false);
    frame->TransferDataFromWindow();
    frame->ApplyView();
    const DrawnFrame hidden = DrawOnce(frame);
    EXPECT_FALSE(AnyTextHas(hidden, "Satellite Pattern :"));
    EXPECT_EQ(hidden.redLines, 0u);
}

// A failed load used to leave the map drawing the old pattern while the
// list was gone: the pattern and the map stay in step.
TEST_F(MainFrameTest, AFailedPatternLoadKeepsThePatternAndTheMapInStep)
{
    LogCapture log;
    frame->DoLoadSatpat(kPattern);
    ASSERT_TRUE(frame->satPatLoaded);
    const size_t lines = frame->map->satPatLines.size();
    for (const wxString& bad : {kNoPoints, wxString("/nonexistent/x.satpat")}) {
        log.Clear();
        frame->DoLoadSatpat(bad);
        EXPECT_TRUE(log.Has(wxLOG_Status, "Error - satpat not changed.")) << log.Dump();
        EXPECT_FALSE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        EXPECT_TRUE(frame->satPatLoaded);
        EXPECT_EQ(frame->satPat.fileName, kPattern);
        EXPECT_EQ(frame->map->satPatLines.size(), lines);
        EXPECT_EQ(frame->map->satPatFileName, "beam_normal");
    }

    // Clearing empties pattern and map and ticks the switch again.
    frame->satPatCheck->SetValue(false);
    frame->TransferDataFromWindow();
    Command(ID_CLEAR_SATPAT);
    EXPECT_FALSE(frame->satPatLoaded);
    EXPECT_TRUE(frame->satPat.points.empty());
    EXPECT_TRUE(frame->map->satPatLines.empty());
    EXPECT_TRUE(frame->map->satPatLabels.empty());
    EXPECT_TRUE(frame->map->satPatFileName.empty());
    EXPECT_TRUE(frame->satPatCheck->GetValue());

    // From no pattern, a failed load leaves none.
    log.Clear();
    frame->DoLoadSatpat(kNoPoints);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Error - satpat cleared.")) << log.Dump();
    EXPECT_FALSE(frame->satPatLoaded);
    EXPECT_TRUE(frame->map->satPatLines.empty());

    // The settings command without a pattern shows nothing.
    Command(ID_SATPAT_SETTINGS);
    EXPECT_EQ(frame->helpTopic, 0);
}

// The settings dialog's OK projects the pattern again, from the satellite's
// latitude (it used to be projected from the equator while the icon was
// drawn at the latitude).
TEST_F(MainFrameTest, PatternSettingsProjectFromTheSatellitesLatitude)
{
    LogCapture log;
    frame->DoLoadSatpat(kPattern);
    ASSERT_TRUE(frame->satPatLoaded);
    int topicWhileShown = -1;
    bool sawDialog = false;
    frame->CallAfter([&] {
        SatPatSettingsDlg* dlg = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<SatPatSettingsDlg*>(w)) dlg = d;
        if (!dlg) return;
        sawDialog = true;
        topicWhileShown = frame->helpTopic;
        dlg->satLatText->ChangeValue("5");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dlg);
        dlg->ProcessWindowEvent(ok);
    });
    Command(ID_SATPAT_SETTINGS);
    ASSERT_TRUE(sawDialog);
    EXPECT_EQ(topicWhileShown, HELP_SATPAT_SETTINGS);
    EXPECT_EQ(frame->helpTopic, 0);
    EXPECT_EQ(frame->satPat.satLat, 5.0);
    EXPECT_EQ(frame->plotData.satPatSatLat, 5.0);

    // The map draws the first vertex where the one projection puts it from
    // 5 degrees north, not from the equator.
    const SatPatPoint& first = frame->satPat.points.front();
    double lat = 0, lon = 0, lat0 = 0, lon0 = 0;
    ASSERT_TRUE(SatViewToLatLon(5.0, 156.0, first.x, first.y, lat, lon));
    ASSERT_TRUE(SatViewToLatLon(0.0, 156.0, first.x, first.y, lat0, lon0));
    EXPECT_GT(std::fabs(lat - lat0), 1.0);
    auto near = [&](double la, double lo) {
        for (const LineRecord& p : frame->map->satPatLines.Records())
            if (!p.isBreak && std::fabs(p.lat - la) < 1e-9 && std::fabs(p.lon - lo) < 1e-9) return true;
        return false;
    };
    EXPECT_TRUE(near(lat, lon));
    EXPECT_FALSE(near(lat0, lon0));
}

// ---- Ground tracks ----

namespace {
const wxString kIss = PBF_TEST_DATA_DIR "/app/iss.tle";
const wxString kThreeSats = PBF_TEST_DATA_DIR "/app/three-satellites.tle";
const wxString kBrokenSet = PBF_TEST_DATA_DIR "/app/checksum-broken.tle";
const char* kIssLegend = "ISS (ZARYA) (1998-067A), Epoch (UTC): 2008-09-20 12:25:40.104";

size_t CountType(const Plotbook& list, MapPointType type)
{
    size_t n = 0;
    for (const MapPoint& p : list)
        if (p.type == type) ++n;
    return n;
}
TEST_F(MainFrameTest, EllipticBeamsAreAddedSavedAndDeleted)
{
    LogCapture log;
    frame->showBeams = false;  // a new beam turns its switches on
    frame->ApplyView();
    AnswerDialog<SatBeamDlg>(frame, [](SatBeamDlg& dlg) {
        EXPECT_TRUE(dlg.satLonText->IsEditable());
        dlg.satLonText->ChangeValue("156");
        dlg.latText->ChangeValue("-25");
        dlg.lonText->ChangeValue("140");
        dlg.majorText->ChangeValue("2");
        dlg.minorText->ChangeValue("1");
        dlg.contourText->ChangeValue("44");
        dlgtest::Click(&dlg, wxID_OK);
    });
    Command(ID_ADD_BEAM);
    ASSERT_TRUE(frame->beamsShown);
    EXPECT_EQ(frame->beams.points.size(), 41u);
    EXPECT_DOUBLE_EQ(frame->beams.satLon, 156.0);
    EXPECT_DOUBLE_EQ(frame->plotData.beamSatLon, 156.0);
    EXPECT_TRUE(frame->plotData.showBeams);
    EXPECT_FALSE(frame->map->beamLines.empty());

    // A second beam keeps the first one's satellite and starts at its centre.
    AnswerDialog<SatBeamDlg>(frame, [](SatBeamDlg& dlg) {
        EXPECT_FALSE(dlg.satLonText->IsEditable());
        EXPECT_EQ(dlg.latText->GetValue(), "-25");
        dlg.latText->ChangeValue("-30");
        dlgtest::Click(&dlg, wxID_OK);
    });
    Command(ID_ADD_BEAM);
    EXPECT_EQ(frame->beams.points.size(), 82u);
    EXPECT_DOUBLE_EQ(frame->beams.satLon, 156.0);

    // Saves: both read back; a failed write says so and leaves the history.
    const wxString dir = wxString(g_home->dir);
    ASSERT_TRUE(frame->DoSaveBeamPoints(dir + "/beams.plotbook"));
    EXPECT_EQ(LastStatus(log), "Done.");
    Plotbook back;
    ASSERT_TRUE(back.LoadData(dir + "/beams.plotbook", false));
    EXPECT_GT(back.size(), 82u);
    ASSERT_TRUE(frame->DoSaveBeamSatPat(dir + "/beams.satpat"));
    SatPatList pattern;
    ASSERT_TRUE(pattern.LoadData(dir + "/beams.satpat"));
    EXPECT_EQ(pattern.points.size(), 82u);
    EXPECT_DOUBLE_EQ(pattern.satLon, 156.0);
    const size_t history = frame->fileHistory->GetCount();
    wxFFile blocker(dir + "/not-a-folder", "w");
    blocker.Close();
    EXPECT_FALSE(frame->DoSaveBeamPoints(dir + "/not-a-folder/beams.plotbook"));
    EXPECT_EQ(LastStatus(log), "Error - beams not saved.");
    EXPECT_FALSE(frame->DoSaveBeamSatPat(dir + "/not-a-folder/beams.satpat"));
    EXPECT_EQ(frame->fileHistory->GetCount(), history);
    EXPECT_EQ(frame->beams.fileName, "beams.satpat");

    Command(ID_DELETE_BEAMS);
    EXPECT_FALSE(frame->beamsShown);
    EXPECT_TRUE(frame->beams.points.empty());
    EXPECT_TRUE(frame->map->beamLines.empty());
    // The satellite longitude can be edited again.
    AnswerDialog<SatBeamDlg>(frame, [](SatBeamDlg& dlg) {
        EXPECT_TRUE(dlg.satLonText->IsEditable());
        dlgtest::Click(&dlg, wxID_CANCEL);
    });
    Command(ID_ADD_BEAM);
}

}  // namespace

TEST_F(MainFrameTest, ATleFileWithOneSetBuildsItsTrackAtOnce)
{
    frame->trackHours = 3;
    frame->labelStepMinutes = 1;
    ASSERT_TRUE(frame->AddTLEFile(kIss)) << quiet->Dump();
    EXPECT_TRUE(frame->tleShown);
    EXPECT_EQ(frame->tleData.name, "ISS (ZARYA)");
    EXPECT_EQ(frame->tleFile, kIss);
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), kIss);
    // Fresh settings for a new satellite: 24 hours from the epoch, labels
    // every 10 minutes.
    EXPECT_EQ(frame->trackHours, 24);
    EXPECT_EQ(frame->labelStepMinutes, 10);
    EXPECT_EQ(frame->trackStart.Format("%Y-%m-%d %H:%M:%S", wxDateTime::UTC), "2008-09-20 12:25:40");
    EXPECT_EQ(frame->map->tleFileName, kIssLegend);
    EXPECT_EQ(CountType(frame->map->tleLabels, POINT_MARKED), 145u);
    EXPECT_GE(frame->map->tleLines.size(), 1441u);
    EXPECT_TRUE(frame->showTLETrack && frame->showTLELabels);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (int id : {ID_ADD_TLE_TRACK, ID_SAVE_TLE_DATA, ID_TLE_SETTINGS, ID_DELETE_TLE_TRACK})
        EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(id)) << id;
    EXPECT_TRUE(frame->tleTrackCheck->IsEnabled());

    // A start before the epoch is sampled from there; the track's first
    // label is the start.
    frame->trackStart = frame->trackStart - wxTimeSpan::Hours(2);
    frame->trackHours = 1;
    ASSERT_TRUE(frame->BuildTLETrack());
    EXPECT_EQ(CountType(frame->map->tleLabels, POINT_MARKED), 7u);
    bool found = false;
    for (const MapPoint& p : frame->map->tleLabels)
        if (p.type == POINT_MARKED) { EXPECT_EQ(p.label, "2008-09-20 10:25:40"); found = true; break; }
    EXPECT_TRUE(found);

    // Minutes are unbounded: a length far too long is refused with a reason.
    LogCapture log;
    frame->trackMinutes = 2000000000;
    EXPECT_FALSE(frame->BuildTLETrack());
    EXPECT_TRUE(log.Contains(wxLOG_Error, "points; at most")) << log.Dump();
    EXPECT_TRUE(frame->map->tleLines.empty());

    Command(ID_DELETE_TLE_TRACK);
    EXPECT_FALSE(frame->tleShown);
    EXPECT_TRUE(frame->map->tleLabels.empty());
    EXPECT_TRUE(frame->map->tleFileName.empty());
    EXPECT_TRUE(frame->tleTrackCheck->GetValue());
    EXPECT_TRUE(frame->tleLabelsCheck->GetValue());
}

TEST_F(MainFrameTest, APointListAsTxtKeepsTheTrack)
{
    ASSERT_TRUE(frame->AddTLEFile(kIss));
    const wxString txt = wxString(g_home->dir) + "/points.txt";
    ASSERT_TRUE(wxCopyFile(kSample, txt));
    EXPECT_FALSE(frame->AddTLEFile(txt));
    EXPECT_TRUE(frame->tleShown) << "the track is kept when the file holds no element sets";
    EXPECT_EQ(frame->map->tleFileName, kIssLegend);
    // From the recent files it opens as a point list.
    frame->fileHistory->AddFileToHistory(txt);
    Command(wxID_FILE1);
    PumpUntil([this] { return !frame->pointLoadBusy; });
    EXPECT_TRUE(frame->pointsLoaded);
    EXPECT_TRUE(frame->tleShown);
}

TEST_F(MainFrameTest, AnUpperCaseExtensionOpensOneWayOnEveryRoad)
{
    // "ISS.TLE" is element sets from the command line and from the recent
    // files alike, as it is from the ground-track dialog: never a point list
    // that fails on its numbers.
    const wxString upper = wxString(g_home->dir) + "/ISS.TLE";
    ASSERT_TRUE(wxCopyFile(kIss, upper));
    LogCapture log;

    // The command line: the start-up work opens it.
    frame->startupDone = false;
    frame->startupFile = upper;
    wxTimer startupTimer(frame, ID_STARTUP_TIMER);
    wxTimerEvent tick(startupTimer);
    frame->GetEventHandler()->ProcessEvent(tick);
    // The world image is read on a thread of its own; the file follows it.
    EXPECT_TRUE(PumpUntil([this] { return frame->startupDone; }));
    EXPECT_TRUE(frame->tleShown) << log.Dump();
    EXPECT_EQ(frame->tleData.name, "ISS (ZARYA)");
    EXPECT_FALSE(frame->pointsLoaded);
    EXPECT_GE(frame->map->tleLines.size(), 1441u);

    // The recent files.
    Command(ID_DELETE_TLE_TRACK);
    ASSERT_FALSE(frame->tleShown);
    ASSERT_EQ(frame->fileHistory->GetHistoryFile(0), upper);
    Command(wxID_FILE1);
    PumpUntil([this] { return !frame->pointLoadBusy; });
    EXPECT_TRUE(frame->tleShown) << log.Dump();
    EXPECT_FALSE(frame->pointsLoaded);
    EXPECT_GE(frame->map->tleLines.size(), 1441u);
    EXPECT_FALSE(log.Contains(wxLOG_Error, "Invalid file format")) << log.Dump();
}

TEST_F(MainFrameTest, ASetThatDoesNotParseIsReportedAndLeavesNoCommands)
{
    ASSERT_TRUE(frame->AddTLEFile(kIss));
    LogCapture log;
    EXPECT_TRUE(frame->AddTLEFile(kBrokenSet));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "\"BROKEN (CHECKSUM)\" cannot be used")) << log.Dump();
    EXPECT_FALSE(frame->tleShown);
    EXPECT_TRUE(frame->map->tleLines.empty());
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_TLE_SETTINGS));
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_SAVE_TLE_DATA));
}

TEST_F(MainFrameTest, TwoOrMoreSetsOpenTheChooser)
{
    int topic = -1;
    size_t rows = 0;
    frame->CallAfter([&] {
        SatSelectDlg* dlg = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (dlg = dlgtest::FindModal<SatSelectDlg>()) != nullptr; }));
        topic = frame->helpTopic;
        rows = static_cast<size_t>(dlg->listCtrl->GetItemCount());
        EXPECT_EQ(dlg->GetTitle(), "Select Satellite:");
        dlg->listCtrl->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dlg->ProcessWindowEvent(ok);
    });
    ASSERT_TRUE(frame->AddTLEFile(kThreeSats)) << quiet->Dump();
    EXPECT_EQ(topic, HELP_SAT_SELECT);
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(frame->helpTopic, HELP_CONTENTS);
    EXPECT_EQ(frame->tleData.name, "ISS (ZARYA)") << "the second row in name order";
    EXPECT_TRUE(frame->tleShown);
    EXPECT_EQ(frame->map->tleFileName, kIssLegend);
}

// ---- Static maps and the update check, against the local HTTPS server ----

namespace {

// The server answers the key IMAGEKEY with a real picture, TESTKEY with a
// damaged JPEG (zoom 8 and above), anything else with an error text; its
// versions list publishes 1.6 for the program.
class OnlineFrameTest : public MainFrameTest {
protected:
    static void SetUpTestSuite()
    {
        error = server.Start(PBF_HTTPS_SERVER, std::string(kImages.utf8_str()) + "static-map.jpg");
    }
    static void TearDownTestSuite() { server.Stop(); }

    void SetUp() override
    {
        ASSERT_EQ(error, "");
        MainFrameTest::SetUp();
        OnlineSettings& s = GetOnlineSettings();
        s = OnlineSettings();
        s.caFile = server.dir + "/server.pem";
        s.updateHost = s.mapQuestHost = wxString::Format("127.0.0.1:%d", server.port);
        s.mapQuestKey = "IMAGEKEY";
        s.connectTimeoutSecs = 5;
        s.lowSpeedTimeSecs = 2;
        frame->mapQuest.Prune(0);
        frame->viewLat = 10;
        frame->viewLon = 20;
        frame->viewZoom = 5;
        frame->ApplyView();
    }
    void TearDown() override
    {
        GetOnlineSettings() = OnlineSettings();
        MainFrameTest::TearDown();
    }

    int Requests()
    {
        EasyCurl curl("Mozilla/5.0");
        wxString text;
        EXPECT_EQ(curl.GetToString(wxString::Format("https://127.0.0.1:%d/count", server.port), text), 0);
        long n = -1;
        text.ToLong(&n);
        return static_cast<int>(n);
    }
    // Waits for the download the last command started, if any.
    void WaitFetch() { EXPECT_TRUE(PumpUntil([this] { return !frame->staticMapFetch; })); }
    // The user picks a background in the radio box; the download ends.
    void ChooseMapType(int type)
    {
        frame->mapTypeBox->SetSelection(type);
        Command(ID_MAP_TYPE, type, wxEVT_RADIOBOX);
        WaitFetch();
    }
    // The cache file of the static map that matches the frame's view now.
    wxString ExpectedFile()
    {
        const int w = frame->map->presentParams.backBufferWidth;
        const int h = frame->map->presentParams.backBufferHeight;
        const StaticMapView v = StaticMapFor(frame->viewLat, frame->viewLon, frame->viewZoom, w, h);
        return frame->mapQuest.CachePath(
            MapQuest::BuildParams(v.lat, v.lon, v.zoom, w, h, frame->mapQuestType, frame->mapQuestScaleBar));
    }
    void ExpectStaticMapShown(bool shown)
    {
        EXPECT_EQ(frame->mapQuestShown, shown);
        EXPECT_EQ(frame->map->mapQuestMode, shown);
        EXPECT_EQ(frame->mapType, shown ? 1 : 0);
        EXPECT_EQ(frame->mapTypeBox->GetSelection(), shown ? 1 : 0);
    }

    static testserver::Server server;
    static std::string error;
};

testserver::Server OnlineFrameTest::server;
std::string OnlineFrameTest::error;

// Ends the first modal static-map options dialog with `id` once it shows.
void AnswerOptions(std::function<void(MapQuestDlg&)> change, int id, int* topicSeen, MainFrame* frame)
{
    wxTheApp->CallAfter([=] {
        MapQuestDlg* dlg = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<MapQuestDlg*>(w); d && d->IsModal()) dlg = d;
        if (!dlg) return;
        *topicSeen = frame->helpTopic;
        change(*dlg);
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(dlg);
        dlg->ProcessWindowEvent(e);
    });
}

// Answers the update question without showing it, and records its text.
class QuestionAnswer : public wxModalDialogHook {
public:
    explicit QuestionAnswer(int answer) : answer(answer) { Register(); }
    ~QuestionAnswer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            captions.push_back(box->GetTitle());
            texts.push_back(box->GetMessage());
            return answer;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    int answer;
    std::vector<wxString> captions;
    std::vector<wxString> texts;
};

TEST(OverlayExportHeaders, AzElAndGridLines)
{
    AzElSettings s;
    s.satLat = 0.0;
    s.satLon = -75.5;
    const struct {
        double alt;
        const char* shown;
    } alts[] = {{GEO_ALTITUDE_KM, "GEO"}, {35786.0, "GEO"}, {20200.0, "20200"}, {550.25, "550.25"}};
    for (const auto& a : alts) {
        s.satAltKm = a.alt;
        EXPECT_EQ(AzElExportHeader(s, "V1"),
                  wxString("//AzEl Contour GIS map data file created by V1 \n"
                           "//AzEl Satellite : Latitude:0N, Longitude:-75.5E, Altitude:") +
                      a.shown + " km\n");
    }
    EXPECT_EQ(GridExportHeader("/data/rain.warray", -3.5, 12.25, "V1"),
              "//GIS map data file created by V1 \n"
              "//Contours From Grid Data File: rain.warray\n"
              "//Grid Data: Min Value: -3.5000, Max Value: 12.2500\n");
    // A grid without valid cells.
    EXPECT_EQ(GridExportHeader("g.warray", INFINITY, -INFINITY, "V1").AfterLast('/'),
              "Grid Data: Min Value:  0.0000, Max Value:  0.0000\n");
}

TEST_F(MainFrameTest, OverlayExportsWriteTheirHeaderAndSayWhenTheyFail)
{
    LogCapture log;
    const wxString dir = wxString(g_home->dir);
    // AzEl contours as last generated.
    frame->plotData.azElSatLon = 156.0;
    frame->azElType = AZEL_ELEVATION;
    frame->azElStep = 30;
    frame->azElShown = true;
    ASSERT_TRUE(frame->DoSaveAzEl(dir + "/azel.plotbook"));
    EXPECT_EQ(LastStatus(log), "Done.");
    wxFFile file(dir + "/azel.plotbook");
    wxString text;
    ASSERT_TRUE(file.ReadAll(&text));
    EXPECT_TRUE(text.Contains("//AzEl Satellite : Latitude:0N, Longitude:156E, Altitude:GEO km"))
        << text.Left(300);
    Plotbook back;
    ASSERT_TRUE(back.LoadData(dir + "/azel.plotbook", false));
    Plotbook want;
    ASSERT_TRUE(MakeAzElContours(want, frame->CurrentAzElSettings()));
    size_t wantVertices = 0, backVertices = 0;
    for (const MapPoint& p : want) wantVertices += p.type != POINT_BREAK;
    for (const MapPoint& p : back) backVertices += p.type != POINT_BREAK;
    EXPECT_EQ(backVertices, wantVertices);

    // Circles, and a write that fails: no "Done.", no recent file.
    CircleSettings c;
    c.centreLat = 10;
    c.centreLon = 20;
    c.radiusKm = 300;
    ASSERT_TRUE(AddDistanceCircle(frame->circles, c));
    ASSERT_TRUE(frame->DoSaveCircles(dir + "/circles.kml"));
    const size_t history = frame->fileHistory->GetCount();
    wxFFile blocker(dir + "/plain-file", "w");
    blocker.Close();
    EXPECT_FALSE(frame->DoSaveCircles(dir + "/plain-file/circles.plotbook"));
    EXPECT_EQ(LastStatus(log), "Error - file not saved.");
    EXPECT_FALSE(frame->DoSaveAzEl(dir + "/plain-file/azel.plotbook"));
    EXPECT_EQ(frame->fileHistory->GetCount(), history);
    frame->circles.Clear();
    EXPECT_FALSE(frame->DoSaveCircles(dir + "/none.plotbook"));
    EXPECT_FALSE(wxFileExists(dir + "/none.plotbook"));
}

// ---- Exports read back by the point-list reader ----

// The "//" lines at the head of a written file (byte-order mark dropped).
std::vector<std::string> HeaderLines(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (out.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.rfind("//", 0) != 0) break;
        out.push_back(line);
    }
    return out;
}

// The lines of a list: runs of records between breaks (repeated breaks are
// one break, as the file keeps them).
std::vector<std::vector<MapPoint>> Runs(const Plotbook& list)
{
    std::vector<std::vector<MapPoint>> runs(1);
    for (const MapPoint& p : list) {
        if (p.type != POINT_BREAK) {
            runs.back().push_back(p);
        } else if (!runs.back().empty()) {
            runs.emplace_back();
        }
    }
    if (runs.back().empty()) runs.pop_back();
    return runs;
}

// The file at path loads as a point list holding want's records: the same
// lines, kinds, labels and colours, positions to the six written decimals.
void ExpectReadsBackAs(const wxString& path, const Plotbook& want)
{
    SCOPED_TRACE(path.utf8_string());
    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    const auto got = Runs(back), expected = Runs(want);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), expected[r].size()) << "line " << r;
        for (size_t i = 0; i < got[r].size(); ++i) {
            const MapPoint &g = got[r][i], &w = expected[r][i];
            SCOPED_TRACE("line " + std::to_string(r) + " record " + std::to_string(i));
            EXPECT_EQ(g.type, w.type);
            EXPECT_EQ(g.label, w.label);
            EXPECT_EQ(g.colour, w.colour);
            // The radius record of a circle holds km in lat; its lon is not written.
            EXPECT_NEAR(g.lat, w.lat, 6e-7);
            if (w.type != POINT_CIRCLE || i != 0) {
                EXPECT_NEAR(std::remainder(g.lon - w.lon, 360.0), 0.0, 6e-7);
            }
            if (w.alt > NO_ALTITUDE) {
                EXPECT_NEAR(g.alt, w.alt, 6e-4);
            } else {
                EXPECT_EQ(g.alt, NO_ALTITUDE);
            }
        }
    }
}

std::string Creator(const char* prefix)
{
    return prefix + wxGetApp().versionText.utf8_string() + " ";
}

double Deg(double r) { return r * 180.0 / M_PI; }
double Rad(double d) { return d * M_PI / 180.0; }

TEST_F(MainFrameTest, AzElExportHoldsTheElevationsItsLabelsName)
{
    const wxString path = wxString(g_home->dir) + "/azel-export.plotbook";
    frame->plotData.azElSatLon = 156.0;
    frame->plotData.azElSatLat = 0.0;
    frame->azElType = AZEL_ELEVATION;
    frame->azElStep = 30;
    frame->azElShown = true;
    ASSERT_TRUE(frame->DoSaveAzEl(path));
    EXPECT_EQ(HeaderLines(path),
              (std::vector<std::string>{Creator("//AzEl Contour GIS map data file created by "),
                                        "//AzEl Satellite : Latitude:0N, Longitude:156E, Altitude:GEO km"}));
    Plotbook want;
    ASSERT_TRUE(MakeAzElContours(want, frame->CurrentAzElSettings()));
    ExpectReadsBackAs(path, want);

    // Worked out here on the sphere the contours are drawn on: the
    // elevation of a geostationary satellite at 156E from a ground point at
    // central angle g from its nadir is atan((cos g - R/r) / sin g).
    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    const double ratio = 6378.137 / (6378.137 + GEO_ALTITUDE_KM);
    auto elevation = [&](const MapPoint& p) {
        const double g = std::acos(std::cos(Rad(p.lat)) * std::cos(Rad(p.lon - 156.0)));
        return Deg(std::atan2(std::cos(g) - ratio, std::sin(g)));
    };
    std::set<long> lineElevations, labels;
    for (const auto& run : Runs(back)) {
        if (run.front().type == POINT_MARKED) {
            for (const MapPoint& p : run) {
                long level = -1;
                ASSERT_TRUE(p.label.ToLong(&level)) << p.label;
                labels.insert(level);
                EXPECT_NEAR(elevation(p), level, 1e-3) << p.lat << " " << p.lon;
            }
            continue;
        }
        const double level = std::round(elevation(run.front()));
        lineElevations.insert(std::lround(level));
        for (const MapPoint& p : run) EXPECT_NEAR(elevation(p), level, 1e-3) << p.lat << " " << p.lon;
    }
    EXPECT_EQ(lineElevations, (std::set<long>{0, 30, 60}));
    EXPECT_EQ(labels, lineElevations);
}

// Read from the python3-sgp4 table of the orbit tests: ISS positions every
// 10 minutes over the day after its epoch.
struct TrackRow {
    double t, lat, lon, altKm;
};
std::vector<TrackRow> IssReference()
{
    std::ifstream in(PBF_TEST_DATA_DIR "/tle/track-reference.txt");
    std::vector<TrackRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        s.imbue(std::locale::classic());
        int set = -1;
        TrackRow r{};
        s >> set >> r.t >> r.lat >> r.lon >> r.altKm;
        if (set != 0 || rows.size() == 145) break;  // the first span of the first set
        rows.push_back(r);
    }
    return rows;
}

TEST_F(MainFrameTest, GroundTrackExportWithAndWithoutAltitude)
{
    ASSERT_TRUE(frame->AddTLEFile(kIss)) << quiet->Dump();
    ASSERT_EQ(frame->trackHours, 24);
    ASSERT_EQ(frame->labelStepMinutes, 10);
    const wxString dir = wxString(g_home->dir);
    const std::string title = "//ISS (ZARYA) (1998-067A), Epoch (UTC): 2008-09-20 12:25:40.104";

    ASSERT_TRUE(frame->DoSaveTLETrack(dir + "/track.plotbook", false));
    EXPECT_EQ(HeaderLines(dir + "/track.plotbook"),
              (std::vector<std::string>{Creator("//TLE Satellite Ground Track GIS map data file created by "), title}));
    Plotbook ground;
    wxString name;
    ASSERT_TRUE(frame->MakeTLETrack(ground, name, false));
    ExpectReadsBackAs(dir + "/track.plotbook", ground);
    for (const MapPoint& p : ground) EXPECT_EQ(p.alt, NO_ALTITUDE);

    ASSERT_TRUE(frame->DoSaveTLETrack(dir + "/orbit.plotbook", true));
    EXPECT_EQ(HeaderLines(dir + "/orbit.plotbook"),
              (std::vector<std::string>{Creator("//TLE Satellite Orbit GIS map data file created by "), title}));
    Plotbook orbit;
    ASSERT_TRUE(frame->MakeTLETrack(orbit, name, true));
    ExpectReadsBackAs(dir + "/orbit.plotbook", orbit);

    // The labelled points of the file are where python3-sgp4 puts the ISS.
    Plotbook back;
    ASSERT_TRUE(back.LoadData(dir + "/orbit.plotbook", false));
    std::vector<MapPoint> marked;
    for (const MapPoint& p : back) {
        if (p.type == POINT_BREAK) continue;
        EXPECT_GT(p.alt, NO_ALTITUDE);
        if (p.type == POINT_MARKED) marked.push_back(p);
    }
    const std::vector<TrackRow> rows = IssReference();
    ASSERT_EQ(rows.size(), 145u);
    ASSERT_EQ(marked.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("t=" + std::to_string(rows[i].t));
        EXPECT_NEAR(marked[i].lat, rows[i].lat, 1e-3);
        EXPECT_NEAR(std::remainder(marked[i].lon - rows[i].lon, 360.0), 0.0, 1e-3);
        EXPECT_NEAR(marked[i].alt / 1000.0, rows[i].altKm, 0.1);
    }
    EXPECT_EQ(marked.front().label, "2008-09-20 12:25:40");
    EXPECT_EQ(marked.back().label, "2008-09-21 12:25:40");
}

TEST_F(MainFrameTest, DistanceCirclesExportRebuildsTheRings)
{
    const wxString path = wxString(g_home->dir) + "/circles-export.plotbook";
    CircleSettings c;
    c.centreLat = -33.87;
    c.centreLon = 151.21;
    c.radiusKm = 500;
    c.label = "Sydney";
    c.colour = wxColour(255, 0, 0);
    ASSERT_TRUE(AddDistanceCircle(frame->circles, c));
    c.centreLat = 64.1;  // across the antimeridian, labelled at its centre, with spokes
    c.centreLon = -178.5;
    c.radiusKm = 1234.5;
    c.label = "Chukotka, \"east\"";
    c.labelPosition = LABEL_AT_CENTRE;
    c.radials = true;
    c.spacing = 45;
    c.colour = wxColour(0, 128, 255);
    ASSERT_TRUE(AddDistanceCircle(frame->circles, c));
    ASSERT_TRUE(frame->DoSaveCircles(path));
    EXPECT_EQ(HeaderLines(path), (std::vector<std::string>{Creator("//GIS map data file created by ")}));
    ExpectReadsBackAs(path, frame->circles);
}

// The pattern's view angles are taken from the PROJ table of the projection
// tests (satellite at 156E), so the exported positions have an outside
// reference; a satellite moved off the equator moves them.
TEST_F(MainFrameTest, PatternExportProjectsFromThePatternsSatellite)
{
    std::ifstream in(PBF_TEST_DATA_DIR "/satpat/geos_reference.csv");
    std::string row;
    std::getline(in, row);
    struct Ref {
        double lat, lon, x, y;
    };
    std::vector<Ref> refs;
    while (std::getline(in, row)) {
        std::istringstream s(row);
        s.imbue(std::locale::classic());
        double satLon = 0;
        Ref r{};
        char comma = 0;
        s >> satLon >> comma >> r.lat >> comma >> r.lon >> comma >> r.x >> comma >> r.y;
        // Away from the limb, where the file's float view angles still pin
        // the ground point to a few metres.
        if (satLon == 156.0 && std::hypot(r.x, r.y) < 7.0) refs.push_back(r);
    }
    ASSERT_GT(refs.size(), 20u);
    // One contour per reference latitude, its level the latitude.
    const wxString dir = wxString(g_home->dir);
    const wxString patternFile = dir + "/proj-156.satpat";
    {
        std::ofstream out(patternFile.utf8_string());
        out.imbue(std::locale::classic());
        out << "PROJ reference\n156.000,0.000,0.000,N\n";
        double level = 1000;
        out.precision(12);
        for (const Ref& r : refs) {
            if (r.lat != level) out << "\n" << (level = r.lat) << "\n";
            out << std::fixed << r.x << "," << r.y << "\n";
            out.unsetf(std::ios::floatfield);
        }
        out << "\n\n";
    }
    frame->DoLoadSatpat(patternFile);
    ASSERT_TRUE(frame->satPatLoaded) << quiet->Dump();
    ASSERT_EQ(frame->satPat.points.size(), refs.size());

    const wxString path = dir + "/pattern-export.plotbook";
    ASSERT_TRUE(frame->DoSaveSatPat(path));
    EXPECT_EQ(HeaderLines(path),
              (std::vector<std::string>{Creator("//GIS map data file created by "),
                                        "//From Satellite Pattern File : proj-156.satpat"}));
    std::unique_ptr<Plotbook> drawn = frame->satPat.MakePlotbook(frame->plotData.colourSatPat);
    ASSERT_NE(drawn, nullptr);
    ExpectReadsBackAs(path, *drawn);
    Plotbook back;
    ASSERT_TRUE(back.LoadData(path, false));
    // Each contour: its level as a marked point at its first vertex, then its line.
    size_t i = 0;
    wxString level;
    for (const MapPoint& p : back) {
        if (p.type == POINT_MARKED) level = p.label;
        if (p.type != POINT_LINE) continue;
        ASSERT_LT(i, refs.size());
        EXPECT_NEAR(p.lat, refs[i].lat, 1e-4) << i;
        EXPECT_NEAR(std::remainder(p.lon - refs[i].lon, 360.0), 0.0, 1e-4) << i;
        EXPECT_EQ(level, wxString::FromCDouble(refs[i].lat)) << i;
        ++i;
    }
    EXPECT_EQ(i, refs.size());

    // 5 degrees north: the export follows the satellite the map draws.
    frame->satPat.satLat = 5.0;
    frame->ShowSatPat();
    ASSERT_TRUE(frame->DoSaveSatPat(path));
    Plotbook north;
    ASSERT_TRUE(north.LoadData(path, false));
    const MapPoint& first = north.front().type == POINT_BREAK ? *std::next(north.begin()) : north.front();
    double lat = 0, lon = 0;
    ASSERT_TRUE(SatViewToLatLon(5.0, 156.0, static_cast<float>(refs[0].x), static_cast<float>(refs[0].y), lat, lon));
    EXPECT_NEAR(first.lat, lat, 1e-6);
    EXPECT_NEAR(first.lon, lon, 1e-6);
    EXPECT_GT(std::fabs(first.lat - refs[0].lat), 1.0);
}

// The grid's value range, read here from the file itself.
void GridRange(const wxString& path, double& minValue, double& maxValue)
{
    std::ifstream in(path.utf8_string());
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(in, line);
    in.imbue(std::locale::classic());
    minValue = INFINITY;
    maxValue = -INFINITY;
    for (double v; in >> v;) {
        if (v == GRID_NO_DATA) continue;
        minValue = std::min(minValue, v);
        maxValue = std::max(maxValue, v);
    }
}

TEST_F(MainFrameTest, GridContourExportNamesTheFileAndItsRange)
{
    ASSERT_TRUE(LoadGridAsAtStartUp(kGrid));
    ASSERT_TRUE(frame->gridLoaded);
    ASSERT_FALSE(frame->grid.contours.empty());
    const wxString path = wxString(g_home->dir) + "/grid-export.plotbook";
    ASSERT_TRUE(frame->DoSaveDataContours(path));
    ASSERT_TRUE(PumpUntil([&] { return !frame->contourSaveBusy; }));
    double lo = 0, hi = 0;
    GridRange(kGrid, lo, hi);
    ASSERT_LT(lo, hi);
    char range[96];
    std::snprintf(range, sizeof range, "//Grid Data: Min Value:%8.4f, Max Value:%8.4f", lo, hi);
    EXPECT_EQ(HeaderLines(path),
              (std::vector<std::string>{Creator("//GIS map data file created by "),
                                        "//Contours From Grid Data File: smooth_square.warray", range}));
    ExpectReadsBackAs(path, frame->grid.contours.ToPlotbook());
}

// The contours are written from their store on a thread of their own,
// behind a progress window: the window answers, the grid commands are off
// meanwhile, and the file is the one the record list's writer makes of the
// contours, in each format offered. A save that cannot be written says so.
TEST_F(MainFrameTest, GridContoursAreSavedOffTheUiThreadAsTheListWriterWritesThem)
{
    StatusToFrame log;
    ASSERT_TRUE(LoadGridAsAtStartUp(PBF_TEST_DATA_DIR "/warray/reference/saddles.warray"));
    ASSERT_TRUE(frame->gridLoaded);
    ASSERT_FALSE(frame->grid.contours.empty());
    const wxString header =
        GridExportHeader(frame->grid.fileName, frame->grid.minValue, frame->grid.maxValue, wxGetApp().versionText);
    const int gridCommands[] = {ID_CLEAR_ARRAY, ID_CENTRE_GRID, ID_ZOOM_GRID, ID_GRID_SETTINGS, ID_SAVE_CONTOURS};
    const auto progressShown = [] {
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<wxProgressDialog*>(w) && w->IsShown()) return true;
        return false;
    };
    for (const char* ext : {"plotbook", "csv", "kml", "json"}) {
        SCOPED_TRACE(ext);
        log.Clear();
        const wxString path = wxString(g_home->dir) + "/contours." + ext;
        const wxString expectedPath = wxString(g_home->dir) + "/expected-contours." + ext;
        Plotbook records = frame->grid.contours.ToPlotbook();
        ASSERT_TRUE(records.SaveData(expectedPath, header));

        ASSERT_TRUE(frame->DoSaveDataContours(path));
        EXPECT_TRUE(frame->contourSaveBusy);
        // A second save waits for the first.
        EXPECT_FALSE(frame->DoSaveDataContours(path + ".again"));
        EXPECT_TRUE(progressShown());
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        for (int id : gridCommands) EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(id)) << id;
        ASSERT_TRUE(PumpUntil([&] { return !frame->contourSaveBusy; }));
        EXPECT_FALSE(progressShown());
        EXPECT_FALSE(wxIsBusy());
        std::ifstream got(path.utf8_string(), std::ios::binary), want(expectedPath.utf8_string(), std::ios::binary);
        const std::string gotBytes((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
        const std::string wantBytes((std::istreambuf_iterator<char>(want)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(wantBytes.empty());
        EXPECT_TRUE(gotBytes == wantBytes) << gotBytes.size() << " bytes, expected " << wantBytes.size();
        EXPECT_EQ(log.Texts(wxLOG_Status).back(), "Done.") << log.Dump();
        EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), path);
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        for (int id : gridCommands) EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(id)) << id;
    }

    log.Clear();
    const wxString nowhere = wxString(g_home->dir) + "/no-such-folder/contours.plotbook";
    ASSERT_TRUE(frame->DoSaveDataContours(nowhere));
    ASSERT_TRUE(PumpUntil([&] { return !frame->contourSaveBusy; }));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "no-such-folder")) << log.Dump();
    EXPECT_EQ(log.Texts(wxLOG_Status).back(), "Error - file not saved.") << log.Dump();
    EXPECT_NE(frame->fileHistory->GetHistoryFile(0), nowhere);

    // The save owns what it writes: the store emptied while it runs (as a
    // new tracing empties it first) leaves the file whole.
    log.Clear();
    const wxString owned = wxString(g_home->dir) + "/owned.plotbook";
    ASSERT_TRUE(frame->DoSaveDataContours(owned));
    frame->grid.contours.Clear();
    ASSERT_TRUE(PumpUntil([&] { return !frame->contourSaveBusy; }));
    EXPECT_EQ(log.Texts(wxLOG_Status).back(), "Done.") << log.Dump();
    std::ifstream got(owned.utf8_string(), std::ios::binary);
    std::ifstream want((wxString(g_home->dir) + "/expected-contours.plotbook").utf8_string(), std::ios::binary);
    const std::string gotBytes((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
    const std::string wantBytes((std::istreambuf_iterator<char>(want)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(wantBytes.empty());
    EXPECT_TRUE(gotBytes == wantBytes) << gotBytes.size() << " bytes, expected " << wantBytes.size();
}

// Cancel in the progress window, or closing the main window, while the
// contours of a large grid are saved: the thread stops and the earlier file
// stays, or (when the save had already ended) the whole new file is there;
// never part of one, and no temporary file is left beside it.
TEST_F(MainFrameTest, ACancelledOrClosedContourSaveLeavesTheEarlierFile)
{
    StatusToFrame log;
    const std::string dir = std::string(g_home->dir) + "/contour-saves";
    std::filesystem::create_directories(dir);
    const std::string gridPath = std::string(g_home->dir) + "/checkerboard.warray";
    {
        std::ofstream out(gridPath);
        out << "30, -30\n-30, 30\n0.2, 0.2\n";
        for (int r = 0; r <= 300; ++r) {
            for (int c = 0; c <= 300; ++c) out << ((r + c) % 2 ? "2 " : "0 ");
            out << '\n';
        }
    }
    ASSERT_TRUE(LoadGridAsAtStartUp(wxString::FromUTF8(gridPath)));
    ASSERT_TRUE(frame->gridLoaded);
    ASSERT_GT(frame->grid.contours.size(), 1000000u);
    const std::string target = dir + "/contours.plotbook";
    const std::string earlier = "//the earlier file\n";
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto onlyTarget = [&] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename() != "contours.plotbook";
        return n == 0;
    };
    // The whole file, as a save that was not stopped writes it.
    const std::string whole = dir + "/whole.plotbook";
    ASSERT_EQ(SaveLineLayer(frame->grid.contours,
                            MakeLineLayerSaveJob(wxString::FromUTF8(whole),
                                                 GridExportHeader(frame->grid.fileName, frame->grid.minValue,
                                                                  frame->grid.maxValue, wxGetApp().versionText))),
              LineLayerSaveOutcome::Saved);
    const std::string wholeBytes = bytes(whole);
    std::filesystem::remove(whole);

    // Cancel.
    {
        std::ofstream(target) << earlier;
        ASSERT_TRUE(frame->DoSaveDataContours(wxString::FromUTF8(target)));
        wxProgressDialog* progress = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxProgressDialog*>(w); d && d->IsShown()) progress = d;
        ASSERT_NE(progress, nullptr);
        wxWindow* cancel = progress->FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(cancel);
        cancel->ProcessWindowEvent(click);
        ASSERT_TRUE(PumpUntil([&] { return !frame->contourSaveBusy; }));
        const std::string after = bytes(target);
        const wxString status = log.Texts(wxLOG_Status).back();
        if (status == "Cancelled - file not saved.")
            EXPECT_EQ(after, earlier);
        else
            EXPECT_TRUE(status == "Done." && after == wholeBytes) << "status " << status;
        EXPECT_TRUE(onlyTarget());
        EXPECT_FALSE(wxIsBusy());
    }

    // Closing the window: the save is let go, and has stopped once the
    // threads let go have ended.
    std::ofstream(target) << earlier;
    ASSERT_TRUE(frame->DoSaveDataContours(wxString::FromUTF8(target)));
    CloseAndWaitUntilGone();
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(BackgroundThread::JoinLetGo(std::chrono::milliseconds(kWaitMs)));
    const std::string after = bytes(target);
    EXPECT_TRUE(after == earlier || after == wholeBytes) << after.size() << " bytes";
    EXPECT_TRUE(onlyTarget());
    std::filesystem::remove_all(dir);
    std::filesystem::remove(gridPath);
}

// Closing the main window while modal dialogs are up, one shown from the
// other: the innermost ends as cancelled, then the one below; a dialog
// shown after them (here a message box, which runs the toolkit's own loop)
// ends the same way; then the window closes.
TEST_F(MainFrameTest, ClosingTheWindowEndsTheModalDialogsAsCancelledThenCloses)
{
    std::vector<std::string> ended;
    frame->CallAfter([&, main = frame] {
        wxDialog outer(main, wxID_ANY, "outer");
        outer.CallAfter([&] {
            wxDialog inner(&outer, wxID_ANY, "inner");
            inner.CallAfter([main] { EXPECT_TRUE(SendWindowManagerClose(main)); });
            ended.push_back("inner " + std::to_string(inner.ShowModal()));
        });
        const int outerEnd = outer.ShowModal();
        ended.push_back("outer " + std::to_string(outerEnd));
        if (outerEnd != wxID_CANCEL) return;  // the bound ended it: no box to wait for
        wxMessageDialog box(main, "after", "after", wxYES_NO);
        ended.push_back("box " + std::to_string(box.ShowModal()));
    });
    EXPECT_TRUE(WaitUntilGoneThroughDialogs());
    const std::string cancel = std::to_string(wxID_CANCEL);
    const std::vector<std::string> expected = {"inner " + cancel, "outer " + cancel, "box " + cancel};
    EXPECT_EQ(ended, expected);
}

// A question the toolkit asks on its own inside a modal dialog, as its file
// chooser asks whether to replace a file, no modal hook seeing it: run with
// a loop of its own, closing the main window answers it as cancelled (the
// file is not replaced), then ends the dialog as cancelled and closes the
// window. One shown without a loop, which an answer leaves up, is answered
// once and passed over.
TEST_F(MainFrameTest, ClosingTheWindowCancelsTheToolkitsOwnQuestionFirst)
{
    const std::string cancel = std::to_string(ToolkitQuestion::kCancel);
    const std::string outerCancel = "outer " + std::to_string(wxID_CANCEL);
    const struct {
        const char* what;
        bool ownLoop;
        // The modal dialog the question is asked in: a file dialog is a
        // dialog of the toolkit's too.
        bool fileDialog;
        std::vector<std::string> expected;
    } rows[] = {
        {"run with its own loop", true, false, {"question " + cancel, outerCancel}},
        {"run with its own loop in a file dialog", true, true, {"question " + cancel, outerCancel}},
        {"left up by an answer", false, false, {outerCancel}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!frame) OpenFrame();
        ASSERT_NE(frame, nullptr);
        std::vector<std::string> ended;
        ToolkitQuestion* question = nullptr;
        wxDialog* shown = nullptr;
        int answers = -1;
        frame->CallAfter([&, main = frame] {
            std::unique_ptr<wxDialog> made;
            if (row.fileDialog)
                made = std::make_unique<wxFileDialog>(main, "outer", wxString(g_home->dir), "x.png",
                                                      "PNG files (*.png)|*.png", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            else
                made = std::make_unique<wxDialog>(main, wxID_ANY, "outer");
            wxDialog& outer = *made;
            ToolkitQuestion asked(&outer);
            if (!asked.Ok()) {
                ADD_FAILURE() << "the toolkit's calls are missing";
                main->Close(true);
                return;
            }
            question = &asked;
            shown = &outer;
            outer.CallAfter([&, main] {
                if (!row.ownLoop) {
                    asked.Show();
                    EXPECT_TRUE(SendWindowManagerClose(main));
                    return;
                }
                // Sent from within the question's loop.
                outer.CallAfter([main] { EXPECT_TRUE(SendWindowManagerClose(main)); });
                ended.push_back("question " + std::to_string(asked.Run()));
            });
            ended.push_back("outer " + std::to_string(outer.ShowModal()));
            answers = asked.Answers();
            question = nullptr;
            shown = nullptr;
        });
        // Should the question or the dialog stay, the question is rejected
        // and the dialog ended.
        const bool gone = WaitUntilGoneThroughDialogs({}, [&] {
            if (question && question->Shown() && row.ownLoop) question->Answer(ToolkitQuestion::kReject);
            // A file dialog is not among the top-level windows.
            if (shown && shown->IsModal()) shown->EndModal(wxID_ABORT);
        });
        EXPECT_TRUE(gone);
        EXPECT_EQ(ended, row.expected);
        EXPECT_EQ(answers, 1);
        if (!gone) return;
    }
}

// A handler whose dialog a close of the window ended goes on to write
// nothing, as "Save Ground Track as Point List" after its question: each
// earlier file stays as it was, and the recent files the close saves are
// those the window had.
TEST_F(MainFrameTest, WhatADialogEndedByACloseLeadsToWritesNothing)
{
    const wxString dir = wxString(g_home->dir) + "/close-saves";
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0777, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(frame->AddTLEFile(kIss));
    LoadPointsAndWait(frame, kSample, false);
    ASSERT_TRUE(frame->tleShown && frame->pointsLoaded);
    std::vector<std::string> history;
    for (size_t i = 0; i < frame->fileHistory->GetCount(); ++i)
        history.push_back(frame->fileHistory->GetHistoryFile(i).utf8_string());

    const struct {
        const char* what;
        const char* file;
        std::function<bool(MainFrame*, const wxString&)> save;
    } saves[] = {
        {"ground track", "track.plotbook", [](MainFrame* f, const wxString& p) { return f->DoSaveTLETrack(p, false); }},
        {"orbit", "orbit.plotbook", [](MainFrame* f, const wxString& p) { return f->DoSaveTLETrack(p, true); }},
        {"point list", "points.plotbook", [](MainFrame* f, const wxString& p) { return f->DoSavePoints(p); }},
        {"image", "view.png", [](MainFrame* f, const wxString& p) { return f->DoSaveImage(p); }},
    };
    const std::string earlier = "the earlier file\n";
    for (const auto& s : saves) std::ofstream((dir + "/" + s.file).utf8_string()) << earlier;
    std::vector<std::string> written;
    bool asked = false;
    frame->CallAfter([&, main = frame] {
        // The question the save asks after its file dialog.
        wxDialog question(main, wxID_ANY, "Include Orbit Altitude?");
        question.CallAfter([main] { EXPECT_TRUE(SendWindowManagerClose(main)); });
        asked = question.ShowModal() == wxID_CANCEL;
        for (const auto& s : saves)
            if (s.save(main, dir + "/" + s.file)) written.push_back(s.what);
    });
    EXPECT_TRUE(WaitUntilGoneThroughDialogs());
    EXPECT_TRUE(asked);
    EXPECT_EQ(written, std::vector<std::string>());
    for (const auto& s : saves) {
        std::ifstream in((dir + "/" + s.file).utf8_string(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text == earlier) << s.what << ": " << text.size() << " bytes";
    }
    // The close saved the recent files as they were.
    auto config = OpenAppConfig(wxGetApp().appName, wxGetApp().vendorName);
    config->SetPath("/Recent");
    wxFileHistory saved;
    saved.Load(*config);
    std::vector<std::string> savedHistory;
    for (size_t i = 0; i < saved.GetCount(); ++i) savedHistory.push_back(saved.GetHistoryFile(i).utf8_string());
    EXPECT_EQ(savedHistory, history);
}

// The beams' name prompt goes on, after Cancel, to the file dialog without
// a name; after a close of the window it ends the save there.
TEST_F(MainFrameTest, ACloseDuringTheBeamNamePromptEndsTheSave)
{
    EllipticBeamSettings b;
    b.contourValue = 44.0;
    AppendBeamOutline(frame->beams, 1.0, 1.0, b);
    ASSERT_FALSE(frame->beams.points.empty());
    frame->beamsShown = true;
    // Sends the close once the prompt shows; file dialogs end as cancelled
    // before they show, and are counted.
    struct CloseAtPrompt : wxModalDialogHook {
        MainFrame* main = nullptr;
        int prompts = 0;
        int fileDialogs = 0;
        int Enter(wxDialog* dialog) override
        {
            if (dynamic_cast<wxFileDialog*>(dialog)) {
                ++fileDialogs;
                return wxID_CANCEL;
            }
            if (dynamic_cast<wxTextEntryDialog*>(dialog)) {
                ++prompts;
                dialog->CallAfter([m = main] { EXPECT_TRUE(SendWindowManagerClose(m)); });
            }
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
    } hook;
    hook.main = frame;
    hook.Register();
    const bool gone = WaitUntilGoneThroughDialogs([&] { Command(ID_SAVE_BEAM_SATPAT); });
    hook.Unregister();
    EXPECT_TRUE(gone);
    EXPECT_EQ(hook.prompts, 1);
    EXPECT_EQ(hook.fileDialogs, 0);
}

// A save that fails says so and changes neither the list's file name, nor
// the legend, nor the recent files: a folder that cannot be written, and a
// path under a regular file (as a full disk, the write cannot complete).
TEST_F(MainFrameTest, AFailedSaveLeavesTheNameAndTheRecentFiles)
{
    LogCapture log;
    const wxString dir = wxString(g_home->dir) + "/failing-saves";
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0777, wxPATH_MKDIR_FULL));
    LoadPointsAndWait(frame, kSample, false);
    ASSERT_TRUE(frame->pointsLoaded);
    ASSERT_TRUE(frame->DoSavePoints(dir + "/kept.plotbook"));
    EXPECT_EQ(LastStatus(log), "Done.");
    EXPECT_EQ(frame->map->pointFileName, "kept.plotbook");
    EXPECT_EQ(frame->fileHistory->GetHistoryFile(0), dir + "/kept.plotbook");
    CircleSettings c;
    c.radiusKm = 100;
    ASSERT_TRUE(AddDistanceCircle(frame->circles, c));
    ASSERT_TRUE(frame->DoSaveCircles(dir + "/circles.plotbook"));

    // Root writes into a read-only folder; /proc takes no new file from anyone.
    const wxString readOnly = geteuid() == 0 ? wxString("/proc") : dir + "/read-only";
    if (geteuid() != 0) {
        ASSERT_TRUE(wxFileName::Mkdir(readOnly));
        ASSERT_EQ(chmod(readOnly.utf8_str(), 0555), 0);
    }
    {
        wxFFile blocker(dir + "/plain-file", "w");
    }
    std::vector<wxString> history;
    for (size_t i = 0; i < frame->fileHistory->GetCount(); ++i)
        history.push_back(frame->fileHistory->GetHistoryFile(i));
    const wxString pointsName = frame->points.fileName;
    const wxString circlesName = frame->circles.fileName;

    const struct {
        const char* what;
        std::function<bool(const wxString&)> save;
    } saves[] = {
        {"points", [&](const wxString& p) { return frame->DoSavePoints(p); }},
        {"circles", [&](const wxString& p) { return frame->DoSaveCircles(p); }},
    };
    for (const auto& s : saves) {
        for (const wxString& target : {readOnly + "/x.plotbook", dir + "/plain-file/x.plotbook",
                                       dir + "/plain-file/x.kml", dir + "/plain-file/x.geojson"}) {
            SCOPED_TRACE(std::string(s.what) + " to " + target.utf8_string());
            log.Clear();
            EXPECT_FALSE(s.save(target));
            EXPECT_EQ(LastStatus(log), "Error - file not saved.");
            EXPECT_FALSE(log.Texts(wxLOG_Error).empty()) << log.Dump();
            EXPECT_FALSE(log.Has(wxLOG_Status, "Done."));
            EXPECT_FALSE(wxFileExists(target));
            std::vector<wxString> now;
            for (size_t i = 0; i < frame->fileHistory->GetCount(); ++i)
                now.push_back(frame->fileHistory->GetHistoryFile(i));
            EXPECT_EQ(now, history);
            EXPECT_EQ(frame->points.fileName, pointsName);
            EXPECT_EQ(frame->circles.fileName, circlesName);
            EXPECT_EQ(frame->map->pointFileName, "kept.plotbook");
        }
    }
    if (geteuid() != 0) chmod(readOnly.utf8_str(), 0755);
}

}  // namespace

TEST_F(OnlineFrameTest, ChoosingTheStaticMapFetchesItOnceAndShowsIt)
{
    LogCapture log;
    const int before = Requests();
    const wxString file = ExpectedFile();
    ChooseMapType(1);
    ExpectStaticMapShown(true);
    EXPECT_TRUE(wxFileName::FileExists(file)) << file << "\n" << log.Dump();
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Downloading MapQuest image...")) << log.Dump();
    EXPECT_EQ(LastStatus(log), "");

    // Choosing it again while shown fetches nothing.
    ChooseMapType(1);
    EXPECT_EQ(Requests(), before + 1);

    // Back to the world image, then the same view again: from the cache.
    ChooseMapType(0);
    ExpectStaticMapShown(false);
    ChooseMapType(1);
    ExpectStaticMapShown(true);
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_EQ(frame->plotData.zoom, 5);
}

TEST_F(OnlineFrameTest, TheRequestIsForTheViewAsItIsNow)
{
    ChooseMapType(1);
    ASSERT_TRUE(frame->mapQuestShown);
    struct Step {
        int id;
        wxEventType type;
    };
    const Step steps[] = {{ID_MOVE_RIGHT, wxEVT_BUTTON}, {ID_ZOOM_PLUS, wxEVT_BUTTON},
                          {wxID_ZOOM_IN, wxEVT_MENU}, {ID_MAX_ZOOM_IN, wxEVT_MENU}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        Command(s.id, 0, s.type);
        WaitFetch();
        ExpectStaticMapShown(true);
        EXPECT_TRUE(wxFileName::FileExists(ExpectedFile())) << ExpectedFile();
        EXPECT_EQ(frame->plotData.zoom, frame->viewZoom);
    }
    EXPECT_EQ(frame->viewZoom, MaxZoom(true));
    // Past the antimeridian the request's longitude is wrapped.
    frame->viewLon = 179.999;
    Command(ID_MOVE_RIGHT, 0, wxEVT_BUTTON);
    WaitFetch();
    EXPECT_LT(frame->viewLon, 0.0);
    EXPECT_TRUE(wxFileName::FileExists(ExpectedFile())) << ExpectedFile();
}

TEST_F(OnlineFrameTest, AFailedDownloadReturnsToTheWorldImage)
{
    LogCapture log;
    // Refused before anything is shown.
    GetOnlineSettings().mapQuestKey = "WRONGKEY";
    ChooseMapType(1);
    ExpectStaticMapShown(false);
    EXPECT_EQ(LastStatus(log), "MapQuest download failed!");
    EXPECT_TRUE(log.Contains(wxLOG_Error, "MapQuest Error!")) << log.Dump();

    // Refused after a zoom step while a static map is shown.
    GetOnlineSettings().mapQuestKey = "IMAGEKEY";
    ChooseMapType(1);
    ExpectStaticMapShown(true);
    GetOnlineSettings().mapQuestKey = "WRONGKEY";
    log.Clear();
    Command(ID_ZOOM_PLUS, 0, wxEVT_BUTTON);
    WaitFetch();
    ExpectStaticMapShown(false);
    EXPECT_EQ(LastStatus(log), "MapQuest download failed!");

    // A server that is not there.
    GetOnlineSettings().mapQuestKey = "IMAGEKEY";
    GetOnlineSettings().mapQuestHost = "127.0.0.1:1";
    log.Clear();
    ChooseMapType(1);
    ExpectStaticMapShown(false);
    EXPECT_EQ(LastStatus(log), "MapQuest download failed!");
}

TEST_F(OnlineFrameTest, ADamagedPictureIsNotKept)
{
    LogCapture log;
    GetOnlineSettings().mapQuestKey = "TESTKEY";  // a JPEG marker and nothing usable
    frame->viewZoom = 7;                          // at static-map zoom 8 and above
    const wxString file = ExpectedFile();
    ChooseMapType(1);
    ExpectStaticMapShown(false);
    const wxString status = LastStatus(log);
    EXPECT_TRUE(status == "MapQuest file error!" || status == "MapQuest download failed!") << log.Dump();
    EXPECT_FALSE(wxFileName::FileExists(file));
}

TEST_F(OnlineFrameTest, AStalledServerLeavesTheWindowUsable)
{
    LogCapture log;
    GetOnlineSettings().mapQuestKey = "TESTKEY";
    // Static-map zoom 7: the server sends two bytes and then nothing.
    const int w = frame->map->presentParams.backBufferWidth;
    const int h = frame->map->presentParams.backBufferHeight;
    frame->viewZoom = StaticMapFor(0, 0, 5, w, h).zoom == 7 ? 5 : 6;
    ASSERT_EQ(StaticMapFor(0, 0, frame->viewZoom, w, h).zoom, 7);
    const wxLongLong start = wxGetLocalTimeMillis();
    frame->mapTypeBox->SetSelection(1);
    Command(ID_MAP_TYPE, 1, wxEVT_RADIOBOX);
    EXPECT_LT(wxGetLocalTimeMillis() - start, 1000) << "the command waited for the server";
    ASSERT_TRUE(frame->staticMapFetch);
    EXPECT_EQ(frame->mapType, 1);
    EXPECT_EQ(LastStatus(log), "Downloading MapQuest image...");

    // The window answers meanwhile: the user moves and switches back.
    Command(ID_MOVE_LEFT, 0, wxEVT_BUTTON);
    EXPECT_TRUE(frame->staticMapFetch);
    frame->mapTypeBox->SetSelection(0);
    Command(ID_MAP_TYPE, 0, wxEVT_RADIOBOX);
    EXPECT_EQ(frame->mapType, 0);
    EXPECT_LT(wxGetLocalTimeMillis() - start, 1000);

    // The download gives up in the end and changes nothing.
    WaitFetch();
    ExpectStaticMapShown(false);
    EXPECT_EQ(frame->mapTypeBox->GetSelection(), 0);
}

TEST_F(OnlineFrameTest, OptionsDialogAppliesOnOkAndRefetchesFromTheCacheOnCancel)
{
    ChooseMapType(1);
    ASSERT_TRUE(frame->mapQuestShown);
    int topic = -1;
    const int before = Requests();
    AnswerOptions([](MapQuestDlg& d) { d.radioHybrid->SetValue(true); d.mapType = 4; }, wxID_CANCEL, &topic,
                  frame);
    Command(ID_MAPQUEST_OPTIONS);
    WaitFetch();
    EXPECT_EQ(topic, HELP_MAPQUEST);
    EXPECT_EQ(frame->helpTopic, HELP_CONTENTS);
    EXPECT_EQ(frame->mapQuestType, 0);
    ExpectStaticMapShown(true);
    EXPECT_EQ(Requests(), before);  // from the cache

    AnswerOptions([](MapQuestDlg& d) { d.mapType = 3; d.checkScaleBar->SetValue(true); d.scaleBar = 2; },
                  wxID_OK, &topic, frame);
    Command(ID_MAPQUEST_OPTIONS);
    WaitFetch();
    EXPECT_EQ(frame->mapQuestType, 3);
    EXPECT_EQ(frame->mapQuestScaleBar, 2);
    ExpectStaticMapShown(true);
    EXPECT_TRUE(ExpectedFile().Contains("&type=sat&scalebar=true-bottom")) << ExpectedFile();
    EXPECT_TRUE(wxFileName::FileExists(ExpectedFile())) << ExpectedFile();
    EXPECT_EQ(Requests(), before + 1);

    // Over the world image the options are only stored.
    ChooseMapType(0);
    AnswerOptions([](MapQuestDlg& d) { d.mapType = 1; }, wxID_OK, &topic, frame);
    const int after = Requests();
    Command(ID_MAPQUEST_OPTIONS);
    WaitFetch();
    EXPECT_EQ(frame->mapQuestType, 1);
    ExpectStaticMapShown(false);
    EXPECT_EQ(Requests(), after);
}

// A failed download's status does not stay behind the next online command
// (where it read as the outcome of a failed update check).
TEST_F(OnlineFrameTest, TheUpdateCheckAndTheOptionsClearAnEarlierStatus)
{
    LogCapture log;
    GetOnlineSettings().mapQuestKey = "WRONGKEY";
    ChooseMapType(1);
    ASSERT_EQ(LastStatus(log), "MapQuest download failed!");
    GetOnlineSettings().updateHost = "127.0.0.1:1";
    Command(ID_CHECK_UPDATE);
    EXPECT_EQ(LastStatus(log), "");
    EXPECT_TRUE(log.Contains(wxLOG_Error, "The check for updates failed")) << log.Dump();

    ChooseMapType(1);
    ASSERT_EQ(LastStatus(log), "MapQuest download failed!");
    int topic = -1;
    AnswerOptions([](MapQuestDlg&) {}, wxID_CANCEL, &topic, frame);
    Command(ID_MAPQUEST_OPTIONS);
    EXPECT_EQ(topic, HELP_MAPQUEST);
    EXPECT_EQ(LastStatus(log), "");
}

TEST_F(OnlineFrameTest, UpdateCheckSaysWhatItFound)
{
    MainApp& app = wxGetApp();
    const wxString running = app.versionNumber;
    struct Case {
        const char* running;
        wxLogLevel level;
        wxString said;  // empty: the question is asked
    };
    const Case cases[] = {
        {"1.6", wxLOG_Message, app.appName + " is up to date."},
        {"1.10", wxLOG_Message, app.appName + " is up to date."},
        {"1.6 beta", wxLOG_Message, "No updates found."},
        {"1.5", wxLOG_Message, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running);
        app.versionNumber = c.running;
        LogCapture log;
        QuestionAnswer no(wxID_NO);
        Command(ID_CHECK_UPDATE);
        if (c.said.empty()) {
            ASSERT_EQ(no.texts.size(), 1u);
            EXPECT_EQ(no.captions[0], "Update Available");
            EXPECT_EQ(no.texts[0], "A newer version of " + app.appName +
                                       " (1.6) is available.\n\nDo you want to go online to download it?\n");
            EXPECT_TRUE(log.Texts(wxLOG_Message).empty()) << log.Dump();
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        } else {
            EXPECT_TRUE(no.texts.empty());
            EXPECT_TRUE(log.Has(c.level, c.said)) << log.Dump();
        }
    }

    // Yes without a product page says so.
    app.versionNumber = "1.5";
    {
        LogCapture log;
        QuestionAnswer yes(wxID_YES);
        Command(ID_CHECK_UPDATE);
        EXPECT_EQ(yes.texts.size(), 1u);
        EXPECT_TRUE(log.Contains(wxLOG_Error, "Online/HomeUrl")) << log.Dump();
    }

    // A check that cannot reach the site fails, and says why.
    GetOnlineSettings().updateHost = "127.0.0.1:1";
    {
        LogCapture log;
        Command(ID_CHECK_UPDATE);
        // One message, the reason first.
        const std::vector<wxString> errors = log.Texts(wxLOG_Error);
        EXPECT_EQ(errors.size(), 1u) << log.Dump();
        EXPECT_TRUE(!errors.empty() &&
                    errors[0].StartsWith("The check for updates failed: couldn't connect to server."))
            << log.Dump();
        EXPECT_FALSE(log.Has(wxLOG_Message, "No updates found.")) << log.Dump();
    }
    app.versionNumber = running;
}

// ---- The UI probe at start-up ----

// The probe reads the main window's status fields through the top window,
// which at start-up is the About box until the main window is made: a
// report then has no status fields (nor may the look at the top window's
// class cast it down first: the sanitizer build stops on that); once a
// frame is the top window, its fields are reported.
TEST(UiProbeStartUp, ReportsStatusFieldsOnlyOfAFrame)
{
    const std::string path = g_home->dir + "/probe.txt";
    const auto report = [&path] {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto has = [](const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line) != std::string::npos;
    };
    std::remove(path.c_str());
    setenv("PBF_UI_PROBE", path.c_str(), 1);
    MainApp& app = wxGetApp();
    {
        AboutDialog splash(nullptr, app.appName, app.versionText, app.rightsLine, app.buildTag,
                           app.mapQuestCredit);
        splash.splash = true;
        splash.Show();
        app.SetTopWindow(&splash);
        // Its first report is written at once (on a thread of its own).
        UiProbe::StartFromEnvironment();
        EXPECT_TRUE(PumpUntil([&] { return has(report(), "pid="); }));
        EXPECT_FALSE(has(report(), "status0=")) << report();

        auto* frame = new wxFrame(nullptr, wxID_ANY, "probed");
        frame->CreateStatusBar(2)->SetStatusText("the main window's status", 0);
        app.SetTopWindow(frame);
        std::raise(SIGUSR1);  // a report at the next tick
        EXPECT_TRUE(PumpUntil([&] { return has(report(), "status0=the main window's status"); })) << report();
        UiProbe::Stop();
        EXPECT_TRUE(has(report(), "exited=1")) << report();
        app.SetTopWindow(nullptr);
        const wxWeakRef<wxFrame> going(frame);
        frame->Destroy();
        EXPECT_TRUE(PumpUntil([&] { return !going; }));
    }
    unsetenv("PBF_UI_PROBE");
    std::remove(path.c_str());
}

// ---- Every menu item and panel control does its work ----

namespace {

// What a command can change that a user would see: the view, what is
// loaded or shown, the switches, the background, the recent files.
struct FrameSnapshot {
    std::vector<double> values;
    bool operator==(const FrameSnapshot&) const = default;
};

FrameSnapshot Snap(const MainFrame& f)
{
    const PlotData& p = f.plotData;
    return {{f.viewLat, f.viewLon, double(f.viewZoom), double(f.mapType), double(f.mapQuestShown),
             double(f.altMapLoaded), double(f.pointsLoaded), double(f.points.size()),
             double(f.satPatLoaded), double(f.gridLoaded), double(f.azElShown), double(f.tleShown),
             double(f.circlesShown), double(f.beamsShown),
             double(f.fileHistory ? f.fileHistory->GetCount() : 0), double(p.showCrossHairs),
             double(p.showLatLonGrid), double(p.showFileLegend), double(p.showPointLines),
             double(p.showPointLabels), double(p.showAzElContours), double(p.showAzElLabels),
             double(p.showCircles), double(p.showCircleLabels), double(p.showBeams),
             double(p.showBeamLabels), double(p.showGridData), double(p.showDataLegend),
             double(p.showSatPat), double(p.showSatIcons), double(p.showTLETrack),
             double(p.showTLELabels)}};
}

// Lets no modal dialog run: records its class and answers Cancel.
class DialogRecorder : public wxModalDialogHook {
public:
    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        shown.push_back(dialog->GetClassInfo()->GetClassName());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    std::vector<wxString> shown;
};

// Every (id, event type) the menu bar and the control panel offer a user.
struct Offered {
    int id;
    wxEventType type;
    wxString label;
};

void CollectMenu(wxMenu* menu, std::vector<Offered>& out)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (item->IsSubMenu()) {
            CollectMenu(item->GetSubMenu(), out);
            continue;
        }
        out.push_back({item->GetId(), wxEVT_MENU, item->GetItemLabelText()});
    }
}

void CollectControls(wxWindow* parent, std::vector<Offered>& out)
{
    for (wxWindow* w : parent->GetChildren()) {
        if (dynamic_cast<wxCheckBox*>(w))
            out.push_back({w->GetId(), wxEVT_CHECKBOX, w->GetLabel()});
        else if (dynamic_cast<wxRadioBox*>(w))
            out.push_back({w->GetId(), wxEVT_RADIOBOX, w->GetLabel()});
        else if (dynamic_cast<wxButton*>(w))
            out.push_back({w->GetId(), wxEVT_BUTTON, w->GetName()});
        CollectControls(w, out);
    }
}

class EveryCommandTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // The static map is asked of a port where nothing listens: it fails
        // at once, after the command has done its part.
        saved = GetOnlineSettings();
        GetOnlineSettings().mapQuestHost = "127.0.0.1:1";
        GetOnlineSettings().mapQuestKey = "KEY";
        GetOnlineSettings().updateHost = "127.0.0.1:1";
    }
    void TearDown() override
    {
        if (frame) PumpUntil([this] { return !frame->staticMapFetch; });
        GetOnlineSettings() = saved;
        MainFrameTest::TearDown();
    }

    // Everything a command can act on is loaded or shown, and the view is
    // away from every place a view command goes to.
    void LoadEverything()
    {
        // A grid reopened from the recent files is read on its reader (its
        // settings dialog answered with Cancel), then traced on the worker.
        if (frame->gridReadBusy) {
            DialogRecorder dialogs;
            PumpUntil([this] { return !frame->gridReadBusy; });
        }
        PumpUntil([this] { return !frame->workerPending && !frame->workerRunning; });
        if (!frame->pointsLoaded) LoadPointsAndWait(frame, kSample, false);
        if (!frame->satPatLoaded) frame->DoLoadSatpat(kPattern);
        if (!frame->gridLoaded) LoadGridAsAtStartUp(kGrid);
        if (!frame->altMapLoaded) LoadAltMapAndWait(frame, kImages + "world.png");
        if (!frame->tleShown) frame->AddTLEFile(kIss);
        if (!frame->azElShown) {
            AnswerDialog<AzElDialog>(frame, [](AzElDialog& dlg) { dlgtest::Click(&dlg, wxID_OK); });
            Command(ID_AZEL_CONTOURS);
        }
        if (!frame->circlesShown) {
            AnswerDialog<CircleDialog>(frame, [](CircleDialog& dlg) { dlgtest::Click(&dlg, wxID_OK); });
            Command(ID_ADD_CIRCLE);
        }
        if (!frame->beamsShown) {
            AnswerDialog<SatBeamDlg>(frame, [](SatBeamDlg& dlg) {
                dlg.satLonText->ChangeValue("156");
                dlg.latText->ChangeValue("-25");
                dlg.lonText->ChangeValue("140");
                dlg.contourText->ChangeValue("44");
                dlgtest::Click(&dlg, wxID_OK);
            });
            Command(ID_ADD_BEAM);
        }
        PumpUntil([this] { return !frame->staticMapFetch; });
        // Labels of circles, tracks and beams follow their lines' switch.
        frame->showCircles = frame->showTLETrack = frame->showBeams = true;
        frame->mapType = 0;
        frame->viewLat = 3.25;
        frame->viewLon = -7.5;
        frame->viewZoom = 3;
        frame->ApplyViewCommand();
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    }
    bool HelpShown()
    {
        wxHtmlHelpFrame* help = wxGetApp().helpController->GetFrame();
        return help && help->IsShown();
    }

    OnlineSettings saved;
};

TEST_F(EveryCommandTest, EveryMenuItemAndControlIsRoutedAndDoesItsWork)
{
    frame->fileHistory->AddFileToHistory(kSample);
    LoadEverything();
    ASSERT_TRUE(frame->pointsLoaded && frame->satPatLoaded && frame->gridLoaded &&
                frame->altMapLoaded && frame->tleShown && frame->azElShown &&
                frame->circlesShown && frame->beamsShown)
        << quiet->Dump();

    std::vector<Offered> offered;
    for (size_t i = 0; i < frame->GetMenuBar()->GetMenuCount(); ++i)
        CollectMenu(frame->GetMenuBar()->GetMenu(i), offered);
    const size_t menuItems = offered.size();
    CollectControls(frame->controlPanel, offered);
    // 47 menu items and the recent files (those just loaded); 6 buttons,
    // the map type and 17 check boxes.
    EXPECT_GT(frame->fileHistory->GetCount(), 1u);
    EXPECT_EQ(menuItems, 47u + frame->fileHistory->GetCount());
    EXPECT_EQ(offered.size() - menuItems, 24u);

    bool exitSeen = false;
    for (const Offered& o : offered) {
        SCOPED_TRACE(o.label.ToStdString());
        EXPECT_NE(FindEntry(o.type, o.id), nullptr) << "not routed";
        if (o.id == wxID_EXIT) {
            exitSeen = true;  // last, below
            continue;
        }
        LoadEverything();
        CloseHelp();
        if (o.type == wxEVT_MENU)
            EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(o.id)) << "disabled with everything loaded";
        else
            EXPECT_TRUE(frame->controlPanel->FindWindow(o.id)->IsEnabled()) << "disabled";

        const FrameSnapshot before = Snap(*frame);
        LogCapture log;
        DialogRecorder dialogs;
        int integer = 0;
        if (auto* box = dynamic_cast<wxCheckBox*>(frame->controlPanel->FindWindow(o.id))) {
            integer = !box->GetValue();
            box->SetValue(integer);
        } else if (auto* radio = dynamic_cast<wxRadioBox*>(frame->controlPanel->FindWindow(o.id))) {
            integer = 1 - radio->GetSelection();
            radio->SetSelection(integer);
        }
        Command(o.id, integer, o.type);

        bool said = false;
        for (const CapturedLog& r : log.Records())
            said |= !r.text.empty() && r.level <= wxLOG_Status;
        const bool acted = !dialogs.shown.empty() || HelpShown() || said || !(Snap(*frame) == before);
        EXPECT_TRUE(acted) << "nothing happened";
    }

    ASSERT_TRUE(exitSeen);
    CloseHelp();
    const wxWeakRef<MainFrame> going(frame);
    Command(wxID_EXIT);
    EXPECT_TRUE(frame->IsBeingDeleted() || wxPendingDelete.Member(frame));
    frame = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !going; }));
}

}  // namespace
