// The overlay commands of the main window: azimuth/elevation contours and
// distance circles.
#include "MainFrame.h"

#include "AzElDialog.h"
#include "BusyCursor.h"
#include "CircleDialog.h"
#include "DxFlatMap.h"
#include "ViewRules.h"

#include <wx/log.h>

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
        azElStep = static_cast<int>(std::min<unsigned int>(dlg.step, AZEL_MAX_STEP));
        Plotbook contours;
        if (MakeAzElContours(contours, CurrentAzElSettings())) {
            azElShown = true;
            showAzElContours = true;
            showAzElLabels = true;
            if (map) map->SetAzEl(contours);
        }
        ApplyView();
        wxLogStatus(this, wxString());
    }
    helpTopic = HELP_CONTENTS;
    ScheduleRedraw();
}

void MainFrame::OnDeleteAzEl(wxCommandEvent&)
{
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
    dlg.centreLat = circlesShown ? circleLat : viewLat;
    dlg.centreLon = circlesShown ? circleLon : viewLon;
    helpTopic = HELP_CIRCLE;
    if (dlg.ShowModal() == wxID_OK) {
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
    circles.Clear();
    if (map) map->SetCircles(circles);
    circlesShown = false;
    ScheduleRedraw();
}
