// "Satellite Pattern Settings": where the loaded pattern's satellite stands
// (longitude and latitude), how its antenna is turned (two view-angle biases
// and the inverted flag), and the line width and colour of its contours.
//
// The caller sets plotData (the live display settings) and satPat (the loaded
// pattern), either of which may be null, and shows the dialog modally. The
// dialog edits working copies; OK checks every field first and only then
// writes them into *plotData (width, colour, the satellite icon's position)
// and *satPat (its header; beam name and path are never changed). When a
// field is refused the dialog stays open with a message and nothing is
// written, so Cancel, Escape and the close box always leave both as they
// were. The caller projects the pattern again after OK.
#pragma once

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/string.h>

class PlotData;
class SatPatList;
class wxButton;
class wxCheckBox;
class wxSpinCtrl;
class wxStdDialogButtonSizer;
class wxTextCtrl;

// Window id of the "Colour" button.
extern const wxWindowID ID_SATPAT_COLOUR;

class SatPatSettingsDlg : public wxDialog {
public:
    // Builds the dialog (the caller passes the main window, -1 and "Satellite
    // Pattern Settings"); it is fitted to its contents and centred.
    SatPatSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title);
    ~SatPatSettingsDlg() override;

    // Set by the caller before the dialog is shown; not owned.
    PlotData* plotData = nullptr;
    SatPatList* satPat = nullptr;

    // Controls.
    wxTextCtrl* fileNameText = nullptr;  // read-only
    wxTextCtrl* beamNameText = nullptr;  // read-only
    wxTextCtrl* satLonText = nullptr;
    wxTextCtrl* satLatText = nullptr;
    wxTextCtrl* xBiasText = nullptr;
    wxTextCtrl* yBiasText = nullptr;
    wxCheckBox* invertedCheck = nullptr;
    wxSpinCtrl* lineWidthSpin = nullptr;  // 1..10 pixels; the width's only copy
    wxButton* colourButton = nullptr;
    wxTextCtrl* colourSwatch = nullptr;   // its background shows colour
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* resetButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Working copies (degrees).
    wxColour colour = wxColour(255, 0, 0);
    double satLon = 0.0;
    double satLat = 0.0;   // [-90, 90]
    bool inverted = false;
    double xBias = 0.0;
    double yBias = 0.0;
    wxString beamName;     // shown only
    wxString fileName;     // the pattern file's name without folder, shown only

    void OnInitDialog(wxInitDialogEvent& event);
    // Checks the fields ("Every number field needs a number.", "The
    // satellite latitude must lie between -90 and 90 degrees."), then writes
    // the working copies and lets the toolkit close with OK.
    void OnOK(wxCommandEvent& event);
    // Width and colour of a fresh PlotData, the pattern's own header values;
    // writes nothing.
    void OnResetDefaults(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);

private:
    // Header values of the pattern into the working copies.
    void ReadPattern();
    void ShowSwatch();

    wxDECLARE_EVENT_TABLE();
};
