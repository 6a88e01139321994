// The overlay exports of the main window: azimuth/elevation contours, the
// ground track, distance circles, the satellite pattern and grid contours,
// each as a point list with a comment header naming what it holds.
#include "MainFrame.h"

#include "BusyCursor.h"
#include "FileDialogs.h"
#include "MainApp.h"
#include "NumberHelpers.h"
#include "qwxFileCommon.h"

#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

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
    AppBusy busy;
    wxLogStatus(this, "Saving...");
    if (!list.SaveData(path, header)) {
        wxLogStatus(this, failedText.empty() ? wxString("Error - file not saved.") : failedText);
        return false;
    }
    if (fileHistory) fileHistory->AddFileToHistory(path);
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
    if (SaveFileDialog(this, PlotbookSaveFilter, pointPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    const int answer = wxMessageBox(
        "Do you want to include the satellite altitude in the output file?\n\n"
        "YES = include satellite orbit altitude in output file.\n"
        "NO = zero altitude, ground track only.\n",
        "Include Orbit Altitude?", wxYES_NO | wxICON_INFORMATION, this);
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

bool MainFrame::DoSaveDataContours(const wxString& path)
{
    if (grid.contours.empty()) return false;
    Plotbook records = grid.contours.ToPlotbook();
    return SavePointListAs(records, path,
                           GridExportHeader(grid.fileName, grid.minValue, grid.maxValue,
                                            wxGetApp().versionText));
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
