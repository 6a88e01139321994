// The satellite pattern commands: load, clear and the pattern settings.
#include "MainFrame.h"

#include "AppIds.h"
#include "BusyCursor.h"
#include "DxFlatMap.h"
#include "FileDialogs.h"
#include "SatPatSettingsDlg.h"
#include "ViewRules.h"

#include <wx/filehistory.h>
#include <wx/log.h>

#include <cmath>

// Makes the map's pattern layer match satPat, and must be called after every change to it. The
// satellite position is copied even without a map, since OnAzElContours reads it from plotData.
void MainFrame::ShowSatPat()
{
    // The icon stands where the pattern is projected from.
    plotData.satPatSatLat = satPat.satLat;
    plotData.satPatSatLon = satPat.satLon;
    if (!map)
        return;
    // A null plotbook means there is nothing to draw, and the empty one sent instead clears the
    // layer.
    if (const std::unique_ptr<Plotbook> book = satPat.MakePlotbook(plotData.colourSatPat))
        map->SetSatPat(*book);
    else
        map->SetSatPat(Plotbook());
}

void MainFrame::DoLoadSatpat(const wxString& path)
{
    AppBusy busy;
    wxLogStatus(this, "Loading satpat file...");
    const bool hadPattern = satPatLoaded && !satPat.points.empty();

    // Read into a working pattern: a file that fails leaves the pattern the
    // user had, and the map's pattern layers, as they were.
    SatPatList loaded;
    // A file that reads well but holds no points counts as failed too.
    if (!loaded.LoadData(path) || loaded.points.empty()) {
        if (!hadPattern)
            satPat.Clear();
        satPatLoaded = hadPattern;
        ShowSatPat();
        ApplyView();
        wxLogStatus(this, hadPattern ? wxString("Error - satpat not changed.")
                                     : wxString("Error - satpat cleared."));
        return;
    }
    // Replaced only now that the file is known to be good; ShowSatPat below reads satPat, so it
    // has to follow.
    satPat = std::move(loaded);
    satPatLoaded = true;
    showSatPat = true;
    AddToRecent(path);
    ShowSatPat();
    if (mapType == 0) {
        viewLat = 0.0;
        // Wraps the longitude into [-180, 180). For example 190 becomes -170, while 180 comes out
        // of remainder unchanged and is turned into -180 by the next test.
        viewLon = std::remainder(satPat.satLon, 360.0);
        if (viewLon == 180.0)
            viewLon = -180.0;
        viewZoom = 0;
    }
    TransferDataToWindow();
    ApplyView();
    wxLogStatus(this, "Done.");
}

void MainFrame::OnLoadSatpat(wxCommandEvent&)
{
    wxString path;
    wxString ext = SatPatDefaultExt;
    if (OpenFileDialog(this, SatPatOpenFilter, satPatPath, path, ext, SatPatOpenTitle) != wxID_OK)
        return;
    DoLoadSatpat(path);
}

void MainFrame::OnClearSatpat(wxCommandEvent&)
{
    satPat.Clear();
    satPatLoaded = false;
    showSatPat = true;
    // Runs after Clear, so both the layer and the stored satellite position follow the emptied
    // pattern.
    ShowSatPat();
    TransferDataToWindow();
    ApplyView();
}

void MainFrame::OnSatPatSettings(wxCommandEvent&)
{
    if (satPatLoaded && !satPat.points.empty()) {
        helpTopic = HELP_SATPAT_SETTINGS;
        SatPatSettingsDlg dlg(this, -1, "Satellite Pattern Settings");
        // The dialog works on the live objects through pointers, so nothing is copied back after
        // OK; only the layer has to be rebuilt.
        dlg.plotData = &plotData;
        dlg.satPat = &satPat;
        if (dlg.ShowModal() == wxID_OK)
            ShowSatPat();
    }
    helpTopic = HELP_CONTENTS;
    ScheduleRedraw();
}
