// Window events, the start-up timer, view synchronisation and the update-UI
// handlers of the main window.
#include "MainFrame.h"

#include "AppConfig.h"
#include "AppIds.h"
#include "DxFlatMap.h"
#include "FrameUiRules.h"
#include "MainApp.h"
#include "UiProbe.h"
#include "ViewRules.h"

#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <cmath>

void MainFrame::ApplyView()
{
    TransferDataToWindow();
    plotData.zoom = viewZoom;
    plotData.centreLat = viewLat;
    plotData.centreLon = viewLon;
    plotData.showCrossHairs = showCrossHairs;
    plotData.showLatLonGrid = showLatLonGrid;
    plotData.showFileLegend = showFileLegend;
    plotData.showPointLines = showPointLines;
    plotData.showPointLabels = showPointLabels;
    plotData.showAzElContours = showAzElContours;
    plotData.showAzElLabels = showAzElLabels;
    plotData.showCircles = showCircles;
    plotData.showCircleLabels = showCircleLabels;
    plotData.showBeams = showBeams;
    plotData.showBeamLabels = showBeamLabels;
    plotData.showGridData = showGridData;
    plotData.showDataLegend = showDataLegend;
    plotData.showSatPat = showSatPat;
    plotData.showSatIcons = showSatIcons;
    plotData.showTLETrack = showTLETrack;
    plotData.showTLELabels = showTLELabels;
    if (map) map->Refresh(true);
}

void MainFrame::OnControlChange(wxCommandEvent&)
{
    TransferDataFromWindow();
    ApplyView();
    wxLogStatus(this, wxString());
}

void MainFrame::OnUpdateView(wxCommandEvent&)
{
    viewLat = plotData.centreLat;
    viewLon = plotData.centreLon;
    viewZoom = plotData.zoom;
    TransferDataToWindow();
    wxLogStatus(this, wxString());
}

void MainFrame::OnMoveButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    MoveStep step;
    if (id == ID_ZOOM_PLUS)
        step = MoveStep::ZoomIn;
    else if (id == ID_ZOOM_MINUS)
        step = MoveStep::ZoomOut;
    else if (id == ID_MOVE_RIGHT)
        step = MoveStep::Right;
    else if (id == ID_MOVE_LEFT)
        step = MoveStep::Left;
    else if (id == ID_MOVE_UP)
        step = MoveStep::Up;
    else if (id == ID_MOVE_DOWN)
        step = MoveStep::Down;
    else
        return;
    const ViewPoint view = MoveView({viewLat, viewLon, viewZoom}, step, mapQuestShown);
    viewLat = view.lat;
    viewLon = view.lon;
    viewZoom = view.zoom;
    TransferDataToWindow();
    wxLogStatus(this, wxString());
    if (mapType == 1) UpdateMapQuestMap();
    ApplyView();
}

void MainFrame::OnShow(wxShowEvent& event)
{
    if (event.IsShown()) {
        if (firstShowPending) {
            firstShowPending = false;
            MainApp& app = wxGetApp();
            auto config = OpenAppConfig(app.appName, app.vendorName);
            bool maximised = false;
            config->Read("INIT/MAX", &maximised, false);
            if (maximised) Maximize(true);
            Raise();
            TransferDataToWindow();
        }
        Refresh(true);
    }
    event.Skip();
}

void MainFrame::OnTimer(wxTimerEvent& event)
{
    if (startupDone) {
        event.Skip();
        return;
    }
    if (firstShowPending) {
        startupTimer.StartOnce(100);
        event.Skip();
        return;
    }
    // The window answers while the world image is read; the built-in one
    // shows until then.
    // Not by the readers' list: a reader that has handed its image over
    // may not have marked itself ended yet.
    if (!mapImageReadBusy) StartDefaultMapRead();
    event.Skip();
}

void MainFrame::FinishStartup()
{
    if (startupDone) return;
    startupDone = true;
    if (!startupFile.empty() && wxFileName::FileExists(startupFile)) {
        lastPath = wxFileName(startupFile).GetPath();
        // The start-up path: a point list replaces and is centred, grid
        // data is traced without its settings dialog.
        OpenFileByKind(startupFile, ClassifyFile(startupFile), true);
    }
    startupFile.clear();
    UiProbe::MarkStartupDone();
}

void MainFrame::OnSize(wxSizeEvent& event)
{
    if (IsShown()) {
        int width = 0, height = 0;
        if (map) {
            width = map->presentParams.backBufferWidth;
            height = map->presentParams.backBufferHeight;
        }
        if (mapQuestShown && !ignoreNextSize) {
            if (map) map->EndMapQuest();
            mapQuestShown = false;
            mapType = 0;
            TransferDataToWindow();
        }
        if (statusBar) statusBar->SetStatusText(wxString::Format("(%i,%i)", width, height), 3);
    }
    ignoreNextSize = false;
    Refresh(true);
    event.Skip();
}

void MainFrame::OnIconize(wxIconizeEvent& event)
{
    if (!event.IsIconized()) ignoreNextSize = true;
    event.Skip();
}

void MainFrame::OnCharHook(wxKeyEvent& event)
{
    // This hook sees every key before the menu's accelerators do. F1 alone
    // asks for the help of what is shown. Ctrl+F1 ("View Help") is taken
    // here as well: the toolkit binds it itself (to show tooltips), so the
    // accelerator never sees it. The zoom commands also answer the keys
    // users press for "Ctrl++" (Ctrl+=, the keypad's plus and minus).
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    // Escape stops a point-list load or a grid read in flight.
    if (key == WXK_ESCAPE && modifiers == wxMOD_NONE && (pointLoadBusy || gridReadBusy)) {
        CancelPointLoadByUser();
        CancelGridReadByUser();
        return;
    }
    int command = 0;
    if (IsContextHelpKey(key, modifiers))
        command = wxID_HELP_CONTEXT;
    else if (IsViewHelpKey(key, modifiers))
        command = wxID_HELP;
    else
        command = ZoomKeyCommand(key, modifiers);
    if (command == 0 || !IsEnabled()) {
        event.Skip();
        return;
    }
    wxCommandEvent run(wxEVT_MENU, command);
    run.SetEventObject(this);
    ProcessWindowEvent(run);
}

void MainFrame::OnUpdateStatusBar(wxUpdateUIEvent& event)
{
    if (statusBar) {
        wxString mapName;
        if (deviceReady && map) mapName = mapQuestShown ? wxString("MapQuest static map") : map->mapFileName;
        statusBar->SetStatusText(mapName, 2);

        statusBar->SetStatusText(map ? FrameTimeText(map->renderTime) : wxString(), 1);

        wxString size;
        if (map)
            size = wxString::Format("(%i,%i)", map->presentParams.backBufferWidth,
                                    map->presentParams.backBufferHeight);
        statusBar->SetStatusText(size, 3);
    }
    event.Skip();
}

// The status bar's idle update can run between a timer's Refresh and the
// paint it causes, and nothing may wake it after the paint: the field would
// keep the frame before. So each paint queues its own update.
void MainFrame::OnMapPainted(wxPaintEvent& event)
{
    event.Skip();  // the map's own handler draws
    CallAfter(&MainFrame::ShowFrameTime);
}

void MainFrame::ShowFrameTime()
{
    if (statusBar) statusBar->SetStatusText(map ? FrameTimeText(map->renderTime) : wxString(), 1);
    ShowLayerDrawing();
}

void MainFrame::ShowLayerDrawing()
{
    if (!statusBar) return;
    const wxString drawing = map ? map->LayerDrawingStatus() : wxString();
    // A message given meanwhile is the one to come back to.
    const wxString current = statusBar->GetStatusText(0);
    if (!layerDrawingShown || current != layerDrawingText) statusUnderDrawing = current;
    if (!drawing.empty()) {
        statusBar->SetStatusText(drawing, 0);
        layerDrawingText = drawing;
        layerDrawingShown = true;
    } else if (layerDrawingShown) {
        statusBar->SetStatusText(statusUnderDrawing, 0);
        layerDrawingShown = false;
    }
}

// A closing dialog gives the keyboard back to the control that had it
// before, often a panel button; the map takes it only when the pointer
// enters it. With the pointer resting on the map the arrow keys would move
// among the buttons, so the map takes the keyboard here.
void MainFrame::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    // After the toolkit has put the focus back.
    if (event.GetActive()) CallAfter(&MainFrame::FocusMapUnderPointer);
}

void MainFrame::FocusMapUnderPointer()
{
    if (!map || !deviceReady || !IsActive() || !map->IsShownOnScreen()) return;
    if (map->GetScreenRect().Contains(wxGetMousePosition()) && FindFocus() != map) map->SetFocus();
}

namespace {
FrameUiState UiState(const MainFrame& f)
{
    FrameUiState s;
    s.altMapLoaded = f.altMapLoaded;
    s.pointsLoaded = f.pointsLoaded;
    s.satPatLoaded = f.satPatLoaded;
    s.gridLoaded = f.gridLoaded;
    s.gridContourLines = f.grid.contourLines;
    s.gridIdle = !f.GridBusy();
    s.azElShown = f.azElShown;
    s.tleShown = f.tleShown;
    s.circlesShown = f.circlesShown;
    s.beamsShown = f.beamsShown;
    s.showCircles = f.showCircles;
    s.showTLETrack = f.showTLETrack;
    s.showBeams = f.showBeams;
    return s;
}
}  // namespace

// Both handlers enable the item or control themselves and let the event go
// on (a skipped update-UI event changes nothing by itself).
void MainFrame::OnUpdateMenu(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    const bool enable = MenuItemEnabled(id, UiState(*this));
    // Through the menu bar, which also reaches the Help menu's items.
    if (wxMenuBar* bar = GetMenuBar()) {
        if (wxMenuItem* item = bar->FindItem(id))
            if (item->IsEnabled() != enable) item->Enable(enable);
    }
    event.Skip();
}

void MainFrame::OnUpdateRecentFiles(wxUpdateUIEvent& event)
{
    event.Enable(fileHistory && fileHistory->GetCount() > 0);
}

void MainFrame::OnUpdateControls(wxUpdateUIEvent& event)
{
    wxWindow* control = controlPanel ? controlPanel->FindWindow(event.GetId()) : nullptr;
    if (control) {
        const bool enable = PanelControlEnabled(event.GetId(), UiState(*this));
        if (control->IsThisEnabled() != enable) control->Enable(enable);
    }
    event.Skip();
}
