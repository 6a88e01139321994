// "Map Settings": the latitude/longitude grid, cross hairs, label font,
// default colour and file-legend position of the live display settings.
//
// The dialog edits working copies and writes them into *plotData only when
// OK is accepted; "Reset Defaults" (wxID_APPLY) refills the working copies
// from a freshly constructed PlotData. Cancel, Escape and the close box
// leave *plotData exactly as it was.
#pragma once

#include "PlotData.h"

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/string.h>

class wxButton;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

// Window ids of the dialog, consecutive in this order: the five colour
// buttons, the two legend radio buttons, the font button.
extern const wxWindowID ID_GRID_COLOUR;
extern const wxWindowID ID_EQUATOR_COLOUR;
extern const wxWindowID ID_DATELINE_COLOUR;
extern const wxWindowID ID_CROSS_COLOUR;
extern const wxWindowID ID_DEFAULT_COLOUR;
extern const wxWindowID ID_LEGEND_TOP;
extern const wxWindowID ID_LEGEND_BOTTOM;
extern const wxWindowID ID_LABEL_FONT;

class MapSettingsDlg : public wxDialog {
public:
    // Builds the dialog (the caller passes the main window, -1 and "Map
    // Settings"); it is fitted to its contents and centred over parent.
    MapSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title);
    ~MapSettingsDlg() override;

    // Set by the caller before the dialog is shown.
    PlotData* plotData = nullptr;   // live settings, written on OK only; not owned
    wxString mapFileName;           // shown read-only under "Current Map File:"

    // Controls, in layout order.
    wxStaticText* fileNameLabel = nullptr;
    wxTextCtrl* fileNameText = nullptr;
    wxStaticText* gridWidthLabel = nullptr;
    wxSpinCtrl* gridWidthSpin = nullptr;
    wxButton* gridColourButton = nullptr;
    wxTextCtrl* gridSwatch = nullptr;
    wxStaticText* gridStepLabel = nullptr;
    wxTextCtrl* gridStepText = nullptr;
    wxButton* equatorColourButton = nullptr;
    wxTextCtrl* equatorSwatch = nullptr;
    wxButton* datelineColourButton = nullptr;
    wxTextCtrl* datelineSwatch = nullptr;
    wxStaticText* crossWidthLabel = nullptr;
    wxSpinCtrl* crossWidthSpin = nullptr;
    wxButton* crossColourButton = nullptr;
    wxTextCtrl* crossSwatch = nullptr;
    wxButton* labelFontButton = nullptr;
    wxTextCtrl* labelsText = nullptr;
    wxButton* defaultColourButton = nullptr;
    wxTextCtrl* defaultSwatch = nullptr;
    wxRadioButton* legendTopRadio = nullptr;
    wxRadioButton* legendBottomRadio = nullptr;
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* resetButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Working copies.
    wxColour crossColour;
    wxColour gridColour;
    wxColour equatorColour;
    wxColour datelineColour;
    wxColour defaultColour;
    wxFont labelFont;
    int legendPos = FILE_LEGEND_BOTTOM;  // a FileLegendPosition
    int gridStep = 10;                   // degrees, bound to the grid-step box
    bool fontChanged = false;            // the font was chosen or reset here

    // Handlers (public so that the caller's tests can reach them through
    // events; they are bound in the event table).
    void OnInitDialog(wxInitDialogEvent& event);
    // Refuses a grid-step box that holds no whole number (error message,
    // dialog stays open, nothing written); otherwise writes the working
    // copies into *plotData (a grid step of 0 or less becomes 5) and lets the
    // toolkit close the dialog with OK.
    void OnOK(wxCommandEvent& event);
    void OnResetDefaults(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    void OnLegendPosition(wxCommandEvent& event);
    void OnLabelFont(wxCommandEvent& event);

    // Sets the five swatches' backgrounds to the working colours.
    void ShowSwatches();
    // Selects "Top" or "Bottom" by legendPos.
    void ShowLegendPosition();

private:
    wxDECLARE_EVENT_TABLE();
};
