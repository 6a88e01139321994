// Grid data commands of the main window and its side of the contour worker:
// starting it behind the progress dialog, the locked exchange of status,
// progress and the cancel request, the completion event and the hand-over
// of the traced lines at idle time.
//
// From StartWorker until OnMessage the grid belongs to the worker: the map
// is detached from it and no command here reads or changes it.
//
// A grid file, from the menu or the command line, is read on a reader
// thread into a grid of its own; the frame's grid changes only when this
// thread takes the read cells over, and the grid commands wait meanwhile.
#include "MainFrame.h"

#include "AppIds.h"
#include "ContourExchange.h"
#include "BusyCursor.h"
#include "DxFlatMap.h"
#include "FileDialogs.h"
#include "GridSettingsDlg.h"
#include "ReaderLogSink.h"
#include "ResourceBitmaps.h"

#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/app.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

const wxString kProgressTail = "\nPlease wait or press [Cancel]\n";

}  // namespace

// ---- The worker ----

void MainFrame::StartWorker()
{
    if (workerRunning || worker || gridReadBusy || contourSaveBusy) return;
    // Old lines do not fit new levels; dropped here, on this thread, once
    // no layer is drawn from them.
    if (map) map->StopLayerDrawing();
    grid.contours.Clear();
    auto thread = std::make_unique<WorkerThread>(contourExchange->Begin(handOver, [this] { OnWorkerDone(); }),
                                                 &grid);
    if (map) map->ClearGridData();
    progressDialog = new wxProgressDialog(
        "Progress", "Processing...\n" + kProgressTail, 100, this,
        wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
            wxPD_REMAINING_TIME);
    progressDialog->SetIcons(ProgramIcons());
    // A close, of this window (closeDuringModal hears it) or of the
    // dialog, cancels the tracing and closes the window; Cancel (and
    // Escape) only cancels it.
    progressDialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CallAfter([this] { Close(); }); });
    workerRunning = true;
    workerPending = true;
    workerMessageQueued = false;
    wxBeginBusyCursor(AppBusyCursor());
    workerBusy = true;
    if (!thread->Run()) {
        progressDialog->Destroy();
        progressDialog = nullptr;
        workerRunning = false;
        workerPending = false;
        wxEndBusyCursor();
        workerBusy = false;
        if (map) map->SetGridData(&grid);
        contourExchange->End();
        wxLogError("Can't create thread!");
        return;
    }
    worker = std::move(thread);
    progressTimer.StartOnce(100);
}

void MainFrame::StopWorker()
{
    if (!worker) return;
    // The worker owns what it reads: it is let go, and ends at its next
    // question (every row of the grid), freeing what it traced.
    contourExchange->Abort();
    contourExchange->End();
    worker->LetGo();
    worker.reset();
    progressTimer.Stop();
    if (progressDialog) {
        progressDialog->Destroy();
        progressDialog = nullptr;
    }
    if (workerBusy) {
        wxEndBusyCursor();
        workerBusy = false;
    }
    workerRunning = false;
    workerPending = false;
    workerMessageQueued = false;
}

void MainFrame::OnProgressTimer(wxTimerEvent& event)
{
    if (progressDialog) {
        wxString status;
        int percent = 0;
        contourExchange->Progress(status, percent);
        wxString text = "Processing...\n";
        if (!status.empty()) text += status;
        text += kProgressTail;
        progressTimer.StartOnce(200);
        // Updated outside the lock: the dialog runs events of its own. At
        // its maximum it would wait for the user in a modal loop, and the
        // worker's end would close it under that loop: 99 at most, the end
        // of the run closes it.
        if (!progressDialog->Update(std::clamp(percent, 0, 99), text)) contourExchange->Abort();
    }
    event.Skip();
}

void MainFrame::OnWorkerDone()
{
    progressTimer.Stop();
    if (progressDialog) {
        progressDialog->Destroy();
        progressDialog = nullptr;
    }
    // It has handed its outcome over and is ending: let go, not waited for.
    if (worker) worker->LetGo();
    worker.reset();
    wxWakeUpIdle();
    workerRunning = false;
    wxLogStatus(this, wxString());
    if (workerBusy) {
        wxEndBusyCursor();
        workerBusy = false;
    }
    wxLog::FlushActive();
}

void MainFrame::OnIdle(wxIdleEvent& event)
{
    if (!progressDialog && !workerRunning && workerPending && !workerMessageQueued) {
        wxLog::FlushActive();
        workerMessageQueued = true;
        wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ID_WORKER_MESSAGE));
    }
    event.Skip();
}

void MainFrame::OnMessage(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    if (progressDialog || workerRunning) return;
    workerMessageQueued = false;
    // A second queued message finds the result shown already.
    if (!workerPending) return;
    workerPending = false;

    wxString status;
    ContourOutcome outcome;
    contourExchange->Take(status, outcome);

    const int split = status.Find("\n\n");
    if (split == wxNOT_FOUND) {
        if (!status.empty()) wxLogMessage("%s", status);
    } else {
        // The lines logged on the worker, then its outcome, as errors.
        for (const wxString& line : wxSplit(status.Mid(split + 2), '\n', '\0'))
            if (!line.empty()) wxLogError("%s", line);
        const wxString outcome = status.Left(split);
        if (!outcome.empty()) wxLogError("%s", outcome);
    }

    AppBusy busy;
    wxLogStatus(this, "Updating Grid Data...");
    if (outcome.linesOff) grid.contourLines = false;
    // Stored on the worker: moved in. Too little memory: the grid without lines.
    if (!grid.StoreContours(std::move(outcome.contours))) wxLogError("%s", ContourMemoryMessage());
    if (map && gridLoaded) map->SetGridData(&grid);
    // The contour switch may have been turned off by a cancel.
    TransferDataToWindow();
    ScheduleRedraw();
    wxLogStatus(this, wxString());
}

// ---- Commands ----

// What a grid reader hands to the UI thread.
struct GridReadResult {
    MapArray grid;
    bool ok = false;
    // What the reader logged, replayed on the UI thread.
    ReaderLogRecords log;
};

void MainFrame::DoLoadArray(const wxString& path, bool interactive)
{
    // The contours being saved stay as they are until the save has ended.
    if (workerRunning || contourSaveBusy) return;
    CancelGridRead();
    const auto failed = [this] {
        ScheduleRedraw();
        wxLogStatus(this, gridLoaded ? wxString("Error - map grid data not changed.") : wxString());
    };

    wxLogStatus(this, "Loading map grid data file...");
    // The file is read into a grid of its own: the grid shown, its contours
    // and the map stay as they are, and are drawn, until the read succeeds.
    std::shared_ptr<GridReadResult> result;
    try {
        result = std::make_shared<GridReadResult>();
    } catch (const std::bad_alloc&) {
        wxLogError("Error - Not enough memory for the grid data:\n%s", path);
        failed();
        return;
    }
    const std::uint64_t number = ++gridReadNumber;
    gridReadBusy = true;
    FileReader& reader = gridReaders.emplace_back();
    const bool started = reader.thread.Start([this, number, path, interactive, result = std::move(result),
                                              handOver = handOver,
                                              finished = reader.finished](std::stop_token stop) mutable {
        try {
            ReaderLogSink sink(result->log);
            result->ok = result->grid.CreateFromFile(path, stop);
        } catch (const std::bad_alloc&) {
            // Only the log itself can run out here; the reader catches
            // its own.
            result->ok = false;
        }
        // A cancelled read's grid is not wanted, and is freed here. The
        // result goes whole to the UI thread; a window gone meanwhile has
        // closed the hand-over.
        if (!stop.stop_requested()) {
            try {
                handOver->Post([this, number, path, interactive, result] {
                    OnGridRead(number, path, interactive, result);
                });
            } catch (const std::bad_alloc&) {
                // Lost: Escape or a new load ends the wait.
            }
        }
        result.reset();
        finished->store(true);
    });
    if (!started) {
        gridReaders.pop_back();
        gridReadBusy = false;
        wxLogError("Can't create thread!");
        failed();
    }
}

void MainFrame::OnGridRead(std::uint64_t number, const wxString& path, bool interactive,
                           std::shared_ptr<GridReadResult> result)
{
    // Readers that have ended are joined at once.
    FileReader::Reap(gridReaders);
    if (number != gridReadNumber || !gridReadBusy) return;
    gridReadBusy = false;
    ReplayReaderLog(result->log);
    if (!result->ok || workerRunning) {
        ScheduleRedraw();
        wxLogStatus(this, gridLoaded ? wxString("Error - map grid data not changed.") : wxString());
        return;
    }
    AdoptGridRead(path, result->grid, interactive);
}

void MainFrame::CancelGridRead()
{
    FileReader::StopAll(gridReaders);
    gridReadBusy = false;
    ++gridReadNumber;
}

void MainFrame::CancelGridReadByUser()
{
    if (!gridReadBusy) return;
    CancelGridRead();
    wxLogStatus(this, "Cancelled - map grid data not changed.");
}

void MainFrame::StopGridRead()
{
    CancelGridRead();
    // Each reader looks at its stop request every few hundred rows and
    // frees what it read.
    FileReader::LetGoAll(gridReaders);
}

void MainFrame::AdoptGridRead(const wxString& path, MapArray& read, bool interactive)
{
    const auto load = [&] {
        {
            AppBusy busy;
            // Not drawn while the cells are replaced.
            if (map) map->ClearGridData();
            if (!grid.TakeReadGrid(read)) {
                if (map && gridLoaded) map->SetGridData(&grid);
                ScheduleRedraw();
                wxLogStatus(this, gridLoaded ? wxString("Error - map grid data not changed.")
                                             : wxString());
                return;
            }
            ReturnFreedMemory();
            grid.SetDefaultMarkerSize();
            grid.SetDefaultContours();
            AddToRecent(path);
            wxLogStatus(this, wxString());
            gridLoaded = true;
            showGridData = true;
            showDataLegend = true;
            TransferDataToWindow();
            ApplyView();
        }
        int result = wxID_CANCEL;
        if (interactive) result = DoGridDatSettings();
        if (workerRunning) return;   // OK started it: its end shows the grid
        // The dialog ended by a close: no tracing for a window that goes.
        if (Closing()) return;

        AppBusy busy;
        wxLogStatus(this, "Updating Grid Data...");
        if ((!interactive || result != wxID_OK) && grid.contourLines && grid.contours.empty()) {
            wxLogStatus(this, "Calculating Grid Contours...");
            StartWorker();
            if (workerRunning) return;
        }
        if (map) map->SetGridData(&grid);
        ScheduleRedraw();
        wxLogStatus(this, wxString());
    };
    // The reader and the tracer report running out of memory themselves;
    // this catches what is left, so that no grid file ends the program.
    try {
        load();
    } catch (const std::bad_alloc&) {
        wxLogStatus(this, wxString());
        if (workerRunning) {
            // The grid is the worker's now; its end shows what it traced.
            wxLogError("Error - Not enough memory for the grid data:\n%s", path);
            return;
        }
        if (map) map->ClearGridData();
        grid.contours.Clear();
        grid.contourLines = false;
        if (map && gridLoaded) map->SetGridData(&grid);
        wxLogError("Error - Not enough memory for the grid data:\n%s", path);
        TransferDataToWindow();
        ScheduleRedraw();
    }
}

int MainFrame::DoGridDatSettings()
{
    int result = wxID_CANCEL;
    if (!gridLoaded || GridBusy()) return result;
    bool recalc = false;
    helpTopic = HELP_GRID_SETTINGS;
    {
        GridSettingsDlg dlg(this, -1, "Map Grid Data Settings");
        dlg.plotData = &plotData;
        dlg.grid = &grid;
        result = dlg.ShowModal();
        recalc = dlg.recalcContours;
    }
    helpTopic = HELP_CONTENTS;
    if (result != wxID_OK) return result;

    // The dialog set the legend switch in the display settings; the check
    // box and the frame's copy follow it.
    showDataLegend = plotData.showDataLegend;
    ApplyView();
    AppBusy busy;
    wxLogStatus(this, "Updating Grid Data...");
    if (!grid.contourLines) {
        // No layer may be drawn from the lines while they go.
        if (map) map->StopLayerDrawing();
        grid.contours.Clear();
    } else if (grid.contours.empty() || recalc) {
        wxLogStatus(this, "Calculating Grid Contours...");
        StartWorker();
        if (workerRunning) return wxID_OK;
    }
    wxLogStatus(this, wxString());
    return result;
}

void MainFrame::OnLoadArray(wxCommandEvent&)
{
    if (workerRunning) return;
    // The loaded grid stays until another one has been read.
    wxString path;
    wxString ext = GridDefaultExt;
    if (OpenFileDialog(this, GridOpenFilter, lastPath, path, ext, GridOpenTitle) == wxID_OK)
        DoLoadArray(path, true);
    else
        wxLogStatus(this, wxString());
    showGridData = true;
    showDataLegend = true;
    TransferDataToWindow();
    ApplyView();
}

void MainFrame::OnClearArray(wxCommandEvent&)
{
    if (GridBusy()) return;
    if (map) map->ClearGridData();
    grid.Clear();
    ReturnFreedMemory();
    gridLoaded = false;
    showGridData = true;
    showDataLegend = true;
    TransferDataToWindow();
    ApplyView();
}

void MainFrame::OnGridDatSettings(wxCommandEvent&)
{
    DoGridDatSettings();
    ScheduleRedraw();
}

void MainFrame::OnCentreGrid(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    if (!gridLoaded || GridBusy()) return;
    viewLat = (grid.lat1 + grid.lat2) / 2.0;
    viewLon = (grid.lon1 + grid.lon2) / 2.0;
    ApplyViewCommand();
    ScheduleRedraw();
}

void MainFrame::OnZoomGrid(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    if (!gridLoaded || GridBusy()) return;
    viewLat = (grid.lat1 + grid.lat2) / 2.0;
    viewLon = (grid.lon1 + grid.lon2) / 2.0;
    if (map) viewZoom = map->ZoomForExtent(grid.lat1, grid.lat2, grid.lon1, grid.lon2);
    ApplyViewCommand();
}
