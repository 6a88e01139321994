// "Map Grid Data Settings": the loaded grid's markers, contour lines and
// levels, legend and colour brightness.
//
// The dialog edits working copies and writes them into *grid and
// PlotData::showDataLegend only when OK is accepted; levels that cannot be
// traced (an unreadable field, a step of 0 or less, a minimum above the
// maximum, too many levels) are refused with a message before anything is
// written, and the dialog stays open. Cancel, Escape and the close box
// leave the grid and the settings exactly as they were.
#pragma once

#include "MapArrayPlus.h"

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/string.h>

class PlotData;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

// Ids of the dialog's own controls, taken in this order at start-up so that
// the event table's ranges cover them: "Spots", "Arrows", the four legend
// corners, "Marker Size:" and its spin, "Arrow Colour", the "Min Contour:"
// and "Contour Step:" fields, the arrow colour swatch, the line width spin
// and "Line Width:".
extern const wxWindowID ID_GRID_SPOTS;
extern const wxWindowID ID_GRID_ARROWS;
extern const wxWindowID ID_GRID_LEGEND_TOP_LEFT;
extern const wxWindowID ID_GRID_LEGEND_TOP_RIGHT;
extern const wxWindowID ID_GRID_LEGEND_BOTTOM_LEFT;
extern const wxWindowID ID_GRID_LEGEND_BOTTOM_RIGHT;
extern const wxWindowID ID_GRID_MARKER_SIZE_LABEL;
extern const wxWindowID ID_GRID_MARKER_SIZE;
extern const wxWindowID ID_GRID_ARROW_COLOUR;
extern const wxWindowID ID_GRID_MIN_CONTOUR;
extern const wxWindowID ID_GRID_CONTOUR_STEP;
extern const wxWindowID ID_GRID_ARROW_SWATCH;
extern const wxWindowID ID_GRID_LINE_WIDTH;
extern const wxWindowID ID_GRID_LINE_WIDTH_LABEL;

class GridSettingsDlg : public wxDialog {
public:
    // Builds the dialog (the caller passes the main window, -1 and "Map
    // Grid Data Settings"); fitted to its contents and centred over parent.
    GridSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title);
    ~GridSettingsDlg() override;

    // Set by the caller before the dialog is shown.
    PlotData* plotData = nullptr;   // only showDataLegend is read and written; may be null
    MapArrayPlus* grid = nullptr;   // the grid edited; must be set
    // Out: set by OK when contour lines are on and the levels or the
    // contour-line switch changed, so the contours must be traced again.
    bool recalcContours = false;

    // Controls, for the caller's tests.
    wxTextCtrl* fileNameText = nullptr;
    wxCheckBox* pointMarkersCheck = nullptr;
    wxRadioButton* spotsRadio = nullptr;
    wxRadioButton* arrowsRadio = nullptr;
    wxStaticText* markerSizeLabel = nullptr;
    wxSpinCtrl* markerSizeSpin = nullptr;      // 1..40; the marker size's only copy
    wxButton* arrowColourButton = nullptr;
    wxTextCtrl* arrowSwatch = nullptr;
    wxCheckBox* contourLinesCheck = nullptr;
    wxStaticText* lineWidthLabel = nullptr;
    wxSpinCtrl* lineWidthSpin = nullptr;       // 1..10; the line width's only copy
    wxTextCtrl* colsText = nullptr;
    wxTextCtrl* rowsText = nullptr;
    wxTextCtrl* minValueText = nullptr;
    wxTextCtrl* maxValueText = nullptr;
    wxTextCtrl* minContourText = nullptr;
    wxTextCtrl* maxContourText = nullptr;
    wxTextCtrl* contourStepText = nullptr;
    wxCheckBox* showLegendCheck = nullptr;
    wxCheckBox* showOutsideCheck = nullptr;
    wxSlider* brightnessSlider = nullptr;
    wxRadioButton* legendRadios[4] = {};       // GridLegendPosition order
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* resetButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Working copies, moved to and from the controls by their validators.
    wxString fileName;          // name and extension only
    double dataMin = 0.0;
    double dataMax = 0.0;
    int cols = 0;
    int rows = 0;
    int brightness = 50;
    double minContour = 0.0;
    double maxContour = 0.0;
    double contourStep = 0.0;
    bool showOutside = false;
    bool contourLines = true;
    bool pointMarkers = true;
    bool arrows = false;
    bool showLegend = true;
    int legendPos = LEGEND_BOTTOM_RIGHT;   // kept by the legend radios
    wxColour arrowColour;                  // shown by the swatch

    void OnInitDialog(wxInitDialogEvent& event);
    // Checks the levels, writes every setting to the grid and the legend
    // switch to *plotData, then lets the toolkit close with OK. Refused
    // levels: an error message, nothing written, the dialog stays open.
    void OnOK(wxCommandEvent& event);
    // Working copies from a fresh MapArrayPlus and PlotData, with the marker
    // size and levels the grid's data call for; the grid is not touched.
    void OnResetDefaults(wxCommandEvent& event);
    void OnArrowColour(wxCommandEvent& event);
    void OnLegendPosition(wxCommandEvent& event);
    // Enabling of the marker, arrow, level and line width controls and the
    // legend corners, from the check boxes and radios as they are now.
    void OnUpdateUI(wxUpdateUIEvent& event);

private:
    // Puts the working copies into the controls, with the radios and swatch.
    void ShowWorkingCopies();
    // Empty when the levels in the working copies can be traced, else why not.
    wxString LevelsProblem() const;

    wxDECLARE_EVENT_TABLE();
};
