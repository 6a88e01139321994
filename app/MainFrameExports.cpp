// The overlay exports of the main window: azimuth/elevation contours, the
// ground track, distance circles, the satellite pattern and grid contours,
// each as a point list with a comment header naming what it holds. The
// grid contours, which can run to millions of pieces, are written from
// their compact store on a thread of their own.
#include "MainFrame.h"

#include "BusyCursor.h"
#include "LineLayerFile.h"
#include "ResourceBitmaps.h"
#include "BackgroundThread.h"
#include "FileDialogs.h"
#include "MainApp.h"
#include "NumberHelpers.h"
#include "qwxFileCommon.h"

#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

wxString CreatorLine(const wxString& prefix)
{
    return prefix + wxGetApp().versionText + " \n";
}

// The file's name without folder and extension, as save dialogs propose it.
wxString ProposedName(const wxString& file)
{
    return file.empty() ? wxString() : StripFileExt(GetFileFullName(file), wxString());
}

}  // namespace

wxString AzElExportHeader(const AzElSettings& s, const wxString& versionText)
{
    // Whole kilometres of 35786 is how the map's legend says "GEO" too.
    const wxString altitude = static_cast<long>(std::trunc(s.satAltKm)) == 35786
                                  ? wxString("GEO")
                                  : FormatNumber(s.satAltKm, 3);
    return "//AzEl Contour GIS map data file created by " + versionText + " \n" +
           "//AzEl Satellite : Latitude:" + FormatNumber(s.satLat, 3) +
           "N, Longitude:" + FormatNumber(s.satLon, 3) + "E, Altitude:" + altitude + " km\n";
}

wxString GridExportHeader(const wxString& gridFile, double minValue, double maxValue,
                          const wxString& versionText)
{
    const bool ordered = maxValue >= minValue;
    const double shownMax = ordered && maxValue > -INFINITY ? maxValue : 0.0;
    const double shownMin = ordered && minValue < INFINITY ? minValue : 0.0;
    // Fixed notation with a point whatever the locale.
    auto fixed = [](double v) {
        wxString text = wxString::FromCDouble(v, 4);
        return wxString(' ', text.length() < 8 ? 8 - text.length() : 0) + text;
    };
    return "//GIS map data file created by " + versionText + " \n" +
           "//Contours From Grid Data File: " + GetFileFullName(gridFile) + "\n" +
           "//Grid Data: Min Value:" + fixed(shownMin) + ", Max Value:" + fixed(shownMax) + "\n";
}

bool MainFrame::SavePointListAs(Plotbook& list, const wxString& path, const wxString& header,
                                const wxString& failedText)
{
    if (Closing()) return false;
    AppBusy busy;
    wxLogStatus(this, "Saving...");
    if (!list.SaveData(path, header)) {
        wxLogStatus(this, failedText.empty() ? wxString("Error - file not saved.") : failedText);
        return false;
    }
    AddToRecent(path);
    wxLogStatus(this, "Done.");
    return true;
}

bool MainFrame::DoSaveAzEl(const wxString& path)
{
    // The contours of the last OK, generated again from their settings.
    const AzElSettings s = CurrentAzElSettings();
    Plotbook contours;
    if (!MakeAzElContours(contours, s)) return false;
    return SavePointListAs(contours, path, AzElExportHeader(s, wxGetApp().versionText));
}

void MainFrame::OnSaveAzEl(wxCommandEvent&)
{
    if (!azElShown) return;
    wxString path;
    wxString ext = PlotbookDefaultExt;
    if (SaveFileDialog(this, PlotbookSaveFilter, pointPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSaveAzEl(path);
}

bool MainFrame::DoSaveTLETrack(const wxString& path, bool altitude)
{
    Plotbook track;
    wxString title;
    {
        AppBusy busy;
        if (!MakeTLETrack(track, title, altitude)) {
            wxLogStatus(this, "Error - ground track not saved.");
            return false;
        }
    }
    const wxString header =
        CreatorLine(altitude ? "//TLE Satellite Orbit GIS map data file created by "
                             : "//TLE Satellite Ground Track GIS map data file created by ") +
        "//" + title + "\n";
    return SavePointListAs(track, path, header);
}

void MainFrame::OnSaveTLETrack(wxCommandEvent&)
{
    if (!tleShown) return;
    wxString path;
    wxString ext = PlotbookDefaultExt;
    wxString folder = pointPath;
    if (SaveFileDialog(this, PlotbookSaveFilter, folder, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    const int answer = wxMessageBox(
        "Do you want to include the satellite altitude in the output file?\n\n"
        "YES = include satellite orbit altitude in output file.\n"
        "NO = zero altitude, ground track only.\n",
        "Include Orbit Altitude?", wxYES_NO | wxICON_INFORMATION, this);
    // The box has no Cancel: it ends so when the window closes meanwhile,
    // and then the save is abandoned, the dialog's folder not kept.
    if (answer != wxYES && answer != wxNO) return;
    pointPath = folder;
    DoSaveTLETrack(path, answer == wxYES);
}

bool MainFrame::DoSaveCircles(const wxString& path)
{
    if (circles.empty()) return false;
    return SavePointListAs(circles, path, CreatorLine("//GIS map data file created by "));
}

void MainFrame::OnSaveCircles(wxCommandEvent&)
{
    if (circles.empty()) return;
    wxString path;
    wxString ext = PlotbookDefaultExt;
    if (SaveFileDialog(this, PlotbookSaveFilter, pointPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSaveCircles(path);
}

bool MainFrame::DoSaveSatPat(const wxString& path)
{
    // Projected from the pattern's own satellite position, as the map draws it.
    std::unique_ptr<Plotbook> list = satPat.MakePlotbook(plotData.colourSatPat);
    if (!list) return false;
    const wxString header = CreatorLine("//GIS map data file created by ") +
                            "//From Satellite Pattern File : " + GetFileFullName(satPat.fileName) +
                            "\n";
    return SavePointListAs(*list, path, header);
}

void MainFrame::OnSaveSatPat(wxCommandEvent&)
{
    if (!satPatLoaded || satPat.points.empty()) return;
    wxString path = ProposedName(satPat.fileName);
    wxString ext = PlotbookDefaultExt;
    if (SaveFileDialog(this, PlotbookSaveFilter, satPatPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSaveSatPat(path);
}

// A save of the contours in flight, as the window sees it.
struct MainFrame::ContourSave {
    // What its thread owns: a copy of the contour store (sharing its
    // entries, see LineLayer), the job (plain texts) and what it gives
    // back, numbers only.
    struct Work {
        LineLayer contours;
        LineLayerSaveJob job;
        std::atomic<std::uint64_t> done{0};
        std::atomic<std::uint64_t> total{0};
        std::atomic<bool> finished{false};
        LineLayerSaveOutcome outcome = LineLayerSaveOutcome::WriteFailed;  // read once finished
    };

    wxString path;
    std::shared_ptr<Work> work;
    wxProgressDialog* dialog = nullptr;
    bool busyCursor = false;
    wxTimer timer;
    BackgroundThread thread;

    // A save still running when the window goes is let go: it stops at its
    // next look at the stop (every few thousand records) and the earlier
    // file stays.
    ~ContourSave()
    {
        thread.LetGo();
        timer.Stop();
        if (dialog) dialog->Destroy();
        if (busyCursor) wxEndBusyCursor();
    }
};

void MainFrame::ContourSaveDeleter::operator()(ContourSave* save) const
{
    delete save;
}

namespace {
const wxString kSavingText = "Saving the contours...\n\nPlease wait or press [Cancel]\n";
}  // namespace

bool MainFrame::DoSaveDataContours(const wxString& path)
{
    if (grid.contours.empty() || GridBusy() || contourSave || Closing()) return false;
    auto save = std::unique_ptr<ContourSave, ContourSaveDeleter>(new ContourSave);
    save->path = path;
    auto work = std::make_shared<ContourSave::Work>();
    work->contours = grid.contours;
    work->job = MakeLineLayerSaveJob(
        path, GridExportHeader(grid.fileName, grid.minValue, grid.maxValue, wxGetApp().versionText));
    save->work = work;
    ContourSave* s = save.get();
    const bool started = s->thread.Start([work](std::stop_token stop) {
        ContourSave::Work& w = *work;
        w.outcome = SaveLineLayer(w.contours, w.job, [&w, &stop](std::uint64_t done, std::uint64_t total) {
            w.done.store(done, std::memory_order_relaxed);
            w.total.store(total, std::memory_order_relaxed);
            return !stop.stop_requested();
        });
        w.finished.store(true, std::memory_order_release);
    });
    if (!started) {
        wxLogError("Can't create thread!");
        wxLogStatus(this, "Error - file not saved.");
        return false;
    }
    contourSave = std::move(save);
    contourSaveBusy = true;
    wxLogStatus(this, "Saving...");
    wxBeginBusyCursor(AppBusyCursor());
    s->busyCursor = true;
    s->dialog = new wxProgressDialog("Progress", kSavingText, 100, this,
                                     wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME |
                                         wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME);
    s->dialog->SetIcons(ProgramIcons());
    s->timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnContourSaveTick(); });
    s->timer.StartOnce(100);
    return true;
}

void MainFrame::OnContourSaveTick()
{
    if (!contourSave) return;
    ContourSave& s = *contourSave;
    if (s.work->finished.load(std::memory_order_acquire)) {
        // Not in the handler of the timer that goes with it.
        CallAfter(&MainFrame::FinishContourSave);
        return;
    }
    const std::uint64_t total = s.work->total.load(std::memory_order_relaxed);
    const std::uint64_t done = s.work->done.load(std::memory_order_relaxed);
    const int percent = total ? static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 99)) : 0;
    // Cancel: the thread stops at its next look, and the next tick ends it.
    if (s.dialog && !s.dialog->Update(percent, kSavingText)) s.thread.RequestStop();
    s.timer.StartOnce(200);
}

void MainFrame::FinishContourSave()
{
    if (!contourSave) return;
    auto save = std::move(contourSave);
    contourSaveBusy = false;
    // It has handed its outcome over and is ending: let go, not waited for.
    save->thread.LetGo();
    save->timer.Stop();
    if (save->dialog) save->dialog->Destroy();
    save->dialog = nullptr;
    wxEndBusyCursor();
    save->busyCursor = false;
    const ContourSave::Work& work = *save->work;
    switch (work.outcome) {
    case LineLayerSaveOutcome::Saved:
        AddToRecent(save->path);
        wxLogStatus(this, "Done.");
        return;
    case LineLayerSaveOutcome::Cancelled:
        wxLogStatus(this, "Cancelled - file not saved.");
        return;
    case LineLayerSaveOutcome::OpenFailed:
    case LineLayerSaveOutcome::WriteFailed:
        break;
    }
    ReportLineLayerSave(work.outcome, work.job);
    wxLogStatus(this, "Error - file not saved.");
}

void MainFrame::StopContourSave()
{
    contourSave.reset();
    contourSaveBusy = false;
}

void MainFrame::OnSaveDataContours(wxCommandEvent&)
{
    if (!gridLoaded || grid.contours.empty() || GridBusy()) return;
    wxString path = ProposedName(grid.fileName);
    wxString ext = PlotbookDefaultExt;
    if (SaveFileDialog(this, PlotbookSaveFilter, pointPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSaveDataContours(path);
}
