// The online commands of the main window: the static-map background, its
// options and the update check.
#include "MainFrame.h"

#include "BusyCursor.h"
#include "CheckUpdatesCurl.h"
#include "DxFlatMap.h"
#include "MainApp.h"
#include "MapQuestDlg.h"
#include "OnlineSettings.h"
#include "StaticMapRules.h"
#include "ViewRules.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>

void MainFrame::UpdateMapQuestMap()
{
    if (!map) return;
    wxLogStatus(this, "Downloading MapQuest image...");
    {
        AppBusy busy;
        // The static map allows closer zooms than the world image.
        viewZoom = std::clamp(viewZoom, 0, MaxZoom(true));
        // The view as it is now: the fields, not what the map drew last.
        const StaticMapView view =
            StaticMapFor(viewLat, viewLon, viewZoom, map->presentParams.backBufferWidth,
                         map->presentParams.backBufferHeight);
        const wxString path =
            mapQuest.GetMap(view.lat, view.lon, view.zoom, map->presentParams.backBufferWidth,
                            map->presentParams.backBufferHeight, mapQuestType, mapQuestScaleBar);
        if (path.empty()) {
            if (mapQuestShown) map->EndMapQuest();
            mapType = 0;
            mapQuestShown = false;
            wxLogStatus(this, "MapQuest download failed!");
            TransferDataToWindow();
        } else if (map->DoMapQuest(path, view.zoom)) {
            mapQuestShown = true;
            wxLogStatus(this, wxString());
        } else {
            // Fetched anew next time rather than failing again from the cache.
            mapQuest.DiscardCached(path);
            mapType = 0;
            mapQuestShown = false;
            wxLogStatus(this, "MapQuest file error!");
            TransferDataToWindow();
        }
    }
    ScheduleRedraw();
}

void MainFrame::OnMapType(wxCommandEvent& event)
{
    event.Skip();
    TransferDataFromWindow();
    if (mapType == 1) {
        if (!mapQuestShown) UpdateMapQuestMap();
    } else if (mapQuestShown) {
        if (map) map->EndMapQuest();
        mapQuestShown = false;
    }
    ApplyView();
}

void MainFrame::OnMapQuestOptions(wxCommandEvent&)
{
    MapQuestDlg dlg(this, "MapQuest Options");
    dlg.mapType = mapQuestType;
    dlg.scaleBar = mapQuestScaleBar;
    helpTopic = HELP_MAPQUEST;
    if (dlg.ShowModal() == wxID_OK) {
        mapQuestType = dlg.mapType;
        mapQuestScaleBar = dlg.scaleBar;
    }
    helpTopic = HELP_CONTENTS;
    // Unchanged options come from the cache.
    if (mapType == 1) UpdateMapQuestMap();
    ScheduleRedraw();
}

void MainFrame::OnCheckUpdate(wxCommandEvent&)
{
    MainApp& app = wxGetApp();
    wxString remote;
    switch (CheckUpdates::Check(app.appName, app.versionNumber, remote)) {
    case UpdateOutcome::Failed:
        // The reason has been logged just before.
        wxLogError("The check for updates failed.");
        return;
    case UpdateOutcome::NoUpdates:
        wxLogMessage("No updates found.");
        return;
    case UpdateOutcome::UpToDate:
        wxLogMessage("%s is up to date.", app.appName);
        return;
    case UpdateOutcome::Newer:
        break;
    }
    wxMessageDialog ask(this,
                        wxString::Format("A newer version of %s (%s) is available.\n\n"
                                         "Do you want to go online to download it?\n",
                                         app.appName, remote),
                        "Update Available", wxYES_NO | wxICON_QUESTION);
    if (GetIcon().IsOk()) ask.SetIcon(GetIcon());
    if (ask.ShowModal() != wxID_YES) return;
    const wxString& url = GetOnlineSettings().homeUrl;
    if (url.empty()) {
        wxLogError("No product page is set (setting \"Online/HomeUrl\"), so the download page "
                   "cannot be opened.");
        return;
    }
    AppBusy busy;
    if (!wxLaunchDefaultBrowser(url)) wxLogError("The web browser could not be started for %s", url);
}
