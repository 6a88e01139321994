// "Point List Settings": labelling, line width and marker style of the
// loaded point list, three fields of the live display settings.
//
// The dialog edits working copies and writes them into *plotData only when
// OK is accepted; "Reset Defaults" (wxID_APPLY) refills the working copies
// from a freshly constructed PlotData. Cancel, Escape and the close box
// leave *plotData exactly as it was.
#pragma once

#include "PlotData.h"

#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxSpinCtrl;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

class PointSettingsDlg : public wxDialog {
public:
    // Builds the dialog (the caller passes the main window, -1 and "Point
    // List Settings"); it is fitted to its contents and centred over parent.
    PointSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title);
    ~PointSettingsDlg() override;

    // Set by the caller before the dialog is shown.
    PlotData* plotData = nullptr;   // live settings, written on OK only; not owned
    wxString pointFileName;         // shown read-only under "Current Point List File:"

    wxStaticText* fileNameLabel = nullptr;
    wxTextCtrl* fileNameText = nullptr;
    wxCheckBox* labelWaypointsCheck = nullptr;
    wxStaticText* lineWidthLabel = nullptr;
    wxSpinCtrl* lineWidthSpin = nullptr;     // 1..10 pixels; the width's only copy
    wxRadioBox* markerRadio = nullptr;       // "Square", "Circle", "None" = MarkerStyle
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* resetButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Working copies.
    bool labelAllWaypoints = false;
    int markerStyle = MARKER_SQUARE;  // a MarkerStyle

    void OnInitDialog(wxInitDialogEvent& event);
    // Writes the working copies and the spin's width (a whole number stored
    // as a float) into *plotData, then lets the toolkit close with OK.
    void OnOK(wxCommandEvent& event);
    void OnResetDefaults(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
