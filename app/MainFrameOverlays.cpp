// The overlay commands of the main window: azimuth/elevation contours and
// distance circles, elliptic beams.
#include "MainFrame.h"

#include "AzElDialog.h"
#include "BusyCursor.h"
#include "CircleDialog.h"
#include "DxFlatMap.h"
#include "FileDialogs.h"
#include "MainApp.h"
#include "NumberHelpers.h"
#include "ResourceBitmaps.h"
#include "SatBeamDlg.h"
#include "ViewRules.h"
#include "qwxFileCommon.h"

#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/textdlg.h>

// The type, step and standard-only flag come from the frame's own members, the satellite position,
// colours and label angles from plotData. The dialog gets a pointer to plotData, so whatever it
// writes there is picked up here without being copied back.
AzElSettings MainFrame::CurrentAzElSettings() const
{
    AzElSettings s;
    s.contourType = azElType;
    s.zeroFiveTenOnly = azElStandardOnly;
    s.step = azElStep;
    s.satLon = plotData.azElSatLon;
    s.satLat = plotData.azElSatLat;
    s.satAltKm = plotData.azElSatAlt;
    s.colourElevation = plotData.colourElevation;
    s.colourAzimuth = plotData.colourAzimuth;
    s.azimuthLabelAngle = plotData.azimuthLabelAngle;
    s.elevationLabelAngle = plotData.elevationLabelAngle;
    return s;
}

void MainFrame::OnAzElContours(wxCommandEvent&)
{
    AzElDialog dlg(this, wxID_ANY, "Azimuth & Elevation Contours");
    dlg.plotData = &plotData;
    dlg.contourType = azElType;
    dlg.zeroFiveTenOnly = azElStandardOnly;
    // The dialog's step is unsigned, so a stored step of zero or less must not be cast: -1 would
    // become a huge number. Such a step opens as 10.
    dlg.step = azElStep > 0 ? static_cast<unsigned int>(azElStep) : 10u;
    // Open on the pattern's satellite until contours of their own are shown.
    if (satPatLoaded && !azElShown) {
        plotData.azElSatLat = plotData.satPatSatLat;
        plotData.azElSatLon = plotData.satPatSatLon;
    }
    helpTopic = HELP_AZEL;
    if (dlg.ShowModal() == wxID_OK) {
        AppBusy busy;
        wxLogStatus(this, "Creating AzEl Contours...");
        azElType = dlg.contourType;
        azElStandardOnly = dlg.zeroFiveTenOnly;
        // Limited while still unsigned, so a step above AZEL_MAX_STEP is stored as that maximum.
        azElStep = static_cast<int>(std::min<unsigned int>(dlg.step, AZEL_MAX_STEP));
        Plotbook contours;
        // The contours are made in a local plotbook. If that fails, the map and the three flags
        // stay as they were, though the type and step chosen are already kept for the next dialog.
        if (MakeAzElContours(contours, CurrentAzElSettings())) {
            azElShown = true;
            showAzElContours = true;
            showAzElLabels = true;
            if (map) map->SetAzEl(contours);
        }
        ApplyView();
        wxLogStatus(this, wxString());
    }
    // Reached after OK and Cancel alike, so the help topic never stays on the closed dialog.
    helpTopic = HELP_CONTENTS;
    ScheduleRedraw();
}

void MainFrame::OnDeleteAzEl(wxCommandEvent&)
{
    // This flag alone says that contours exist. Once it is false, the next OnAzElContours starts
    // from the pattern's satellite again if a pattern is loaded. The two show flags go back to
    // true although nothing is drawn.
    azElShown = false;
    showAzElContours = true;
    showAzElLabels = true;
    if (map) map->SetAzEl(Plotbook());
    ApplyView();
}

void MainFrame::OnAddCircle(wxCommandEvent&)
{
    CircleDialog dlg(this, wxID_ANY, "Add Distance Circle");
    dlg.viewLat = viewLat;
    dlg.viewLon = viewLon;
    dlg.lineWidth = static_cast<int>(plotData.widthCircles);
    dlg.colour = plotData.colourCircles;
    dlg.distance = circleRadius;
    dlg.radials = circleRadials;
    dlg.spacing = circleSpacing;
    dlg.lastPath = pointPath;
    dlg.points = &points;
    // Once a circle is shown, the dialog opens on the last centre used, so further circles can
    // share it; before that it opens on the centre of the view.
    dlg.centreLat = circlesShown ? circleLat : viewLat;
    dlg.centreLon = circlesShown ? circleLon : viewLon;
    helpTopic = HELP_CIRCLE;
    if (dlg.ShowModal() == wxID_OK) {
        // The choices are stored before the circle is made, so the next dialog offers the same
        // radius, radials and spacing even if AddDistanceCircle returns false.
        circleLat = dlg.centreLat;
        circleLon = dlg.centreLon;
        plotData.widthCircles = static_cast<float>(dlg.lineWidth);
        plotData.colourCircles = dlg.colour;
        circleRadius = dlg.distance;
        pointPath = dlg.lastPath;
        circleRadials = dlg.radials;
        circleSpacing = dlg.spacing;

        CircleSettings c;
        c.centreLat = circleLat;
        c.centreLon = circleLon;
        c.radiusKm = circleRadius;
        c.colour = plotData.colourCircles;
        c.label = dlg.label;
        c.labelPosition = dlg.labelPosition;
        c.radials = circleRadials;
        c.spacing = circleSpacing;
        // The new circle joins those already in `circles`, and the map is handed the whole
        // collection again. On false the map is not touched and circlesShown keeps its value.
        if (AddDistanceCircle(circles, c)) {
            if (map) map->SetCircles(circles);
            circlesShown = true;
            showCircles = true;
        }
        ApplyView();
        ScheduleRedraw();
    }
    helpTopic = HELP_CONTENTS;
}

void MainFrame::OnDeleteCircles(wxCommandEvent&)
{
    // Cleared first, because the map is then given this same, now empty, collection. Radius,
    // radials and spacing survive for the next circle, but its centre starts from the view again.
    circles.Clear();
    if (map) map->SetCircles(circles);
    circlesShown = false;
    ScheduleRedraw();
}

// ---- Elliptic beams ----

void MainFrame::ShowBeams()
{
    if (!map) return;
    // MakePlotbook can return null. An empty plotbook is then passed on, so outlines drawn earlier
    // do not stay on the map.
    std::unique_ptr<Plotbook> drawn = beams.MakePlotbook(plotData.colourBeams);
    map->SetBeams(drawn ? *drawn : Plotbook());
}

void MainFrame::OnAddBeam(wxCommandEvent&)
{
    // All outlines in `beams` share one satellite position. While some are shown the dialog is
    // told that the satellite is fixed, since moving it would make the earlier outlines belong to
    // the wrong longitude.
    const bool fixed = beamsShown && !beams.points.empty();
    SatBeamDlg dlg(this, fixed, wxID_ANY, "GEO Satellite Elliptic Beam");
    dlg.viewLat = viewLat;
    dlg.viewLon = viewLon;
    dlg.lineWidth = static_cast<int>(plotData.widthBeams);
    dlg.colour = plotData.colourBeams;
    dlg.satLon = fixed ? beams.satLon : plotData.beamSatLon;
    dlg.lastPath = pointPath;
    dlg.points = &points;
    dlg.centreLat = fixed ? beamLat : viewLat;
    dlg.centreLon = fixed ? beamLon : viewLon;
    dlg.majorAxis = beamMajorAxis;
    dlg.minorAxis = beamMinorAxis;
    dlg.axisAngle = beamAngle;
    dlg.contourValue = beamContourValue;
    helpTopic = HELP_BEAM;
    if (dlg.ShowModal() == wxID_OK) {
        beamLat = dlg.centreLat;
        beamLon = dlg.centreLon;
        plotData.widthBeams = static_cast<float>(dlg.lineWidth);
        plotData.colourBeams = dlg.colour;
        // Only the first beam sets the satellite. It must be stored before AppendBeamOutline runs,
        // because the settings in `b` carry no satellite position.
        if (!fixed) {
            plotData.beamSatLon = dlg.satLon;
            beams.satLon = dlg.satLon;
            beams.satLat = 0.0;  // geostationary
        }
        pointPath = dlg.lastPath;
        beamMajorAxis = dlg.majorAxis;
        beamMinorAxis = dlg.minorAxis;
        beamAngle = dlg.axisAngle;
        beamContourValue = dlg.contourValue;

        EllipticBeamSettings b;
        b.centreLat = beamLat;
        b.centreLon = beamLon;
        b.majorAxis = beamMajorAxis;
        b.minorAxis = beamMinorAxis;
        b.axisAngle = beamAngle;
        b.contourValue = beamContourValue;
        // The biases come straight from the dialog and, unlike the centre, axes and angle, are not
        // remembered in the frame. The outline is appended, so earlier beams remain.
        AppendBeamOutline(beams, dlg.xBias, dlg.yBias, b);
        ShowBeams();
        beamsShown = true;
        showBeams = true;
        showBeamLabels = true;
        ApplyView();
        ScheduleRedraw();
    }
    helpTopic = HELP_CONTENTS;
}

void MainFrame::OnDeleteBeams(wxCommandEvent&)
{
    beams.Clear();
    // With this false, OnAddBeam no longer treats the satellite as fixed, and its longitude can be
    // chosen anew.
    beamsShown = false;
    if (map) map->SetBeams(Plotbook());
    ScheduleRedraw();
}

namespace {

// The first comment line every beam file carries after its title.
wxString BeamSatelliteLine(double satLon)
{
    // The leading slashes make this a comment line in the saved file, and the line break lets both
    // save commands append it directly after their title line.
    return "//Elliptic Satellite Beams from Satellite at : " + FormatNumber(satLon, 3) + "E\n";
}

}  // namespace

void MainFrame::OnSaveBeamPoints(wxCommandEvent&)
{
    if (!beamsShown || beams.points.empty()) return;
    wxString path = "SatelliteEllipticBeam";
    // Proposes the name of the last save without its extension, so a name used for a satpat file
    // can serve for a plotbook file too.
    if (!beams.fileName.empty()) path = GetFileFullName(StripFileExt(beams.fileName, wxString()));
    wxString ext = PlotbookDefaultExt;
    if (SaveFileDialog(this, PlotbookSaveFilter, pointPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSaveBeamPoints(path);
}

bool MainFrame::DoSaveBeamPoints(const wxString& path)
{
    // The file is written from a freshly made list, not from what the map shows, so saving works
    // without a map. A null list is reported here; SavePointListAs is given the same failure text
    // for its own errors.
    std::unique_ptr<Plotbook> list = beams.MakePlotbook(plotData.colourBeams);
    const wxString failed = "Error - beams not saved.";
    if (!list) {
        wxLogStatus(this, failed);
        return false;
    }
    if (!SavePointListAs(*list, path,
                         "//GIS map data file created by " + wxGetApp().versionText + " \n" +
                             BeamSatelliteLine(beams.satLon),
                         failed))
        return false;
    // Changed only after a successful save, and without the folder; both save commands build their
    // next proposal from it.
    beams.fileName = GetFileFullName(path);
    return true;
}

void MainFrame::OnSaveBeamSatPat(wxCommandEvent&)
{
    if (!beamsShown || beams.points.empty()) return;
    wxString name = beams.beamName.empty() ? wxString("SatelliteEllipticBeam") : beams.beamName;
    wxTextEntryDialog prompt(this, "Enter a satellite Beam Name to be included in the satpat file:",
                             "Satpat Beam Name", name, wxOK | wxCANCEL | wxCENTRE);
    prompt.SetIcons(ProgramIcons());
    const bool named = prompt.ShowModal() == wxID_OK;
    // Cancel goes on without a name, unless the window closes meanwhile.
    if (Closing()) return;
    name = named ? prompt.GetValue() : wxString();
    // The name is kept even if the file dialog is then cancelled. Cancelling the prompt stores an
    // empty name, so the next prompt offers the default again.
    beams.beamName = name;

    wxString path = "SatelliteEllipticBeam";
    if (!name.empty()) path = MakeSafeFileName(name);
    // This comes last on purpose: the name of an earlier save wins over the beam name, which wins
    // over the default.
    if (!beams.fileName.empty()) path = GetFileFullName(StripFileExt(beams.fileName, wxString()));
    wxString ext = SatPatDefaultExt;
    if (SaveFileDialog(this, SatPatSaveFilter, satPatPath, path, ext, PlotbookSaveTitle) != wxID_OK)
        return;
    DoSaveBeamSatPat(path);
}

bool MainFrame::DoSaveBeamSatPat(const wxString& path)
{
    // Asked again because the file dialog is modal too, and the window may have begun to close
    // while it was open.
    if (Closing()) return false;
    AppBusy busy;
    wxLogStatus(this, "Saving...");
    const wxString comment = "Satpat file created by " + wxGetApp().versionText + " \n" +
                             BeamSatelliteLine(beams.satLon);
    // Remembered so that a failed SaveData cannot leave the name of an unwritten file behind,
    // which would be proposed at the next save.
    const wxString savedAs = beams.fileName;
    if (!beams.SaveData(path, comment)) {
        beams.fileName = savedAs;
        wxLogStatus(this, "Error - beams not saved.");
        return false;
    }
    // Only a file that was really written enters the recent list.
    AddToRecent(path);
    beams.fileName = GetFileFullName(path);
    wxLogStatus(this, "Done.");
    return true;
}
