// Ground-track commands: loading a TLE file and choosing a satellite,
// building, changing and deleting its track, saving the chosen set.
#include "MainFrame.h"

#include "AppIds.h"
#include "BusyCursor.h"
#include "DxFlatMap.h"
#include "Norad.h"
#include "SatOrbit.h"
#include "SatSelectDlg.h"
#include "TLEList.h"
#include "TLETrackSetDlg.h"
#include "qwxFileCommon.h"

#include <wx/filehistory.h>
#include <wx/log.h>

#include <cmath>

namespace {

// The time of a failure for messages: UTC date and time.
wxString FailureTime(const wxDateTime& epoch, double t)
{
    return SatOrbit::TimeLabel(epoch, t) + " UTC";
}

} // namespace

void MainFrame::ClearTLETrack()
{
    tleData = TLEData();
    tleShown = false;
    showTLETrack = true;
    showTLELabels = true;
    tleFile.clear();
    if (map)
        map->SetTLETrack(Plotbook(), wxString());
}

bool MainFrame::BuildTLETrack()
{
    // The old track goes first, so a failed build leaves the layers empty.
    if (map)
        map->SetTLETrack(Plotbook(), wxString());
    Plotbook track;
    wxString title;
    if (!MakeTLETrack(track, title, true))
        return false;
    if (map)
        map->SetTLETrack(track, title);
    return true;
}

bool MainFrame::MakeTLETrack(Plotbook& track, wxString& title, bool altitude)
{
    Norad norad;
    if (!norad.SetTLE(tleData))
        return false;
    const wxDateTime epoch = norad.GetEpoch();
    if (!trackStart.IsValid())
        trackStart = epoch;
    // Whole seconds from the epoch; a start before the epoch is sampled from
    // where it is, as the models propagate backwards as well.
    const double seconds = std::round((trackStart - epoch).GetMilliseconds().ToDouble() / 1000.0);
    double t0 = seconds / 60.0;
    if (std::fabs(t0) < 0.01) {
        trackStart = epoch;
        t0 = 0;
    }
    // In doubles: minutes are not bounded, and int minutes would overflow.
    const double t1 = t0 + 60.0 * trackHours + static_cast<double>(trackMinutes);
    const double dl = labelStepMinutes + labelStepSeconds / 60.0;
    const double dt = std::min(1.0, dl);

    SatOrbit orbit;
    if (!orbit.CalcOrbit(norad, t0, t1, dt)) {
        if (orbit.status != NORAD_OK)
            wxLogError("No ground track of %s: the orbit cannot be computed (%s).", norad.name,
                       NoradStatusText(orbit.status));
        return false;
    }
    if (orbit.status != NORAD_OK)
        wxLogWarning("The ground track of %s ends at %s: %s.", norad.name,
                     FailureTime(orbit.epoch, orbit.failTime), NoradStatusText(orbit.status));
    if (!orbit.AddToPlotbook(track, plotData.colourTLE, false, altitude))
        return false;
    if (!orbit.CalcOrbit(norad, t0, t1, dl) ||
        !orbit.AddToPlotbook(track, plotData.colourTLE, true, altitude))
        return false;

    title = norad.name + " (" + norad.designator + "), Epoch (UTC): " + SatOrbit::EpochText(epoch);
    return true;
}

bool MainFrame::SelectFromTLEList(TLEList& list)
{
    ClearTLETrack();
    if (list.empty())
        return false;
    tleFile = list.fileName;
    AddToRecent(list.fileName);
    if (list.size() == 1) {
        tleData = list.front();
        tleShown = true;
    } else {
        SatSelectDlg dlg(this, "Select Satellite:");
        dlg.sourceList = &list;
        dlg.singleSelection = true;
        helpTopic = HELP_SAT_SELECT;
        if (dlg.ShowModal() == wxID_OK && !dlg.resultList.empty()) {
            tleData = dlg.resultList.front();
            tleShown = true;
        }
        helpTopic = HELP_CONTENTS;
    }
    if (!tleShown)
        return false;

    AppBusy busy;
    wxLogStatus(this, "Calculating orbit...");
    Norad norad;
    if (!norad.SetTLE(tleData)) {
        // Nothing could be done with it: say so, and leave no commands on
        // that would do nothing.
        const wxString name = tleData.name;
        ClearTLETrack();
        wxLogError("The element set of \"%s\" cannot be used: a line has the wrong length or "
                   "checksum, or a field is not a number.",
                   name);
        return false;
    }
    trackHours = 24;
    trackMinutes = 0;
    labelStepMinutes = 10;
    labelStepSeconds = 0;
    trackStart = norad.GetEpoch();
    tleShown = false;
    showTLETrack = true;
    showTLELabels = true;
    tleShown = BuildTLETrack();
    return tleShown;
}

bool MainFrame::AddTLEFile(const wxString& path)
{
    // Read first: a file without element sets (a point list saved as
    // ".txt") goes on to its caller and must not cost the current track.
    TLEList list;
    {
        wxLogNull quiet; // a file that is no TLE file is the caller's to report
        if (!list.LoadFile(path) || list.empty())
            return false;
    }
    ClearTLETrack();
    wxLogStatus(this, "Load TLE file...");
    SelectFromTLEList(list);
    ApplyView();
    ScheduleRedraw();
    wxLogStatus(this, "");
    helpTopic = HELP_CONTENTS;
    return true;
}

void MainFrame::OnAddTLETrack(wxCommandEvent&)
{
    ClearTLETrack();
    wxLogStatus(this, "Load TLE file...");
    TLEList list;
    if (list.ChooseAndLoadFile(this, satPath)) {
        if (list.empty())
            wxLogError("No two-line element sets were found in the file:\n%s", list.fileName);
        else
            SelectFromTLEList(list);
    }
    wxLogStatus(this, "");
    helpTopic = HELP_CONTENTS;
    ApplyView();
    ScheduleRedraw();
}

void MainFrame::OnModTLETrack(wxCommandEvent&)
{
    if (!tleShown)
        return;
    TLETrackSetDlg dlg(this, wxID_ANY, "TLE Ground Track Settings");
    dlg.trackWidth = plotData.widthTLE;
    dlg.trackColour = plotData.colourTLE;
    dlg.tleData = tleData;
    dlg.fileName = GetFileFullName(tleFile);
    dlg.trackStart = trackStart;
    dlg.trackHours = trackHours;
    dlg.trackMinutes = trackMinutes;
    dlg.labelMinutes = labelStepMinutes;
    dlg.labelSeconds = labelStepSeconds;
    helpTopic = HELP_TLE_SETTINGS;
    if (dlg.ShowModal() == wxID_OK) {
        AppBusy busy;
        wxLogStatus(this, "Calculating orbit...");
        trackStart = dlg.trackStart;
        trackHours = dlg.trackHours;
        trackMinutes = dlg.trackMinutes;
        labelStepMinutes = dlg.labelMinutes;
        labelStepSeconds = dlg.labelSeconds;
        plotData.widthTLE = dlg.trackWidth;
        plotData.colourTLE = dlg.trackColour;
        tleShown = false;
        tleShown = BuildTLETrack();
        wxLogStatus(this, "");
    }
    helpTopic = HELP_CONTENTS;
    ApplyView();
    ScheduleRedraw();
}

void MainFrame::OnDeleteTLETrack(wxCommandEvent&)
{
    ClearTLETrack();
    ApplyView();
    ScheduleRedraw();
}

void MainFrame::OnSaveTLEData(wxCommandEvent&)
{
    if (!tleShown)
        return;
    Norad norad;
    if (!norad.SetTLE(tleData))
        return;
    const wxString epoch = norad.GetEpoch().Format("%Y-%m-%d-%H:%M:%S", wxDateTime::UTC);
    TLEList list;
    list.push_back(tleData);
    if (list.ChooseAndSaveFile(this, satPath, wxString(), MakeSafeFileName(norad.name + "-" + epoch))) {
        tleFile = list.fileName;
        AddToRecent(tleFile);
    }
}
