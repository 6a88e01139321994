// File, view, tool and worker commands of the main window and the loaders
// they share.
#include "MainFrame.h"

#include "AppIds.h"
#include "BusyCursor.h"
#include "DxFlatMap.h"
#include "FileDialogs.h"
#include "HeapMemory.h"
#include "LocationDlg.h"
#include "MainApp.h"
#include "MapSettingsDlg.h"
#include "PointSettingsDlg.h"
#include "qwxFileCommon.h"
#include "ReaderLogSink.h"
#include "SafeFile.h"
#include "ViewRules.h"

#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/notifmsg.h>

#include <utility>
#include <vector>

void MainFrame::DoNotify(const wxString& text)
{
    if (notifier) {
        notifier->SetMessage(text);
        notifier->SetFlags(wxICON_WARNING);
        bool shown;
        {
            // Without a notification service the toolkit would complain in an
            // error box; the status line takes the text instead.
            wxLogNull quiet;
            shown = notifier->Show(5);
        }
        if (shown) {
            notifierShown = true;
            return;
        }
        wxLogStatus(this, "%s", text);
        return;
    }
    wxLogWarning("%s", text);
}

namespace {
// The box of a list may run past 180 degrees across the antimeridian.
double WrapLongitude(double lon)
{
    if (lon >= 180.0) return lon - 360.0;
    if (lon < -180.0) return lon + 360.0;
    return lon;
}
}  // namespace

void MainFrame::ScheduleRedraw()
{
    if (map) map->host->HostStartTimer(kRedrawDelayMs);
}

// What a point-list reader hands to the UI thread.
struct PointReadResult {
    Plotbook list;
    bool ok = false;
    // What the reader logged, replayed on the UI thread.
    ReaderLogRecords log;
};

void MainFrame::ReturnFreedMemory()
{
    // Queued, so that what the map drops with the change is freed first.
    CallAfter([] { HeapMemory::ReturnFreeInBackground(); });
}

void MainFrame::DoLoadPoints(const wxString& path, bool append)
{
    CancelPointLoad();
    wxLogStatus(this, "Loading plotbook file...");
    const bool hadList = !points.empty();

    // The file is read into a working list, so a load that fails leaves the
    // list the user had, and the map's point layers, exactly as they were.
    // The reader's thread gets it whole: this thread keeps nothing of it.
    auto result = std::make_shared<PointReadResult>();
    Plotbook& loaded = result->list;
    if (append) {
        loaded = points;
    } else {
        loaded.defaultColour = points.defaultColour;
    }

    const std::uint64_t number = ++pointLoadNumber;
    pointLoadBusy = true;
    FileReader& reader = pointReaders.emplace_back();
    const bool started = reader.thread.Start([number, path, append, hadList, result = std::move(result),
                                              handOver = handOver, finished = reader.finished,
                                              this](std::stop_token stop) mutable {
        {
            ReaderLogSink sink(result->log);
            // A cancel stops the read part way: the file's reads fail.
            ReadStopScope stopReads(stop);
            result->ok = result->list.LoadData(path, append) && !result->list.empty();
        }
        // A cancelled load's result is not wanted. The result goes whole to
        // the UI thread (this thread keeps no share of it); a window gone
        // meanwhile has closed the hand-over, and the result is freed here.
        if (!stop.stop_requested())
            handOver->Post([this, number, path, hadList, result] { OnPointsRead(number, path, hadList, result); });
        result.reset();
        finished->store(true);
    });
    if (!started) {
        pointReaders.pop_back();
        pointLoadBusy = false;
        wxLogError("Can't create thread!");
        wxLogStatus(this, hadList ? wxString("Error - point list not changed.")
                                  : wxString("Error - point list cleared."));
    }
}

void MainFrame::OnPointsRead(std::uint64_t number, const wxString& path, bool hadList,
                             std::shared_ptr<PointReadResult> result)
{
    // Readers that have ended are joined at once.
    FileReader::Reap(pointReaders);
    if (number != pointLoadNumber || !pointLoadBusy) return;
    ReplayReaderLog(result->log);
    if (!result->ok) {
        pointLoadBusy = false;
        centreWhenPointsLoaded = false;
        pointsLoaded = !points.empty();
        ApplyView();
        wxLogStatus(this, hadList ? wxString("Error - point list not changed.")
                                  : wxString("Error - point list cleared."));
        return;
    }
    AddToRecent(path);
    const auto shown = [this, number](Plotbook&& list) {
        if (number != pointLoadNumber || !pointLoadBusy) return;
        pointLoadBusy = false;
        // The list had goes back, to be freed with the map's old layers on
        // a thread of their own.
        std::swap(points, list);
        pointsLoaded = true;
        showPointLines = true;
        showPointLabels = true;
        TransferDataToWindow();
        ApplyView();
        wxLogStatus(this, "Done.");
        if (centreWhenPointsLoaded) {
            centreWhenPointsLoaded = false;
            // Not through the menu command, which clears the status: the
            // load's "Done." stays.
            CallAfter(&MainFrame::CentreOnPoints);
        }
    };
    if (!map) {
        shown(std::move(result->list));
        ReturnFreedMemory();
        return;
    }
    wxLogStatus(this, "Building the point list's lines...");
    map->SetLayersAsync(FlatMapScene::DataSet::Points, std::move(result->list), shown);
}

void MainFrame::CancelPointLoad()
{
    FileReader::StopAll(pointReaders);
    if (pointLoadBusy && map) map->CancelLayers(FlatMapScene::DataSet::Points);
    pointLoadBusy = false;
    centreWhenPointsLoaded = false;
    ++pointLoadNumber;
}

void MainFrame::CancelPointLoadByUser()
{
    if (!pointLoadBusy) return;
    CancelPointLoad();
    wxLogStatus(this, "Cancelled - point list not changed.");
}

void MainFrame::StopPointLoad()
{
    CancelPointLoad();
    // Each reader stops at its next block and frees what it read.
    FileReader::LetGoAll(pointReaders);
    if (map) map->StopLayerBuilds();
}

void MainFrame::OpenFileByKind(const wxString& path, FileKind kind, bool atStartup)
{
    switch (kind) {
    case FileKind::GridData:
        DoLoadArray(path, !atStartup);
        return;
    case FileKind::SatPattern:
        DoLoadSatpat(path);
        return;
    case FileKind::ElementSets:
        if (AddTLEFile(path)) return;
        break;  // no element sets: a point list
    case FileKind::PointList:
        break;
    }
    if (atStartup) {
        DoLoadPoints(path, false);
        // Centred once the list is loaded and shown.
        centreWhenPointsLoaded = pointLoadBusy;
        return;
    }
    bool append = false;
    if (!points.empty()) {
        const int answer = AskAppendOrReplace(this, "Point List ");
        if (answer == wxID_CANCEL) return;
        append = answer == wxID_YES;
    }
    DoLoadPoints(path, append);
}


void MainFrame::OnRecentFile(wxCommandEvent& event)
{
    if (!fileHistory) return;
    const int index = event.GetId() - wxID_FILE1;
    if (index < 0 || static_cast<size_t>(index) >= fileHistory->GetCount()) return;
    const wxString path = fileHistory->GetHistoryFile(index);
    if (!wxFileName::FileExists(path)) {
        FileNotFoundMessage(path);
        fileHistory->RemoveFileFromHistory(index);
        return;
    }
    OpenFileByKind(path, ClassifyFile(path), false);
    // A close that ended its question or dialog keeps the folder as it was.
    if (!Closing()) lastPath = GetFileFolder(path);
    ScheduleRedraw();
}

void MainFrame::OnClearHistory(wxCommandEvent&)
{
    if (!fileHistory) return;
    while (fileHistory->GetCount() > 0) fileHistory->RemoveFileFromHistory(0);
}

// The common end of the view commands: the fields show the new viewpoint,
// a static map of it is fetched when that is the background, and the map
// draws it.
void MainFrame::ApplyViewCommand()
{
    TransferDataToWindow();
    if (mapType == 1) UpdateMapQuestMap();
    ApplyView();
}

void MainFrame::OnViewLocation(wxCommandEvent&)
{
    LocationDlg dlg(this, "Set View Location");
    dlg.lat = viewLat;
    dlg.lon = viewLon;
    dlg.zoom = viewZoom;
    dlg.lastPath = pointPath;
    dlg.points = &points;
    helpTopic = HELP_LOCATION;
    if (dlg.ShowModal() == wxID_OK) {
        viewLat = dlg.lat;
        viewLon = dlg.lon;
        viewZoom = dlg.zoom;
        pointPath = dlg.lastPath;
    }
    helpTopic = HELP_CONTENTS;
    TransferDataToWindow();
    wxLogStatus(this, wxString());
    ApplyViewCommand();
    ScheduleRedraw();
}

void MainFrame::OnZoomMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    ZoomCommand command;
    if (id == wxID_ZOOM_IN)
        command = ZoomCommand::In;
    else if (id == wxID_ZOOM_OUT)
        command = ZoomCommand::Out;
    else if (id == ID_MAX_ZOOM_IN)
        command = ZoomCommand::MaxIn;
    else if (id == wxID_ZOOM_100)
        command = ZoomCommand::MaxOut;
    else
        return;  // wxID_ZOOM_FIT lies in the range but is no item
    viewZoom = ZoomAfterCommand(viewZoom, command, mapQuestShown);
    wxLogStatus(this, wxString());
    ApplyViewCommand();
}

void MainFrame::OnCentrePoints(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    CentreOnPoints();
}

void MainFrame::CentreOnPoints()
{
    if (!pointsLoaded || points.empty()) return;
    const LatLonBox box = points.GetBounds();
    viewLat = (box.latMin + box.latMax) / 2.0;
    viewLon = WrapLongitude((box.lonMin + box.lonMax) / 2.0);
    ApplyViewCommand();
    ScheduleRedraw();
}

void MainFrame::OnZoomPoints(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    if (!pointsLoaded || points.empty()) return;
    const LatLonBox box = points.GetBounds();
    viewLat = (box.latMin + box.latMax) / 2.0;
    viewLon = WrapLongitude((box.lonMin + box.lonMax) / 2.0);
    if (map) viewZoom = map->ZoomForExtent(box.latMax, box.latMin, box.lonMin, box.lonMax);
    ApplyViewCommand();
}

void MainFrame::OnLoadPoints(wxCommandEvent&)
{
    bool append = false;
    if (!points.empty()) {
        const int answer = AskAppendOrReplace(this, "Point List ");
        if (answer == wxID_CANCEL)
            return;
        append = answer == wxID_YES;
    }
    wxString path;
    wxString ext = PlotbookDefaultExt;
    if (OpenFileDialog(this, PlotbookOpenFilter, pointPath, path, ext, PlotbookOpenTitle) != wxID_OK)
        return;
    DoLoadPoints(path, append);
}

void MainFrame::OnSavePoints(wxCommandEvent&)
{
    if (points.empty())
        return;
    // route.plotbook.txt proposes "route", tracks.csv proposes "tracks".
    wxString path = StripFileExt(StripFileExt(GetFileFullName(points.fileName)), ".plotbook");
    wxString ext = PlotbookDefaultExt;
    if (SaveFileDialog(this, PlotbookSaveFilter, lastPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSavePoints(path);
}

bool MainFrame::DoSavePoints(const wxString& path)
{
    if (!SavePointListAs(points, path, "//GIS map data file created by " + wxGetApp().versionText + " \n"))
        return false;
    if (map)
        map->pointFileName = GetFileFullName(path);
    ScheduleRedraw();
    return true;
}

void MainFrame::OnClearPoints(wxCommandEvent&)
{
    CancelPointLoad();
    points.Clear();
    pointsLoaded = false;
    showPointLines = true;
    showPointLabels = true;
    if (map)
        map->SetPointList(points);
    ReturnFreedMemory();
    TransferDataToWindow();
    ApplyView();
}
void MainFrame::OnMapSettings(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    MapSettingsDlg dlg(this, -1, "Map Settings");
    dlg.plotData = &plotData;
    if (mapType == 0 && map)
        dlg.mapFileName = map->mapFileName;
    helpTopic = HELP_MAP_SETTINGS;
    dlg.ShowModal();
    // The dialog writes the live settings itself on OK.
    points.defaultColour = plotData.colourDefault;
    circles.defaultColour = plotData.colourDefault;
    helpTopic = HELP_CONTENTS;
    ScheduleRedraw();
}
void MainFrame::OnPointSettings(wxCommandEvent&)
{
    PointSettingsDlg dlg(this, -1, "Point List Settings");
    dlg.plotData = &plotData;
    if (map)
        dlg.pointFileName = map->pointFileName;
    helpTopic = HELP_POINT_SETTINGS;
    dlg.ShowModal();
    helpTopic = HELP_CONTENTS;
    ScheduleRedraw();
}
