#include "MainFrame.h"

#include "AppConfig.h"
#include "AppIds.h"
#include "DxFlatMap.h"
#include "MainApp.h"
#include "ResourceBitmaps.h"
#include "ViewRules.h"

#include <wx/display.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/notifmsg.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <climits>
#include <list>
#include <new>

// Rows in the order the toolkit searches them.
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(wxID_INFO, MainFrame::OnUpdateView)
    EVT_TIMER(ID_STARTUP_TIMER, MainFrame::OnTimer)
    EVT_MENU(wxID_EXIT, MainFrame::OnExit)
    EVT_MENU(wxID_ABOUT, MainFrame::OnAbout)
    EVT_MENU(ID_SYSMENU_ABOUT, MainFrame::OnAbout)
    EVT_MENU(wxID_HELP, MainFrame::OnViewHelp)
    EVT_MENU(wxID_HELP_CONTEXT, MainFrame::OnHelpContext)
    EVT_MENU(ID_LICENCE_HELP, MainFrame::OnLicenceHelp)
    EVT_MENU(ID_CHECK_UPDATE, MainFrame::OnCheckUpdate)
    EVT_MENU(wxID_SAVE, MainFrame::OnSaveImage)
    EVT_MENU(ID_LOAD_ALT_MAP, MainFrame::OnLoadAltMap)
    EVT_MENU(ID_DEFAULT_MAP, MainFrame::OnDefaultMap)
    EVT_MENU(ID_LOAD_POINTS, MainFrame::OnLoadPoints)
    EVT_MENU(ID_SAVE_POINTS, MainFrame::OnSavePoints)
    EVT_MENU(ID_CLEAR_POINTS, MainFrame::OnClearPoints)
    EVT_MENU(ID_LOAD_SATPAT, MainFrame::OnLoadSatpat)
    EVT_MENU(ID_SAVE_SATPAT, MainFrame::OnSaveSatPat)
    EVT_MENU(ID_CLEAR_SATPAT, MainFrame::OnClearSatpat)
    EVT_MENU(ID_LOAD_ARRAY, MainFrame::OnLoadArray)
    EVT_MENU(ID_SAVE_CONTOURS, MainFrame::OnSaveDataContours)
    EVT_MENU(ID_CLEAR_ARRAY, MainFrame::OnClearArray)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, MainFrame::OnRecentFile)
    EVT_MENU(ID_CLEAR_HISTORY, MainFrame::OnClearHistory)
    EVT_MENU(wxID_JUMP_TO, MainFrame::OnViewLocation)
    EVT_MENU(ID_MAX_ZOOM_IN, MainFrame::OnZoomMenu)
    EVT_MENU_RANGE(wxID_ZOOM_100, wxID_ZOOM_OUT, MainFrame::OnZoomMenu)
    EVT_MENU(ID_CENTRE_POINTS, MainFrame::OnCentrePoints)
    EVT_MENU(ID_ZOOM_POINTS, MainFrame::OnZoomPoints)
    EVT_MENU(ID_CENTRE_GRID, MainFrame::OnCentreGrid)
    EVT_MENU(ID_ZOOM_GRID, MainFrame::OnZoomGrid)
    EVT_MENU(ID_MAP_SETTINGS, MainFrame::OnMapSettings)
    EVT_MENU(ID_MAPQUEST_OPTIONS, MainFrame::OnMapQuestOptions)
    EVT_MENU(ID_POINT_SETTINGS, MainFrame::OnPointSettings)
    EVT_MENU(ID_SATPAT_SETTINGS, MainFrame::OnSatPatSettings)
    EVT_MENU(ID_GRID_SETTINGS, MainFrame::OnGridDatSettings)
    EVT_MENU(ID_AZEL_CONTOURS, MainFrame::OnAzElContours)
    EVT_MENU(ID_SAVE_AZEL, MainFrame::OnSaveAzEl)
    EVT_MENU(ID_DELETE_AZEL, MainFrame::OnDeleteAzEl)
    EVT_MENU(ID_ADD_TLE_TRACK, MainFrame::OnAddTLETrack)
    EVT_MENU(ID_SAVE_TLE_DATA, MainFrame::OnSaveTLEData)
    EVT_MENU(ID_TLE_SETTINGS, MainFrame::OnModTLETrack)
    EVT_MENU(ID_SAVE_TLE_TRACK, MainFrame::OnSaveTLETrack)
    EVT_MENU(ID_DELETE_TLE_TRACK, MainFrame::OnDeleteTLETrack)
    EVT_MENU(ID_ADD_CIRCLE, MainFrame::OnAddCircle)
    EVT_MENU(ID_SAVE_CIRCLES, MainFrame::OnSaveCircles)
    EVT_MENU(ID_DELETE_CIRCLES, MainFrame::OnDeleteCircles)
    EVT_MENU(ID_ADD_BEAM, MainFrame::OnAddBeam)
    EVT_MENU(ID_SAVE_BEAM_POINTS, MainFrame::OnSaveBeamPoints)
    EVT_MENU(ID_SAVE_BEAM_SATPAT, MainFrame::OnSaveBeamSatPat)
    EVT_MENU(ID_DELETE_BEAMS, MainFrame::OnDeleteBeams)
    EVT_COMMAND_RANGE(ID_MOVE_UP, ID_ZOOM_MINUS, wxEVT_BUTTON, MainFrame::OnMoveButton)
    EVT_COMMAND_RANGE(ID_SHOW_CROSS_HAIRS, ID_SHOW_CIRCLE_LABELS, wxEVT_CHECKBOX,
                      MainFrame::OnControlChange)
    EVT_RADIOBOX(ID_MAP_TYPE, MainFrame::OnMapType)
    EVT_UPDATE_UI_RANGE(ID_LICENCE_HELP, ID_DELETE_BEAMS, MainFrame::OnUpdateMenu)
    EVT_UPDATE_UI_RANGE(ID_MAP_TYPE, ID_SHOW_CIRCLE_LABELS, MainFrame::OnUpdateControls)
    EVT_UPDATE_UI(ID_STATUSBAR, MainFrame::OnUpdateStatusBar)
    EVT_CLOSE(MainFrame::OnClose)
    EVT_CHAR_HOOK(MainFrame::OnCharHook)
    EVT_SHOW(MainFrame::OnShow)
    EVT_SIZE(MainFrame::OnSize)
    EVT_ICONIZE(MainFrame::OnIconize)
    EVT_TIMER(ID_PROGRESS_TIMER, MainFrame::OnProgressTimer)
    EVT_MENU(ID_WORKER_MESSAGE, MainFrame::OnMessage)
    EVT_IDLE(MainFrame::OnIdle)
wxEND_EVENT_TABLE()

MainFrame::MainFrame()
{
    const wxString documents = wxStandardPaths::Get().GetAppDocumentsDir();
    mapPath = pointPath = satPath = satPatPath = lastPath = documents;
    {
        // A language the system cannot set is no reason to complain.
        wxLogNull quiet;
        locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    }

    MainApp& app = wxGetApp();
    if (!wxFileName::FileExists(AppConfigFilePath(app.appName))) MigrateFromRegistry();

    if (!Create()) return;
    closeDuringModal = std::make_unique<CloseDuringModal>(this, [this] { Close(); });

    SetIcons(ProgramIcons());
    SetTitle(app.appName);
    SetMinSize(GetSize());

    notifier = new wxNotificationMessage(app.appName, "message", this, wxICON_INFORMATION);

    LoadSettings();
    points.defaultColour = plotData.colourDefault;
    circles.defaultColour = plotData.colourDefault;

    {
        auto config = OpenAppConfig(app.appName, app.vendorName);
        int width = static_cast<int>(
            std::clamp(config->ReadLong("INIT/LAST_X", -1), long(INT_MIN), long(INT_MAX)));
        int height = static_cast<int>(
            std::clamp(config->ReadLong("INIT/LAST_Y", -1), long(INT_MIN), long(INT_MAX)));
        // The size is the client area's: the window manager's frame is not
        // known before the window is shown (wx guesses it), so an outer
        // size saved at close and set again here grows by the wrong guess
        // at every start. A size saved on a larger screen (or edited by
        // hand) is cut to this screen's work area.
        const wxSize client = GetClientSize();
        const wxSize frameExtra = GetSize() - client;
        const int display = wxDisplay::GetFromWindow(this);
        const wxRect screen =
            wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
        const wxSize minimum = GetMinSize() - frameExtra;
        FitSavedWindowSize(width, height, minimum.x, minimum.y, screen.width - frameExtra.x,
                           screen.height - frameExtra.y);
        SetClientSize(width > 0 ? width : client.x, height > 0 ? height : client.y);
        CentreOnScreen(wxBOTH);
    }

    ApplyView();

    if (deviceReady) {
        startupTimer.SetOwner(this, ID_STARTUP_TIMER);
        startupTimer.StartOnce(50);
    }
    progressTimer.SetOwner(this, ID_PROGRESS_TIMER);
}

bool MainFrame::Create()
{
    MainApp& app = wxGetApp();
    if (!wxFrame::Create(nullptr, wxID_ANY, app.appName, wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_FRAME_STYLE, "frame"))
        return false;
    CreateControls();
    // The window's system menu would get "&About <name>..." (ID_SYSMENU_ABOUT)
    // here; GTK offers no system menu to add it to, so only the Help menu's
    // item opens the About box.
    return true;
}

MainFrame::~MainFrame()
{
    // The threads own what they read: each is asked to stop and let go,
    // and nothing they hand over reaches this window any more.
    StopThreads();
    // The map goes after the members, and its layers drawn on workers read
    // the grid.
    if (map) map->StopLayerDrawing();
    startupTimer.Stop();
    delete fileHistory;
    fileHistory = nullptr;
    if (notifier) {
        // Closing a notification that was never shown asserts on GTK.
        if (notifierShown) notifier->Close();
        delete notifier;
        notifier = nullptr;
    }
    progressTimer.Stop();
}

void MainFrame::OnExit(wxCommandEvent&) { Close(false); }

bool MainFrame::Closing() const
{
    return closeBegun || (closeDuringModal && closeDuringModal->Closing());
}

void MainFrame::AddToRecent(const wxString& path)
{
    if (fileHistory && !Closing()) fileHistory->AddFileToHistory(path);
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    closeBegun = true;
    SaveSettings();
    MainApp& app = wxGetApp();
    {
        // A failed write is reported once, in the program's words.
        wxLogNull quiet;
        auto config = OpenAppConfig(app.appName, app.vendorName);
        if (IsMaximized()) {
            config->Write("INIT/MAX", true);
        } else {
            const wxSize size = GetClientSize();  // as the constructor sets it
            config->Write("INIT/LAST_X", size.x);
            config->Write("INIT/LAST_Y", size.y);
            config->Write("INIT/MAX", false);
        }
        if (fileHistory) {
            config->SetPath("Recent");
            fileHistory->Save(*config);
        }
        if (!config->Flush() && lastSaveError.empty()) DoNotify("Unable to save preferences. (E4)");
    }
    // Gone from the screen now: stopping the threads, freeing big data and
    // ending the map's drawing follow out of sight. (The toolkit keeps the
    // last window shown until it is destroyed.)
    Hide();
    wxWakeUpIdle();
    // Nothing is waited for: a read, a tracing or a download in flight is
    // asked to stop and ends on its own.
    StopThreads();
    KeepBigDataUntilExit();
    event.Skip();
}

namespace {
// What closed windows leave to the end of the process; reachable from here
// until then, so that a leak checker does not count it as lost.
std::list<Plotbook>& KeptUntilExit()
{
    static auto* kept = new std::list<Plotbook>;
    return *kept;
}
}  // namespace

void MainFrame::KeepBigDataUntilExit()
{
    // Freed with the window, a list of a million records and the map's
    // copy of its labelled records take the UI thread seconds, one record
    // at a time, after the window has gone; the process's end gives their
    // memory back at once. Nothing reads them now: the window is hidden and
    // the map draws no more.
    if (map) map->StopLayerDrawing();
    try {
        std::list<Plotbook>& kept = KeptUntilExit();
        kept.push_back(std::move(points));
        if (map) kept.push_back(std::move(map->pointLabels));
    } catch (const std::bad_alloc&) {
        // Freed with the window instead.
    }
}

void MainFrame::StopThreads()
{
    StopWorker();
    StopContourSave();
    StopPointLoad();
    StopGridRead();
    StopMapImageRead();
    StopStaticMapFetch();
    handOver->Close();
}
