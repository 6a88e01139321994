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

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>

// One download of a static map on a worker thread. The worker only fills
// the cache file, with a copy of the online settings made on the UI thread;
// everything else happens on the UI thread. A window that closes lets the
// download go: the transfer's time limits bound it.
struct StaticMapFetch {
    wxString query;
    wxString cacheFolder;
    OnlineSettings settings;
    bool ok = false;  // written by the worker before it queues the call back
};

wxString MainFrame::StaticMapQuery(int& zoom)
{
    // The static map allows closer zooms than the world image.
    viewZoom = std::clamp(viewZoom, 0, MaxZoom(true));
    const int width = map->presentParams.backBufferWidth;
    const int height = map->presentParams.backBufferHeight;
    // The view as it is now: the fields, not what the map drew last.
    const StaticMapView view = StaticMapFor(viewLat, viewLon, viewZoom, width, height);
    zoom = view.zoom;
    return MapQuest::BuildParams(view.lat, view.lon, view.zoom, width, height, mapQuestType,
                                 mapQuestScaleBar);
}

void MainFrame::UpdateMapQuestMap()
{
    // A download would write the cache after the window has gone.
    if (!map || Closing()) return;
    int zoom = 0;
    const wxString query = StaticMapQuery(zoom);
    const wxString path = mapQuest.CachedMap(query);
    if (!path.empty()) {
        AppBusy busy;
        ShowStaticMap(path, zoom);
        return;
    }
    wxLogStatus(this, "Downloading MapQuest image...");
    // A running download asks again for the view of its end.
    if (staticMapFetch) return;
    auto fetch = std::make_shared<StaticMapFetch>();
    fetch->query = query;
    fetch->settings = GetOnlineSettings();
    fetch->cacheFolder = mapQuest.GetCacheFolder();
    // The thread owns a share of the fetch: a window that closes meanwhile
    // lets it go.
    const bool started = staticMapThread.Start([this, fetch, handOver = handOver] {
        MapQuest cache(fetch->cacheFolder);
        fetch->ok = cache.DownloadMap(fetch->query, fetch->settings);
        handOver->Post([this] { OnStaticMapFetched(); });
    });
    if (!started) {
        StaticMapFailed("MapQuest download failed!");
        return;
    }
    staticMapFetch = std::move(fetch);
}

void MainFrame::StopStaticMapFetch()
{
    staticMapThread.LetGo();
    staticMapFetch.reset();
}

void MainFrame::OnStaticMapFetched()
{
    if (!staticMapFetch) return;
    std::shared_ptr<StaticMapFetch> fetch = std::move(staticMapFetch);
    staticMapThread.Join();
    // The worker's messages first, so the final status line is ours.
    wxLog::FlushActive();
    // Blue Marble was chosen (or the window resized) meanwhile.
    if (mapType != 1 || !map) {
        wxLogStatus(this, wxString());
        return;
    }
    int zoom = 0;
    if (!fetch->ok && fetch->query == StaticMapQuery(zoom)) {
        StaticMapFailed("MapQuest download failed!");
        return;
    }
    // Shows the new map from the cache, or fetches the view moved to meanwhile.
    UpdateMapQuestMap();
    ApplyView();
}

void MainFrame::ShowStaticMap(const wxString& path, int zoom)
{
    if (path.empty()) {
        StaticMapFailed("MapQuest download failed!");
    } else if (map->DoMapQuest(path, zoom)) {
        mapQuestShown = true;
        wxLogStatus(this, wxString());
        ScheduleRedraw();
    } else {
        // Fetched anew next time rather than failing again from the cache.
        mapQuest.DiscardCached(path);
        StaticMapFailed("MapQuest file error!");
    }
}

void MainFrame::StaticMapFailed(const wxString& status)
{
    if (mapQuestShown) map->EndMapQuest();
    mapType = 0;
    mapQuestShown = false;
    wxLogStatus(this, status);
    TransferDataToWindow();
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
    wxLogStatus(this, wxString());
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
    // The outcome is a message box; an earlier command's status (a failed
    // download, say) would read as this check's.
    wxLogStatus(this, wxString());
    MainApp& app = wxGetApp();
    wxString remote, failure;
    switch (CheckUpdates::Check(app.appName, app.versionNumber, remote, failure)) {
    case UpdateOutcome::Failed:
        wxLogError("%s", failure);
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
